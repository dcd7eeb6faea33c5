// The gate's save words and the steps its menus share: the address text and question,
// the area update, the warp check with its refusal and gate skill screen, the warp
// animation, the ways out, and the deferred gate actions the update driver hands back
// once the window has closed.
#include <algorithm>
#include <array>

#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/murk.h"
#include "gate_flow.h"

namespace tovel::fieldui {

namespace {

using namespace gate_flow;

// Reads and writes the gate's parts of the save, and runs the steps that the gate menus have in
// common. A chosen triple of words is first resolved into an area, then gate_check_warp leaves,
// refuses, opens the skill screen or starts the warp. Work that must wait for the window is packed
// into a MenuStep by gate_action, held by gate_continue while the window closes, and carried out
// by gate_deferred_action. The steps share the controller's step, sub_counter and window_state, so
// a change of step often has to reset the counter too.
constexpr std::size_t kTownMask = 8756, kHistoryBase = 20652, kKnownWords = 21052, kWordListBase = 21112,
                      kGateAreaFlags = 23492, kEventStatus = 25848, kProtectedAreas = 26056, kWarpCounter = 26722;
// The sizes fix the save layout: five history rows of 20 four-byte slots fill the 400 bytes from
// 20652 to 21052, and 480 known-word bits fill the 60 bytes from there to 21112. A larger count
// would run into the next table.
constexpr std::int32_t kServers = 5, kKnownIds = 480, kHistorySlots = 20, kWordListSlots = 64;
constexpr std::int32_t kWarpLimit = 9999;

// Flags are packed 32 to a word, lowest bit first: index 37 is bit 5 of the word at base + 4. A
// negative index, or one whose word does not fit in the save, reads as not set.
bool save_bit(const SaveData& save, std::size_t base, std::int32_t index) {
  if (index < 0) return false;
  const std::size_t at = base + 4 * (std::size_t(index) / 32);
  if (at + 4 > SaveData::kSize) return false;
  return (save.u32_at(at) >> (std::uint32_t(index) % 32) & 1) != 0;
}

std::int32_t clamp_server(std::int32_t server) { return std::clamp(server, 0, kServers - 1); }

// A server's row of slots in the save, the rows one after another; a negative slot is empty.
template <typename Slot>
std::vector<Slot> server_slots(const SaveData& save, std::size_t base, std::int32_t slots, std::int32_t server) {
  // The read below has one path for two bytes and one for four, so a slot of another size must not
  // compile.
  static_assert(sizeof(Slot) == 2 || sizeof(Slot) == 4);
  std::vector<Slot> kept;
  // Server 2's row of 64 two-byte slots starts 256 bytes after the base; clamping keeps an odd
  // server number inside the five rows.
  const std::size_t row = base + sizeof(Slot) * std::size_t(slots) * std::size_t(clamp_server(server));
  for (std::size_t i = 0; i < std::size_t(slots); ++i) {
    const std::size_t at = row + sizeof(Slot) * i;
    Slot value;
    if constexpr (sizeof(Slot) == 2) value = save.i16_at(at);
    else value = save.i32_at(at);
    // Empty slots are dropped, so a position in the result is not a slot number once the row has
    // gaps.
    if (value >= 0) kept.push_back(value);
  }
  return kept;
}

}  // namespace

std::int32_t gate_server(const FieldUiFrame& frame) { return clamp_server(frame.world.server); }

std::vector<std::int32_t> known_keywords(const AreaWords& words, const SaveData& save, std::int32_t position) {
  // The keyword screen asks for this every frame: one walk of the rows, where the first
  // row of an id decides its position, then the ids in ascending order.
  std::array<bool, kKnownIds> seen{};
  std::vector<std::int32_t> ids;
  for (const AreaKeywordRow& row : words.keywords) {
    if (row.id < 0 || row.id >= kKnownIds || seen[std::size_t(row.id)]) continue;
    // Marked before the position and save tests, so a later row with the same id cannot bring it
    // in under another position. The range check above also guards this index.
    seen[std::size_t(row.id)] = true;
    if (row.position == position && save_bit(save, kKnownWords, row.id)) ids.push_back(row.id);
  }
  std::ranges::sort(ids);
  return ids;
}

std::vector<std::int16_t> gate_word_list(const SaveData& save, std::int32_t server) {
  return server_slots<std::int16_t>(save, kWordListBase, kWordListSlots, server);
}

std::vector<std::int32_t> gate_history(const SaveData& save, std::int32_t server) {
  return server_slots<std::int32_t>(save, kHistoryBase, kHistorySlots, server);
}

// Lists the open towns in ascending order without the current one: with bits 1, 2 and 4 set and
// current town 2, the result is 1 and 4. List rows therefore have to be mapped back through this
// result, as gate_town_help does.
std::vector<std::int32_t> gate_towns(const SaveData& save, std::int32_t current_town) {
  std::vector<std::int32_t> towns;
  const std::uint16_t open = save.u16_at(kTownMask);
  for (std::int32_t t = 0; t < kServers; ++t)
    if ((open >> t & 1) != 0 && t != current_town) towns.push_back(t);
  return towns;
}

// Keeps the newest address first and each new one once. An address already in the row leaves the
// order untouched; otherwise the oldest slot falls off the end.
void gate_history_record(SaveData& save, std::int32_t server, std::int32_t address) {
  // 80 bytes is one row of 20 four-byte slots, the same stride that server_slots works out when
  // gate_history reads it.
  const std::size_t base = kHistoryBase + 80 * std::size_t(clamp_server(server));
  for (std::int32_t i = 0; i < kHistorySlots; ++i)
    if (save.i32_at(base + 4 * std::size_t(i)) == address) return;
  // Moves from the end backwards so each slot is copied before it is overwritten; going forwards
  // would spread slot 0 over the whole row.
  for (std::size_t i = kHistorySlots - 1; i > 0; --i) save.set_u32(base + 4 * i, save.u32_at(base + 4 * (i - 1)));
  save.set_u32(base, std::uint32_t(address));
}

// Gives each word three decimal digits: 12, 345 and 6 become 12345006.
std::int32_t gate_address(const Triple& words) {
  // Wrapping, as the console's word arithmetic: only ids below 1000 make a real address.
  return std::int32_t(std::uint32_t(words[0]) * 1000000u + std::uint32_t(words[1]) * 1000u + std::uint32_t(words[2]));
}

// Undoes gate_address for ids from 0 to 999: 12345006 splits into 12, 345 and 6.
Triple gate_split_address(std::int32_t address) {
  return {address / 1000000, address % 1000000 / 1000, address % 1000};
}

void gate_count_warp(SaveData& save) {
  const std::int16_t old = save.i16_at(kWarpCounter);
  save.set_u16(kWarpCounter, std::uint16_t(std::min<std::int32_t>(old, kWarpLimit) + 1));
}

// Decides which typed addresses enter the history. Code 0 is the ordinary case, the one
// gate_check_warp passes without its story area tests; the others are special areas that are
// recorded only when typed.
bool gate_records_area(std::int32_t code) {
  return code == 0 || (code >= 36 && code <= 38) || (code >= 68 && code <= 70) || (code >= 92 && code <= 99) ||
         code == 118 || code == 119;
}

// Gives -1 in all three places when the code has no row or its row has no names at all. A row with
// only some names is still looked up word by word.
Triple gate_area_triple(const AreaWords& words, std::int32_t code) {
  const auto row = std::ranges::find(words.specials, code, &SpecialAreaRow::code);
  if (row == words.specials.end()) return {-1, -1, -1};
  if (std::ranges::all_of(row->names, [](const Bytes& n) { return n.empty(); })) return {-1, -1, -1};
  return {words.word_id(row->names[0]), words.word_id(row->names[1]), words.word_id(row->names[2])};
}

namespace gate_flow {

std::vector<std::int32_t> known_words(const FieldUiState& state, const FieldUiFrame& frame, std::int32_t position) {
  const SaveData* save = fm::frame_save(frame);
  if (!save) return {};
  return known_keywords(state.personal.area_words, *save, position);
}

// The pointer leads into the state's own keyword rows, so it must not be kept across a change to
// them; an unknown id gives null.
const AreaKeywordRow* keyword_of(const FieldUiState& state, std::int32_t id) {
  const auto& rows = state.personal.area_words.keywords;
  const auto row = std::ranges::find(rows, id, &AreaKeywordRow::id);
  return row == rows.end() ? nullptr : &*row;
}

void say_hold_line(FieldUiState& state, const FieldUiFrame& frame, const Bytes& line) {
  state.ctrl.box.say_hold({fm::opt_text(line), std::nullopt, std::nullopt, std::nullopt}, frame_names(frame));
}

// Advances the shared counter by 2 a call and returns true once it stands at 210, on the 106th
// call from 0. The party events fire at counter values 4, 34 and 64, so the counter must start
// even: from an odd value none of them would match.
bool animation_tick(FieldUiState& state, FieldUiFrame& frame) {
  std::int16_t& c = state.ctrl.sub_counter;
  // At the end the counter is left alone, so further calls keep returning true and the caller must
  // act on that just once.
  if (c + 1 > 210) return true;
  for (std::size_t i = 0; i < 3; ++i)
    if (c + 1 == 5 + 30 * std::int32_t(i) && frame.world.party[i])
      frame.push({kPartyWarp, frame.world.party[i]->reference});
  c = std::int16_t(c + 2);
  return false;
}

// Puts the cursor on the first of two rows, which answer_step reports as 0, and resolves the area
// now so that it is ready for the warp check.
void question_rows(FieldUiState& state, FieldUiFrame& frame, const Triple& words) {
  state.ctrl.gate.stage = 4;
  MenuList& list = current_list(state);
  list.rows_shown = 2;
  list.cursor_row = 0;
  gate_area_update(state, frame, words);
}

// Returns -1 while nothing is decided, 0 for the first row, 1 for the other and 2 for a cancel.
// Cancel is tested first, so it wins over a confirm in the same frame.
std::int32_t answer_step(FieldUiState& state, FieldUiFrame& frame) {
  cursor_step_grid(state, 0, 0, true, frame);
  if (cancelled(frame)) {
    push_se(frame, 19);
    return 2;
  }
  if (!confirmed(frame)) return -1;
  push_se(frame, 18);
  return current_list(state).cursor_row == 0 ? 0 : 1;
}

}  // namespace gate_flow

Bytes gate_address_text(std::int32_t server, const FieldUiState& state, const Triple& words) {
  const PersonalData& p = state.personal;
  Bytes text = p.fixed_words[0];
  const Bytes& symbol = entry(p.server_symbols, clamp_server(server));
  text.insert(text.end(), symbol.begin(), symbol.end());
  for (const std::int32_t id : words) {
    text.insert(text.end(), p.fixed_words[1].begin(), p.fixed_words[1].end());
    // An id without a keyword row adds only the separator, so the text still has three places.
    if (const AreaKeywordRow* row = keyword_of(state, id)) text.insert(text.end(), row->name.begin(), row->name.end());
  }
  return text;
}

// Stores the area that gate_check_warp and gate_warp_to_words later read, so it has to run again
// whenever the words change. Without a save the area flag counts as off.
void gate_area_update(FieldUiState& state, FieldUiFrame& frame, const Triple& words) {
  const SaveData* save = fm::frame_save(frame);
  const bool flag = save && (save->u32_at(kGateAreaFlags) >> 30 & 1) != 0;
  const AreaRecord r = state.personal.area_words.area_from_words(words, gate_server(frame), flag);
  state.ctrl.gate.area = {r.ids, r.code, r.kind, r.sub_kind, r.level, r.p2[0], r.next};
  state.ctrl.gate.level_known = false;
  frame.push({kAreaValue, std::int32_t(r.next)});
}

void gate_ask_warp(FieldUiState& state, FieldUiFrame& frame, const Triple& words, bool hold) {
  const Bytes address = gate_address_text(gate_server(frame), state, words);
  const std::array<desktop::OptText, 4> lines{fm::opt_text(state.personal.warp_label), fm::opt_text(address),
                                              std::nullopt, std::nullopt};
  if (hold) state.ctrl.box.say_hold(lines, frame_names(frame));
  else state.ctrl.box.say(lines, frame_names(frame));
  state.ctrl.box.position = {kBoxX, kBoxY};
}

namespace {

void tell_three(FieldUiState& state, const FieldUiFrame& frame, const Message& lines) {
  state.ctrl.box.tell_wait(desktop::MessageBox::kShowAll, fm::opt_text(lines[0]),
                           {fm::opt_text(lines[1]), fm::opt_text(lines[2]), std::nullopt}, frame_names(frame));
}

// Bounds-checked read that returns a copy; a negative row or one past the end gives an empty
// optional, which callers test or replace with a default.
template <typename List>
std::optional<typename List::value_type> at_row(const List& list, std::int32_t row) {
  if (row < 0 || std::size_t(row) >= list.size()) return std::nullopt;
  return list[std::size_t(row)];
}

}  // namespace

void gate_menu_help(FieldUiState& state, FieldUiFrame& frame) {
  const std::int32_t row = std::max<std::int32_t>(current_list(state).cursor_row, 0);
  if (const auto help = at_row(state.personal.gate_help, row)) tell_three(state, frame, *help);
}

void gate_word_list_note(FieldUiState& state, FieldUiFrame& frame) {
  const SaveData* save = fm::frame_save(frame);
  const std::vector<std::int16_t> list = save ? gate_word_list(*save, gate_server(frame)) : std::vector<std::int16_t>{};
  const std::int32_t row = std::max<std::int32_t>(current_list(state).cursor_row, 0);
  // The chosen slot's value is itself an index into the notes. An empty list or a missing row
  // falls back to note 0, and a value beyond the notes shows empty lines.
  const std::int32_t area = std::max<std::int32_t>(at_row(list, row).value_or(0), 0);
  const Message lines = at_row(state.personal.word_list_notes, area).value_or(Message{});
  const std::array<desktop::TextBytes, 3> shown{lines[0], lines[1], lines[2]};
  state.ctrl.box.ask_wait(desktop::MessageBox::kShowAll, std::nullopt, shown, frame_names(frame));
}

void gate_town_help(FieldUiState& state, FieldUiFrame& frame) {
  const SaveData* save = fm::frame_save(frame);
  if (!save) return;
  // The rows show only the towns that can be chosen, so the cursor row is turned into a town
  // number before the help is looked up: row 1 may be town 4.
  const std::vector<std::int32_t> towns = gate_towns(*save, frame.world.town_index);
  const auto town = at_row(towns, current_list(state).cursor_row);
  if (!town) return;
  if (const auto help = at_row(state.personal.town_gate_help, *town)) tell_three(state, frame, *help);
}

// Packs a deferred action into the step's payload: the action in bits 0 to 7, a flag in bit 8 and
// the phase in the high half. For example 0x001F0000 is action 0 with phase 31. gate_continue puts
// the same layout together again, so the two must change together.
MenuStep gate_action(std::uint32_t argument, bool paused) {
  MenuStep s = MenuStep::make(5);
  s.payload[2] = std::uint8_t(argument & 0xFF);
  s.payload[3] = std::uint8_t(argument >> 8 & 1);
  s.payload[4] = std::uint8_t(argument >> 16 & 0xFF);
  s.payload[5] = std::uint8_t(argument >> 24 & 0xFF);
  const std::uint8_t action = s.payload[2];
  if (action == 4 || action == 5) s.complete = paused ? 1 : 0;
  return s;
}

// Closes the window and has the menu go on at step next afterwards: the next value travels as the
// phase of action 0, which gate_deferred_action writes into the controller's step.
MenuStep gate_flow::step_aside(FieldUiState& state, FieldUiFrame& frame, std::uint16_t next) {
  state.ctrl.window_state = 3;
  state.ctrl.cover_state = 3;
  frame.push({event_kind::kResume});
  display_pass(state, frame);
  return gate_action(std::uint32_t(next) << 16, false);
}

// Requests the parent menu, or no menu when the parent is negative, and zeroes both step and
// counter so that the next menu does not start midway through its own steps.
void gate_back_to_parent(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  c.gate.stage = 0;
  set_partner_record(frame, frame.previous_subject);
  const std::int16_t parent = current_list(state).parent;
  c.requested = parent < 0 ? kNoMenu : MenuId(parent);
  c.window_state = 3;
  c.step = c.sub_counter = 0;
  reset_records(c);
}

// Carries out an action made by gate_action. Actions 0 and 1 resume at the given phase, 2 returns
// to the parent, 3 goes to step 10, 4 shows the gate menu's help and 5 changes only allow_state;
// other values do nothing. Actions 0 to 3 first release the hold, while 4 and 5 leave it as it is.
void gate_deferred_action(FieldUiState& state, std::uint32_t argument, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const std::uint32_t action = argument & 0xFF;
  const auto phase = std::int16_t(argument >> 16);
  const auto release = [&] {
    frame.push({event_kind::kHold, 0});
    c.hold = 0;
  };
  switch (action) {
    case 0:
    case 1:
      release();
      c.step = phase;
      // Only action 1 restarts the counter; after action 0 it runs on from where the menu left it.
      if (action == 1) c.sub_counter = 0;
      return;
    case 2: {
      release();
      c.cover_state = 3;
      if ((argument >> 8 & 1) != 0) c.box.close();
      // Noted before the return to the parent, because the help shown afterwards depends on which
      // menu was left.
      const MenuId left = c.current;
      gate_back_to_parent(state, frame);
      c.gate.stage = 0;
      // Bit 0 of the phase asks for help on the way back; only the word list and the town menu
      // answer it.
      if ((phase & 1) != 0 && left == kWordListMenu) gate_word_list_note(state, frame);
      if ((phase & 1) != 0 && left == kTownMenu) gate_town_help(state, frame);
      return;
    }
    case 3:
      release();
      c.cover_state = 3;
      c.window_state = 3;
      c.step = 10;
      c.sub_counter = 0;
      return;
    case 4:
      // After a cancel the menus are closing to the field: no help is left to show.
      if (c.requested == kGateMenu) gate_menu_help(state, frame);
      return;
    case 5: c.allow_state = 3; return;
    default: return;
  }
}

// The result always holds a step, marked complete only when close_to_field reports true.
std::optional<MenuStep> gate_leave(FieldUiState& state, FieldUiFrame& frame) {
  if (frame.previous_subject) push_event_21(frame, frame.previous_subject->reference, 0);
  frame.push({event_kind::kMenuOpen, 0});
  MenuStep done = MenuStep::make(0);
  done.complete = close_to_field(state, frame) ? 1 : 0;
  return done;
}

// Expects the words and their area to be set already. An empty result means that the controller
// now has other work: the refusal at step 30 or the skill screen. Otherwise the returned step
// leaves the gate or, after the window has closed, resumes at next_phase.
std::optional<MenuStep> gate_check_warp(FieldUiState& state, FieldUiFrame& frame, std::int16_t next_phase) {
  MenuController& c = state.ctrl;
  const Triple& words = c.gate.words;
  const std::int32_t server = gate_server(frame);
  // 1. The host hears of the triple first.
  frame.push({kTriple, std::int32_t(std::uint32_t(words[0]) | std::uint32_t(words[1]) << 16),
              std::int16_t(words[2])});
  // 2. The running program's conditions; an empty pair takes no part.
  std::array<GateCondition, 16> conditions = frame.world.gate_conditions;
  // Works on a copy, so the frame's own conditions stay as they were.
  for (GateCondition& pair : conditions)
    if (pair.code < 0) pair.mode = -1;
  if (!state.personal.area_words.words_allowed(words, server, conditions)) return gate_leave(state, frame);
  // 3. A story area: the refusal, or the gate skill screen while its key items are owed.
  if (const std::int32_t area = c.gate.area.code; area != 0) {
    const SaveData* save = fm::frame_save(frame);
    if (const auto& refusal = state.personal.gate_refusal) {
      // The refusal applies only with a save, an index inside the status bytes and a byte that is
      // not zero; the area must then be on the refusal's list as well.
      const bool status = save && refusal->status >= 0 &&
                          kEventStatus + std::size_t(refusal->status) < SaveData::kSize &&
                          save->u8_at(kEventStatus + std::size_t(refusal->status)) != 0;
      if (status && std::ranges::find(refusal->areas, area) != refusal->areas.end()) {
        c.step = 30;
        return std::nullopt;
      }
    }
    const auto& specials = state.personal.area_words.specials;
    const auto row = std::ranges::find(specials, area, &SpecialAreaRow::code);
    // An area without a cost entry counts as costing nothing, so it is never owed.
    const MurkCost cost = murk_cost_of(state.personal, area).value_or(MurkCost{});
    const bool owed = std::ranges::any_of(cost, [](const MurkCostPair& p) { return p.count != 0; });
    // Any one of these lets the warp go on: no special row, the area's save bit already set, a row
    // that belongs to another server, or nothing owed.
    const bool free = row == specials.end() || (save && save_bit(*save, kProtectedAreas, area)) ||
                      row->key != server || !owed;
    if (!free) {
      if (frame.previous_subject) push_event_21(frame, frame.previous_subject->reference, 0);
      c.requested = kMurkMenu;
      // The index is capped at the last list so the write stays in range; the parent recorded here
      // is what a return from that screen needs to find this menu again.
      menu_list(c.lists, std::min<MenuId>(kMurkMenu, MenuId(c.lists.size() - 1))).parent =
          std::int16_t(c.current);
      // The target takes its own copy of the area and words along to the skill screen.
      c.murk.target = {area, words};
      c.step = c.sub_counter = 0;
      c.window_state = 3;
      c.host_open = 0;
      reset_records(c);
      return std::nullopt;
    }
  }
  // 4. The warp: the window closes and the animation starts when it has.
  c.window_state = 3;
  c.cover_state = 3;
  c.sub_counter = 0;
  frame.push({event_kind::kResume});
  display_pass(state, frame);
  // A next_phase of 12 travels as 0x000C0000: action 0, phase 12.
  return gate_action(std::uint32_t(std::uint16_t(next_phase)) << 16, false);
}

bool gate_warp_animation(FieldUiState& state, FieldUiFrame& frame) {
  if (!animation_tick(state, frame)) return false;
  frame.push({kWarpEnd});
  return true;
}

// Meant to be called each frame: it does nothing until the animation ends, then records, counts
// and sends the warp. The warped flag is what stops a second record and event, since the animation
// goes on reporting its end.
void gate_warp_to_words(FieldUiState& state, FieldUiFrame& frame, bool typed) {
  GateWords& g = state.ctrl.gate;
  if (g.warped || !gate_warp_animation(state, frame)) return;
  if (SaveData* save = fm::frame_save(frame)) {
    // Typed words may also record the special areas that gate_records_area names; words from
    // elsewhere are recorded only for code 0.
    const bool record = typed ? gate_records_area(g.area.code) : g.area.code == 0;
    if (record) gate_history_record(*save, gate_server(frame), gate_address(g.words));
    gate_count_warp(*save);
  }
  frame.push({kWarpToWords, g.words[0], g.words[1], g.words[2]});
  g.warped = true;
}

// Runs the refusal that gate_check_warp starts: step 30 closes the window, 31 waits and opens the
// box, and 32 waits for the answer and then closes to the field.
std::optional<MenuStep> gate_refusal_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 30:
      if (frame.previous_subject) push_event_21(frame, frame.previous_subject->reference, 0);
      frame.push({event_kind::kMenuOpen, 0});
      c.sub_counter = 0;
      return step_aside(state, frame, 31);
    case 31: {
      // Seven calls pass with the counter at 0 to 6 and the eighth opens the box. This relies on
      // step 30 clearing the counter and on action 0 not touching it.
      if (c.sub_counter++ <= 6) return std::nullopt;
      const auto& refusal = state.personal.gate_refusal;
      if (refusal) {
        const std::array<desktop::TextBytes, 3> lines{refusal->line[0], refusal->line[1], refusal->line[2]};
        // The word's low byte is the box's kind; one the box cannot answer would hold
        // the field for good, so it is shown as a plain message.
        std::uint32_t flags = std::uint32_t(refusal->value);
        // For example 0x0105 becomes 0x0100, while 0x0102 is kept; the higher bits survive either
        // way.
        if ((flags & 0xFF) > 3) flags &= ~0xFFu;
        const desktop::OptText name =
            refusal->text ? desktop::OptText(desktop::TextBytes(*refusal->text)) : std::nullopt;
        c.box.ask(flags, name, lines, frame_names(frame));
      }
      c.step = 32;
      return std::nullopt;
    }
    case 32: {
      // Without a refusal record no box was opened in step 31, so there is nothing to wait for and
      // the menu closes at once.
      if (state.personal.gate_refusal && step_own_box(state, frame) == 0) return std::nullopt;
      MenuStep done = MenuStep::make(0);
      done.complete = close_to_field(state, frame) ? 1 : 0;
      return done;
    }
    default: return std::nullopt;
  }
}

// Step 20 goes through a deferred close to step 21. At any other step the return to the parent
// waits until the window state has reached 0, and calls before that change nothing.
std::optional<MenuStep> gate_close_back(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.step == 20) return step_aside(state, frame, 21);
  if (c.window_state == 0) gate_back_to_parent(state, frame);
  return std::nullopt;
}

namespace {

// The driver's gate action: it waits while the window is closing, then is carried out.
// An action left with the window still open (a list's cancel, the town question's yes)
// closes the window itself.
std::optional<MenuStep> gate_continue(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  // While the window is closing, this call keeps drawing it and hands the same step back as not
  // complete, so the action is tried again on the next call.
  if (state.ctrl.window_state == 3) {
    display_pass(state, frame);
    MenuStep again = step;
    again.complete = 0;
    return again;
  }
  // Mirrors gate_action's packing; the flag is masked to one bit so it cannot spill into its
  // neighbours.
  const std::uint32_t argument = std::uint32_t(step.payload[2]) | std::uint32_t(step.payload[3] & 1) << 8 |
                                 std::uint32_t(step.payload[4]) << 16 | std::uint32_t(step.payload[5]) << 24;
  gate_deferred_action(state, argument, frame);
  return std::nullopt;
}

}  // namespace

void install_gate_menus(MenuHandlers& handlers) {
  handlers.slot(kGateMenu) = {&gate_menu_update, nullptr};
  handlers.slot(kRandomMenu) = {&gate_random_update, &gate_words_draw};
  handlers.slot(kWordsMenu) = {&gate_words_update, &gate_words_draw};
  handlers.slot(kWordListMenu) = {&gate_word_list_update, &gate_list_draw};
  handlers.slot(kHistoryMenu) = {&gate_history_update, &gate_list_draw};
  handlers.slot(kTownMenu) = {&gate_town_update, &gate_town_draw};
  handlers.slot(kTutorialMenu) = {&gate_tutorial_menu_update, nullptr};
  handlers.slot(kTutorialWordsMenu) = {&gate_tutorial_words_update, &gate_words_draw};
  // Only the draw is set here; the slot's update is left as it stands.
  handlers.slot(kOtherWordsMenu).draw = &gate_words_draw;
  handlers.at(Continuation::Gate) = &gate_continue;
}

}  // namespace tovel::fieldui

// The gate's top menu and the two ways to make an address of three keywords: typing
// them one position at a time, or drawing them at random until they make an ordinary
// field.
#include "tovel/data/log.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menu_texts.h"
#include "gate_flow.h"

namespace tovel::fieldui {

namespace {

using namespace gate_flow;

// Runs three menus as step machines that advance by c.step, one call per frame, and return a
// MenuStep only when control leaves the menu. The typed and the random entry both end up with
// three ids in g.words, ask the same warp question, and share the checking, closing and refusal
// steps; only the numbers of their own steps differ. The typed entry keeps each position's word
// and scroll row in the gate state, so that stepping back finds the list as it was left.
constexpr log::Target kGateLog{"tovel_fieldui::gate"};
// Draws in one visit before the random keywords give up: the known words may make only
// story areas, and the draw would repeat for good.
constexpr std::uint32_t kDrawLimit = 256;

// Rows 2 to 4 are greyed when their lists have nothing to show.
std::uint32_t empty_rows(const FieldUiFrame& frame) {
  const SaveData* save = fm::frame_save(frame);
  // Bits 2, 3 and 4 together: without a save image all three lists count as empty. With only the
  // history empty the result is 0x08.
  if (!save) return 0x1C;
  const std::int32_t server = gate_server(frame);
  std::uint32_t rows = 0;
  if (gate_word_list(*save, server).empty()) rows |= 1u << 2;
  if (gate_history(*save, server).empty()) rows |= 1u << 3;
  if (gate_towns(*save, frame.world.town_index).empty()) rows |= 1u << 4;
  return rows;
}

// Both entries start with the window closed under the cover, no word shown and no warp yet.
void entry_start(MenuController& c) {
  c.window_state = 0;
  c.cover_state = 1;
  c.gate.stage = 0;
  c.gate.warped = false;
}

std::optional<MenuStep> top_menu_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  cursor_step_grid(state, 0, 0, true, frame);
  if (cancelled(frame)) {
    push_se(frame, 19);
    if (frame.subject) {
      push_event_21(frame, frame.subject->reference, 0);
      frame.push({kFlash});
    }
    frame.push({event_kind::kMenuOpen, 0});
    c.requested = kNoMenu;
    c.window_state = 3;
    c.cover_state = 3;
    const bool paused = c.hold != 0;
    if (paused) frame.push({event_kind::kResume});
    display_pass(state, frame);
    return gate_action(4, paused);
  }
  if (!confirmed(frame)) return std::nullopt;
  push_se(frame, 18);
  set_partner_record(frame, std::nullopt);
  bool locked = false;
  if (current_list(state).cursor_row == 4 && frame.context) {
    desktop::SaveContext& game = *frame.context;
    // A trigger id that is already set is left alone; the lock test below looks at kTownAction's
    // bit either way.
    if (game.trigger_id() < 0) game.set_trigger_id(kTownAction);
    locked = (game.lock_mask() >> kTownAction & 1) != 0;
  }
  // A locked town action must not pause the field, and a field already held is not paused twice.
  // open_child_menu runs in either case, and when it opens nothing the menu stays.
  if (!locked && c.hold == 0) pause_field(state, frame);
  if (const std::optional<MenuStep> opened = open_child_menu(state, frame))
    return gate_action(4, opened->complete != 0);
  return std::nullopt;
}

}  // namespace

// Opening and input are separate steps, so a press in the opening frame is not read here. The help
// is refreshed in every frame that does not leave the menu.
std::optional<MenuStep> gate_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.step == 0) {
    frame.push({event_kind::kMenuOpen, 1});
    if (c.host_open != 0 && frame.subject) {
      push_event_21(frame, frame.subject->reference, 11);
      frame.push({kFlash});
    }
    c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
    // Worked out once on opening; the greyed rows do not follow later changes while the menu stays
    // at step 1.
    c.top_disabled = empty_rows(frame);
    c.gate.warped = false;
    c.step = 1;
  } else if (c.step == 1) {
    if (std::optional<MenuStep> result = top_menu_step(state, frame)) return result;
  }
  gate_menu_help(state, frame);
  return std::nullopt;
}

void gate_word_list_fill(FieldUiState& state, FieldUiFrame& frame, std::int32_t position, bool select) {
  MenuList& list = current_list(state);
  const std::int32_t chosen = state.ctrl.gate.words[std::size_t(std::clamp(position, 0, 2))];
  list.item_count = 0;
  for (const std::int32_t id : known_words(state, frame, position)) {
    // Before the increment item_count is the index of this id. Without a match the cursor stays
    // where the caller put it.
    if (select && id == chosen) list.cursor_row = list.item_count;
    ++list.item_count;
  }
}

namespace gate_flow {

void show_position(FieldUiState& state, FieldUiFrame& frame, std::int32_t position) {
  const auto p = std::size_t(std::clamp(position, 0, 2));
  MenuList& list = current_list(state);
  state.ctrl.gate.stage = std::int16_t(p + 1);
  list.value_x = std::int16_t(p);
  list.rows_shown = kListRows;
  list.first_row = std::int16_t(state.ctrl.gate.first_rows[p]);
  // Has to come before the fill, which moves the cursor only when the word taken earlier is still
  // in the list. After a word at row 9 was taken with first_row 6, coming back shows the list from
  // row 6 with the cursor on 9.
  list.cursor_row = 0;
  gate_word_list_fill(state, frame, std::int32_t(p), true);
}

}  // namespace gate_flow

void gate_open_word_step(FieldUiState& state, FieldUiFrame& frame, std::int32_t position) {
  MenuController& c = state.ctrl;
  const auto p = std::size_t(std::clamp(position, 0, 2));
  const Message info = p < state.personal.gate_info.size() ? state.personal.gate_info[p] : Message{};
  c.box.say({fm::opt_text(info[0]), fm::opt_text(info[1]), std::nullopt, std::nullopt}, frame_names(frame));
  c.box.position = {kBoxX, kBoxY};
  c.window_state = 1;
  c.levels.text = -24;
  show_position(state, frame, std::int32_t(p));
}

void gate_take_word(FieldUiState& state, FieldUiFrame& frame) {
  GateWords& g = state.ctrl.gate;
  const MenuList& list = current_list(state);
  const auto p = std::size_t(std::clamp<std::int32_t>(list.value_x, 0, 2));
  const std::vector<std::int32_t> words = known_words(state, frame, std::int32_t(p));
  // An empty list or a cursor outside it leaves the word and scroll row of this position
  // unchanged.
  if (list.cursor_row < 0 || std::size_t(list.cursor_row) >= words.size()) return;
  g.words[p] = words[std::size_t(list.cursor_row)];
  g.first_rows[p] = list.first_row;
}

// Odd steps 1, 3 and 5 open positions 0, 1 and 2, and the even step after each reads the pad. Step
// 7 asks, 8 waits for the answer, 9 checks and 10 warps; 20 and 21 close, 30 to 32 show a refusal.
// Step 0 opens position 0 itself and goes straight to 2.
std::optional<MenuStep> gate_words_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  GateWords& g = c.gate;
  MenuList& list = current_list(state);
  switch (c.step) {
    case 0:
      entry_start(c);
      list.display = 4;
      g.words = g.first_rows = {};
      c.top_disabled = 0;
      gate_open_word_step(state, frame, 0);
      c.step = 2;
      return std::nullopt;
    case 1:
    case 3:
    case 5:
      // Steps 1, 3 and 5 give positions 0, 1 and 2.
      gate_open_word_step(state, frame, (c.step - 1) / 2);
      ++c.step;
      return std::nullopt;
    case 2:
    case 4:
    case 6: {
      cursor_step_list(state, 0, 2, 0, frame);
      if (cancelled(frame)) {
        push_se(frame, 19);
        c.levels.text = -24;
        reset_records(c);
        if (c.step == 2) c.box.close();
        // Three back from an input step is the opening step of the position before: 4 goes to 1
        // and 6 to 3. The first position has none before it and closes the menu.
        c.step = c.step == 2 ? 20 : std::int16_t(c.step - 3);
      } else if (confirmed(frame)) {
        push_se(frame, 18);
        c.levels.text = -24;
        reset_records(c);
        // Reads the position from value_x, so it has to run before the next step opens another
        // list.
        gate_take_word(state, frame);
        ++c.step;
      }
      return std::nullopt;
    }
    case 7:
      gate_ask_warp(state, frame, g.words, false);
      if (volume_num(state) > 1) c.levels.text = -24;
      question_rows(state, frame, g.words);
      c.step = 8;
      return std::nullopt;
    case 8: {
      const std::int32_t answer = answer_step(state, frame);
      if (answer < 0) return std::nullopt;
      if (answer == 2 || volume_num(state) > 1) c.levels.text = -24;
      reset_records(c);
      // No and cancel both reopen the third position, with the cursor on the word just taken.
      c.step = answer == 0 ? 9 : 5;
      return std::nullopt;
    }
    case 9:
      c.box.close();
      return gate_check_warp(state, frame, 10);
    case 10: gate_warp_to_words(state, frame, true); return std::nullopt;
    case 20:
    case 21: return gate_close_back(state, frame);
    case 30:
    case 31:
    case 32: return gate_refusal_step(state, frame);
    default: return std::nullopt;
  }
}

// Each frame at step 1 makes one draw of three words, so the search spreads over frames and can be
// cancelled between draws. Step 0 falls through, which puts the first draw in the opening frame.
std::optional<MenuStep> gate_random_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  GateWords& g = c.gate;
  switch (c.step) {
    case 0:
      entry_start(c);
      g.draws = 0;
      c.step = 1;
      [[fallthrough]];
    case 1: {
      if (cancelled(frame)) {
        push_se(frame, 19);
        c.step = 20;
        return std::nullopt;
      }
      for (std::int32_t p = 0; p < 3; ++p) {
        const std::vector<std::int32_t> words = known_words(state, frame, p);
        // The remainder of the unsigned draw: never a negative index.
        if (!words.empty()) g.words[std::size_t(p)] = words[field_rand(c.random) % words.size()];
      }
      gate_area_update(state, frame, g.words);
      ++g.draws;
      // Tested before the limit, so an ordinary field found on draw 256 still counts. A code other
      // than 0 marks a story area and leads to another draw next frame.
      if (g.area.code == 0) {
        c.step = 2;
      } else if (g.draws >= kDrawLimit) {
        push_se(frame, 20);
        // draws restarts with each visit but told does not, so later failures play the sound
        // without another log line.
        if (!g.told) kGateLog.info("gate: the known keywords make no ordinary field");
        g.told = true;
        c.step = 20;
      }
      return std::nullopt;
    }
    case 2:
      c.window_state = 1;
      gate_ask_warp(state, frame, g.words, true);
      question_rows(state, frame, g.words);
      c.step = 3;
      return std::nullopt;
    case 3: {
      const std::int32_t answer = answer_step(state, frame);
      if (answer < 0) return std::nullopt;
      c.box.close();
      reset_records(c);
      // No and cancel both close here; the typed entry goes back to its last word instead.
      c.step = answer == 0 ? 4 : 20;
      return std::nullopt;
    }
    case 4: return gate_check_warp(state, frame, 5);
    case 5: gate_warp_to_words(state, frame, false); return std::nullopt;
    case 20:
    case 21: return gate_close_back(state, frame);
    case 30:
    case 31:
    case 32: return gate_refusal_step(state, frame);
    default: return std::nullopt;
  }
}

}  // namespace tovel::fieldui

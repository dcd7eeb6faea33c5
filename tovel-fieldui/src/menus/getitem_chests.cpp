// The ways into the get-item step: a chest, a trapped chest, an idol's three gifts, the
// queue of rewards and the help chests. Each takes its object's item code from the list
// window, waits for the field to settle, draws a negative code from its box table, raises
// its save counter and goes to menu 29.
#include <algorithm>

#include <fmt/format.h>

#include "tovel/battle/param.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/getitem.h"
#include "tovel/fieldui/menus/help.h"
#include "tovel/fieldui/state.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace {

using namespace item_flow;

// Position in the save image of a 16-bit button mask, not the mask itself; help_chest_update reads
// the word there to learn which buttons close the text.
constexpr std::size_t kHelpCloseMask = 33796;
// The help chests' lessons: text set 4, entry 16 (menu 84) or 20 (menu 85).
constexpr std::uint16_t kHelpChestTexts = 4;
// Draws are clamped to positions 0 to 129, so codes past the 130th in an entry are not reached.
constexpr std::int32_t kLastPosition = 129;
constexpr std::size_t kRewardSlots = 17;


// The numbers are those passed to resolve_box_item. One without a case, 3 included, reads the area
// table. Tables 2 and 5 are indexed by server alone, so a new table of that shape needs a change
// in both functions.
const ItemLists& box_table(const BoxLists& b, std::int32_t table) {
  switch (table) {
    case 0: return b.item_box;
    case 1: return b.danger_item_box;
    case 2: return b.suka_item_box;
    case 4: return b.idol_item;
    case 5: return b.idol_sub_item;
    default: return b.area_item;
  }
}

// Outside a story area the level is linear: first_level 2 and second_level 3 give 50 + 3 - 15 =
// 38. It can be negative, which resolve_box_item clamps later. In a story area the first row for
// the area wins, and an area without a row counts as level 0.
std::int32_t base_level(const FieldUiState& state, const HostInput& w) {
  if (!w.story_area) return 25 * w.first_level + w.second_level - 15;
  for (const AreaLevelRow& row : state.personal.area_levels)
    if (row.area == w.area_number) return row.level;
  return 0;
}

// The chest's wait before it opens: 22 frames, holding the field on the last unless a
// menu holds it already.
void chest_wait(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (!waited(c, 21)) return;
  // Both branches end at step 2, because the callers come here in step 1. With a hold already set,
  // the cover state and the get-item events are left alone.
  if (c.hold == 0) {
    getitem_open(state, frame);
    ++c.step;
  } else {
    c.step = 2;
  }
}

// The second code is reset first, so a missing subject leaves -1. chest_update then draws its
// table by chance, and trap_chest_update skips its message.
void take_chest(FieldUiState& state, FieldUiFrame& frame) {
  state.ctrl.item_words.second_code = -1;
  if (std::optional<CharaView> record = take_list_window(state, frame))
    state.ctrl.item_words.second_code = record->second_code;
}

}  // namespace

// Does not test the hold itself; the callers in this file do so first, since each call pushes the
// events again.
void getitem_open(FieldUiState& state, const FieldUiFrame& frame) {
  state.ctrl.cover_state = 1;
  push_getitem_events(state, frame);
}

// Copies the subject before the partner record is set to none, so take_chest can still read the
// second code from the returned copy. Without a subject the item code stays -1, which later means
// a draw from a box table. It also zeroes the counter that the following wait runs on and advances
// the step.
std::optional<CharaView> take_list_window(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  frame.push({event_kind::kMenuOpen, 1});
  c.item_words.item_code = -1;
  std::optional<CharaView> record = frame.subject;
  if (record) {
    push_event_21(frame, record->reference, 11);
    c.item_words.item_code = record->item_code;
  }
  set_partner_record(frame, std::nullopt);
  c.sub_counter = 0;
  ++c.step;
  return record;
}

// A code of 0 or more comes back unchanged and uses no random number. A negative one is replaced
// by a draw: the index picks the entry, and level plus chance pick the position in it.
std::int32_t resolve_box_item(FieldUiState& state, const FieldUiFrame& frame, std::int32_t code, std::int32_t table) {
  if (code >= 0) return code;
  const HostInput& w = frame.world;
  const std::int32_t s = std::clamp(w.server, 0, 4), e = std::clamp(w.element, 0, 5);
  // Server 2 with element 3 gives 6 * 2 + 3 = 15 in a table kept by element, but 2 in tables 2 and
  // 5. The clamps above limit the index to 29 and 4.
  const std::int32_t index = table == 2 || table == 5 ? s : 6 * s + e;
  const std::int32_t r = static_cast<std::int32_t>(field_rand(state.ctrl.random));
  // A base level of 38, a bonus of 2 and a remainder of 3 give position 44. The sum is clamped
  // while still signed, because a negative value cast to std::size_t would become a huge index.
  const std::int64_t t = std::int64_t(base_level(state, w)) + w.level_bonus + battle::signed_remainder(r, 5) + 1;
  const std::size_t at = std::size_t(std::clamp<std::int64_t>(t, 0, kLastPosition));
  const ItemLists& entries = box_table(state.personal.boxes, table);
  // The generated tables hold every entry the index reaches.
  if (std::size_t(index) >= entries.size())
    fatal(fmt::format("box table {} has no entry {} (it holds {})", table, index, entries.size()));
  const std::vector<std::int32_t>& entry = entries[std::size_t(index)];
  // An entry shorter than the position yields -1, so callers can still pass a negative code on to
  // the next menu.
  return at < entry.size() ? entry[at] : -1;
}

std::optional<MenuStep> chest_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: take_chest(state, frame); break;
    case 1: chest_wait(state, frame); break;
    case 2: {
      std::int32_t table = 1;
      // A second code of 0 or more always uses table 1. Otherwise one in eight values of the low
      // three bits picks table 1 and the rest table 0. This random number is taken before the one
      // in resolve_box_item, even when the item code is already known, so moving it shifts the
      // random sequence.
      if (c.item_words.second_code < 0) table = (field_rand(c.random) & 7) == 0 ? 1 : 0;
      c.item_words.item_code = resolve_box_item(state, frame, c.item_words.item_code, table);
      raise_counter(save_of(frame), kChestCounter);
      frame.push({55});
      goto_menu(state, kGetItem);
      break;
    }
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> trap_chest_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const PersonalData& p = state.personal;
  switch (c.step) {
    case 0: take_chest(state, frame); break;
    case 1:
      if (!waited(c, 21)) break;
      if (c.hold == 0) getitem_open(state, frame);
      // Goes to the message only when there is a second code; -1 jumps straight to the item in
      // step 6.
      c.step = c.item_words.second_code == -1 ? 6 : 2;
      break;
    case 2: {
      std::size_t picked = 0;
      switch (c.item_words.second_code) {
        case 1: picked = 1; break;
        case 156: picked = 2; break;
        case 162: picked = 3; break;
        // A second code without a line of its own shows no box; the item follows on the next
        // update.
        default: c.step = 6; return std::nullopt;
      }
      const auto at = [&p](std::size_t n) { return n < p.trap_menu_lines.size() ? p.trap_menu_lines[n] : Bytes{}; };
      const Bytes first = at(0), second = at(picked);
      std::array<desktop::OptText, 4> texts{};
      texts[0] = desktop::TextBytes(first);
      texts[1] = desktop::TextBytes(second);
      c.box.say_hold(texts, frame_names(frame));
      c.sub_counter = 0;
      c.step = 3;
      break;
    }
    case 3:
      // The test reads the counter before raising it, so values 0 to 8 wait and the tenth update
      // moves on.
      if (c.sub_counter++ > 8) c.step = 4;
      break;
    case 4:
      if (step_own_box(state, frame) == 0) break;
      c.box.close();
      c.sub_counter = 0;
      c.step = 5;
      break;
    case 5:
      if (c.sub_counter++ > 6) c.step = 6;
      break;
    case 6:
      c.item_words.item_code = resolve_box_item(state, frame, c.item_words.item_code, 2);
      raise_counter(save_of(frame), kChestCounter);
      goto_menu(state, kGetItem);
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> idol_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  ItemMenuWords& w = c.item_words;
  switch (c.step) {
    case 0: take_list_window(state, frame); break;
    case 1: chest_wait(state, frame); break;
    case 2:
      raise_counter(save_of(frame), kIdolCounter);
      frame.push({55});
      w.reward_count = 3;
      // In this order: the idol's own draw first, its two sub draws after.
      w.rewards[2] = resolve_box_item(state, frame, w.item_code, 4);
      // Passing -1 forces a draw whatever the idol's own code was. The two draws are independent
      // and may give the same item.
      w.rewards[1] = resolve_box_item(state, frame, -1, 5);
      w.rewards[0] = resolve_box_item(state, frame, -1, 5);
      goto_menu(state, kRewards);
      break;
    default: break;
  }
  return std::nullopt;
}

// Hands out one reward a visit, from the highest slot down: a count of 3 drops to 2 and gives
// rewards[2], the idol's own item, first. At 0 it closes to the field instead.
std::optional<MenuStep> reward_queue_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  ItemMenuWords& w = c.item_words;
  if (w.reward_count > 0) {
    --w.reward_count;
    w.item_code = w.rewards[std::size_t(std::clamp<std::int32_t>(w.reward_count, 0, kRewardSlots - 1))];
    goto_menu(state, kGetItem);
    return std::nullopt;
  }
  MenuStep step = MenuStep::make(0);
  step.complete = close_to_field(state, frame) ? 1 : 0;
  return step;
}

std::optional<MenuStep> help_chest_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0:
      open_help_text(state, frame, kHelpChestTexts, c.current == 84 ? 16 : 20);
      c.sub_counter = 0;
      c.step = 1;
      break;
    case 1: {
      const std::uint32_t mask = frame.context && frame.context->save ? save_of(frame).u16_at(kHelpCloseMask) : 0;
      // The counter rises on each update, pressed or not, so a button pressed in the first nine is
      // ignored.
      const bool ready = c.sub_counter++ > 8;
      if (!ready || ((frame.pad ? frame.pad->pressed : 0) & mask) == 0) break;
      push_se(frame, 16);
      frame.push({event_kind::kConfirm});
      c.box.close();
      frame.push({event_kind::kMenuOpen, 1});
      // Does the work of take_list_window here, since this chest shows its text before it takes
      // the item.
      c.item_words.item_code = c.item_words.second_code = -1;
      if (frame.subject) {
        push_event_21(frame, frame.subject->reference, 11);
        c.item_words.item_code = frame.subject->item_code;
      }
      set_partner_record(frame, std::nullopt);
      c.sub_counter = 0;
      c.step = 2;
      break;
    }
    case 2:
      if (c.sub_counter++ <= 20) break;
      if (c.hold == 0) getitem_open(state, frame);
      c.step = 3;
      break;
    case 3:
      c.item_words.item_code = resolve_box_item(state, frame, c.item_words.item_code, 0);
      raise_counter(save_of(frame), kChestCounter);
      goto_menu(state, kGetItem);
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace tovel::fieldui

// The menus of examining a field object. The area host opens one with the object as the
// list window's subject; the menu plays the object's opening (the field pauses while the
// object's own animation runs), shows its message in the own box, counts the object in
// the save block and closes or hands the item over to the get-item step. Every wait
// counts frames in the phase argument and tests the count it had before the frame.
#include <algorithm>

#include "tovel/battle/tables.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/getitem.h"
#include "tovel/fieldui/menus/objects.h"
#include "tovel/fieldui/state.h"
#include "item_flow.h"

namespace tovel::fieldui {

// Named rather than anonymous: the menus build in one unit with their neighbours.
namespace object_steps {

using namespace item_flow;

constexpr MenuId kChanceBox = 34, kGatedBox = 35, kTrap = 36, kGroundItem = 37, kTimeIdol = 39, kFood = 43;
// The get-item step for the idol's list of codes.
constexpr MenuId kGetItemList = kRewards;
// A found item with no code of its own is drawn from the area's item table.
constexpr std::int32_t kAreaItemTable = 3;
// An object that names no item still gives key item 0; a food without a subject gives the
// first food (key item 26).
constexpr std::int32_t kFirstKeyItem = 0xF0000, kFirstFoodItem = 0xF001A;
// The object's own animation: the world starts it (56) and is told it has played (57).
constexpr std::uint64_t kObjectOpens = 56, kObjectOpened = 57;

std::int16_t value_of(const CharaView& subject) { return static_cast<std::int16_t>(subject.second_code); }

// The world turns the object away (21 with 11) and the list window lets it go.
void take_subject(FieldUiFrame& frame) {
  if (frame.subject) push_event_21(frame, frame.subject->reference, 11);
  set_partner_record(frame, std::nullopt);
}

// The field is held for the item unless a menu already holds it.
void getitem_mode(FieldUiState& state, const FieldUiFrame& frame) {
  if (state.ctrl.hold == 0) getitem_open(state, frame);
}

// Back to the field; a chance box that gave nothing tells the world its menu is over.
MenuStep close_object(FieldUiState& state, FieldUiFrame& frame, bool tell_over) {
  if (tell_over) frame.push({event_kind::kMenuOpen, 0});
  MenuStep step = MenuStep::make(0);
  step.complete = close_to_field(state, frame) ? 1 : 0;
  return step;
}

// The chance and gated boxes' opening over phases 0 to 3; true on the frame it ends.
bool object_opening(FieldUiState& state, FieldUiFrame& frame, bool with_value) {
  MenuController& c = state.ctrl;
  ItemMenuWords& w = c.item_words;
  switch (c.step) {
    case 0:
      frame.push({event_kind::kMenuOpen, 1});
      c.step = 1, c.sub_counter = 0;
      return false;
    case 1:
      if (c.sub_counter++ <= 2) return false;
      w.item_code = w.second_code = -1;
      if (frame.subject) {
        w.item_code = frame.subject->item_code;
        if (with_value) w.second_code = value_of(*frame.subject);
      }
      frame.push({kObjectOpens});
      c.step = 2, c.sub_counter = 0;
      return false;
    case 2:
      if (c.sub_counter++ > 11) {
        frame.push({kObjectOpened});
        c.step = 3;
      }
      return false;
    case 3: take_subject(frame); return true;
    default: return false;
  }
}

// The chance box's draw: the boxed generator's draw read as signed 32 bits (so a draw
// with the top bit set is negative, as the console's remainder saw it), or the world's
// 64-bit value stepped and its bits 32 to 62.
std::int32_t chance_draw(RandomSource& source) {
  if (auto* boxed = std::get_if<std::unique_ptr<Rand>>(&source)) return static_cast<std::int32_t>((*boxed)->next_u32());
  return static_cast<std::int32_t>(field_rand(source));
}

// The gated box's second line by the object's value; none for a value without one.
std::optional<std::size_t> gated_line(std::int32_t value) {
  switch (value) {
    case 1: return 1;
    case 156: return 2;
    case 162: return 3;
    default: return std::nullopt;
  }
}

Bytes line_at(const TextList& lines, std::size_t n) { return n < lines.size() ? lines[n] : Bytes{}; }

// The time idol's message record n, piece k; empty where the table has none.
Bytes idol_piece(const TimeIdolTexts& t, std::size_t n, std::size_t k) {
  return n < t.messages.size() ? t.messages[n][k] : Bytes{};
}

void append(Bytes& out, std::span<const std::uint8_t> more) { out.insert(out.end(), more.begin(), more.end()); }

// The run's time, then the place gained with its words, or the words of no place or of no
// gain.
void tell_idol_outcome(FieldUiState& state, const FieldUiFrame& frame, const IdolOutcome& outcome,
                       std::span<const std::uint8_t> time) {
  const TimeIdolTexts& t = state.personal.time_idol;
  Bytes first = idol_piece(t, 3, 0), second, third;
  append(first, time);
  if (outcome.message_set == 2) {
    const std::size_t p = std::size_t(outcome.place);
    second = idol_piece(t, 2, 0);
    append(second, line_at(t.places, p));
    append(second, idol_piece(t, 2, 1));
    third = line_at(t.places, p + 5);
  } else {
    const std::size_t set = std::size_t(outcome.message_set);
    second = idol_piece(t, set, 0);
    third = idol_piece(t, set, 1);
  }
  state.ctrl.box.tell(desktop::MessageBox::kShowAll, desktop::TextBytes(first),
                      {desktop::TextBytes(second), desktop::TextBytes(third), std::nullopt}, frame_names(frame));
}

// The trap's words around the skill's name. The table keeps only their first piece; the
// closing piece is not ported, so the name ends the message.
Bytes trap_text(const FieldUiState& state, std::int32_t skill) {
  const auto& tables = state.personal.menus.tables;
  const Bytes none;
  if (!tables || skill < 0 || std::size_t(skill) >= tables->skills.size())
    return trap_message(state.personal.time_idol.skill, {}, skill, none);
  return trap_message(state.personal.time_idol.skill, std::span(&tables->skills[std::size_t(skill)].name, 1), 0, none);
}

// After the wait of items on the ground and foods: the field is held and phase 2 follows.
void settle(FieldUiState& state, const FieldUiFrame& frame) {
  if (!waited(state.ctrl, 21)) return;
  getitem_mode(state, frame);
  state.ctrl.step = 2;
}

}  // namespace object_steps

std::optional<MenuStep> chance_box_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace object_steps;
  MenuController& c = state.ctrl;
  if (c.step < 4) {
    if (!object_opening(state, frame, false)) return std::nullopt;
    // Every chance box opened counts, whatever it gives.
    raise_object_counter(save_of(frame), kBoxCounter);
    if (chance_draw(c.random) % 3 != 0) return close_object(state, frame, true);
    c.step = 4, c.sub_counter = 0;
    return std::nullopt;
  }
  if (c.step == 4 && c.sub_counter++ > 15) {
    getitem_mode(state, frame);
    c.item_words.item_code = resolve_box_item(state, frame, c.item_words.item_code, kAreaItemTable);
    goto_menu(state, kGetItem);
  }
  return std::nullopt;
}

std::optional<MenuStep> gated_box_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace object_steps;
  MenuController& c = state.ctrl;
  ItemMenuWords& w = c.item_words;
  switch (c.step) {
    case 0:
    case 1:
    case 2:
    case 3:
      if (object_opening(state, frame, true)) c.step = 4, c.sub_counter = 0;
      break;
    case 4:
      if (c.sub_counter++ < 26) break;
      getitem_mode(state, frame);
      // A box without a value has no message to show: it ends as an empty chance box.
      if (w.second_code == -1) return close_object(state, frame, true);
      c.step = 5;
      break;
    case 5: {
      const std::optional<std::size_t> picked = gated_line(w.second_code);
      if (!picked) return close_object(state, frame, true);
      const TextList& lines = state.personal.trap_menu_lines;
      say_lines(state, frame, line_at(lines, 0), line_at(lines, *picked), true);
      c.step = 6, c.sub_counter = 0;
      break;
    }
    case 6:
      if (c.sub_counter++ > 10) c.step = 7;
      break;
    case 7:
      if ((pressed(frame) & frame_confirm_mask(frame)) == 0) break;
      push_se(frame, 18);
      close_message(state);
      c.step = 8;
      break;
    case 8:
      w.item_code = resolve_box_item(state, frame, w.item_code, kAreaItemTable);
      raise_object_counter(save_of(frame), kBoxCounter);
      goto_menu(state, kGetItem);
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> trap_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace object_steps;
  MenuController& c = state.ctrl;
  ItemMenuWords& w = c.item_words;
  switch (c.step) {
    case 0: {
      w.second_code = -1;
      if (const std::optional<CharaView> subject = take_list_window(state, frame)) w.second_code = value_of(*subject);
      break;
    }
    case 1:
      if (!waited(c, 21)) break;
      getitem_mode(state, frame);
      c.step = 2;
      break;
    case 2: {
      const Bytes text = trap_text(state, w.second_code);
      c.box.say_hold({desktop::TextBytes(text), std::nullopt, std::nullopt, std::nullopt}, frame_names(frame));
      c.step = 3, c.sub_counter = 0;
      break;
    }
    case 3:
      if (c.sub_counter++ > 10) c.step = 4;
      break;
    case 4:
      if (step_own_box(state, frame) == 0) break;
      raise_object_counter(save_of(frame), kTrapCounter);
      close_message(state);
      return close_object(state, frame, false);
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> ground_item_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace object_steps;
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: take_list_window(state, frame); break;
    case 1: settle(state, frame); break;
    case 2:
      if (c.item_words.item_code < 0) c.item_words.item_code = kFirstKeyItem;
      goto_menu(state, kGetItem);
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> food_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace object_steps;
  MenuController& c = state.ctrl;
  ItemMenuWords& w = c.item_words;
  switch (c.step) {
    case 0:
      if (const std::optional<CharaView> subject = take_list_window(state, frame))
        w.item_code = kFirstKeyItem + std::uint16_t(subject->object_number + 4);
      else
        w.item_code = -1;
      break;
    case 1: settle(state, frame); break;
    case 2: {
      if (w.item_code < 0) w.item_code = kFirstFoodItem;
      if (const std::optional<std::size_t> at = food_counter(w.item_code & 0xFFFF))
        raise_object_counter(save_of(frame), *at);
      goto_menu(state, kGetItem);
      break;
    }
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> time_idol_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace object_steps;
  MenuController& c = state.ctrl;
  ItemMenuWords& w = c.item_words;
  switch (c.step) {
    case 0: take_list_window(state, frame); break;
    case 1:
      if (!waited(c, 21)) break;
      getitem_mode(state, frame);
      c.cover_state = 1;
      c.step = 2;
      break;
    case 2: {
      const TimeIdolTexts& t = state.personal.time_idol;
      const std::int32_t frames = frame.world.time_out_of_town;
      const IdolOutcome outcome = time_idol_rank(save_of(frame), frames, t.separator, t.items);
      w.reward_count = std::int32_t(std::min(outcome.items.size(), w.rewards.size()));
      std::copy_n(outcome.items.begin(), w.reward_count, w.rewards.begin());
      tell_idol_outcome(state, frame, outcome, time_text(frames, t.separator));
      c.step = 3;
      break;
    }
    case 3:
      if (step_own_box(state, frame) != 0) goto_menu(state, kGetItemList);
      break;
    default: break;
  }
  return std::nullopt;
}

void install_object_menus(MenuHandlers& h) {
  using namespace object_steps;
  h.slot(kChanceBox).update = &chance_box_update;
  h.slot(kGatedBox).update = &gated_box_update;
  h.slot(kTrap).update = &trap_update;
  h.slot(kGroundItem).update = &ground_item_update;
  h.slot(kTimeIdol).update = &time_idol_update;
  h.slot(kFood).update = &food_update;
}

}  // namespace tovel::fieldui

// The steps the shop and storage menus share.
#include "shop_flow.h"

#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/item.h"
#include "field_menu.h"
#include "item_flow.h"
#include "town_menu.h"

namespace tovel::fieldui::shop_flow {

namespace {

// Menu ids share one number space, so `goto_menu` with 64 leaves the calling shop menu for the
// detail view.
constexpr MenuId kDetailMenu = 64;
constexpr std::uint8_t kShopTag = 4;
constexpr std::int16_t kPauseFrames = 7;

void append(Bytes& out, std::span<const std::uint8_t> part) { out.insert(out.end(), part.begin(), part.end()); }

}  // namespace

// Returns true only when the view was opened, so the caller can end its frame there. The button on
// a row that is not equipment is ignored without a sound.
bool detail_view(FieldUiState& state, FieldUiFrame& frame, std::uint32_t, bool equipment, std::uint32_t selected) {
  if ((field_menu::pressed_now(frame) & item_flow::kDetailButton) == 0 || !equipment) return false;
  push_se(frame, 18);
  state.ctrl.item_words.selected_item = selected;
  goto_menu(state, kDetailMenu);
  return true;
}

// Bit 23 marks an empty row and the low 16 bits are a signed id. For example 0x03010005 loses its
// top byte, the count, and gives 0x010005, while 0x0001FFFF has id -1 and gives 0xFFFFFFFF.
std::uint32_t described(std::uint32_t code) {
  if ((code & 0x800000u) != 0 || std::int16_t(code & 0xFFFF) < 0) return 0xFFFFFFFFu;
  return code & 0xFFFFFFu;
}

std::int32_t price_of(const PersonalData& personal, std::uint32_t code) {
  if ((code & 0x800000u) != 0) return 0;
  // Bits 16 to 23 pick the table and the low half the id. Bit 23 was ruled out above, so the table
  // number stays within 0 to 127.
  const ItemRecord* r = item_record_at(personal, std::int32_t((code >> 16) & 0xFF), std::int16_t(code & 0xFFFF));
  return r ? r->price : 0;
}

Bytes name_of(const PersonalData& personal, std::uint32_t code) {
  if ((code & 0x800000u) != 0) return {};
  const ItemRecord* r = item_record_at(personal, std::int32_t((code >> 16) & 0xFF), std::int16_t(code & 0xFFFF));
  return r ? r->name : Bytes{};
}

const HelpLines& help_entry(const std::vector<HelpLines>& table, std::size_t index) {
  // Static because the function returns a reference, which must still be valid after the call for
  // an index past the table.
  static const HelpLines kEmpty{};
  return index < table.size() ? table[index] : kEmpty;
}

void tell_help(FieldUiState& state, const FieldUiFrame& frame, const HelpLines& help) {
  state.ctrl.box.tell_wait(desktop::MessageBox::kShowAll, std::nullopt,
                           {field_menu::opt_text(help[0]), field_menu::opt_text(help[1]), field_menu::opt_text(help[2])},
                           frame_names(frame));
}

void say_text(FieldUiState& state, const FieldUiFrame& frame, const Bytes& text) {
  state.ctrl.box.say_hold({desktop::TextBytes(text), std::nullopt, std::nullopt, std::nullopt}, frame_names(frame));
}

void say_lines(FieldUiState& state, const FieldUiFrame& frame, const HelpLines& help) {
  state.ctrl.box.say_hold({field_menu::opt_text(help[0]), field_menu::opt_text(help[1]), field_menu::opt_text(help[2]),
                           std::nullopt},
                          frame_names(frame));
}

// The count goes through `number_text` but the total is plain decimal digits: count 3 and total
// 450 give text 0, the 3, the mark, the name, text 1, "450", text 2. A code without a record
// leaves the name out.
Bytes question_text(const PersonalData& personal, const HelpLines& help, std::int32_t count, std::uint32_t code,
                    std::uint32_t total) {
  Bytes out = help[0];
  append(out, number_text(count));
  append(out, personal.menu_texts.talk.count_mark);
  append(out, name_of(personal, code));
  append(out, help[1]);
  const std::string digits = std::to_string(total);
  out.insert(out.end(), digits.begin(), digits.end());
  append(out, help[2]);
  return out;
}

void open_question(FieldUiState& state, MenuList& list) {
  MenuController& c = state.ctrl;
  ItemMenuWords& w = c.item_words;
  c.levels.menu_shown = 0;
  c.window_state = 1;
  // The cursor and shape must be saved before they are overwritten below. There is one set of
  // saved words, so opening again before `restore_list` would save the question's 6 by 2 shape
  // over the list's.
  w.saved_cursor = list.cursor_row;
  w.saved_width = list.width, w.saved_rows = list.rows_shown;
  list.display = 11;
  list.width = 6, list.rows_shown = 2;
  list.cursor_row = 0;
  c.layers.texts[item_flow::kRowTextLayer] = state.personal.yes_no;
  c.sub_lists = item_flow::kRecordsEmpty;
}

void close_question(FieldUiState& state) {
  item_flow::close_message(state);
  state.ctrl.sub_lists = item_flow::kRecordsEmpty;
}

void restore_list(FieldUiState& state, MenuList& list) {
  const ItemMenuWords& w = state.ctrl.item_words;
  list.cursor_row = w.saved_cursor;
  list.width = w.saved_width, list.rows_shown = w.saved_rows;
}

// The cursor moves before the buttons are read, and cancel wins when both are pressed. On Yes the
// phase is left as it is, so the caller must call `end_question` after its move; on No that has
// already been done.
Reply answer_question(FieldUiState& state, const FieldUiFrame& frame) {
  cursor_step_grid(state, 0, 0, false, frame);
  const std::uint32_t pressed = field_menu::pressed_now(frame);
  const bool cancel = (pressed & frame_cancel_mask(frame)) != 0;
  if (!cancel && (pressed & frame_confirm_mask(frame)) == 0) return Reply::Waiting;
  push_se(frame, cancel ? 19 : 18);
  close_question(state);
  // The row still belongs to the question here, as the list's own cursor comes back only in
  // `back_to_list`.
  if (cancel || menu_list(state.ctrl.lists, state.ctrl.current).cursor_row == 1) {
    end_question(state);
    return Reply::No;
  }
  return Reply::Yes;
}

void end_question(FieldUiState& state) {
  state.ctrl.window_state = 3;
  state.ctrl.step = 5;
}

// A frame with neither answer changes nothing, so the count window simply stays.
void count_answered(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const town_menu::Answer answer = town_menu::pad_answer(frame);
  if (answer == town_menu::Answer::Cancel) {
    c.levels.menu_shown = 1;
    c.sub_lists = item_flow::kRecordsEmpty;
    c.step = 1;
  } else if (answer == town_menu::Answer::Confirm) {
    c.window_state = 3;
    c.sub_lists = item_flow::kRecordsEmpty;
    c.step = 3;
  }
}

void back_to_list(FieldUiState& state) {
  MenuController& c = state.ctrl;
  // Waits until the closing begun by `end_question` has reached state 0. The shape is restored
  // before state 1 opens the window again, so it opens as the list and not as the question.
  if (c.window_state != 0) return;
  MenuList& list = menu_list(c.lists, c.current);
  restore_list(state, list);
  list.display = 4;
  c.levels.menu_shown = 1;
  c.window_state = 1;
  c.sub_lists = item_flow::kRecordsEmpty;
  c.step = 1;
}

void refusal_pause(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.step == 11) {
    if (step_own_box(state, frame) == 0) return;
    item_flow::close_message(state);
    // The counter must be 0 before step 12, which counts its frames in it.
    c.sub_counter = 0;
    c.step = 12;
    return;
  }
  // The old value is compared before the increment: 0 to 7 keep waiting and 8 passes, which makes
  // nine frames. Every step other than 11 lands here, so call this only in steps 11 and 12.
  if (c.sub_counter++ > kPauseFrames) c.step = 0;
}

// The records, the partner and the event are set before the display pass, so that pass already
// works on the state after leaving.
MenuStep leave(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag) {
  state.ctrl.sub_lists = item_flow::kRecordsEmpty;
  set_partner_record(frame, frame.previous_subject);
  frame.push({.kind = event_kind::kResume});
  display_pass(state, frame);
  MenuStep s;
  s.payload[0] = kShopTag;
  s.payload[1] = flag;
  return s;
}

}  // namespace tovel::fieldui::shop_flow

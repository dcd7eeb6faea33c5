// The record menu's phases: the card slots (1, 2), the wait for the card's directory
// (3), the save files (4, 5), the wait for the save (6, 7) and the leave (100, 101). The
// save system's statuses are read every frame of phases 1 to 99 by the status step.
#include "tovel/fieldui/menus/record.h"

#include <algorithm>

#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

using desktop::SaveSys;

namespace record_steps {

constexpr std::size_t kRowLayer = 5, kFrameLayer = 0;
// This many frames are put in sub_counter when a window closes or a new status arrives. The status
// step takes one off per frame, and until it reaches 0 phases 1, 4 and 7 stay put, questions take
// no input and no message is shown.
constexpr std::int16_t kPause = 10;
// Both values lie above 99, so record_update skips the status step from the frame that cancels the
// slot list until the menu is gone.
constexpr std::int16_t kLeave = 100, kLeft = 101;
constexpr std::int16_t kNoPanel = 0, kSlotPanel = 1, kFilePanel = 2;
// The list's two free words: the card slot under the cursor and the last status seen,
// the second kept in 16 bits as the console kept it.
std::int16_t& card_slot_word(MenuList& list) { return list.extra_a; }
std::int16_t& last_status(MenuList& list) { return list.extra_b; }

std::uint32_t pressed(const FieldUiFrame& frame) { return frame.pad ? frame.pad->pressed : 0; }
bool cancelled(const FieldUiFrame& frame) { return (pressed(frame) & frame_cancel_mask(frame)) != 0; }
bool confirmed(const FieldUiFrame& frame) { return (pressed(frame) & frame_confirm_mask(frame)) != 0; }
// This menu writes 1 to open a window and 3 to close one; 0 and 2 are the states at rest. Phases
// that open a new list wait for this to be false, so a list does not start opening over one still
// closing.
bool transition_runs(const MenuController& c) { return c.window_state == 1 || c.window_state == 3; }

MenuList& own_list(MenuController& c) { return menu_list(c.lists, kRecordMenu); }

void set_status(SaveSys& sys, std::uint32_t status, std::uint32_t operation) {
  sys.step = status;
  sys.request = operation;
}

// The later volumes' two bytes after the volume byte, little-endian 256.
void settle_card_word(SaveSys& sys) {
  if (sys.volume > 1) sys.flag_a = 0, sys.flag_b = 1;
}

// Runs both on entry and whenever phase 1 comes round again, so the chosen slot must be read from
// the card slot word: the file list and the question have used cursor_row since.
void open_card_slots(FieldUiState& state) {
  MenuController& c = state.ctrl;
  MenuList& list = own_list(c);
  c.record_panel = kSlotPanel;
  c.window_state = 1;
  list.display = 4, list.width = 11, list.rows_shown = 2;
  // The list's first frame already shows the slot the player last chose.
  list.cursor_row = card_slot_word(list);
  settle_card_word(c.save_sys);
  set_status(c.save_sys, 13, 2);
  c.sub_lists[0] = 0;
  c.step = 2;
}

// The closing call to open_card_slots replaces several values set here: the frame ends in phase 2
// with window_state 1 and status 13, not phase 1, 0 and 4. The last status stays 4, so a 13 still
// standing on the next frame counts as fresh.
void enter(FieldUiState& state) {
  MenuController& c = state.ctrl;
  SaveSys& sys = c.save_sys;
  c.card_busy = 1;
  sys.volume = state.volume;
  set_status(sys, 4, 0);
  sys.mode = 3;
  c.window_state = 0, c.cover_state = 1;
  MenuList& list = own_list(c);
  list.display = 4;
  // Masking with 1 keeps the port within the two rows, so a port of 3 gives row 1.
  list.cursor_row = card_slot_word(list) = static_cast<std::int16_t>(sys.port & 1);
  // One list record serves slots, files and answers, all moving cursor_row. The file position is
  // therefore parked in cursor_column, as the card slot is in its own word.
  list.cursor_column = static_cast<std::int16_t>(sys.clamped_slot());
  last_status(list) = 4;
  c.sub_counter = 0;
  c.step = 1;
  open_card_slots(state);
}

void card_slot_list(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = own_list(c);
  list.cursor_row = card_slot_word(list);
  cursor_step_grid(state, 0, 0, false, frame);
  card_slot_word(list) = list.cursor_row;
  // Cancel is tested first, so pressing both buttons on one frame leaves the menu and does not
  // start the card.
  if (cancelled(frame)) {
    push_se(frame, 19);
    c.sub_lists[0] = 0;
    c.step = kLeave;
  } else if (confirmed(frame)) {
    push_se(frame, 18);
    c.sub_lists[0] = 0;
    c.save_sys.start(static_cast<std::uint32_t>(card_slot_word(list)));
    c.window_state = 3;
    list.cursor_row = 0;
    // The status step still runs on this frame and takes the count to 9. If no status renews the
    // pause, it reaches 0 nine frames later and phase 4 can pass on the frame after that.
    c.sub_counter = kPause;
    c.step = 3;
  }
}

// The request goes out with no panel set, so nothing is drawn for it yet; save_file_list puts the
// file panel up once it sees code 25.
void ask_for_files(FieldUiState& state) {
  MenuController& c = state.ctrl;
  MenuList& list = own_list(c);
  c.record_panel = kNoPanel;
  list.display = 4, list.width = 27, list.rows_shown = 12;
  list.cursor_row = list.cursor_column;
  c.sub_lists[0] = 0;
  set_status(c.save_sys, 25, 10);
  c.step = 5;
}

void save_file_list(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // The low 12 bits are the code; the class bits beside it are ignored here. While any other code
  // stands, the list takes no input, which leaves the buttons to the status step's notices and
  // questions.
  if ((c.save_sys.step & 0xFFF) != 25) return;
  MenuList& list = own_list(c);
  // The list opens once; opening it again each frame would hold its fade at the start.
  if (c.record_panel != kFilePanel) {
    c.record_panel = kFilePanel;
    c.window_state = 1;
  }
  list.cursor_row = list.cursor_column;
  cursor_step_grid(state, 0, 0, false, frame);
  list.cursor_column = list.cursor_row;
  if (cancelled(frame)) {
    push_se(frame, 19);
    c.sub_lists[0] = 0;
    c.window_state = 3;
    c.sub_counter = kPause;
    // Going back to phase 1 reopens the card slots once the pause and the closing window are done;
    // the file position survives in cursor_column unless the menu is entered afresh.
    c.step = 1;
  } else if (confirmed(frame)) {
    push_se(frame, 18);
    c.sub_lists[0] = 0;
    set_status(c.save_sys, 4, 11);
    // The slot is taken from cursor_column before the row is cleared below. Phases 6 and 7 then
    // wait for status 1, and phase 4 asks for the files again with the cursor still on this file.
    c.save_sys.slot = list.cursor_column;
    c.window_state = 3;
    list.cursor_row = 0;
    c.sub_counter = kPause;
    c.step = 6;
  }
}

void leave(FieldUiState& state) {
  MenuController& c = state.ctrl;
  c.card_busy = 0;
  settle_card_word(c.save_sys);
  c.window_state = 3, c.cover_state = 3;
  c.step = kLeft;
}

// Called every frame of phase 101 and returns nothing until the closing window comes to rest. The
// phase is not reset here: record_return does that when the step comes back.
std::optional<MenuStep> left(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (transition_runs(c)) return std::nullopt;
  c.record_panel = kNoPanel;
  set_partner_record(frame, frame.previous_subject);
  frame.push({.kind = event_kind::kResume});
  display_pass(state, frame);
  MenuStep step;
  step.payload[0] = 5;  // the talk record's tag that routes back to this menu's return
  return step;
}

// An empty piece is an absent line.
std::array<desktop::OptText, 4> pieces_of(const std::array<Bytes, 4>& row) {
  std::array<desktop::OptText, 4> out{};
  for (std::size_t i = 0; i < row.size(); ++i)
    if (!row[i].empty()) out[i] = desktop::TextBytes(row[i]);
  return out;
}

// A plain step's pieces go to the bottom window once: telling them again each frame
// would start their reveal over.
void tell_once(desktop::MessageBox& box, const std::array<Bytes, 4>& row, const desktop::PlayerNames& names) {
  // The text counts as told only if the box is in bottom mode, opening or open, and all four lines
  // match. A box that is closing or closed with the same lines is told again.
  const bool told = box.mode == desktop::MessageBox::kModeBottom && (box.window_state == 1 || box.window_state == 2) &&
                    std::equal(row.begin(), row.end(), box.lines.begin(),
                               [](const Bytes& want, const desktop::OwnedText& has) {
                                 // pieces_of turns an empty piece into an absent line, so absent
                                 // must equal empty here. Without that, a row with one filled
                                 // piece and three empty ones would never match and would be told
                                 // every frame.
                                 return has ? *has == want : want.empty();
                               });
  if (told) return;
  const auto p = pieces_of(row);
  box.tell_wait(desktop::MessageBox::kShowAll, p[0], {p[1], p[2], p[3]}, names);
}

// Replaces the low byte of the flags and keeps the rest, so the word must fit in 8 bits. Callers
// pass 1 for a notice or failure, 3 for work in progress and 0 once a notice is confirmed.
void set_wait_word(desktop::MessageBox& box, std::uint32_t word) { box.flags = (box.flags & ~0xFFu) | word; }

// Opens the two answers when the pause is over and the previous window has closed, then takes
// input on that same frame and later ones. An answer closes the window and sets the pause, which
// keeps a second press from answering twice.
void question(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = own_list(c);
  if (c.sub_counter == 0 && c.window_state == 0) {
    // With a panel still set, record_draw would overwrite the row layer's text with slots or
    // files, and the answers put there below would be lost.
    c.record_panel = kNoPanel;
    c.window_state = 1;
    list.display = 11, list.width = 6, list.rows_shown = 2;
    list.cursor_row = 1;  // the second answer: a slip of the thumb never overwrites a save
    c.sub_lists[0] = 0;
    c.layers.texts[kRowLayer] = state.personal.yes_no;
  }
  if (c.sub_counter != 0) return;
  cursor_step_grid(state, 0, 0, false, frame);
  const bool no = cancelled(frame);
  const bool chosen = !no && confirmed(frame);
  if (no) {
    push_se(frame, 19);
    c.save_sys.answer(0);
  } else if (chosen) {
    push_se(frame, 18);
    // Row 0 answers 1 and row 1 answers 0. Cancel also answers 0, whatever row the cursor is on.
    c.save_sys.answer(list.cursor_row == 0 ? 1 : 0);
  }
  if (no || chosen) c.window_state = 3, c.sub_counter = kPause;
}

}  // namespace record_steps

void record_status_step(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  SaveSys& sys = c.save_sys;
  MenuList& list = record_steps::own_list(c);
  // 1.
  if (c.sub_counter > 0) --c.sub_counter;
  // 2.
  const std::uint32_t code = sys.step & 0xFFF;
  // Both sides are compared as signed 16-bit values, so a change confined to bit 16 and above is
  // not fresh. The work tied to fresh runs on the first frame of a status; repeating it would
  // renew the pause each frame and it would never run out.
  const bool fresh = static_cast<std::int16_t>(sys.step) != record_steps::last_status(list);
  switch (code) {
    case 0:
      // Phase 1 is left out because it waits for sub_counter to reach 0. If code 0 stands for many
      // frames, setting the pause on each of them would keep the card slots from ever reopening.
      if (c.step != 1) {
        sys.answer(0);
        c.window_state = 3;
        c.step = 1, c.sub_counter = record_steps::kPause;
      }
      [[fallthrough]];
    case 24:
    case 29:
    case 35:
    case 39:
      if (fresh) c.sub_counter = record_steps::kPause;
      break;
    case 2: sys.start(static_cast<std::uint32_t>(record_steps::card_slot_word(list))); break;
    case 28:
    case 34:
    case 38:
      if (fresh) {
        push_se(frame, 74);
        c.sub_counter = record_steps::kPause;
      }
      break;
    default: break;
  }
  // 3-4. The class is read after the code's own work, which may have answered it.
  if ((sys.step & (SaveSys::kNotice | SaveSys::kFailure)) != 0) {
    // A window still opening or open is closed first. The notice can be confirmed on a later
    // frame, once the pause has run out, so the press that chose a file does not also dismiss it.
    // Cancel has no effect here.
    if (c.window_state == 1 || c.window_state == 2) {
      c.window_state = 3, c.sub_counter = record_steps::kPause;
    } else if (c.sub_counter == 0 && record_steps::confirmed(frame)) {
      push_se(frame, 18);
      sys.answer(0);
      c.sub_counter = record_steps::kPause;
      record_steps::set_wait_word(c.box, 0);
    }
  } else if ((sys.step & SaveSys::kQuestion) != 0) {
    // Written after the answers above, so whatever status they leave in sys.step is the one the
    // next frame compares with.
    record_steps::question(state, frame);
  }
  // 5.
  record_steps::last_status(list) = static_cast<std::int16_t>(sys.step);
  // 6. A code without a row, or whose row is none, waits silently.
  const std::uint32_t shown = sys.step & 0xFFF;
  const auto& messages = state.personal.menu_texts.record.messages;
  if (c.sub_counter != 0 || shown >= messages.size() || !messages[shown]) return;
  const desktop::PlayerNames names = frame_names(frame);
  constexpr std::uint32_t kBoxed = SaveSys::kNotice | SaveSys::kFailure | SaveSys::kQuestion | SaveSys::kWorking;
  // Boxed classes go through say_again on every frame they stand. A question leaves the box's wait
  // word alone, because its input is taken by question() and not by the box. Plain codes are told
  // at the bottom, and not while the menu's window is closed.
  if ((sys.step & kBoxed) != 0) {
    c.box.say_again(record_steps::pieces_of(*messages[shown]), names);
    if ((sys.step & (SaveSys::kNotice | SaveSys::kFailure)) != 0) record_steps::set_wait_word(c.box, 1);
    else if ((sys.step & SaveSys::kQuestion) == 0) record_steps::set_wait_word(c.box, 3);
  } else if (c.window_state != 0) {
    record_steps::tell_once(c.box, *messages[shown], names);
  }
}

// The phase runs first and the status step after it, so the status step sees the phase just chosen
// and can override it, as code 0 does by sending it back to 1. Phases 3, 6 and 7 compare the whole
// status with 1, so a status carrying any class bit holds them.
std::optional<MenuStep> record_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: record_steps::enter(state); return std::nullopt;  // the status step waits for the next frame
    case 1:
      if (c.sub_counter == 0 && !record_steps::transition_runs(c)) record_steps::open_card_slots(state);
      break;
    case 2: record_steps::card_slot_list(state, frame); break;
    case 3:
      if (c.save_sys.step == 1) c.step = 4;
      break;
    case 4:
      if (c.sub_counter == 0 && !record_steps::transition_runs(c)) record_steps::ask_for_files(state);
      break;
    case 5: record_steps::save_file_list(state, frame); break;
    case 6:
      if (c.save_sys.step == 1) c.step = 7;
      break;
    case 7:
      if (c.sub_counter == 0 && c.save_sys.step == 1) c.step = 4;
      break;
    case record_steps::kLeave: record_steps::leave(state); break;
    case record_steps::kLeft: return record_steps::left(state, frame);
    default: break;
  }
  if (c.step >= 1 && c.step <= 99) record_status_step(state, frame);
  return std::nullopt;
}

// Clears the phase and the pause left by phase 101 and asks for the parent menu. The status step
// is called directly, outside the phase check in record_update, so the last status is brought up
// to date as well.
std::optional<MenuStep> record_return(FieldUiState& state, FieldUiFrame& frame, const MenuStep&) {
  MenuController& c = state.ctrl;
  c.hold = 0;
  frame.push({event_kind::kHold, 0});
  c.requested = static_cast<MenuId>(menu_list(c.lists, c.current).parent);
  c.window_state = 3;
  c.step = 0, c.sub_counter = 0;
  c.sub_lists = {};
  record_status_step(state, frame);
  return std::nullopt;
}

// Counts 60 frames to the second. For 219660 frames that is 3661 seconds: 3661 / 3600 gives 1
// hour, 61 % 60 gives 1 minute and 3661 % 60 gives 1 second. From kMaxPlayTime on, the text stays
// at 999:59:59.
Bytes record_play_time(std::uint32_t frames) {
  if (frames >= desktop::kMaxPlayTime) return Bytes{'9', '9', '9', ':', '5', '9', ':', '5', '9'};
  const std::uint32_t seconds = frames / 60;
  Bytes out = digits_text(3, seconds / 3600, false);
  out.push_back(':');
  const Bytes minutes = digits_text(2, seconds / 60 % 60, true);
  out.insert(out.end(), minutes.begin(), minutes.end());
  out.push_back(':');
  const Bytes secs = digits_text(2, seconds % 60, true);
  out.insert(out.end(), secs.begin(), secs.end());
  return out;
}

namespace record_steps {

constexpr std::size_t kLabelSlot1 = 0, kLabelUnused = 2, kLabelData = 3;
constexpr std::size_t kSlotColour = 7, kNewerColour = 6, kClearedColour = 18;
constexpr std::int32_t kStripCells = 16;

// Labels sit end to end, 16 bytes each, so label 3 is bytes 48 to 63 and needs a table of at least
// 64. A shorter table gives an empty label.
std::span<const std::uint8_t> label(const RecordTextSet& texts, std::size_t i) {
  const std::span<const std::uint8_t> all(texts.labels);
  if (all.size() < (i + 1) * kStripCells) return {};
  return all.subspan(i * kStripCells, kStripCells);
}

void set_strip_pen(SprList& rows, const FieldUiState& state, std::size_t colour) {
  rows.pen.width = 128, rows.pen.height = 16;
  rows.pen.cell_w = 128, rows.pen.cell_h = 16, rows.pen.cell_u = 0, rows.pen.cell_v = 0, rows.pen.page = 1;
  rows.set_sprite(state.font.colours, colour);
  rows.pen.alpha = state.ctrl.levels.text;
}

void highlight(FieldUiState& state, const FieldUiFrame& frame, std::int32_t width, std::int32_t row, float x,
               float y) {
  MenuController& c = state.ctrl;
  c.glow.draw(c.layers.plain[kFrameLayer], state.font.colours, width, row, c.levels.window,
              CursorGlow::kTrail | CursorGlow::kBars, x, y, frame.cursor_mode);
}

// A save file's three strips: its number and label, the character's name, and its level
// with the play time.
void append_file_row(Bytes& text, const RecordTextSet& texts, const Bytes& level_label, std::size_t n,
                     const desktop::SlotInfo& info) {
  Bytes head = digits_text(2, n + 1, false);
  head.push_back(' ');
  const auto kind = label(texts, info.used ? kLabelData : kLabelUnused);
  head.insert(head.end(), kind.begin(), kind.end());
  append_menu_text(text, head, kStripCells);
  Bytes name, tail;
  if (info.used) {
    // The name ends at its first zero byte, or fills the whole field when there is none.
    const auto end = std::find(info.name.begin(), info.name.end(), std::uint8_t{0});
    name.assign(info.name.begin(), end);
    tail = level_label;
    const Bytes level = digits_text(2, info.level, false);
    tail.insert(tail.end(), level.begin(), level.end());
    tail.push_back(' ');
    const Bytes time = info.play_time >= desktop::kMaxPlayTime ? texts.full_clock : record_play_time(info.play_time);
    tail.insert(tail.end(), time.begin(), time.end());
  }
  append_menu_text(text, name, kStripCells);
  append_menu_text(text, tail, kStripCells);
}

void draw_card_slots(FieldUiState& state, const FieldUiFrame& frame, const MenuList& list) {
  MenuController& c = state.ctrl;
  const RecordTextSet& texts = state.personal.menu_texts.record;
  Bytes text;
  for (std::size_t i = 0; i < 2; ++i) append_menu_text(text, label(texts, kLabelSlot1 + i), kStripCells);
  c.layers.texts[kRowLayer] = std::move(text);
  SprList& window = c.layers.plain[kFrameLayer];
  window.pen.x = 39, window.pen.y = 96;
  draw_window(window, list.width, list.rows_shown, list.title);
  SprList& rows = c.layers.plain[kRowLayer];
  for (std::int32_t i = 0; i < 2; ++i) {
    const float y = float(112 + 20 * i);
    if (i == list.cursor_row) highlight(state, frame, list.width, i, 39, y);
    set_strip_pen(rows, state, kSlotColour);
    rows.pen.x = 149, rows.pen.y = y;
    rows.push_sprite(static_cast<std::uint8_t>(i));
  }
}

void draw_save_files(FieldUiState& state, const FieldUiFrame& frame, const MenuList& list) {
  MenuController& c = state.ctrl;
  const RecordTextSet& texts = state.personal.menu_texts.record;
  const Bytes& level_label = state.personal.fixed_words[5];
  Bytes text;
  for (std::size_t n = 0; n < desktop::kSlots; ++n)
    append_file_row(text, texts, level_label, n, c.save_sys.entry(n));
  c.layers.texts[kRowLayer] = std::move(text);
  SprList& window = c.layers.plain[kFrameLayer];
  // The left edge moves 7 to the left for each unit of width: the file list's width of 27 gives
  // 242 - 189 = 53, and its three strips then start at 67, 195 and 323.
  const float x = float(242 - 7 * list.width);
  window.pen.x = x, window.pen.y = 64;
  draw_window(window, list.width, list.rows_shown, list.title);
  SprList& rows = c.layers.plain[kRowLayer];
  for (std::size_t n = 0; n < desktop::kSlots; ++n) {
    const float y = float(80 + 20 * n);
    const auto row = static_cast<std::int32_t>(n);
    // Compared with cursor_column because confirming a file sets cursor_row to 0 while the window
    // is still closing; the highlight stays on the chosen file.
    if (row == list.cursor_column) highlight(state, frame, list.width, row, x, y);
    const desktop::SlotInfo info = c.save_sys.entry(n);
    // A file from a later volume takes its colour first, so one that is also cleared shows as
    // newer.
    const std::size_t colour = info.volume_counter > c.save_sys.volume ? kNewerColour
                               : info.parody != 0                      ? kClearedColour
                                                                       : kSlotColour;
    for (std::size_t k = 0; k < 3; ++k) {
      set_strip_pen(rows, state, colour);
      rows.pen.x = x + 14 + float(128 * k), rows.pen.y = y;
      rows.push_sprite(static_cast<std::uint8_t>(3 * n + k));
    }
  }
}

}  // namespace record_steps

void record_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = record_steps::own_list(c);
  if (c.record_panel == record_steps::kSlotPanel) record_steps::draw_card_slots(state, frame, list);
  else if (c.record_panel == record_steps::kFilePanel) record_steps::draw_save_files(state, frame, list);
}

void install_record_menu(MenuHandlers& handlers) {
  handlers.slot(kRecordMenu).update = &record_update;
  handlers.slot(kRecordMenu).draw = &record_draw;
  handlers.at(Continuation::RecordReturn) = &record_return;
}

}  // namespace tovel::fieldui

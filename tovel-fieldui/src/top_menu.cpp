// The top field menus. Phase 0 builds the rows and greys what the player may not use
// now; phase 1 takes the pad; phases 2 to 4 show why an unfit player cannot open the
// first three entries and bring the list back twelve frames after the answer.
#include "tovel/fieldui/top_menu.h"

#include <algorithm>

#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

constexpr std::size_t kRowLayer = 5;
constexpr MenuId kOptionMenu = 12;
// Rows 0 to 2 need a fit player; row 6 leaves the area, which two areas of the later
// volumes forbid.
constexpr std::uint32_t kUnfitRows = 0x07, kLeaveRow = 0x40, kEncounterRow = 0x80;
constexpr std::int16_t kLeaveRowIndex = 6;
// Counted by top_menu_update in calls, one for each run of step 4.
constexpr std::uint16_t kReopenFrames = 12;
// Bit 14 of the event word: the event program keeps the player in the area.
constexpr std::uint64_t kEventKeepsArea = 1u << 14;

// Callers pair this with a test that the volume is not 0, so in volume 0 leaving is open in these
// areas too.
bool no_leaving_area(std::int32_t area) { return area == 8 || area == 13; }

std::uint32_t pressed_now(const FieldUiFrame& frame) { return frame.pad ? frame.pad->pressed : 0; }
// Set-up for step 0, done once because it ends by moving to step 1. It only adds bits to
// `top_disabled`; bits already set there stay.
void enter_top(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuId id = c.current;
  // 1.
  c.layers.texts[kRowLayer] = current_menu_texts(state);
  frame.push({event_kind::kMenuOpen, 1});
  set_partner_record(frame, std::nullopt);
  c.cover_state = 1;
  // 2.
  const bool event_keeps = frame.context && (frame.context->words[1] & kEventKeepsArea) != 0;
  if (id == 1 && (frame.world.encounter != 0 || event_keeps)) c.top_disabled |= kEncounterRow;
  // 3.
  if (id != kOptionMenu) {
    if (frame.world.player_condition) c.top_disabled |= kUnfitRows;
    if (state.personal.volume != 0 && no_leaving_area(frame.world.area_number)) c.top_disabled |= kLeaveRow;
  }
  // 4.
  MenuList& list = menu_list(c.lists, id);
  // The guard matters: with no rows the upper bound would be -1, below the lower one, which
  // std::clamp does not allow.
  if (list.rows_shown > 0) list.cursor_row = std::clamp<std::int16_t>(list.cursor_row, 0, list.rows_shown - 1);
  c.step = 1;
}

// Carries over just the two flags that the step's completion reads; the child's kind and other
// payload are dropped.
MenuStep with_flags(std::uint8_t kind, const MenuStep& from) {
  MenuStep s = MenuStep::make(kind);
  s.complete = from.complete;
  s.reset = from.reset;
  return s;
}

// `returned` tells top_menu_update to end the frame with this answer and skip the help text. It is
// true for a refused leave, a close to the field and an opened child, and false otherwise.
std::optional<MenuStep> take_pad(FieldUiState& state, FieldUiFrame& frame, bool& returned) {
  MenuController& c = state.ctrl;
  const MenuId id = c.current;
  returned = true;
  // 1.
  cursor_step_grid(state, 0, 0, true, frame);
  // Read after the cursor has stepped, so a confirm in the same frame applies to the row just
  // reached.
  MenuList& list = menu_list(c.lists, id);
  const bool confirm = (pressed_now(frame) & frame_confirm_mask(frame)) != 0;
  // 2. Leaving is refused where the area allows none: the sound and nothing else.
  if (state.personal.volume != 0 && id != kOptionMenu && no_leaving_area(frame.world.area_number) &&
      list.cursor_row == kLeaveRowIndex && confirm) {
    push_se(frame, 20);
    return std::nullopt;
  }
  // 3.
  if ((pressed_now(frame) & frame_cancel_mask(frame)) != 0) {
    push_se(frame, 19);
    if (list.parent != -1) {
      c.requested = static_cast<MenuId>(list.parent);
      c.window_state = 3;
      // Step 0 makes the next top menu to run go through its entry set-up again.
      c.step = 0;
      c.sub_lists = {};
      returned = false;
      return std::nullopt;
    }
    MenuStep closed = MenuStep::make(1);
    // The hold is released by the step's completion only when this flag is 1, so it follows what
    // close_to_field answered.
    closed.complete = close_to_field(state, frame) ? 1 : 0;
    return closed;
  }
  // 4.
  if (confirm) {
    push_se(frame, 18);
    if (id == kOptionMenu) {
      // Kind 1 is completed with the TopHelp follow-up, which refreshes the help text; the other
      // top menus use kind 2, followed by TopEntry5.
      if (std::optional<MenuStep> opened = open_child_menu(state, frame)) return with_flags(1, *opened);
    } else if (id <= 2 && list.cursor_row >= 0 && list.cursor_row <= 2 && frame.world.player_condition) {
      // An unfit player opens nothing: the window is sent away and step 2 waits until its state
      // reads 0 before explaining.
      c.window_state = 3;
      c.step = 2;
    } else {
      // Copied first, because `list` refers into the state that open_child_menu may change.
      const std::int16_t row = list.cursor_row;
      if (std::optional<MenuStep> opened = open_child_menu(state, frame)) return with_flags(2, *opened);
      // No child opened, so no step will bring the TopEntry5 follow-up; row 5 is handled here
      // instead.
      if (row == 5) top_menu_entry5(state);
    }
  }
  returned = false;
  return std::nullopt;
}

// The help row of an id: the personal help's rows for ids 0 to 2, the option help's for
// id 12; none for the ids between.
std::optional<std::size_t> help_row(MenuId id, std::int16_t row) {
  // A row outside the list gets a substitute entry: 8 for id 0, 7 for id 1, 9 for id 2. Id 12
  // clamps instead, so row 9 reads entry 7.
  switch (id) {
    case 0: return row >= 0 && row < 7 ? std::size_t(row) : 8;
    case 1:
      // Tested before the range below, which would otherwise give entry 6.
      if (row == 6) return 9;
      return row >= 0 && row < 7 ? std::size_t(row) : 7;
    case 2: return row >= 0 && row < 6 ? std::size_t(row) : 9;
    case kOptionMenu: return std::size_t(std::clamp<std::int16_t>(row, 0, 7));
    default: return std::nullopt;
  }
}

std::optional<MenuStep> follow_help(FieldUiState& state, FieldUiFrame& frame, const MenuStep&) {
  top_menu_help(state, frame);
  return std::nullopt;
}

std::optional<MenuStep> follow_entry5(FieldUiState& state, FieldUiFrame&, const MenuStep&) {
  top_menu_entry5(state);
  return std::nullopt;
}

}  // namespace

// `step` carries the menu from frame to frame: 0 enters, 1 takes the pad, 2 waits for the window
// to close, 3 waits for an answer and 4 counts down to the reopening.
std::optional<MenuStep> top_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: enter_top(state, frame); break;
    case 1: {
      bool returned = false;
      std::optional<MenuStep> step = take_pad(state, frame, returned);
      if (returned) return step;
      break;
    }
    case 2:
      // Until the window state reaches 0 nothing is said and the step stays here.
      if (c.window_state == 0) {
        const Bytes& text = state.personal.dead_info;
        c.box.say_hold({text.empty() ? std::nullopt : desktop::OptText(desktop::TextBytes(text)), std::nullopt,
                        std::nullopt, std::nullopt},
                       frame_names(frame));
        c.step = 3;
      }
      break;
    case 3: {
      // Zero means the box still waits for its answer.
      if (step_own_box(state, frame) != 0) {
        c.box.close();
        c.sub_counter = 0;
        c.step = 4;
      }
      break;
    }
    case 4:
      // The counter starts at 0 and is raised before the test, so the twelfth call reopens the
      // list. Going to step 1 rather than 0 avoids repeating the entry set-up.
      if (++c.sub_counter >= std::int16_t(kReopenFrames)) {
        c.window_state = 1;
        c.step = 1;
      }
      break;
    default: break;
  }
  // Called after every step; it returns at once in steps 2 to 4, so it does not overwrite the
  // explanation. On the reopening frame the step is already 1 and the help returns.
  top_menu_help(state, frame);
  return std::nullopt;
}

void top_menu_help(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.step > 1 || c.current > kOptionMenu) return;
  const std::optional<std::size_t> row = help_row(c.current, menu_list(c.lists, c.current).cursor_row);
  if (!row) return;
  const MessageList& table = c.current == kOptionMenu ? state.personal.option_help : state.personal.personal_help;
  if (*row >= table.size()) return;
  const Message& help = table[*row];
  // When the first two lines are empty the box keeps the text it has, whatever the third holds.
  if (help[0].empty() && help[1].empty()) return;
  const auto view = [](const Bytes& b) { return b.empty() ? std::nullopt : desktop::OptText(desktop::TextBytes(b)); };
  c.box.set_text({view(help[0]), view(help[1]), view(help[2]), std::nullopt}, frame_names(frame));
}

void top_menu_entry5(FieldUiState& state) {
  MenuController& c = state.ctrl;
  // Needed because this also runs as a follow-up to kind 2, which any opened row can produce.
  if (menu_list(c.lists, c.current).cursor_row != 5) return;
  // As a follow-up this runs after the completion has cleared `host_open`, so the request
  // survives.
  c.host_open = 1;
  c.second_cursor = 0;
}

void install_top_menus(MenuHandlers& handlers) {
  for (const MenuId id : {MenuId{0}, MenuId{1}, MenuId{2}, kOptionMenu}) handlers.slot(id).update = &top_menu_update;
  handlers.at(Continuation::TopHelp) = &follow_help;
  handlers.at(Continuation::TopEntry5) = &follow_entry5;
}

}  // namespace tovel::fieldui

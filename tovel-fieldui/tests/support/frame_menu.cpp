/*
 * Puts one menu's update and draw handlers into a state and sets the controller as if that menu
 * were already open. From then on the update handler moves the list's cursor by the pad, and the
 * draw handler reads the same list to place the window, scroll bar and glow. The speakers for the
 * balloons are separate and can be added with or without the menu.
 */
#include "frame_menu.h"

#include <array>

#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui::testing {

namespace {

constexpr std::uint32_t kConfirm = 0x0040;
constexpr std::int32_t kWidth = 12, kRows = 8;

std::optional<MenuStep> frame_menu_update(FieldUiState& s, FieldUiFrame& frame) {
  MenuController& c = s.ctrl;
  // The step runs 0, 1, 2 and back to 0. It changes before the switch, so the new way of moving
  // already handles this frame's pad.
  if (frame.pad && (frame.pad->pressed & kConfirm)) c.step = std::int16_t((c.step + 1) % 3);
  switch (c.step) {
    case 0: cursor_step_list(s, 2, 2, 1, frame); break;
    case 1: cursor_step_grid(s, 3, 1, true, frame); break;
    default: adjust_values(s, 0, 9, -4, 4, 1, 1, 2, frame); break;
  }
  return std::nullopt;
}

void frame_menu_draw(FieldUiState& s, FieldUiFrame&) {
  MenuController& c = s.ctrl;
  const MenuList& list = menu_list(c.lists, kFrameMenu);
  SprList& window = c.layers.plain[0];
  static constexpr std::array<std::uint8_t, 5> kTag{'I', 'T', 'E', 'M', 'S'};
  window.pen.x = kFrameMenuX, window.pen.y = kFrameMenuY;
  draw_window_scrolled(window, kWidth, kRows, list.first_row, list.item_count, kTag);
  // The pen is put back to the window's corner so the scroll bar starts from the same point as the
  // window.
  window.pen.x = kFrameMenuX, window.pen.y = kFrameMenuY;
  draw_scroll_bar(window, kWidth, kRows, list.first_row, list.item_count);
  // Rows are 20 apart and the first visible one lies 20 below the window's top: cursor row 5 with
  // first row 3 gives 80 + 20 * 3 = 140.
  const float row_y = kFrameMenuY + 20.0f * float(list.cursor_row - list.first_row + 1);
  c.glow.draw(c.layers.plain[1], s.font.colours, kWidth, list.cursor_row, c.levels.text,
              CursorGlow::kTrail | CursorGlow::kBars | CursorGlow::kPointer, kFrameMenuX, row_y, 1);
}

}  // namespace

void install_frame_menu(FieldUiState& state) {
  MenuController& c = state.ctrl;
  state.handlers.menus[kFrameMenu] = {&frame_menu_update, &frame_menu_draw};
  // Grow the lists before taking the reference below, as a resize may move them.
  if (c.lists.size() < 93) c.lists.resize(93);
  MenuList& list = menu_list(c.lists, kFrameMenu);
  list.item_count = 20;
  list.rows_shown = kRows;
  c.started = true;
  c.display_made = true;
  c.current = c.requested = kFrameMenu;
  c.window_state = 2;
  c.levels.menu_shown = 1;
}

void add_four_balloons(FieldUiState& state, HostInput& input) {
  static constexpr std::array<std::uint8_t, 12> kLine{'L', 'e', 't', '\'', 's', ' ', 'g', 'o', ' ', 'o', 'n', '!'};
  input.speakers.clear();
  for (std::int32_t i = 0; i < 4; ++i) {
    const std::int32_t ref = 0x1000000 + i;
    // Speaker 3 stands at x 390, y 290. Speaker 0 has the same reference as the player in
    // town_input.
    input.speakers.push_back({.on_screen = 1, .x = 120 + 90 * i, .y = 300 - 10 * (i % 2), .reference = ref, .flags = 1});
    state.ctrl.chat.set(ref, kLine, &state.font, desktop::PlayerNames{});
  }
}

}  // namespace tovel::fieldui::testing

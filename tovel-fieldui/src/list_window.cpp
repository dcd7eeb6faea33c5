// The list window's shapes. The frames and bars are the window painters'; here is only
// where they go and with what, and where each row's strip and the highlight land.
#include "tovel/fieldui/list_window.h"

#include <span>

#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

namespace {

constexpr std::size_t kListFrameLayer = 0, kRowLayer = 5;
constexpr std::size_t kEnabledColour = 7, kDisabledColour = 0;
constexpr std::int32_t kRowStep = 20;

// Row strips are the renderer's 128 x 16 layout of the list's entry texts, one a row.
void set_row_pen(SprPen& pen, std::int16_t alpha) {
  pen.width = 128, pen.height = 16;
  pen.cell_w = 128, pen.cell_h = 16, pen.page = 1;
  pen.alpha = alpha;
}

// The highlight every list shares, on the cursor row.
void draw_highlight(FieldUiState& state, const FieldUiFrame& frame, std::int32_t width, std::int32_t key, float x,
                    float y) {
  MenuController& c = state.ctrl;
  c.glow.draw(c.layers.plain[kListFrameLayer], state.font.colours, width, key, c.levels.window,
              CursorGlow::kTrail | CursorGlow::kBars, x, y, frame.cursor_mode);
}

void draw_tabs(FieldUiState& state, const FieldUiFrame& frame, const MenuList& list) {
  MenuController& c = state.ctrl;
  SprList& window = c.layers.plain[kListFrameLayer];
  window.pen.x = 39, window.pen.y = 96;
  draw_window_tabs(window, list.width, list.rows_shown, list.cursor_column, list.item_count, 8);
  if (list.rows_shown < list.item_count) {
    window.pen.x = 39, window.pen.y = 96;
    draw_scroll_bar(window, list.width, list.rows_shown, list.first_row, list.item_count);
  }
  const auto counter = static_cast<std::uint32_t>(frame.frame_counter);
  window.pen.x = 55, window.pen.y = 64;
  draw_list_cursor(window, 4, counter, frame.cursor_mode);
  window.pen.x = float(14 * list.width + 51), window.pen.y = 64;
  draw_list_cursor(window, 6, counter, frame.cursor_mode);
  window.set_sprite(state.font.colours, kEnabledColour);
  window.pen.alpha = c.levels.window;
  window.pen.extra_x = 0;

  SprList& rows = c.layers.plain[kRowLayer];
  set_row_pen(rows.pen, c.levels.text);
  rows.set_sprite(state.font.colours, kEnabledColour);
  rows.pen.alpha = c.levels.text;
  rows.pen.x = float(14 * list.cursor_column + 67), rows.pen.y = 84;
  rows.push_sprite(0);
  draw_highlight(state, frame, list.width, list.cursor_column * 256 + list.cursor_row, 39,
                 float(kRowStep * list.cursor_row + 112));
}

}  // namespace

void draw_list_window(FieldUiState& state, const FieldUiFrame& frame, std::optional<std::uint32_t> focus_condition) {
  MenuController& c = state.ctrl;
  if (c.levels.window == 0) return;
  const MenuList& list = menu_list(c.lists, c.current);
  SprList& window = c.layers.plain[kListFrameLayer];
  const bool scrolled = list.rows_shown < list.item_count;
  const std::span<const std::uint8_t> title(list.title);
  float x_base = 0, first_y = 0;
  switch (list.display) {
    case 4: return;
    case 9: return draw_tabs(state, frame, list);
    case 7:
    case 8:
      window.pen.x = 39, window.pen.y = 96;
      if (scrolled)
        draw_window_scrolled(window, list.width, list.rows_shown, list.first_row, list.item_count, title);
      else
        draw_window(window, list.width, list.rows_shown, title);
      x_base = 53, first_y = 112;
      break;
    case 11:
      window.pen.x = float(242 - 7 * list.width), window.pen.y = 248;
      draw_window(window, list.width, list.rows_shown);
      x_base = float(256 - 7 * list.width), first_y = 264;
      break;
    case 6: {
      std::int32_t frame_rows = list.rows_shown;
      window.pen.x = 39, window.pen.y = 114;
      first_y = 130;
      if (focus_condition) {
        if (*focus_condition & 0x07u) {
          window.pen.y = 129, frame_rows += 1, first_y = 169;
        } else if (*focus_condition & 0xE0u) {
          window.pen.y = 129, first_y = 149;
        }
      }
      if (scrolled)
        draw_window_scrolled(window, list.width, frame_rows, list.first_row, list.item_count);
      else
        draw_window(window, list.width, frame_rows);
      x_base = 53;
      break;
    }
    default: break;
  }
  // The rows: a centred list always shows from its top.
  const std::int32_t first = !scrolled || list.display == 11 ? 0 : list.first_row;
  const float strip_x = list.display == 8 || list.display == 10 ? x_base + 14 : x_base;
  SprList& rows = c.layers.plain[kRowLayer];
  set_row_pen(rows.pen, c.levels.text);
  for (std::int32_t i = 0; i < list.rows_shown; ++i) {
    const float y = first_y + float(kRowStep * i);
    if (i == list.cursor_row - first) draw_highlight(state, frame, list.width, list.cursor_row, x_base - 14, y);
    const bool disabled = i < 32 && ((c.top_disabled >> i) & 1u) != 0;
    rows.set_sprite(state.font.colours, disabled ? kDisabledColour : kEnabledColour);
    rows.pen.alpha = c.levels.text;
    rows.pen.x = strip_x, rows.pen.y = y;
    rows.push_sprite(static_cast<std::uint8_t>(i));
  }
}

}  // namespace tovel::fieldui

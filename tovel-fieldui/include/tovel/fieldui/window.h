#pragma once
// The menu frame's painters: rows of cells, window frames, the label font, the scroll bar,
// the gauge, the pulsing pointer and the highlight of the selected row. Each works on the
// sprite list's pen and pushes cells of the menu sprite texture; every position and size
// goes through the console's float operations in the order the console used, so a frame
// lines up to the pixel with what the player knew.
#include <array>
#include <cstdint>
#include <span>

#include "tovel/fieldui/spr.h"

namespace tovel::fieldui {

// The standard menu grid: cells of 14 x 16 texels from the texture's corner, 18 a row,
// drawn 14 x 16.
void set_standard_grid(SprPen& pen);

// One row of cells (a cell string: 0 N gap, 255 end, the style's stretch code N a
// stretched cell, any other byte one cell). Styles 1 to 6; others draw nothing.
void draw_bar(SprList& list, std::int32_t style, std::int32_t n, std::span<const std::uint8_t> cells);

// A window frame `width` cells wide with `rows` list rows; an empty tag draws no label.
void draw_window(SprList& list, std::int32_t width, std::int32_t rows, std::span<const std::uint8_t> tag = {});
void draw_window_scrolled(SprList& list, std::int32_t width, std::int32_t rows, std::int32_t first,
                          std::int32_t count, std::span<const std::uint8_t> tag = {});
void draw_window_split(SprList& list, std::int32_t left, std::int32_t right, std::int32_t rows,
                       std::span<const std::uint8_t> tag = {});
// A window whose top edge carries `count` (at least 1) tabs with tab `selected` open.
void draw_window_tabs(SprList& list, std::int32_t width, std::int32_t rows, std::int32_t selected,
                      std::int32_t count, std::int32_t tab_width);

// The label font: digits, capitals and a blank for anything else, between two end caps.
void draw_tag_text(SprList& list, std::span<const std::uint8_t> text);
void draw_scroll_bar(SprList& list, std::int32_t width, std::int32_t rows, std::int32_t first,
                     std::int32_t count);
void draw_gauge(SprList& list, std::int32_t value, bool large);
// The pointer of kind 0 to 13 pulsing with the frame counter (mode 2 pulses twice as fast).
void draw_list_cursor(SprList& list, std::int32_t kind, std::uint32_t frame_counter, std::int32_t mode);

// The one highlight every list shares: twelve fading bars, a sparkle trail and a pointer.
struct CursorGlow {
  std::array<float, 12> width{}, x{}, y{};
  std::array<std::int16_t, 12> alpha{};  // 0: a free slot
  std::uint64_t current = 0;
  std::array<float, 6> trail_x{}, trail_y{};  // point 0 the head
  std::int32_t last_key = -2;                 // -2 until the first call

  static constexpr std::uint32_t kTrail = 1, kBars = 2, kPointer = 4;

  // `colours` is the sprite colour table (the head takes entry 7); speed is clamped to 0..2.
  void draw(SprList& list, std::span<const ColourRow> colours, std::int32_t width_cells, std::int32_t key,
            std::int32_t max_alpha, std::uint32_t flags, float x, float y, std::int32_t speed);
};

}  // namespace tovel::fieldui

#pragma once
// The pieces of the shops' draws that other menus' count windows share.
#include <cstdint>
#include <span>

#include "tovel/fieldui/state.h"

namespace tovel::fieldui::shop_draws {

// Colour entries a list is drawn in: 7 active, 22 a count.
inline constexpr std::size_t kActiveColour = 7, kCountColour = 22;
// A caption bar: its frame (ends 1 and 2 around n middles 3), then its shade cells (10, 22
// and 18) set off by (a + 1, b + 1).
void draw_caption_bar(SprList& list, std::int32_t a, std::int32_t b, std::int32_t n);
// The count layer's pen in a colour entry and alpha.
SprList& text_pen(FieldUiState& state, std::size_t entry, std::int16_t alpha);
void text_at(SprList& pen, float x, float y, std::span<const std::uint8_t> text);
// A colour entry past the font's table is left alone: a blank test font has none.
void tint(SprList& list, const FieldUiState& state, std::size_t entry);
// Field n of the 16-column shop labels, without its trailing blanks.
std::span<const std::uint8_t> label_field(const FieldUiState& state, std::size_t n);
// The one-line count window of the present and discard lists beside the cursor row: the
// caption bar, the window, label field 5 and the count in two digits, all in `alpha`.
void single_count_window(FieldUiState& state, std::int32_t count, std::int16_t alpha);

}  // namespace tovel::fieldui::shop_draws

#pragma once
// A font that shows letters: every printable ASCII character as a 5 x 7 pattern made in
// code, drawn into the game font's glyph cells (palette index 1 on 0) and into a sprite
// sheet for "TEX_xasc00", so a picture of a window shows where its text went.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/desktop/kanji.h"

namespace tovel::desktop::testing {

// The 5 columns of a character's pattern, bit 0 the top row; the characters past 0x7E
// (the symbols) are a hollow box, so they show too.
std::array<std::uint8_t, 5> glyph_columns(std::uint32_t glyph);

// Nine glyph rows of 8 x 16 cells (64 bytes a pixel row) and of 12 x 20 cells (96 bytes),
// each pattern at the cell's left with a column to spare; the large one twice as wide and
// tall.
std::vector<std::uint8_t> small_glyph_rows();
std::vector<std::uint8_t> large_glyph_rows();

// blank_font with both bitmaps drawn: the same layout (no trims), visible glyphs.
KanjiFont glyph_font();

// An 8-bit sheet of 2^log2 texels a side, the rows stored from the sheet's far end as the
// sprites sample them, whose cell n (`columns` cells of w x h a row) holds character
// n + 32 at its top left.
std::vector<std::uint8_t> ascii_sheet(std::uint8_t log2, std::uint32_t w, std::uint32_t h, std::uint32_t columns);
// The menus' cells of the ASCII sheet: 14 x 16, 18 a row, on 256 x 256.
inline std::vector<std::uint8_t> ascii_sheet() { return ascii_sheet(8, 14, 16, 18); }

}  // namespace tovel::desktop::testing

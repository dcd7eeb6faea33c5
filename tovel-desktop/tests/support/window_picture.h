#pragma once
// A synthetic window-frame picture ("xwindow") for the frame tests: every cell of the
// frame grid and of the header grid one palette index of its own, so a test can tell from
// a pixel which cell was drawn there.
#include <array>
#include <cstdint>

#include "tovel/data/archive.h"
#include "tovel/desktop/message.h"

namespace tovel::desktop::testing {

// Palette index of each cell of the frame picture: frame-grid cell c is 1 + c, header
// cell c is 100 + c; texels no cell samples are index 0.
constexpr std::uint8_t frame_index(std::uint8_t cell) { return std::uint8_t(1 + cell); }
constexpr std::uint8_t header_index(std::uint8_t cell) { return std::uint8_t(100 + cell); }

// The colour of palette index i (magenta for 0).
std::array<std::uint8_t, 3> index_colour(std::uint8_t i);

// "xwindow": a 256 x 128 picture whose cells are each one palette index (the frame's nine
// cells, the sliders' 11 to 13 and 29, cell 24 and the header's six). Cell rows are
// counted from the picture's far end, so grid row r of a grid whose origin lies v texels
// in covers the stored rows 128 - v - 16 (r + 1) to 128 - v - 16 r.
ArchiveRef window_archive();

}  // namespace tovel::desktop::testing

/*
 * Paints cells into an indexed picture, gives it a palette and packs both into an archive opened
 * from memory. The palette comes from index_colour, which a test can also call for the colour it
 * expects, so the two agree.
 */
#include "window_picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "archive_builder.h"
#include "qrs_builder.h"

namespace tovel::desktop::testing {

std::array<std::uint8_t, 3> index_colour(std::uint8_t i) {
  if (i == 0) return {0xFF, 0x00, 0xFF};
  // Red is the index itself, so no two of these colours are equal: 2 gives (2, 253, 82). Index 255
  // has blue 215, which keeps it apart from magenta.
  return {i, std::uint8_t(255 - i), std::uint8_t((i * 41) & 0xFF)};
}

ArchiveRef window_archive() {
  constexpr int kWidth = 256, kHeight = 128;
  std::vector<std::uint8_t> texels(kWidth * kHeight, 0);
  auto paint = [&](const CellGrid& grid, std::uint8_t cell, std::uint8_t index) {
    const int col = cell % int(grid.columns), row = cell / int(grid.columns);
    const int u0 = int(grid.u / 16) + col * int(grid.cell_w);
    // The origin is divided by 16 to get texels, and rows count from the bottom: with origin 0 and
    // cells 16 high, row 0 covers stored rows 112 to 127.
    const int top = kHeight - int(grid.v / 16) - int(grid.cell_h) * (row + 1);
    for (int v = top; v < top + int(grid.cell_h); ++v)
      for (int u = u0; u < u0 + int(grid.cell_w); ++u) texels[std::size_t(v * kWidth + u)] = index;
  };
  for (std::uint8_t c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 24, 29}) paint(kFrameGrid, c, frame_index(c));
  for (std::uint8_t c = 1; c <= 6; ++c) paint(kHeaderGrid, c, header_index(c));
  test::QrsBuilder q("xwindow");
  test::QrsTextureSpec desc;
  desc.stem = "xwindo00";
  desc.width_log2 = 8, desc.height_log2 = 7;
  desc.levels = {texels};
  for (int i = 0; i < 256; ++i) {
    const auto c = index_colour(std::uint8_t(i));
    desc.palette.push_back({c[0], c[1], c[2], 0x80});
  }
  q.texture(desc);
  auto archive = Archive::open(test::ArchiveBuilder().add("xwindow.qrs", q.build()).build());
  if (!archive) {
    ADD_FAILURE() << archive.error().display();
    return nullptr;
  }
  return *archive;
}

}  // namespace tovel::desktop::testing

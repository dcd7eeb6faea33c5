// The noise effect through the GS renderer, headless, read back: the negative flash makes
// every pixel white minus the picture, a strip's rows are the picture shifted by their
// offsets, and the echo lays the previous frame over this one.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "picture.h"
#include "tovel/desktop/noise.h"

namespace tovel::desktop {
namespace {

// Two flat sprites, left and right half, in frame pixels.
gs::GsFrame two_colour_frame(bool flash) {
  gs::GsFrame frame;
  auto half = [](float x0, float x1, std::array<std::uint8_t, 4> c) {
    gs::GsBatch b;
    b.vertices = {{x0, 0, 0, 0, 0, c}, {x1, 448, 0, 0, 0, c}};
    b.prim = 0, b.gouraud = 0;
    return b;
  };
  frame.items.push_back(half(0, 256, {0x40, 0x20, 0x10, 0x80}));
  frame.items.push_back(half(256, 512, {0xC0, 0x80, 0x00, 0x80}));
  if (flash) frame.items.push_back(Noise::invert_item(ClippedViewport::noise_screen()));
  return frame;
}

TEST(NoiseFrame, TheFlashIsWhiteMinusThePicture) {
  auto plain = testing::draw_headless(two_colour_frame(false));
  if (!plain) return;
  auto flashed = testing::draw_headless(two_colour_frame(true));
  ASSERT_TRUE(flashed);
  for (auto [x, y] : {std::pair{10u, 10u}, {200u, 300u}, {300u, 20u}, {511u, 447u}}) {
    const auto p = plain->at(x, y), f = flashed->at(x, y);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(f[c], 255 - p[c]) << x << "," << y << " channel " << c;
  }
  EXPECT_NE(plain->at(10, 10), plain->at(300, 10));
  testing::keep_if_failed(*flashed, "noise_flash");
}

// Every pixel column its own colour, the same down the whole screen.
gs::GsFrame column_frame() {
  gs::GsFrame frame;
  for (int x = 0; x < 512; ++x) {
    const std::array<std::uint8_t, 4> c = {std::uint8_t(x & 0xFF), std::uint8_t(x < 256 ? 0x10 : 0x70),
                                           std::uint8_t((x * 37) & 0xFF), 0x80};
    gs::GsBatch b;
    b.vertices = {{float(x), 0, 0, 0, 0, c}, {float(x + 1), 448, 0, 0, 0, c}};
    b.prim = 0, b.gouraud = 0;
    frame.items.push_back(std::move(b));
  }
  return frame;
}

TEST(NoiseFrame, AStripsRowsAreThePictureShiftedByTheirOffsets) {
  auto plain = testing::draw_headless(column_frame());
  if (!plain) return;
  NoiseBlock block;
  block.first_row = 100;
  block.line_count = 6;
  // Whole pixels either way, up to the 32 pixels an amplitude of 32 reaches.
  const std::int16_t shifts[] = {5, -3, 0, 31, -32, 1};
  for (std::size_t j = 0; j < std::size(shifts); ++j) block.offsets[j] = std::int16_t(16 * shifts[j]);
  gs::GsFrame frame = column_frame();
  frame.items.push_back(block.item(ClippedViewport::noise_screen()));
  auto strips = testing::draw_headless(std::move(frame));
  ASSERT_TRUE(strips);
  for (std::uint32_t y : {0u, 99u, 106u, 447u}) {
    SCOPED_TRACE(fmt::format("row {} outside the strip", y));
    for (std::uint32_t x = 0; x < 512; x += 7) ASSERT_EQ(strips->at(x, y), plain->at(x, y)) << "column " << x;
  }
  for (std::size_t j = 0; j < std::size(shifts); ++j) {
    const int s = shifts[j];
    const auto y = std::uint32_t(100 + j);
    SCOPED_TRACE(fmt::format("row {} shifted by {}", y, s));
    for (int x = 0; x < 512; ++x) {
      // Where the shifted row does not reach, the picture stays as it was.
      const int from = (x - s >= 0 && x - s < 512) ? x - s : x;
      ASSERT_EQ(strips->at(std::uint32_t(x), y), plain->at(std::uint32_t(from), y)) << "column " << x;
    }
  }
  testing::keep_if_failed(*strips, "noise_strips");
}

// A full-screen sprite of one colour.
gs::GsFrame flat_frame(std::array<std::uint8_t, 4> c) {
  gs::GsFrame frame;
  gs::GsBatch b;
  b.vertices = {{0, 0, 0, 0, 0, c}, {512, 448, 0, 0, 0, c}};
  b.prim = 0, b.gouraud = 0;
  frame.items.push_back(std::move(b));
  return frame;
}

TEST(NoiseFrame, TheEchoLaysThePreviousFrameOverThisOne) {
  const std::array<std::uint8_t, 4> before = {0xC0, 0x40, 0x20, 0x80}, now = {0x20, 0x60, 0xA0, 0x80};
  auto now_plain = testing::draw_headless(flat_frame(now));
  if (!now_plain) return;
  auto before_plain = testing::draw_headless(flat_frame(before));
  ASSERT_TRUE(before_plain);
  // The frame just drawn is the one the echo takes.
  gs::GsFrame frame = flat_frame(now);
  frame.items.push_back(Noise::tile_item_full(NoiseTile::echo()));
  auto echoed = testing::draw_headless(std::move(frame));
  ASSERT_TRUE(echoed);
  // Alpha 0x50 of 0x80: five eighths of the previous frame over three eighths of this one.
  for (auto [x, y] : {std::pair{256u, 224u}, {2u, 2u}, {509u, 445u}, {100u, 400u}}) {
    const auto b = before_plain->at(x, y), n = now_plain->at(x, y), e = echoed->at(x, y);
    for (int c = 0; c < 3; ++c) {
      const int want = n[c] + (b[c] - n[c]) * 5 / 8;
      EXPECT_NEAR(e[c], want, 1) << x << "," << y << " channel " << c;
    }
  }
  EXPECT_NE(echoed->at(256, 224), now_plain->at(256, 224));
  testing::keep_if_failed(*echoed, "noise_echo");
}

}  // namespace
}  // namespace tovel::desktop

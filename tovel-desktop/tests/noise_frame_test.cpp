// The negative flash through the GS renderer, headless, read back: over a picture of two
// colours, every pixel becomes white minus the picture.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovel::desktop

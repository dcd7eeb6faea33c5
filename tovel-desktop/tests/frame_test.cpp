// A whole frame built by the toolkit, drawn by the GS renderer headless and read back:
// the colours are the blend equations' and the order is the collector's.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"

namespace tovel::desktop {
namespace {

using testing::Px;

// A 32 x 16 sheet of two 16 x 16 cells: cell 0 red, cell 1 a light blue.
gs::GsFileTexture two_cell_sheet() {
  gs::GsFileTexture t;
  t.id = 0;
  t.width = 32;
  t.height = 16;
  t.format = gs::PixelFormat::Direct32;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      const std::array<std::uint8_t, 4> c = x < 16 ? std::array<std::uint8_t, 4>{255, 0, 0, 0x80}
                                                   : std::array<std::uint8_t, 4>{0, 128, 255, 0x80};
      t.data.insert(t.data.end(), c.begin(), c.end());
    }
  return t;
}

Sprite cell_sprite(float x, float y) {
  Sprite s;
  s.texture = gs::texref::Picture{0};
  s.tex_height = 16;
  s.cell_w = s.cell_h = 16;
  s.columns = 2;
  s.x = x;
  s.y = y;
  s.width = s.height = 64;
  s.layer = 30;
  return s;
}

TEST(DesktopFrame, LayersDrawInTheirOrderWithExactColours) {
  Layers layers;
  layers.textures.push_back(two_cell_sheet());
  // Half-way to (200, 128, 64) at alpha 0x40: (100, 64, 32) at 0x20 over black.
  layers.fade_screen(0, 0, 0x404080C8, 1, 2);
  layers.fade_rect(10, {20, 24, 100, 48}, 0x8000C800, 0x8000C800, 1, 1);
  // The deeper item is drawn later, so it lies over the nearer one where they meet.
  layers.push_depth(20, fade_quad({200, 24, 80, 48}, 0x80FF0000), 2.0f);
  layers.push_depth(20, fade_quad({240, 48, 80, 48}, 0x8000FFFF), 1.0f);
  // Two overlapping sprite batches: the first pushed lies on top.
  Sprite first = cell_sprite(40, 200), second = cell_sprite(72, 232);
  first.draw_cell(0, Viewport::full_screen());
  second.draw_cell(1, Viewport::full_screen());
  first.flush(layers);
  second.flush(layers);
  // A four-vertex strip: its corner order must cover the whole quad, not a bow-tie.
  Sprite strip = cell_sprite(300, 200);
  strip.texture.reset();
  strip.rotation = 0.0f;
  strip.red = 0x20;
  strip.green = 0x90;
  strip.blue = 0x60;
  strip.draw_cell(0, Viewport::full_screen());
  strip.flush(layers);

  auto picture = testing::draw_headless(std::move(layers).into_frame());
  if (!picture) return;
  struct Case {
    const char* name;
    float x, y;  // design units
    Px want;
  } cases[] = {
      {"the screen fade: (Cs - 0) x 0x20 / 0x80", 400, 300, {25, 16, 8, 255}},
      {"the fade rectangle replaces", 70, 48, {0, 200, 0, 255}},
      {"the nearer depth item alone", 300, 84, {255, 255, 0, 255}},
      {"the deeper depth item alone", 220, 36, {0, 0, 255, 255}},
      {"the deeper item lies over the nearer", 260, 60, {0, 0, 255, 255}},
      {"the first sprite alone", 50, 210, {255, 0, 0, 255}},
      {"the second sprite alone", 120, 280, {0, 128, 255, 255}},
      {"the first-pushed sprite lies on top", 88, 248, {255, 0, 0, 255}},
      {"the strip's left edge", 302, 232, {0x20, 0x90, 0x60, 255}},
      {"the strip's top edge", 332, 202, {0x20, 0x90, 0x60, 255}},
      {"the strip's right edge", 362, 232, {0x20, 0x90, 0x60, 255}},
      {"the strip's bottom edge", 332, 262, {0x20, 0x90, 0x60, 255}},
      {"right of the strip", 368, 230, {25, 16, 8, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto px = static_cast<std::uint32_t>(c.x), py = static_cast<std::uint32_t>(c.y * 448 / 384);
    const Px got = picture->at(px, py);
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(got[ch], c.want[ch]) << fmt::format("channel {} at ({}, {})", ch, px, py);
  }
  testing::keep_if_failed(*picture, "desktop_frame_order");
}

}  // namespace
}  // namespace tovel::desktop

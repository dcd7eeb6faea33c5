// One line of text through the collector and the GS renderer, headless, read back: the
// glyph pixels in their palette colours where the layout put the text quad, and the
// 0x10 shadow where only the shadow quad reaches.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "kanji_fixture.h"
#include "picture.h"
#include "tovel/desktop/layers.h"

namespace tovel::desktop {
namespace {

using testing::Px;

TEST(KanjiFrame, ALineReadsBackWithItsGlyphsAndShadows) {
  // 'A' is a solid block of index 1 (a red) with a column of index 2 (a green) at its
  // left; 'B' solid index 2. Index 0 is clear.
  KanjiFont f = testing::blank_font();
  f.palette = {0x00000000u, 0x802828C8u, 0x8000C800u};
  testing::fill_small(f, 33, 0, 15, {0x12, 0x11, 0x11, 0x11});
  testing::fill_small(f, 34, 0, 15, {0x22, 0x22, 0x22, 0x22});
  Layers layers;
  TextStyle style = TextStyle::make(3, 16);
  style.x = 100;
  style.y = 96;  // 112 frame rows down
  TextStyle probe = style;
  const auto quads = f.layout(probe, testing::text("AB"), 0xFFFFFFFFu, Viewport::full_screen(), testing::kNames);
  ASSERT_EQ(quads.size(), 2u);
  layers.draw_text(f, style, 0, Viewport::full_screen(), testing::text("AB"), testing::kNames);
  auto picture = testing::draw_headless(std::move(layers).into_frame());
  if (!picture) return;

  // Frame pixels of the text quad: one design unit left of and above the pen; the shadow
  // one unit right of and below it.
  const int tx = (quads[1].x0 - 0x7000) / 16, ty = (quads[1].y0 - 0x7200) / 16;
  const int tx1 = (quads[1].x1 - 0x7000) / 16, ty1 = (quads[1].y1 - 0x7200) / 16;
  const int sx1 = (quads[0].x1 - 0x7000) / 16, sy1 = (quads[0].y1 - 0x7200) / 16;
  EXPECT_EQ(tx, 99);
  EXPECT_EQ(sx1 - tx1, 2);
  struct Case {
    const char* name;
    int x, y;
    Px want;
  } cases[] = {
      {"A's green first column", tx, ty + 4, {0, 200, 0, 255}},
      {"A's red body", tx + 4, ty + 8, {200, 40, 40, 255}},
      {"B's green body", tx + 11, ty + 8, {0, 200, 0, 255}},
      {"the shadow right of the text: B's green at 0x10", tx1 + 1, ty + 8, {0, 25, 0, 255}},
      {"the shadow below the text: A's red at 0x10", tx + 4, ty1 + 1, {25, 5, 5, 255}},
      {"left of the text", tx - 2, ty + 8, {0, 0, 0, 255}},
      {"past the shadow", sx1 + 2, ty + 8, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Px got = picture->at(std::uint32_t(c.x), std::uint32_t(c.y));
    for (int ch = 0; ch < 4; ++ch)
      EXPECT_EQ(got[ch], c.want[ch]) << fmt::format("channel {} at ({}, {})", ch, c.x, c.y);
  }
  (void)sy1;
  testing::keep_if_failed(*picture, "kanji_line");
}

}  // namespace
}  // namespace tovel::desktop

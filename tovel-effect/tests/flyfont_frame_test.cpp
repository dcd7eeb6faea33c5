// Fly texts drawn headless and read back: "1205" rising over a character for 32 frames
// in a synthetic white "xasc00", each glyph lit where the layout puts it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "effect_fixture.h"
#include "particle_fixture.h"
#include "picture.h"
#include "qrs_builder.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/effect/flyfont.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;

bool lit(const Picture& p, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || std::uint32_t(x) >= p.width || std::uint32_t(y) >= p.height) return false;
  const auto px = p.at(std::uint32_t(x), std::uint32_t(y));
  return px[0] + px[1] + px[2] > 300;
}

// A character standing 1000 ahead of the particle tests' camera.
class OneChara : public test::ScriptedHost {
 public:
  EffectView v = test::perspective_view();
  const EffectView& view() override { return v; }
  ps2f::Vec4 chara_position(std::uint32_t) override { return test::point(0, 1000, 0); }
  std::uint32_t chara_height(std::uint32_t) override { return test::bits(100.0f); }
  bool chara_flag(std::uint32_t) override { return true; }
};

TEST(FlyFontFrame, ANumberRisesOverItsCharacterForThirtyTwoFrames) {
  test::QrsBuilder q("xasc00");
  q.object("_");
  // Every texel white: a glyph shows as its whole cell.
  q.indexed8("xasc00", 8, 8, std::vector<std::uint8_t>(256 * 256, 1), {{0, 0, 0, 0}, {255, 255, 255, 128}});
  const ArchiveRef archive = test::effect_archive({{"xasc00.qrs", q.build()}});
  const auto font = load_fly_font(*archive);
  ASSERT_TRUE(font.has_value()) << font.error().display();

  const std::vector<FlyColour> colours(24, FlyColour{255, 255, 255, 128});
  const FlyStrings strings = [] {
    FlyStrings s;
    s.pow10 = {1, 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    return s;
  }();
  OneChara host;
  std::vector<FlyText> list;
  FlyStyle pen;
  FlyTexts::push_number(list, strings, 0, 1205, 1, 4, pen);
  const desktop::Viewport viewport = desktop::full_screen_scaled();
  std::int32_t last_top = 1 << 30;
  for (int frame = 1; frame <= 32; ++frame) {
    FlyTexts::update(list, host, host.view());
    for (const FlyText& t : list) t.draw(pen, colours, viewport);
    const std::vector<FlyGlyph> glyphs = pen.glyphs;
    desktop::Layers layers;
    FlyTexts::draw(pen, *font, layers);
    if (frame == 32) {
      // The last fade step: nothing left to see.
      EXPECT_TRUE(glyphs.empty() || glyphs.front().alpha == 0);
      continue;
    }
    ASSERT_EQ(glyphs.size(), 8u) << "frame " << frame;
    if (frame % 8 != 1 && frame != 31) continue;
    const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
    ASSERT_TRUE(picture);
    const std::string name = fmt::format("fly_1205_frame{}", frame);
    for (const FlyGlyph& g : glyphs) {
      if (g.shadow) continue;
      // GS 12.4 to frame pixels: the screen starts at 1792 and 1824.
      const std::int32_t x = (g.x_a + g.x_b) / 32 - 1792, y = (g.y_a + g.y_b) / 32 - 1824;
      if (g.alpha >= 64) {
        EXPECT_TRUE(lit(*picture, x, y)) << name << " at " << x << ", " << y;
      }
      EXPECT_FALSE(lit(*picture, x, g.y_a / 16 - 1824 - 12)) << name << " above " << x;
      last_top = std::min(last_top, g.y_a);
    }
    EXPECT_FALSE(lit(*picture, 20, 20)) << name;
    desktop::testing::keep_if_failed(*picture, name);
    // The text rises as its pending rise is eaten.
    if (frame == 1) last_top = glyphs[1].y_a;
    EXPECT_LE(glyphs[1].y_a, last_top);
  }
}

}  // namespace
}  // namespace tovel::effect

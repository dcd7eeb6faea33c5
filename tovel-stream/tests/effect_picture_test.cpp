// One frame of a special's wash, noise and negative over a test picture, drawn headless
// and read back: inside the special's view rectangle the picture shows in negative, above
// it the picture is untouched. The picture is kept as a PNG.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>

#include "picture.h"
#include "special_fixture.h"
#include "tovel/desktop/layers.h"

namespace tovel::stream {
namespace {

using test_special::name_bytes;
using test_special::special_scene;

// Left and right halves of two colours over the whole frame.
gs::GsFrame halves_picture() {
  gs::GsFrame frame;
  const auto half = [](float x0, float x1, std::array<std::uint8_t, 4> c) {
    gs::GsBatch b;
    b.vertices = {{x0, 0, 0, 0, 0, c}, {x1, 448, 0, 0, 0, c}};
    b.prim = 0, b.gouraud = 0;
    return b;
  };
  frame.items.push_back(half(0, 256, {0x40, 0x20, 0x10, 0x80}));
  frame.items.push_back(half(256, 512, {0xC0, 0x90, 0x30, 0x80}));
  return frame;
}

TEST(SpecialPicture, TheNegativeInvertsItsViewRectangle) {
  auto plain = desktop::testing::draw_headless(halves_picture());
  if (!plain) return;
  constexpr std::string_view objects[] = {"orb"};
  auto fx = special_scene("str9104", objects);
  std::uint64_t random = 11;
  auto s = SceneSpecial::create(name_bytes("str9104"), fx.files, fx.scene, {}, random);
  ASSERT_TRUE(s);
  const StreamCue cues[] = {{1, 0}, {3, 0}};  // negative on, then the noise restarted
  (void)s->step(fx.queries(), cues, 10, 500, false, random);
  // The wash drawn at alpha 0 leaves what it covers as it is.
  s->base.set_wash(std::bit_cast<std::uint32_t>(1.01f), 0x00808080);
  auto draw = s->step(fx.queries(), {}, 11, 500, false, random);
  ASSERT_EQ(test_special::layers_of(draw).size(), 10u);  // wash, eight blocks, negative
  desktop::Layers layers;
  for (auto& [layer, batch] : draw) layers.push(layer, std::move(batch));
  gs::GsFrame frame = halves_picture();
  for (auto& item : layers.take_frame()) frame.items.push_back(std::move(item));
  auto drawn = desktop::testing::draw_headless(std::move(frame));
  ASSERT_TRUE(drawn);
  const auto vp = desktop::ClippedViewport::clipped(s->base.view);
  const auto top = std::uint32_t(vp.y0 - 1824), bottom = std::uint32_t(vp.y1 - 1824);
  ASSERT_GT(top, 10u);
  // Away from the halves' border, where no strip's shift reaches the other colour.
  for (const std::uint32_t x : {40u, 120u, 380u, 470u}) {
    for (const std::uint32_t y : {top + 2, (top + bottom) / 2, bottom - 2}) {
      const auto p = plain->at(x, y), d = drawn->at(x, y);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(d[c], 255 - p[c]) << x << "," << y << " channel " << c;
    }
    EXPECT_EQ(drawn->at(x, top / 2), plain->at(x, top / 2)) << "above the rectangle at " << x;
  }
  desktop::testing::write_if_failed(*drawn, TOVEL_TEST_TMP, "special_negative");
}

}  // namespace
}  // namespace tovel::stream

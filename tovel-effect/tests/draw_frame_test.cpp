// Effects drawn headless through the GS renderer and read back: a sprite item where its
// quad lands, and a generator's particles after thirty frames. The picture is kept beside
// the log when a check fails.
#include <gtest/gtest.h>

#include "particle_fixture.h"
#include "picture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/draw.h"
#include "tovel/effect/files.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;
using test::bits;
using test::point;

bool lit(const Picture& p, std::uint32_t x, std::uint32_t y) {
  const auto px = p.at(x, y);
  return px[0] + px[1] + px[2] > 0;
}

TEST(EffectFrame, ASpriteItemLandsWhereItsQuadDoes) {
  test::ParticleRig rig(8);
  const EffectFiles& files = rig.world.files;
  ASSERT_FALSE(files.members.at(0).empty());
  EffectSprite s = make_sprite(files.blends, 0, 0, files.members[0][0], 84);
  // Corners of 8 units scaled by 4, 600 ahead: 16 pixels either side of the centre.
  s.position = point(0, 600, 0);
  s.scale_x = s.scale_y = bits(4);
  desktop::Layers layers;
  draw_item(SpriteDraw{s, 0, 20}, files, layers, test::perspective_view());
  ASSERT_EQ(layers.layers.at(20).depth_items.size(), 1u);
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::xeffect_archive());
  ASSERT_TRUE(picture);
  EXPECT_TRUE(lit(*picture, 256, 224));
  EXPECT_TRUE(lit(*picture, 256 + 12, 224 - 12));
  EXPECT_FALSE(lit(*picture, 256 + 40, 224));
  EXPECT_FALSE(lit(*picture, 20, 20));
  desktop::testing::keep_if_failed(*picture, "effect_sprite_item");
}

TEST(EffectFrame, TwoHundredParticlesOfOneGeneratorAfterThirtyFrames) {
  test::ParticleRig rig(2000);
  particle::GeneratorRow row = test::emitting_row(200.0f, 2);
  row.placement = 2;
  row.radius = bits(150.0f);
  row.life = -1;
  rig.add(row, point(0, 1500, 0));
  rig.host.set_view(test::perspective_view());
  for (int f = 0; f < 30; ++f) rig.frame();
  EXPECT_EQ(rig.particles().particle_count, 200);
  ASSERT_EQ(rig.world.particle_draws.size(), 200u);
  desktop::Layers layers;
  rig.world.draw(layers, test::perspective_view());
  EXPECT_EQ(layers.layers.at(20).depth_items.size(), 200u);
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::xeffect_archive());
  ASSERT_TRUE(picture);
  // The sphere of 150 units at 1500 ahead spans about 30 pixels either side of the centre.
  int inside = 0, outside = 0;
  for (std::uint32_t y = 0; y < picture->height; ++y)
    for (std::uint32_t x = 0; x < picture->width; ++x) {
      if (!lit(*picture, x, y)) continue;
      const bool near = x + 40 >= 256 && x <= 256 + 40 && y + 40 >= 224 && y <= 224 + 40;
      ++(near ? inside : outside);
    }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
  desktop::testing::keep_if_failed(*picture, "effect_particles");
}

}  // namespace
}  // namespace tovel::effect

// A level 4 fire summon's body drawn headless through the GS renderer in the middle of
// its program: the circle it stands on and its column of rising energy shards.
#include <gtest/gtest.h>

#include <algorithm>

#include "effect_fixture.h"
#include "frame_checks.h"
#include "particle_fixture.h"
#include "picture.h"
#include "task_fixture.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;
using test::bits;
using test::lit_at;
using test::point;
using test::real;

TEST(SummonedFrame, ALevelFourFireBodyStandsOnItsCircleUnderItsRisingShards) {
  test::TaskRig rig;
  rig.host.set_view(test::perspective_view());
  rig.host.battle = {0};  // every shard rises straight above the target
  rig.host.position[1] = point(0, 300, -100);
  rig.host.position[2] = point(0, 1500, -300);
  rig.world.tasks.tables.elements.assign(300, 0);
  rig.world.tasks.tables.elements[240] = 0x10;
  rig.world.tasks.systems.summoned.fire = {1, 2, 3, 5};
  rig.world.start_spell_2(rig.host, 7, 240, 0, 1, 1, 1, 2);
  for (int f = 0; f <= 85; ++f) {
    SpellCast& c = rig.world.tasks.spells.back();
    c.frame = std::uint32_t(f);
    c.in_progress = 1;
    rig.world.start_spell(rig.host, 7);
    rig.world.update(rig.host);
  }
  // The program has begun: its first flame has shown and the spell has hit.
  const auto hits =
      std::ranges::count_if(rig.host.requests, [](const HostRequest& q) { return q.tag() == tag::kHitB; });
  EXPECT_EQ(hits, 1);
  // The draw items: the circle, grown to 5 and fully in, 10 above the target, and the shards.
  std::vector<const ClumpDraw*> clumps;
  std::vector<const SpriteDraw*> shards;
  for (const DrawItem& d : rig.world.element_draws) {
    if (const auto* c = std::get_if<ClumpDraw>(&d)) clumps.push_back(c);
    if (const auto* s = std::get_if<SpriteDraw>(&d)) shards.push_back(s);
  }
  ASSERT_EQ(clumps.size(), 1u);
  EXPECT_EQ(clumps[0]->matrix[3], point(0, 1500, -290));
  EXPECT_EQ(clumps[0]->alpha, ps2f::kOne);
  EXPECT_EQ(real(clumps[0]->matrix[0].x) * real(clumps[0]->matrix[0].x) +
                real(clumps[0]->matrix[0].y) * real(clumps[0]->matrix[0].y),
            25.0f);
  ASSERT_GT(shards.size(), 100u);
  const SpriteDraw* full = nullptr;
  for (const SpriteDraw* s : shards) {
    EXPECT_EQ(s->sprite.position.x, 0u);
    EXPECT_EQ(s->sprite.position.y, bits(1500));
    EXPECT_GE(real(s->sprite.position.z), -290.0f);
    if (s->sprite.scale_x == bits(5) && real(s->sprite.position.z) < 800.0f) full = s;
  }
  // The picture: a column of shards above the circle and nothing beside or below it.
  desktop::Layers layers;
  rig.world.draw_elements(layers, test::perspective_view());
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
  ASSERT_TRUE(picture);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(lit_at(*picture, 0, 1500, real(full->sprite.position.z)));
  for (const float z : {-500.0f, 0.0f, 400.0f}) {
    EXPECT_FALSE(lit_at(*picture, -400, 1500, z)) << z;
    EXPECT_FALSE(lit_at(*picture, 400, 1500, z)) << z;
  }
  EXPECT_FALSE(lit_at(*picture, 0, 1500, -400));
  desktop::testing::keep_if_failed(*picture, "summoned_frame_fire");
}

}  // namespace
}  // namespace tovel::effect

// A magic ball and a hell pillar drawn headless: each is a posed draw item where its
// state puts it, and its square shows there on the picture. The picture is kept beside
// the log when a check fails.
#include <gtest/gtest.h>

#include "frame_checks.h"
#include "particle_fixture.h"
#include "qrs_builder.h"
#include "task_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/zenthra.h"

namespace tovel::effect::zenthra {
namespace {

using test::bits;
using test::point;

// "xeffect" with the ball's and the pillar's clips, each posing one 60-unit square.
std::vector<std::uint8_t> weapons_qrs() {
  test::QrsBuilder q("xeffect");
  q.object("_");
  std::vector<test::QrsModelPart> square;
  test::both_sides(square, {{{0, 0, 0}, {60, 0, 0}, {0, 0, 60}, {60, 0, 60}}});
  const std::int32_t sq = test::meshed(q, "OBJ_sq", std::move(square));
  for (const char* name : {"ANM_ex31exp3", "ANM_ex31lhit"}) {
    test::AnimBuilder clip(q.object(name), 10);
    clip.frame(0).controller(sq, 1, {test::ctl::vec3({0, 0, 0})}).frame(0xFFFFFFFE);
    q.anim(clip);
  }
  return q.build();
}

ArchiveRef weapons_archive() {
  return test::effect_archive({{"particle.qrs", test::particle_qrs()}, {"xeffect.qrs", weapons_qrs()}});
}

TEST(ZenthraFrame, ABallAndAPillarShowWhereTheirDrawItemsStand) {
  const test::EffectGroup g = test::effect_group({"PARTICLE.QRS", "XEFFECT.QRS"});
  auto made = Effects::make(g.tables(), *weapons_archive(), 0);
  ASSERT_TRUE(made.has_value());
  Effects& world = *made;
  test::TaskHost host;
  host.set_view(test::perspective_view());
  EffectCx cx = world.context(host);
  BallFx ball = start_ball(cx, 1);
  HellFx hell = start_hell(cx, 2);
  ASSERT_TRUE(ball.model && hell.model);
  zb::MagicBall b;
  b.position = point(-150, 1000, -30);
  b.scale = {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  b.opacity = ps2f::kOne;
  draw_ball(ball, world.elements, cx, b);
  zb::HellPillar h;
  h.visible = 1;
  h.position = point(100, 1000, -30);
  h.rotation = {0, 0, 0, ps2f::kOne};
  h.scale = {bits(2.0f), bits(2.0f), bits(2.0f), ps2f::kOne};
  draw_hell(hell, world.elements, cx, h);
  ASSERT_EQ(world.element_draws.size(), 3u);  // the ball once, the pillar twice
  std::vector<const PosedDraw*> items;
  for (const DrawItem& d : world.element_draws) {
    const auto* p = std::get_if<PosedDraw>(&d);
    ASSERT_NE(p, nullptr);
    items.push_back(p);
  }
  EXPECT_EQ(items[0]->matrix[3], b.position);
  EXPECT_EQ(items[1]->matrix[3], h.position);
  EXPECT_EQ(items[1]->matrix[0].x, bits(2.0f));
  desktop::Layers layers;
  world.draw_elements(layers, test::perspective_view());
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), weapons_archive());
  ASSERT_TRUE(picture);
  // Each square's centre shows where its item stands; the gap between them stays dark.
  EXPECT_TRUE(test::lit_at(*picture, test::screen_point(items[0]->matrix, 30, 30)));
  EXPECT_TRUE(test::lit_at(*picture, test::screen_point(items[1]->matrix, 30, 30)));
  EXPECT_FALSE(test::lit_at(*picture, test::screen_point(items[0]->matrix, 150, 30)));
  EXPECT_FALSE(test::lit_at(*picture, test::screen_point(items[1]->matrix, 30, 90)));
  desktop::testing::keep_if_failed(*picture, "zenthra_ball_and_pillar");
}

}  // namespace
}  // namespace tovel::effect::zenthra

// The element spells' big pieces drawn headless through the GS renderer: a bolt across
// the screen, a tornado's rings at frame 40 and a fall's pieces at frame 30, each lit
// where its placement projects. The picture is kept beside the log when a check fails.
#include <gtest/gtest.h>

#include "effect_fixture.h"
#include "frame_checks.h"
#include "particle_fixture.h"
#include "picture.h"
#include "task_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/thunder.h"
#include "tovel/effect/tornado.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;
using test::bits;
using test::lit_at;
using test::point;
using test::real;

// A world whose rings and fall pieces draw the particle file's 60-unit square.
Effects square_world() {
  test::EffectGroup g = test::effect_group({"PARTICLE.QRS"});
  for (auto* rows : {&g.group.rows, &g.group.rows2}) {
    rows->resize(120, tovel::EffectRow{std::nullopt, std::nullopt, -1});
    for (const std::size_t id : {87u, 89u, 90u, 91u}) (*rows)[id] = tovel::EffectRow{"particle", "CMP_x030", 0};
  }
  auto w = Effects::make(g.tables(), *test::particle_archive(), 0);
  if (!w) fatal("the square world does not load: " + w.error().display());
  return std::move(*w);
}

Picture draw(const Effects& world) {
  desktop::Layers layers;
  world.draw_elements(layers, test::perspective_view());
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
  if (!picture) fatal("no headless picture");
  return std::move(*picture);
}

TEST(SpellFrame, ABoltRunsAcrossTheScreenFromItsNode) {
  test::TaskRig rig;
  rig.host.set_view(test::perspective_view());
  EffectCx cx = rig.cx();
  Bolt bolt = Bolt::make(cx, point(0, 800, 0), 100, bits(250), 0);
  bolt.node_count = 1;
  bolt.nodes[0] = {point(0, 800, 0), 5};
  // Its width roll, then each segment's turn of a quarter circle about z and no tilt.
  rig.host.battle = {0, 0x40000000u, 0, 0x40000000u, 0, 0x40000000u, 0, 0x40000000u, 0, 0x40000000u, 0};
  rig.host.battle_draws = 0;
  arm_thunder_slot(rig.world.tasks.fall_slots[0], std::move(bolt));
  rig.world.update(rig.host);
  ASSERT_EQ(rig.world.element_draws.size(), 5u);
  const Picture picture = draw(rig.world);
  const float dir = real(std::get<ClumpDraw>(rig.world.element_draws[1]).matrix[3].x) < 0 ? -1.0f : 1.0f;
  for (const float x : {50.0f, 300.0f, 550.0f}) EXPECT_TRUE(lit_at(picture, dir * x, 800, 0)) << x;
  EXPECT_FALSE(lit_at(picture, -dir * 300, 800, 0));
  EXPECT_FALSE(lit_at(picture, dir * 300, 800, 100));
  EXPECT_FALSE(lit_at(picture, dir * 300, 800, -100));
  desktop::testing::keep_if_failed(picture, "spell_frame_bolt");
}

TEST(SpellFrame, ATornadosRingsStandAboutItsPointAtFrameForty) {
  Effects world = square_world();
  test::TaskHost host;
  host.set_view(test::perspective_view());
  auto& t = world.tasks.tables.tornado;
  // Every ring grows from 1 to 2 in its first thirty frames.
  for (std::size_t l = 0; l < 4; ++l) {
    t.ring89[0][l] = t.ring89[2][l] = bits(1), t.ring89[1][l] = t.ring89[3][l] = bits(2);
    for (std::size_t r = 0; r < 2; ++r)
      t.ring90[0][r][l] = t.ring90[2][r][l] = bits(1), t.ring90[1][r][l] = t.ring90[3][r][l] = bits(2);
    for (std::size_t r = 0; r < 4; ++r)
      t.ring91[0][r][l] = t.ring91[2][r][l] = bits(1), t.ring91[1][r][l] = t.ring91[3][r][l] = bits(2);
  }
  {
    EffectCx cx = world.context(host);
    pfx::start(world.elements, cx, point(-100, 800, -50), {}, 0x04, 1);
  }
  for (int f = 0; f <= 40; ++f) world.update(host);
  const Picture picture = draw(world);
  // Each ring's square grows from its corner at the point: 2.3 times by now.
  EXPECT_TRUE(lit_at(picture, -100 + 20, 800, -50 + 20));
  EXPECT_TRUE(lit_at(picture, -100 + 100, 800, -50 + 100));
  EXPECT_FALSE(lit_at(picture, -100 - 60, 800, -50 - 60));
  EXPECT_FALSE(lit_at(picture, 200, 800, 200));
  EXPECT_FALSE(lit_at(picture, 20u, 20u));
  desktop::testing::keep_if_failed(picture, "spell_frame_tornado");
}

TEST(SpellFrame, AFallsPiecesAreInTheAirAtFrameThirty) {
  Effects world = square_world();
  test::TaskHost host;
  host.set_view(test::perspective_view());
  host.random_value = 0;  // facing the camera
  host.position[2] = point(0, 900, -300);
  auto& tables = world.tasks.tables;
  tables.elements.assign(300, 0);
  tables.elements[193] = 0x04;
  tables.fall.pieces = {3, 3, 3, 3};
  tables.fall.delay = {10, 10, 10, 10};
  world.start_spell_2(host, 7, 193, 0, 1, 1, 1, 2);
  for (int f = 0; f <= 30; ++f) {
    world.tasks.spells.back().frame = std::uint32_t(f);
    world.start_spell(host, 7);
    world.update(host);
  }
  std::vector<const Element*> pieces;
  for (const Element& e : world.elements.slots)
    if (e.live && e.effect_id == 87) pieces.push_back(&e);
  ASSERT_EQ(pieces.size(), 2u);  // dropped at 20 and 30
  const Picture picture = draw(world);
  // The square turns about its corner as it falls: some of it lies within 45 units.
  const auto lit_near = [&](const ps2f::Vec4& p) {
    for (float dx = -45; dx <= 45; dx += 5)
      for (float dz = -45; dz <= 45; dz += 5)
        if (lit_at(picture, real(p.x) + dx, real(p.y), real(p.z) + dz)) return true;
    return false;
  };
  EXPECT_EQ(pieces[0]->age, 11);  // counted after its draw
  EXPECT_TRUE(lit_near(pieces[0]->position));
  EXPECT_FALSE(lit_near(ps2f::Vec4::add(pieces[0]->position, point(0, 0, 150))));
  // The piece of this frame has not faded in yet.
  EXPECT_EQ(pieces[1]->age, 1);
  EXPECT_FALSE(lit_near(pieces[1]->position));
  EXPECT_LT(real(pieces[0]->position.z), real(pieces[1]->position.z));
  EXPECT_FALSE(lit_at(picture, 500u, 440u));
  desktop::testing::keep_if_failed(picture, "spell_frame_fall");
}

}  // namespace
}  // namespace tovel::effect

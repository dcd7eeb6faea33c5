// A fire summon's opening drawn headless: the wave, the column and the wave's rings each
// show the fixture's square, the wave and rings with their palettes swapped for fire's.
#include <gtest/gtest.h>

#include "frame_checks.h"
#include "particle_fixture.h"
#include "picture.h"
#include "task_fixture.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/files.h"
#include "tovel/effect/summons.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::summons_frame {
namespace {

using test::bits;
using test::point;

TEST(SummonFrame, AFireWaveItsColumnAndItsRingsShowWithFiresPalettes) {
  test::TaskRig rig;
  rig.host.set_view(test::perspective_view());
  // Every piece of the opening draws the fixture's 60-unit square.
  for (auto* rows : {&rig.world.files.rows, &rig.world.files.rows2}) {
    if (rows->size() <= 65) rows->resize(66, effect_row(std::nullopt, std::nullopt, 6));
    for (const std::size_t id : {56, 59, 64, 65}) (*rows)[id] = effect_row("particle", "CMP_x030", 0);
  }
  // Fire's palettes: the base and its first variant of each pair.
  const auto base = rig.world.files.find_object("particle", "CLT_base");
  const auto red = rig.world.files.find_object("particle", "CLT_red");
  ASSERT_TRUE(base && red);
  auto& objects = rig.world.files.particle_tables.objects;
  objects.resize(224);
  for (const std::size_t n : {161, 210, 217}) objects[n] = {"particle", "CLT_base", true, base->first, std::uint32_t(base->second)};
  for (const std::size_t n : {162, 211, 218}) objects[n] = {"particle", "CLT_red", true, red->first, std::uint32_t(red->second)};
  auto& w = rig.world.tasks.tables.summons_wave;
  w = {point(0.5f, 0.5f, 0.5f), point(3, 3, 3), point(0.5f, 0.5f, 0.5f), point(2, 2, 2)};
  const ps2f::Vec4 at = point(0, 1000, -60);
  {
    EffectCx cx = rig.cx();
    ASSERT_TRUE(summons::start_wave(rig.world.elements, cx, at, 0x10, 2, summons::kElementSummon).started);
    ASSERT_TRUE(summons::start_column(rig.world.elements, cx, at, bits(40), 0, 0x10, 0).started);
  }
  for (int f = 0; f < 15; ++f) rig.world.update(rig.host);
  // The wave, the column, three inner rings and the outer one, in slot order.
  std::vector<ClumpDraw> items;
  for (const DrawItem& d : rig.world.element_draws)
    if (const auto* c = std::get_if<ClumpDraw>(&d)) items.push_back(*c);
  ASSERT_EQ(items.size(), 6u);
  const ClutSwap fire{std::uint32_t(base->second), std::uint32_t(red->second)};
  for (const std::size_t k : {0, 2, 3, 4, 5}) {
    ASSERT_TRUE(items[k].swap.has_value()) << k;
    EXPECT_EQ(*items[k].swap, fire) << k;
  }
  EXPECT_FALSE(items[1].swap.has_value());  // the column keeps its own colours
  desktop::Layers layers;
  rig.world.draw_elements(layers, test::perspective_view());
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
  ASSERT_TRUE(picture);
  // Each square's centre shows where its draw places it; the corners stay dark.
  for (const ClumpDraw& d : items) EXPECT_TRUE(test::lit_at(*picture, test::screen_point(d.matrix, 30, 30)));
  EXPECT_FALSE(test::lit_at(*picture, 4, 4));
  EXPECT_FALSE(test::lit_at(*picture, 508, 444));
  desktop::testing::keep_if_failed(*picture, "summon_fire_opening_frame");
}

}  // namespace
}  // namespace tovel::effect::summons_frame

#include <gtest/gtest.h>

#include "tovel/world/lights.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kLightTestOne = 0x3F800000u;

AreaLights one_area_light() {
  AreaLights area;
  light::Light l;
  l.kind = light::Directional;
  l.intensity = 77;
  area.lights.push_back(l);
  area.ambient = {1, 0x808080, 2, 3, 4};
  return area;
}

TEST(LightSets, ASnapshotAddingNothingLeavesTheAreasSetUnchanged) {
  EXPECT_FALSE(WorldState::lights_for({}, one_area_light()).has_value());
}

TEST(LightSets, APointLightEntryLeadsWithOuterRadius1000) {
  LightSnapshot s;
  s.points[5] = {{1, 2, 3, 0}, 42};
  const auto set = WorldState::lights_for(s, one_area_light());
  ASSERT_TRUE(set);
  ASSERT_EQ(set->lights.size(), 2u);
  const light::Light& p = set->lights[0];
  EXPECT_EQ(p.kind, light::Point);
  EXPECT_EQ(p.outer, 0x447A0000u);
  EXPECT_EQ(p.limit, 0x49742400u);
  EXPECT_EQ(p.inner, 0u);
  EXPECT_EQ(p.position, (ps2f::Vec4{1, 2, 3, kLightTestOne}));
  EXPECT_EQ(p.colour, light::colour_vec4(0x7FFF, kLightTestOne));
  EXPECT_EQ(p.intensity, 42u);
  EXPECT_EQ(p.switch_byte, 1);
  EXPECT_EQ(set->lights[1].intensity, 77u);
  EXPECT_EQ(set->ambient, (chara::AmbientPart{1, 0x808080, 2, 3, 4}));
}

TEST(LightSets, EntriesAddedOneAfterAnotherAppearInReverseAtTheFront) {
  LightSnapshot s;
  s.points[1] = {{}, 1};
  s.points[2] = {{}, 2};
  s.carried[0][1] = {.intensity = 10, .outer = 5};
  s.carried[2][1] = {.intensity = 30};
  s.focus = CarriedLight{.intensity = 20};
  light::Light listed;
  listed.intensity = 99;
  s.first = {listed};
  const auto set = WorldState::lights_for(s, one_area_light());
  ASSERT_TRUE(set);
  std::vector<std::uint32_t> order;
  for (const light::Light& l : set->lights) order.push_back(l.intensity);
  // Further maps (last first), the focus, the point map (reversed), the area's, the lists.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{30, 10, 20, 2, 1, 77, 99}));
  EXPECT_EQ(set->lights[1].outer, 5u);
}

TEST(LightSets, TheVariantsTakeTheMembersOwnEntryAsTheFocus) {
  WorldLights world;
  world.members[3] = {.intensity = 8};
  world.default_member = {.intensity = 9};
  const auto member = WorldState::lights_kind2(world, 3, {});
  ASSERT_TRUE(member);
  EXPECT_EQ(member->lights.at(0).intensity, 8u);
  EXPECT_EQ(WorldState::lights_kind3to5(world, 3, {})->lights.at(0).intensity, 8u);
  EXPECT_EQ(WorldState::cast_lights(world, {})->lights.at(0).intensity, 9u);
  // A member without an entry of its own takes the default one.
  EXPECT_EQ(WorldState::lights_kind2(world, 4, {})->lights.at(0).intensity, 9u);
  EXPECT_EQ(WorldState::lights_kind3to5(world, 4, {})->lights.at(0).intensity, 9u);
}

}  // namespace
}  // namespace tovel::world

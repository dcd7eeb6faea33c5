/*
 * Builds a world with lights from several sources and checks the copy that effect_snapshot makes
 * of them. The cast's lights go to the first list and the effects host's part to the second, while
 * carried lights, point lights and the boss's status keep their own places. A second test asks
 * lights_for whether a snapshot changes an area's lights at all.
 */
#include <gtest/gtest.h>

#include "tovel/data/light.h"
#include "tovel/world/lights.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The intensity serves as a name tag: it tells the tests which source a light came from and in
// what order.
light::Light snapshot_test_light(std::uint32_t intensity) {
  light::Light l;
  l.kind = light::Point;
  l.intensity = intensity;
  return l;
}

// A race town's cast: its bodies carry two lights.
class TwoLightCast final : public Cast {
 public:
  CastType type_id() const override { return CastType::FlagRace; }
  void effect_bodies(LightSink& lights) override {
    lights.add(snapshot_test_light(11));
    lights.add(snapshot_test_light(12));
  }
};

class SnapshotFx final : public WorldFx {
 public:
  std::optional<FxSnapshotPart> snapshot_part() const override { return FxSnapshotPart{{snapshot_test_light(44)}}; }
};

std::vector<std::uint32_t> snapshot_intensities(const std::vector<light::Light>& lights) {
  std::vector<std::uint32_t> out;
  for (const light::Light& l : lights) out.push_back(l.intensity);
  return out;
}

TEST(EffectSnapshot, TheSnapshotGathersTheCastsLightsTheMapsTheHostsPartAndTheBoss) {
  WorldState world;
  world.cast.put(std::make_unique<TwoLightCast>());
  world.fx = std::make_unique<SnapshotFx>();
  // The slots are sparse and differ per group, with group 1 left empty, so a snapshot that mixed
  // up groups or renumbered entries would fail the lookups below.
  world.combat.lights.carried[0][3] = CarriedLight{.colour = 0x10};
  world.combat.lights.carried[2][1] = CarriedLight{.colour = 0x20};
  world.combat.lights.points[9] = PointLightEntry{.intensity = 7};
  world.combat.boss.emplace();
  world.combat.boss->status = {.position = {1, 2, 3, 4}, .value = 42, .state = {1, 5, 6}};

  const LightSnapshot s = effect_snapshot(world);
  EXPECT_EQ(snapshot_intensities(s.first), (std::vector<std::uint32_t>{11, 12}));
  EXPECT_EQ(snapshot_intensities(s.second), (std::vector<std::uint32_t>{44}));
  EXPECT_EQ(s.carried[0].at(3).colour, 0x10u);
  EXPECT_TRUE(s.carried[1].empty());
  EXPECT_EQ(s.carried[2].at(1).colour, 0x20u);
  EXPECT_EQ(s.points.at(9).intensity, 7u);
  EXPECT_FALSE(s.focus);
  ASSERT_TRUE(s.boss);
  EXPECT_EQ(*s.boss, world.combat.boss->status);

  // The snapshot is a copy: later changes of the world leave it as it was.
  world.combat.lights.points.clear();
  world.combat.boss->status.value = 0;
  EXPECT_EQ(s.points.size(), 1u);
  EXPECT_EQ(s.boss->value, 42u);
}

// An empty answer from lights_for means that the area's own lights stay in force.
TEST(EffectSnapshot, WithoutABossFightTheSnapshotHasNoBossAndAQuietWorldLeavesTheAreasLights) {
  WorldState world;
  const LightSnapshot s = effect_snapshot(world);
  EXPECT_FALSE(s.boss);
  EXPECT_TRUE(s.first.empty());
  AreaLights area;
  area.lights = {snapshot_test_light(1)};
  EXPECT_FALSE(WorldState::lights_for(s, area));
  // A boss's status alone adds no light.
  world.combat.boss.emplace();
  const LightSnapshot with_boss = effect_snapshot(world);
  EXPECT_TRUE(with_boss.boss);
  EXPECT_FALSE(WorldState::lights_for(with_boss, area));
}

}  // namespace
}  // namespace tovel::world

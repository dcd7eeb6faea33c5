// A town as an area: its fog ramp, the builder's refusal without a descriptor, and a town
// built from an injected descriptor entered, stepped and saved.
#include "tovel/world/town/area.h"

#include <gtest/gtest.h>

#include <bit>

#include "tovel/world/area.h"
#include "tovel/world/chara/angle.h"
#include "tovel/battle/camera.h"
#include "tovel/data/lcg64.h"
#include "tovel/world/save_record.h"
#include "tovel/world/systems/mod.h"
#include "tovel/world/town.h"

namespace tovel::town {
namespace {

TEST(TownArea, FogRamp) {
  struct Case {
    const char* name;
    TownFog fog;
    TownFogRamp ramp;
  } kCases[] = {
      {"the usual ramp", {1000.0f, 3000.0f, 0, 100, {1, 2, 3}}, {2, -0.1275f, 382.5f, 0.0f, 255.0f, {1, 2, 3}}},
      {"far equal to near has no slope", {1000.0f, 1000.0f, 20, 60, {}}, {2, 0.0f, 204.0f, 102.0f, 204.0f, {}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TownFogRamp r = town_fog_ramp(c.fog);
    EXPECT_FLOAT_EQ(r.slope, c.ramp.slope);
    EXPECT_FLOAT_EQ(r.intercept, c.ramp.intercept);
    EXPECT_FLOAT_EQ(r.far_level, c.ramp.far_level);
    EXPECT_FLOAT_EQ(r.near_level, c.ramp.near_level);
    EXPECT_EQ(r.colour, c.ramp.colour);
    EXPECT_EQ(r.kind, 2);
  }
}

TEST(TownArea, NoDescriptorNoTown) {
  for (std::int32_t t = 0; t <= 5; ++t) EXPECT_EQ(town_descriptor(t), nullptr);
  const auto built = build_town_area({3, {}, nullptr, 0, false}, nullptr);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "town 3: the town's descriptor is not ported yet");
  TownDescriptor d;
  d.model = "xtown1";
  const auto no_assets = build_town_area({1, {}, nullptr, 0, false}, &d);
  ASSERT_FALSE(no_assets);
  EXPECT_EQ(no_assets.error(), "xtown1: no assets to load it from");
}

TEST(TownArea, AnInjectedTownEntersStepsAndSaves) {
  TownDescriptor d;
  d.fog = {1000.0f, 3000.0f, 0, 100, {9, 8, 7}};
  d.start = {std::bit_cast<std::uint32_t>(100.0f), std::bit_cast<std::uint32_t>(200.0f), 0, ps2f::kOne};
  d.facing = 0x4000;
  d.seed = 99;
  auto built = build_town_area({1, {4, 5}, nullptr, 0, false}, &d);
  ASSERT_TRUE(built) << built.error();
  world::Area& town = **built;
  EXPECT_EQ(town.type_id(), world::AreaType::Town);
  EXPECT_EQ(town.base().mark, (world::AreaMark{4, 5}));
  ASSERT_TRUE(town.base().rng);

  const world::TownState place;
  const world::EntryPlace entry = town.entry_place({place, 0});
  EXPECT_EQ(entry.position, d.start);
  EXPECT_EQ(entry.facing, 0x4000u);
  EXPECT_EQ(entry.members, chara::start_camera(0, d.start, 0x4000));
  town.note_entry_xy(7, 8);
  EXPECT_EQ(town.base().focus_x, 7u);
  EXPECT_EQ(town.base().focus_y, 8u);

  // Its systems are the town record's, reachable for a restore.
  auto* owner = dynamic_cast<systems::SystemsOwner*>(&town);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->ambient_systems().entries.size(), systems::town_record(1, 0)->descs.size());

  battle::Camera camera;
  SaveData save = SaveData::zeroed();
  Lcg64 random(1);
  world::AreaFrame frame{camera, save, d.start, random};
  EXPECT_FALSE(town_fog_of(town));
  for (int i = 0; i < 3; ++i) town.update(frame);
  const auto fog = town_fog_of(town);
  ASSERT_TRUE(fog);
  EXPECT_EQ(*fog, town_fog_ramp(d.fog));

  world::WorldSaveRecord record;
  record.system_values.fill(-7);
  town.save(record);
  EXPECT_EQ(record.system_values[5], -7) << "values no system of the town keeps stay as they were";
}

}  // namespace
}  // namespace tovel::town

#include <gtest/gtest.h>

#include "body_fixture.h"
#include "combat_groups.h"
#include "dungeon_build_fixture.h"
#include "field_area_fixture.h"
#include "kanji_fixture.h"
#include "load_fakes.h"
#include "placement_builder.h"
#include "record_writer.h"
#include "tovel/data/world_tables.h"
#include "tovel/data/area.h"
#include "tovel/desktop/layers.h"
#include "tovel/battle/coryl_frame.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/dungeon/place.h"
#include "tovel/world/field/area.h"
#include "tovel/world/game_neighbours.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// A synthetic field and a synthetic dungeon load through the game's neighbours with only
// their area builders filled: the combat set-up and the player's body are the defaults,
// read from the volume's tables and the load's assets. Stepped for 60 frames, each has
// the player in the battle scene.
TEST(AreaCombat, ASyntheticFieldAndDungeonLoadAndStepWithThePlayerInTheScene) {
  auto groups = testing::combat_groups();
  // The field's record asks the area table for its special area; it has none.
  groups[{testing::kCombatVolume, store::Group::Area}] = test::AreaBlob{}.bytes();
  // The field's map reads the world group before it finds its pictures missing.
  groups[{testing::kCombatVolume, store::Group::World}] = test::record_bytes(World{});
  for (auto& [key, bytes] : desktop::testing::font_groups())
    if (key.first == 0) groups[{testing::kCombatVolume, key.second}] = bytes;
  const desktop::testing::StoreFiles store(std::move(groups));
  const ArchiveRef body = test::archive_of({{"ctu1body", test::special_body_file()},
                                            {"cwdhsw02", test::weapon_file("cwdhsw02", {"r", "l"})}});
  struct Case {
    const char* name;
    std::int32_t kind;
  } kCases[] = {{"a field", 1}, {"a dungeon", 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GameNeighbours n(Volume::from_index(testing::kCombatVolume));
    n.slots.field = [](const ArchiveRef&, std::uint8_t volume, const AreaRecord& record) -> Built<std::unique_ptr<Area>> {
      return field::build_field_area(
          field::testing::field_table(),
          field::FieldBuild{field::testing::field_archive(), volume, &record, record.special_flag, record.special_value});
    };
    n.slots.restore_field = &field::restore_field_record;
    n.slots.dungeon = [](const ArchiveRef&, std::uint8_t, const AreaRecord&, const TownState&,
                         const std::array<std::int32_t, 128>&) -> Built<std::unique_ptr<Area>> {
      return dungeon::make_dungeon_area(dungeon::testing::shared_group().table(), dungeon::testing::archive(),
                                        dungeon::testing::random_input());
    };
    LoadArgs args;
    args.assets = body;
    args.save_record = testing::record_in_town(0);
    args.place.kind = c.kind;
    args.place.previous_kind = c.kind;
    args.area_record = field::testing::field_record(1);
    args.area_record.special_value = 7;
    args.party = PartyBlock::fresh();
    auto world = WorldState::load(n, std::move(args));
    ASSERT_TRUE(world) << world.error().error;
    ASSERT_TRUE(world->combat.shared);
    EXPECT_EQ(world->combat.shared->volume, testing::kCombatVolume);
    ASSERT_TRUE(world->player_model.record);
    EXPECT_EQ(world->player_model.record->hands.size(), 2u);

    desktop::Layers layers;
    for (int frame = 0; frame < 60; ++frame) world->step(FrameInput{}, layers, nullptr);
    ASSERT_TRUE(world->combat.player_slot);
    EXPECT_TRUE(world->combat.scene.contains(*world->combat.player_slot));
    EXPECT_EQ(scene_slot_of(world->combat, 0), world->combat.player_slot);
  }
}

// The field of the test above, its player acting the special body's clips: the left
// stick walks him, and standing again he is free to talk (his stand clip loops, so its
// end never leaves the clip-end flag up for the talk lookup to see).
TEST(AreaCombat, TheLeftStickWalksThePlayerAndStandingAgainHeIsFreeToTalk) {
  auto groups = testing::combat_groups();
  Combat combat = testing::small_combat();
  combat.player_anims.assign(combat::special_motions().begin(), combat::special_motions().end());
  groups[{testing::kCombatVolume, store::Group::Combat}] = test::record_bytes(combat);
  groups[{testing::kCombatVolume, store::Group::Area}] = test::AreaBlob{}.bytes();
  groups[{testing::kCombatVolume, store::Group::World}] = test::record_bytes(World{});
  for (auto& [key, bytes] : desktop::testing::font_groups())
    if (key.first == 0) groups[{testing::kCombatVolume, key.second}] = bytes;
  const desktop::testing::StoreFiles store(std::move(groups));
  GameNeighbours n(Volume::from_index(testing::kCombatVolume));
  n.slots.field = [](const ArchiveRef&, std::uint8_t volume, const AreaRecord& record) -> Built<std::unique_ptr<Area>> {
    return field::build_field_area(
        field::testing::field_table(),
        field::FieldBuild{field::testing::field_archive(), volume, &record, record.special_flag, record.special_value});
  };
  n.slots.restore_field = &field::restore_field_record;
  LoadArgs args;
  args.assets = test::archive_of({{"ctu1body", test::special_body_file()},
                                  {"cwdhsw02", test::weapon_file("cwdhsw02", {"r", "l"})}});
  args.save_record = testing::record_in_town(0);
  args.place.kind = args.place.previous_kind = 1;
  args.area_record = field::testing::field_record(1);
  args.area_record.special_value = 7;
  args.party = PartyBlock::fresh();
  auto world = WorldState::load(n, std::move(args));
  ASSERT_TRUE(world) << world.error().error;
  desktop::Layers layers;
  for (int frame = 0; frame < 30; ++frame) world->step(FrameInput{}, layers, nullptr);
  ASSERT_TRUE(world->combat.player_slot);
  const battle::Slot player = *world->combat.player_slot;
  const battle::Chara& me = world->combat.scene.at(player);
  const ps2f::Vec4 standing = me.pos;
  // Pushed partway up (191 of 255): a walk, never a run.
  FrameInput pushed;
  pushed.pad.left_angle = 3.14159265f;
  pushed.pad.left_magnitude = 191;
  for (int frame = 0; frame < 20; ++frame) world->step(pushed, layers, nullptr);
  EXPECT_NE(me.pos, standing);
  EXPECT_EQ(me.motion, 6);
  EXPECT_NE(me.motion_flags & battle::coryl::kMovingBit, 0u);
  EXPECT_EQ(me.motion_flags & battle::coryl::kRunningBit, 0u);
  const ps2f::Vec4 walked = me.pos;
  for (int frame = 0; frame < 40; ++frame) {
    world->step(FrameInput{}, layers, nullptr);
    if (frame < 2) continue;
    SCOPED_TRACE(frame);
    EXPECT_EQ(me.pos, walked);
    EXPECT_EQ(me.motion, 0);
    EXPECT_EQ(me.clip_ended, 0);
  }
}

}  // namespace
}  // namespace tovel::world

/*
 * Builds small worlds from a known save record and checks what save_record writes back. Some parts
 * pass straight through from the kept record, the random generators come from the running world,
 * and the field state and area mark depend on the current area. The kept values are mostly nonzero
 * and differ from the live ones, so a part taken from the wrong source shows up.
 */
#include <gtest/gtest.h>

#include "support/load_fakes.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

WorldState world_in(AreaType type, WorldSaveRecord record) {
  // The 5 given to the area is the value a field is expected to write, set apart from the 8 in
  // kept_record.
  auto area = std::make_unique<testing::RecordingArea>(type, 5);
  WorldState world = WorldState::make({.save_record = std::move(record), .town = std::move(area)});
  return world;
}

WorldSaveRecord kept_record(std::int32_t tag) {
  WorldSaveRecord record;
  record.field_state_tag = tag;
  record.field_state[1].y = 0x40000000u;
  record.field_value = 8;
  record.save.set_u32(0x100, 0xCAFEF00Du);
  record.host_word = -4;
  record.area_mark = {6, 2};
  record.story_block[55] = 1;
  record.carried_block[0] = 2;
  record.system_values[0] = 3;
  record.host_half = 0x77;
  record.mt_counter = 0x4321;
  record.world_random = 99;
  return record;
}

// Equal contents must not mean shared storage. The data pointers differ between the two records,
// and from the world's own save block.
TEST(WorldSave, TwoRecordsInARowAreEqualWithBuffersOfTheirOwn) {
  const WorldState world = world_in(AreaType::Town, kept_record(1));
  const WorldSaveRecord a = save_record(world);
  const WorldSaveRecord b = save_record(world);
  EXPECT_EQ(a, b);
  EXPECT_NE(a.save.bytes().data(), b.save.bytes().data());
  EXPECT_NE(a.mt_words.data(), b.mt_words.data());
  EXPECT_NE(a.save.bytes().data(), world.save_record.save.bytes().data());
  EXPECT_EQ(a.save.u32_at(0x100), 0xCAFEF00Du);
  EXPECT_EQ(a.host_word, -4);
  EXPECT_EQ(a.host_half, 0x77);
  EXPECT_EQ(a.story_block[55], 1);
  EXPECT_EQ(a.carried_block[0], 2);
  EXPECT_EQ(a.system_values[0], 3);
}

TEST(WorldSave, TheGeneratorsAreTakenLive) {
  WorldState world = world_in(AreaType::Town, kept_record(0));
  std::vector<std::uint32_t> words(Mt19937::kWords, 5);
  world.combat.mt.set_state(words, -1);
  world.combat.mt_counter = 0x999;
  world.combat.world_random.next();
  const WorldSaveRecord record = save_record(world);
  EXPECT_EQ(record.mt_index, -1);
  EXPECT_EQ(record.mt_words, words);
  EXPECT_EQ(record.mt_counter, 0x999);
  EXPECT_EQ(record.world_random, world.combat.world_random.state);
  // The kept record says 99, so this fails if the old value is copied instead of the stepped one.
  EXPECT_NE(record.world_random, 99u);
}

// Only tag 1 counts as a kept state. Without one, a town or dungeon writes tag 0 and value 0 even
// though the kept record holds 8.
TEST(WorldSave, TheFieldStateGoesOnlyWithAFieldOrAKeptState) {
  struct Case {
    const char* name;
    std::int32_t kept_tag;
    AreaType type;
    std::int32_t tag;
    std::int32_t value;
  } kCases[] = {
      {"a town without a kept state", 0, AreaType::Town, 0, 0},
      {"a field writes its own", 0, AreaType::Field, 1, 5},
      {"a kept state stays", 1, AreaType::Town, 1, 8},
      {"tag 2 is no state", 2, AreaType::Dungeon, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const WorldSaveRecord record = save_record(world_in(c.type, kept_record(c.kept_tag)));
    EXPECT_EQ(record.field_state_tag, c.tag);
    EXPECT_EQ(record.field_value, c.value);
    // A field writing its own state does not mix in the kept vectors; only kept tag 1 carries this
    // word over.
    EXPECT_EQ(record.field_state[1].y, c.kept_tag == 1 ? 0x40000000u : 0u);
  }
}

// The area's {11, 12} is used only when mark_flag is exactly 1; a flag of 2 still gives the kept
// {6, 2}.
TEST(WorldSave, TheAreasOwnMarkWinsOverTheWorlds) {
  struct Case {
    const char* name;
    std::int32_t flag;
    AreaMark want;
  } kCases[] = {{"no own mark", 0, {6, 2}}, {"own mark", 1, {11, 12}}, {"a flag other than 1", 2, {6, 2}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world = world_in(AreaType::Town, kept_record(0));
    AreaCommon& common = world.area->base_edit();
    common.mark_flag = c.flag;
    common.mark = {11, 12};
    EXPECT_EQ(save_record(world).area_mark, c.want);
  }
}

}  // namespace
}  // namespace tovel::world

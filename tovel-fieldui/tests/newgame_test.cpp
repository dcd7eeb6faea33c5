// The new game's set-up: which members a carried-over save refreshes and stocks, the
// strong start on the first and a later volume, skipped table entries, and the save's
// bytes compared before and after against the places the set-up writes.
#include "tovel/fieldui/newgame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "container_builder.h"
#include "fieldui_fixture.h"
#include "iso_builder.h"
#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/battle/tables.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/items.h"

namespace tovel::fieldui {
namespace newgame_tests {

ItemEntry entry(std::int16_t id, std::uint8_t category, std::uint8_t count) {
  ItemEntry e;
  e.e0 = id, e.e1 = category, e.e2 = count;
  return e;
}

// Each member m from 1 on starts with m of item 2 of kind 10, and an unused entry; the
// player with three of item 1 and a key item.
battle::Tables small_tables() {
  battle::Tables t;
  t.spc_default_items.resize(18);
  for (std::int16_t m = 1; m < 18; ++m)
    t.spc_default_items[std::size_t(m)] = {entry(2, 10, std::uint8_t(m)), entry(9, 0xFF, 1)};
  t.player_default_items = {entry(1, 10, 3), entry(4, 0x80, 1)};
  t.player_default_important = {entry(20, 15, 2)};
  battle::LevelUpRow row{};
  row.fill(1);
  t.level_up = {row};
  return t;
}

SaveData fresh_save() {
  SaveData save = SaveData::zeroed();
  for (std::int32_t m = 0; m < 18; ++m)
    for (std::size_t j = 0; j < kInventorySlots; ++j) {
      save.set_u16(inventory_offset(m) + 4 * j, 0xFFFF);
      save.set_u8(inventory_offset(m) + 4 * j + 2, 0xFF);
    }
  return save;
}

// Which members' skill words the refresh saw.
std::vector<std::uint16_t>& refreshed() {
  static std::vector<std::uint16_t> seen;
  return seen;
}
void note_refresh(const EquipWords&, std::int16_t weapon, std::array<std::uint16_t, 20>&) {
  refreshed().push_back(static_cast<std::uint16_t>(weapon));
}

TEST(NewGame, TheStateByteChoosesWhoStarts) {
  struct Case {
    const char* name;
    std::uint8_t state;
    std::uint32_t kept;
    std::vector<std::uint16_t> refreshed;  // members by their weapon word (member + 100)
    bool member3_stocked, member4_stocked, player_stocked;
  } kCases[] = {
      {"a fresh save", 0, 0, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 100},
       true, true, true},
      {"carried over with member 3 kept", 2, 1u << 3,
       {101, 102, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117}, false, true, false},
      {"already set up", 1, 0, {}, false, false, false},
      {"an unknown state", 7, 0, {}, false, false, false},
  };
  const auto order = battle::items::CategoryOrder{{{10, 24}, {15, 300}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = fresh_save();
    save.set_u8(kNewGameState, c.state);
    save.set_u32(kKeptMembers, c.kept);
    for (std::int32_t m = 0; m < 18; ++m)
      save.set_u16(battle::Param::save_offset(std::size_t(m)) + 216, static_cast<std::uint16_t>(100 + m));
    const SaveData before = save;
    refreshed().clear();
    new_game_members(save, small_tables(), order, 2, note_refresh);
    EXPECT_EQ(refreshed(), c.refreshed);
    EXPECT_EQ(battle::items::count(save, 3, 10, 2), c.member3_stocked ? 3 : 0);
    EXPECT_EQ(battle::items::count(save, 4, 10, 2), c.member4_stocked ? 4 : 0);
    EXPECT_EQ(battle::items::count(save, 0, 10, 1), c.player_stocked ? 3 : 0);
    EXPECT_EQ(save.u8_at(3324 + 20), c.player_stocked ? 2 : 0);
    // The unused entries (a negative category) were never added.
    EXPECT_EQ(battle::items::count(save, 5, 0, 9) + battle::items::count(save, 0, 0, 4), 0);
    if (c.refreshed.empty()) {
      EXPECT_TRUE(std::ranges::equal(save.bytes(), before.bytes()));
    }
  }
}

TEST(NewGame, AStrongStartRaisesThePlayerAndGivesKeyItems) {
  struct Case {
    const char* name;
    std::int32_t w;
    std::int16_t level;
    std::int16_t growth;  // levels of growth rows added
  } kCases[] = {{"the first volume", 1, 20, 19}, {"the third volume", 3, 70, 20}, {"the fourth", 4, 90, 20}};
  const auto order = battle::items::CategoryOrder{{{10, 24}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = fresh_save();
    save.set_u8(kStrongStart, 1);
    const SaveData before = save;
    new_game_members(save, small_tables(), order, c.w);
    const battle::Param player = battle::Param::load(save, 0);
    // The level word starts the raise at 1, or 20 w - 10, and reads the raised level after.
    EXPECT_EQ(save.i16_at(29846), c.level);
    EXPECT_EQ(player.head.level, c.level);
    EXPECT_EQ(player.base.v[0], c.growth);
    for (std::size_t id = 0; id < 12; ++id) EXPECT_EQ(save.u8_at(3324 + id), 50) << id;
    EXPECT_EQ(save.u8_at(3324 + 12), 0);
    // Nothing changes outside the inventories, the key items and the player's record.
    const auto in = [](std::size_t at, std::size_t from, std::size_t length) {
      return at >= from && at < from + length;
    };
    for (std::size_t at = 0; at < SaveData::kSize; ++at) {
      if (save.bytes()[at] == before.bytes()[at]) continue;
      const bool allowed = in(at, 48, 160 * 18) || in(at, 3324, 256) ||
                           in(at, battle::Param::save_offset(0), battle::Param::kBytes);
      EXPECT_TRUE(allowed) << "byte " << at;
    }
  }
}

// A fresh save's bags are zero bytes, which read as taken entries: a bag still all zero
// is made free before the starting items go in, and a bag that holds anything is left
// as the save has it, however little room that leaves.
TEST(NewGame, AFreshSavesZeroBagsTakeTheStartingItems) {
  struct Case {
    const char* name;
    bool player_holds_one;
    std::int32_t player_items, member3_items;
  } kCases[] = {
      {"every bag all zero", false, 3, 3},
      {"the player's bag holding an item", true, 0, 3},
  };
  const auto order = battle::items::CategoryOrder{{{10, 24}, {15, 300}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    const std::size_t slot5 = inventory_offset(0) + 4 * 5;
    if (c.player_holds_one) save.set_u16(slot5, 7), save.set_u8(slot5 + 2, 10), save.set_u8(slot5 + 3, 2);
    new_game_members(save, small_tables(), order, 1);
    EXPECT_EQ(battle::items::count(save, 0, 10, 1), c.player_items);
    EXPECT_EQ(battle::items::count(save, 3, 10, 2), c.member3_items);
    EXPECT_EQ(battle::items::count(save, 0, 10, 7), c.player_holds_one ? 2 : 0);
    // Past the one item member 3 took, its bag is free.
    EXPECT_EQ(inventory_entry(save, 3, 1).id, -1);
  }
}

TEST(NewGame, TheRefreshWritesTheWordsBackInPlace) {
  SaveData save = fresh_save();
  const std::size_t r = battle::Param::save_offset(19);
  for (std::size_t i = 0; i < 12; ++i) save.set_u8(r + 200 + i, static_cast<std::uint8_t>(0xA0 + i));
  for (std::size_t j = 0; j < 20; ++j) save.set_u16(skill_slots_offset(19) + 2 * j, static_cast<std::uint16_t>(j * 3));
  const SaveData before = save;
  refresh_member_skills(save, 19, 7);
  EXPECT_TRUE(std::ranges::equal(save.bytes(), before.bytes()));
}

class NewGameOnADisc : public ::testing::Test {
 protected:
  void SetUp() override { testing::use_field_store(); }
};

TEST_F(NewGameOnADisc, AnUnidentifiedVolumeWritesNothing) {
  const auto dir = tovel::test::scratch_dir("newgame-unknown");
  const auto path = tovel::test::write_container(dir, Volume::from_index(1), {{"DATA/GCMN.PRG", Bytes(64, 0x5A)}});
  auto source = DiscSource::open(path);
  ASSERT_TRUE(source);
  const auto volume = source->volume();
  ASSERT_FALSE(volume);
  desktop::SaveContext context = desktop::SaveContext::from_data(std::make_unique<SaveData>(SaveData::zeroed()));
  const auto saved = new_game_save(context, *source, true);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(), volume.error().display());
  const auto party = new_game_party(context, *source);
  ASSERT_FALSE(party);
  EXPECT_TRUE(
      std::all_of(context.save->bytes().begin(), context.save->bytes().end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(NewGameOnADisc, ANewGameKeepsASetNameAndEndsSetUp) {
  const auto dir = tovel::test::scratch_dir("newgame-small");
  const auto path =
      tovel::test::write_container(dir, Volume::from_index(testing::kSmallVolume),
                                   {{"DATA/GCMN.PRG", tovel::test::synthetic_gcmn(Volume::from_index(1))}});
  auto source = DiscSource::open(path);
  ASSERT_TRUE(source);
  desktop::SaveContext context = desktop::SaveContext::from_data(std::make_unique<SaveData>(SaveData::zeroed()));
  ASSERT_TRUE(new_game_save(context, *source, false));
  // The volume's own first character names the player.
  EXPECT_EQ(Bytes(context.save->character_name().begin(), context.save->character_name().end()),
            (Bytes{'C', 'o', 'r', 'y', 'l'}));
  EXPECT_EQ(context.save->u8_at(kStrongStart), 0);
  ASSERT_TRUE(new_game_party(context, *source));
  EXPECT_EQ(context.save->u8_at(kNewGameState), 1);
  // A second call finds the state set and changes no member.
  const SaveData after = *context.save;
  ASSERT_TRUE(new_game_party(context, *source));
  EXPECT_TRUE(std::ranges::equal(context.save->bytes(), after.bytes()));
}

}  // namespace newgame_tests
}  // namespace tovel::fieldui

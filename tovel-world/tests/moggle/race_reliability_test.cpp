// Any town byte and any race number gives a race or none, and the best times are only
// ever written inside their race's record: the whole save block is compared around
// each.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "race_fixture.h"
#include "race_walk.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/moggle/race_hud.h"
#include "tovel/world/town.h"

namespace tovel::moggle {
namespace {

constexpr std::size_t kReliableRecordBase = 33842;
constexpr std::size_t kReliableRecordSize = 12;

// A block whose every byte differs from its neighbours and whose every entry holds a
// time later than any the tests file.
SaveData reliable_patterned_block() {
  SaveData save = SaveData::zeroed();
  for (std::size_t i = 0; i < SaveData::kSize; ++i) save.set_u8(i, static_cast<std::uint8_t>(0x80 | (i * 7 + 3)));
  return save;
}

// The offsets where two blocks differ.
std::vector<std::size_t> reliable_changed_bytes(const SaveData& before, const SaveData& after) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < SaveData::kSize; ++i)
    if (before.u8_at(i) != after.u8_at(i)) out.push_back(i);
  return out;
}

TEST(RaceReliability, ABestTimeIsWrittenOnlyInsideItsRacesRecord) {
  struct Case {
    std::int32_t race;
    std::optional<std::size_t> record;
  } kCases[] = {{0, std::nullopt},
                {1, kReliableRecordBase},
                {4, kReliableRecordBase + 3 * kReliableRecordSize},
                {198, kReliableRecordBase + 197 * kReliableRecordSize},
                {199, std::nullopt},
                {255, std::nullopt},
                {-1, std::nullopt}};
  const std::array<std::uint16_t, 3> defaults{1000, 2000, 3000};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.race);
    EXPECT_EQ(race_record_offset(c.race), c.record);
    const SaveData before = reliable_patterned_block();
    SaveData save = before;
    const std::uint8_t rank = record_race_time(save, defaults, c.race, 1, 146);
    const std::vector<std::size_t> changed = reliable_changed_bytes(before, save);
    if (!c.record) {
      EXPECT_EQ(rank, 0);
      EXPECT_TRUE(changed.empty());
      continue;
    }
    // The new time goes first; the others move down inside the record.
    EXPECT_EQ(rank, 1);
    ASSERT_FALSE(changed.empty());
    EXPECT_GE(changed.front(), *c.record);
    EXPECT_LT(changed.back(), *c.record + kReliableRecordSize);
    EXPECT_EQ(save.u16_at(*c.record), 1);
    EXPECT_EQ(save.u16_at(*c.record + 2), 146);
    EXPECT_EQ(save.u16_at(*c.record + 4), before.u16_at(*c.record));
    EXPECT_EQ(save.u16_at(*c.record + 8), before.u16_at(*c.record + 4));
  }
  // The last record ends inside the block.
  EXPECT_LE(kReliableRecordBase + 198 * kReliableRecordSize, SaveData::kSize);
}

TEST(RaceReliability, EveryTownByteGivesARaceOfARootTownOrNone) {
  const ArchiveRef assets = world::testing::race_archive();
  for (std::uint8_t volume : {0, 1, 3}) {
    for (int town = 0; town < 256; ++town) {
      SCOPED_TRACE(::testing::Message() << "volume " << int(volume) << " town " << town);
      world::WorldState world;
      world.assets = assets;
      world.volume = volume;
      world.save_record.save.set_u8(world::TownState::kSaveTown, static_cast<std::uint8_t>(town));
      const SaveData before = world.save_record.save;
      FlagRace cast(std::nullopt, nullptr);
      const bool began = cast.host_command(&world, std::uint64_t{1} << 32);
      EXPECT_EQ(began, volume != 0);
      EXPECT_EQ(cast.is_racing(), began);
      if (began) {
        const auto signed_town = static_cast<std::int8_t>(town);
        EXPECT_EQ(cast.run->server, race_root_town(signed_town));
        EXPECT_GE(cast.run->server, 0);
        EXPECT_LE(cast.run->server, 4);
      }
      EXPECT_TRUE(reliable_changed_bytes(before, world.save_record.save).empty());
    }
  }
}

TEST(RaceReliability, WholeRacesFromAnyTownFileTheirTimeOnlyInTheirOwnRecord) {
  struct Case {
    std::uint8_t town;
    // The race whose record takes the time; 0 files nothing.
    std::int32_t race;
  } kCases[] = {{0, 0}, {1, 1}, {4, 4}, {5, 0}, {7, 2}, {8, 0}, {198, 0}, {199, 0}, {255, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "town " << int(c.town));
    world::testing::RaceWalk walk(world::testing::RaceWalkOptions{c.town, 1});
    const std::vector<world::testing::RaceWalkFrame> frames = walk.run_to_end();
    ASSERT_TRUE(walk.race_began);
    ASSERT_FALSE(walk.cast->is_racing()) << "the run ends";
    const std::vector<std::size_t> changed = reliable_changed_bytes(walk.save_before, walk.world.save_record.save);
    if (c.race == 0) {
      EXPECT_TRUE(changed.empty());
      continue;
    }
    const std::size_t record = kReliableRecordBase + kReliableRecordSize * static_cast<std::size_t>(c.race - 1);
    ASSERT_FALSE(changed.empty());
    EXPECT_GE(changed.front(), record);
    EXPECT_LT(changed.back(), record + kReliableRecordSize);
    EXPECT_EQ(walk.world.save_record.save.u16_at(record + 2), 146);
  }
}

}  // namespace
}  // namespace tovel::moggle

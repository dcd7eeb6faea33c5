#include "tovel/battle/ride.h"

#include <gtest/gtest.h>

#include "tovel/data/savedata.h"

namespace tovel::battle {
namespace {

Combat ride_group(std::size_t angles) {
  Combat c;
  c.ride_anims = {"RIDE_A", "RIDE_B"};
  c.ride_anims_pg = {"PG_A"};
  c.ride_files = {"moggle0", "moggle1", "moggle2"};
  for (std::size_t i = 0; i < angles; ++i) c.ride_angles.push_back(static_cast<std::int16_t>(100 * (i + 1)));
  c.ride_seek_types = {0, 1, 2};
  c.ride_seek_ranges = {300.0f, 900.0f, 1200.0f};
  c.ride_seek_found = {"found"};
  c.ride_seek_none = {"none"};
  c.ride_seek_cancel = {"cancel"};
  c.ride_seek_near = {"near", "nearer"};
  return c;
}

TEST(RideTables, TheSearchComesFromTheSecondVolumeOn) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::size_t angles;
    bool seek;
  } kCases[] = {{"Saltwhirl", 0, 5, false}, {"Gleamrot", 1, 5, true}, {"the last volume", 3, 5, true},
                {"six angles keep five", 1, 6, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Combat group = ride_group(c.angles);
    const RideTables t = RideTables::from(group, c.volume);
    EXPECT_EQ(t.volume, c.volume);
    EXPECT_EQ(t.angles, (std::array<std::int16_t, 5>{100, 200, 300, 400, 500}));
    EXPECT_EQ(t.anims, group.ride_anims);
    EXPECT_EQ(t.anims_pg, group.ride_anims_pg);
    EXPECT_EQ(t.files, group.ride_files);
    ASSERT_EQ(t.seek.has_value(), c.seek);
    if (c.seek) {
      EXPECT_EQ(t.seek->types, group.ride_seek_types);
      EXPECT_EQ(t.seek->ranges, group.ride_seek_ranges);
      EXPECT_EQ(t.seek->near, group.ride_seek_near);
      EXPECT_EQ(t.seek->cancel, group.ride_seek_cancel);
    }
  }
}

TEST(RideTables, FewerThanFiveAnglesStopTheProgram) {
  const Combat group = ride_group(4);
  EXPECT_DEATH((void)RideTables::from(group, 1), "ride angles: index 5 past the list's length 4");
}

TEST(RideTables, ThePartySetUpSlotsComeFromTheSaveImage) {
  SaveData save = SaveData::zeroed();
  for (std::size_t set = 1; set <= 4; ++set)
    for (std::size_t position = 0; position < 3; ++position) save.set_u16(8610 + 24 * set + 2 * position, 1);
  save.set_u16(8610 + 24 * 3 + 2 * 1, 0);
  // A negative set is a large unsigned one (-146); a negative position reads nothing (-1).
  struct Case {
    std::int32_t set, position, slot;
  } kCases[] = {{1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {2, 1, 3}, {2, 2, 4},   {3, 1, -1},   {3, 2, 6},
                {4, 2, 8}, {0, 1, -1}, {0, 0, -1}, {5, 0, -146}, {5, 2, -146}, {4, 3, -1}, {-1, 0, -146},
                {2, -1, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.set << "/" << c.position);
    EXPECT_EQ(save_party_slot(save, static_cast<std::uint32_t>(c.set), c.position), c.slot);
  }
}

}  // namespace
}  // namespace tovel::battle

/*
 * Checks the box, trap and food counters, the time ranking and the trap message against a zeroed
 * save. The ranking starts at byte 26484 with the place the player holds, -1 for none, followed by
 * five 40-byte entries of a 20-byte name and a 20-byte time. The ranking cases start from
 * ranked(), so a changed letter in the joined names shows which entry moved, was overwritten or
 * fell off.
 */
#include "tovel/fieldui/menus/objects.h"

#include <gtest/gtest.h>

#include <string>

#include "tovel/data/savedata.h"

namespace tovel::fieldui {
namespace objects_test {

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
const Bytes kColon = bytes(":");

// Reads up to the first zero byte, or all 20 bytes when there is none.
std::string entry_name(const SaveData& s, std::size_t k) {
  const auto b = s.bytes_at(26485 + 40 * k, 20);
  return std::string(b.begin(), std::find(b.begin(), b.end(), std::uint8_t{0}));
}
std::string entry_time(const SaveData& s, std::size_t k) {
  const auto b = s.bytes_at(26505 + 40 * k, 20);
  return std::string(b.begin(), std::find(b.begin(), b.end(), std::uint8_t{0}));
}

// Five entries named A to E at 1, 2, 3, 4 and 5 minutes, the player holding `held`.
SaveData ranked(std::int8_t held) {
  SaveData s = SaveData::zeroed();
  for (std::int32_t k = 0; k < 5; ++k) {
    ranking_insert(s, k, bytes(std::string(1, char('A' + k))), time_text((k + 1) * 3600, kColon));
  }
  // A held place of -1 is stored as 0xFF and reads back as -1 through i8_at.
  s.set_u8(26484, std::uint8_t(held));
  return s;
}

TEST(ObjectCounters, RiseByOneAndStopAt10000) {
  struct Case {
    std::uint16_t before, after;
  } kCases[] = {{0, 1}, {9998, 9999}, {9999, 10000}, {10000, 10000}, {40000, 10000}};
  // 40000 has the top bit set, so this case fails if the counter is compared as a signed word.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.before);
    SaveData s = SaveData::zeroed();
    s.set_u16(kBoxCounter, c.before);
    raise_object_counter(s, kBoxCounter);
    EXPECT_EQ(s.u16_at(kBoxCounter), c.after);
    EXPECT_EQ(s.u16_at(kTrapCounter), 0);
  }
  EXPECT_EQ(food_counter(26), kFoodCounters);
  // Counters are two bytes apart: (41 - 26) * 2 = 30.
  EXPECT_EQ(food_counter(41), kFoodCounters + 30);
  EXPECT_FALSE(food_counter(25));
  EXPECT_FALSE(food_counter(42));
}

TEST(TimeIdol, TimesReadAsHoursMinutesAndSecondsAndAnEqualTimeDoesNotBeatAnEntry) {
  EXPECT_EQ(time_text(0, kColon), bytes("00:00:00"));
  // 60 frames make a second, and the 59 left over are dropped rather than rounded up.
  EXPECT_EQ(time_text(216000 + 3600 * 2 + 60 * 3 + 59, kColon), bytes("01:02:03"));
  EXPECT_EQ(time_text(216000 * 120, kColon), bytes("99:00:00"));
  const SaveData s = ranked(-1);
  struct Case {
    std::int32_t frames, place;
  } kCases[] = {{3599, 0}, {3600, 1}, {3601, 1}, {5 * 3600 - 1, 4}, {5 * 3600, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frames);
    EXPECT_EQ(ranking_place(s, c.frames), c.place);
  }
  // A damaged pair counts as -1 of its unit, so the entry still ranks (below its time).
  SaveData damaged = ranked(-1);
  // Offset 3 is the first minutes digit, so entry 0 counts as -3600 frames, which a time of 0 does
  // not beat.
  damaged.set_u8(26505 + 3, 'x');
  EXPECT_EQ(ranking_place(damaged, 0), 1);
}

TEST(TimeIdol, APlaceGainedMovesTheEntriesBelowItAndGivesThePlacesItems) {
  const std::array<std::int32_t, 5> items{10, 11, 12, 13, 14};
  struct Case {
    const char* name;
    std::int8_t held;
    std::int32_t frames;
    std::vector<std::int32_t> items;
    std::int32_t set;
    std::string names;  // the five entries' first letters afterwards
    std::int8_t held_after;
  } kCases[] = {
      {"held 3, new 1: entries 1 and 2 move to 2 and 3", 3, 3000 + 3600, {11, 12}, 2, "APBCE", 1},
      {"none held, new 0: every entry moves", -1, 10, {10, 11, 12, 13, 14}, 2, "PABCD", 0},
      {"the place held again: rewritten, no items gained", 2, 2 * 3600 + 100, {0xB0036}, 1, "ABPDE", 2},
      {"a worse place than held: nothing written", 1, 4 * 3600, {0xB0036}, 1, "ABCDE", 1},
      {"no place", 3, 9 * 3600, {0xB0038}, 0, "ABCDE", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData s = ranked(c.held);
    // The explicit length keeps the zero terminator in the stored name.
    s.set_bytes(SaveData::kCharacterName, bytes(std::string("P\0", 2)));
    const IdolOutcome out = time_idol_rank(s, c.frames, kColon, items);
    EXPECT_EQ(out.items, c.items);
    EXPECT_EQ(out.message_set, c.set);
    std::string names;
    for (std::size_t k = 0; k < 5; ++k) names += entry_name(s, k);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(s.i8_at(26484), c.held_after);
  }
  SaveData s = ranked(3);
  s.set_bytes(SaveData::kCharacterName, bytes(std::string("P\0", 2)));
  time_idol_rank(s, 3000 + 3600, kColon, items);
  EXPECT_EQ(entry_time(s, 1), "00:01:50");
  EXPECT_EQ(entry_time(s, 2), "00:02:00") << "entry 1's time moved down with its name";
}

TEST(TrapMessage, ASkillPastTheTableLeavesThePrefixAndSuffix) {
  const std::vector<Bytes> skills{bytes("Fire"), bytes("Ice")};
  EXPECT_EQ(trap_message(bytes("A "), skills, 1, bytes(" trap!")), bytes("A Ice trap!"));
  // Index 2 equals the table's size, so the name is empty and both spaces remain.
  EXPECT_EQ(trap_message(bytes("A "), skills, 2, bytes(" trap!")), bytes("A  trap!"));
  EXPECT_EQ(trap_message(bytes("A "), skills, -1, bytes(" trap!")), bytes("A  trap!"));
}

}  // namespace objects_test
}  // namespace tovel::fieldui

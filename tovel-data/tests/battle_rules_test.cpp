/*
 * Checks the battle's table rules against small hand-made rows and case tables. The tests of foe
 * runs, single words and whole groups each build their own rows with lists(), where a group
 * carries a console address beside its words. Reading past a group is a search by that address, so
 * the addresses chosen there decide the expected words. Volumes are passed as an index from 0,
 * which makes volume 1 index 0. A row or group out of range is expected to give an empty answer,
 * not a stop.
 */
#include "tovel/data/battle_rules.h"

#include <gtest/gtest.h>

#include "tovel/data/lcg64.h"

namespace tovel::battle_rules {
namespace {

using Words = std::vector<std::uint32_t>;

// Row 0, group 0: four words at 0x1000 followed by four more; group 1 sits right behind
// them at 0x1020. Row 1's group 0 is a list at 0x2000 whose words row 0 does not reach.
std::vector<EnemyList> lists() {
  std::vector<EnemyList> rows(2);
  // A word is four bytes, so these eight fill 0x1000 to 0x101F and group 1 continues at 0x1020
  // without a gap.
  rows[0][0] = {{10, 11, 12, 13}, {21, 22, 23, 24}, 0x1000};
  rows[0][1] = {{30, 31}, {}, 0x1020};
  rows[0][2] = {{}, {}, 0x5000};
  rows[1][0] = {{40, 41, 42}, {50}, 0x2000};
  return rows;
}

// On volume 1 a run that starts inside the group stays on its last word: start 2, count 3 gives
// 12, 13, 13. From a start past the group it reads on by address: start 7 gives 24, then 30 and 31
// from group 1. Later volumes pull the start back to size minus count, 4 - 3 = 1, giving 11, 12,
// 13. With 5 wanted from a group of 3 that start is -2, which reaches no word, so the run is
// empty.
TEST(BattleRules, EncounterFoesReadsAsEachVolumeReads) {
  const auto rows = lists();
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int32_t row, group, start, count;
    Words foes;
  } kCases[] = {
      {"volume 1 repeats the group's last word", 0, 0, 0, 2, 3, {12, 13, 13}},
      {"volume 1 from start 5 reads the following words", 0, 0, 0, 5, 3, {22, 23, 24}},
      {"volume 1 reads on into the next group", 0, 0, 0, 7, 3, {24, 30, 31}},
      {"volume 1 from the start of the group", 0, 0, 0, 0, 3, {10, 11, 12}},
      {"volumes 2 to 4 move the start back into the group", 1, 0, 0, 2, 3, {11, 12, 13}},
      {"volume 4 likewise", 3, 0, 0, 3, 3, {11, 12, 13}},
      {"volumes 2 to 4 inside the group", 2, 0, 0, 0, 2, {10, 11}},
      {"a count past a short group starts before it and stops there", 1, 1, 0, 0, 5, {}},
      {"volume 1 past everything stops at the first missing word", 0, 1, 0, 3, 3, {50}},
      {"an empty group reaches nothing", 0, 0, 2, 0, 3, {}},
      {"row below 0", 0, -1, 0, 0, 3, {}},
      {"row past the rows", 0, 2, 0, 0, 3, {}},
      {"group past 6", 0, 0, 7, 0, 3, {}},
      {"negative group", 0, 0, -1, 0, 3, {}},
      {"count 0", 0, 0, 0, 0, 0, {}},
      {"negative count", 1, 0, 0, 0, -2, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encounter_foes(c.volume, rows, c.row, c.group, c.start, c.count), c.foes);
    // The same run written into a buffer of `count` words, and nothing past them.
    if (c.count < 0) continue;
    // Negative counts are skipped before this point because the cast to size_t would make them
    // enormous. The sentinel sits one word behind the span; with count 0 it is the whole buffer.
    constexpr std::uint32_t kUntouched = 0xDEADBEEF;
    Words buffer(static_cast<std::size_t>(c.count) + 1, kUntouched);
    const std::size_t found = encounter_foes(c.volume, rows, c.row, c.group, c.start,
                                             std::span<std::uint32_t>(buffer.data(), static_cast<std::size_t>(c.count)));
    EXPECT_EQ(Words(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(found)), c.foes);
    EXPECT_EQ(buffer.back(), kUntouched);
  }
}

// The address searched is the group's own plus four times the index. Index 8 of row 0 gives 0x1000
// + 0x20 = 0x1020, group 1's 30; index 0x400 gives 0x2000, row 1's 40. Index 4 of row 1 gives
// 0x2010, just past its 50, where no group has a word.
TEST(BattleRules, EnemyListWordSearchesByAddress) {
  auto rows = lists();
  struct Case {
    const char* name;
    std::int32_t row, group, index;
    std::optional<std::uint32_t> word;
  } kCases[] = {
      {"a word of the group", 0, 0, 3, 13},
      {"the first following word", 0, 0, 4, 21},
      {"the last following word", 0, 0, 7, 24},
      {"past the following words, the next group's words", 0, 0, 8, 30},
      {"an index before the group reaches nothing below it", 0, 0, -1, std::nullopt},
      {"row 1 past its one following word", 1, 0, 4, std::nullopt},
      {"an index into another row's address", 0, 0, 0x400, 40},
      {"row out of range", 5, 0, 0, std::nullopt},
      {"group out of range", 0, 9, 0, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(enemy_list_word(rows, c.row, c.group, c.index), c.word);
  }
  // The first group at or below the address that reaches it answers, even in a later row.
  rows[1][1] = {{99}, {}, 0x0FFC};
  // The added group covers only 0x0FFC to 0x0FFF with its single 99, so index 1 lands on 0x1000,
  // where row 0 has its 10.
  EXPECT_EQ(enemy_list_word(rows, 1, 1, 1), 10u);
}

// An empty group in range gives an empty list; nullopt is kept for a row or group that does not
// exist, so a caller can tell them apart.
TEST(BattleRules, EnemyListGroupGivesTheWordsOfAGroupInRange) {
  const auto rows = lists();
  EXPECT_EQ(enemy_list_group(rows, 0, 1), (Words{30, 31}));
  EXPECT_EQ(enemy_list_group(rows, 0, 2), Words{});
  EXPECT_EQ(enemy_list_group(rows, -1, 0), std::nullopt);
  EXPECT_EQ(enemy_list_group(rows, 2, 0), std::nullopt);
  EXPECT_EQ(enemy_list_group(rows, 0, 7), std::nullopt);
}

TEST(BattleRules, PairedRowsStopAtTheShorterList) {
  std::vector<EnemyLists> store_lists(3);
  std::vector<EnemyListEnds> ends(2);
  store_lists[0][0].list = std::vector<std::int32_t>{5, -1};
  ends[0][0] = {0x8000, {7}};
  ends[1][6] = {0x9000, {}};
  struct Case {
    const char* name;
    std::size_t lists, ends, rows;
  } kCases[] = {{"fewer ends", 3, 2, 2}, {"fewer lists", 1, 2, 1}, {"no lists", 0, 2, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto rows = paired_rows(std::span(store_lists).first(c.lists), std::span(ends).first(c.ends));
    EXPECT_EQ(rows.size(), c.rows);
  }
  const auto rows = paired_rows(store_lists, ends);
  // The signed -1 keeps its bits and becomes 0xFFFFFFFF in the unsigned word list.
  EXPECT_EQ(rows[0][0], (EnemyListGroup{{5, 0xFFFFFFFFu}, {7}, 0x8000}));
  // A NULL list keeps its address and its following words.
  EXPECT_EQ(rows[1][6], (EnemyListGroup{{}, {}, 0x9000}));
}

TEST(Lcg64, DrawsAsTheConsoleGeneratorAndCountsAsARand) {
  Lcg64 random(1);
  Rand& as_rand = random;
  std::uint64_t state = 1;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t expected = lcg64_next(state);
    EXPECT_EQ(as_rand.next_u32(), expected);
    EXPECT_LE(expected, 0x7FFFFFFFu);
  }
  // Equal states after four rounds show that a draw through the base reference advances the
  // generator by exactly one step.
  EXPECT_EQ(random.state, state);
  // x = 1 steps to 6364136223846793006, whose bits 32 to 62 are 0x5851F42D.
  Lcg64 first(1);
  EXPECT_EQ(first.next(), 0x5851F42Du);
}

// Sizes 3, 2, 4 put the group starts at 0, 3 and 5 and the total at 9, so row 7 gives 5 and a row
// past the groups gives 9. Rows 203 to 206 are a block of their own that answers 203. An override
// wins over both, row 0 included; -1 means there is none.
TEST(BattleRules, FoeGroupFirstRowFindsTheRowThatStandsForTheGroup) {
  const std::vector<std::int32_t> sizes = {3, 2, 4};
  struct Case {
    const char* name;
    std::int32_t override_row, row, first;
  } kCases[] = {
      {"first row of the first group", -1, 0, 0},
      {"last row of the first group", -1, 2, 0},
      {"first row of the second group", -1, 3, 3},
      {"inside the third group", -1, 7, 5},
      {"past every group: the total", -1, 9, 9},
      {"far past every group", -1, 150, 9},
      {"an override answers itself", 4, 8, 4},
      {"override row 0 counts", 0, 8, 0},
      {"row 203 whatever the groups", -1, 203, 203},
      {"row 204", -1, 204, 203},
      {"row 206", -1, 206, 203},
      {"row 207 is grouped again", -1, 207, 9},
      {"an override wins over 205", 12, 205, 12},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(foe_group_first_row(sizes, c.override_row, c.row), c.first);
  }
  EXPECT_EQ(foe_group_first_row({}, -1, 5), 0);
}

// The character rules the codex's traders and the battle's items share, for volume 1
// (index 0) and a later volume; and the two rules that read a table.
TEST(BattleRules, CharacterAndTableRulesAnswerByVolume) {
  const std::vector<std::int16_t> f_limit = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  // The plain rule is n - 30, so 29 gives -1 and 80 gives 50, though neither walks. Grown Moggles
  // use n - 109: 145 gives 36. Numbers 120, 121 and 180 to 183 have places of their own on later
  // volumes, while 120 on volume 1 stays at 120 - 30 = 90.
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int32_t n;
    std::int32_t trade_list;
    bool walking;
  } kCases[] = {
      {"the first walking PC", 0, 30, 0, true},         {"the last walking PC", 0, 79, 49, true},
      {"below the walking PCs", 0, 29, -1, false},      {"past the walking PCs", 3, 80, 50, false},
      {"the first grown Moggle", 0, 145, 36, false},    {"the last grown Moggle", 2, 153, 44, false},
      {"120 on volume 1", 0, 120, 90, false},           {"120 later", 1, 120, 53, true},
      {"121 later", 3, 121, 52, true},                  {"180 on volume 1", 0, 180, 150, false},
      {"180 later", 1, 180, 49, true},                  {"181 later", 1, 181, 48, true},
      {"182 later", 2, 182, 50, true},                  {"183 later", 2, 183, 51, true},
      {"184 later", 2, 184, 154, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trade_list_index(c.volume, c.n), c.trade_list);
    EXPECT_EQ(is_walking_pc(c.volume, c.n), c.walking);
  }
  // From slot 10 on each value equals its index, so the answers name the slot read: 10 plus the
  // second argument, and 5 more when the last is 2. Arguments 5 and 2 lead to slot 20, one past
  // the end, and -11 leads to -1; both give 0.
  EXPECT_EQ(equipment_limit(f_limit, 0, 0), 10);
  EXPECT_EQ(equipment_limit(f_limit, 4, 9), 14);
  EXPECT_EQ(equipment_limit(f_limit, 0, 2), 15);
  EXPECT_EQ(equipment_limit(f_limit, 4, 2), 19);
  EXPECT_EQ(equipment_limit(f_limit, 5, 2), 0);
  EXPECT_EQ(equipment_limit(f_limit, -11, 0), 0);
  EXPECT_EQ(equipment_limit({}, 0, 0), 0);
  const std::vector<std::int32_t> sizes = {3, 2};
  EXPECT_EQ(drained_form(sizes, 17, 4), 17);
  EXPECT_EQ(drained_form(sizes, -1, 4), 3);
  EXPECT_EQ(drained_form(sizes, -1, 205), 203);
  EXPECT_EQ(drained_form(sizes, -1, 40), 5);
}

}  // namespace
}  // namespace tovel::battle_rules

/*
 * Checks how foe kinds are marked for an area, drawn from the marked list and sized into groups,
 * and how a battle's gimmick rows become a GimmickTable. foe_tables builds a small set of races,
 * links and group maxima that the expected numbers depend on. mark_area_foes fills an
 * EncounterTable from an enemy list, the puts and the circles; draw_kind then picks from the first
 * id_count entries, and foe_group_size looks only at the tables and the random draws. The tests
 * are mostly tables of cases whose names state the rule.
 */
#include "tovel/battle/entry.h"

#include <gtest/gtest.h>

#include "battle_kit.h"

namespace tovel::battle {
namespace {

using Ids = std::vector<std::int32_t>;

// 303 foe kinds in four races whose first kinds are 0, 200, 204 and 207. Kind 10 links
// to 50; kind 11 to 12, which links on to 13. Group maxima sit in the head's word after
// the radius.
Tables foe_tables(std::uint8_t volume = 0) {
  TableSources s = testkit::sources();
  s.enemies.resize(EncounterTable::kKinds);
  // First kind and count of each race. The runs must join without a gap: 200 + 4 = 204, 204 + 3 =
  // 207, 207 + 96 = 303.
  s.races = {{0, 200}, {200, 4}, {204, 3}, {207, 96}};
  // Flag 0x40 makes a kind a link and the second word names its target. The flag alone is not
  // enough, as kind 14 with its target of -1 shows.
  auto link = [&](std::size_t kind, std::int32_t to) {
    s.enemies[kind].row.head.flags = 0x40;
    s.enemies[kind].row.head.kind_source = to;
  };
  link(10, 50);
  link(11, 12);
  link(12, 13);
  // A linked kind of -1 links nowhere.
  link(14, -1);
  const std::int32_t maxima[] = {0, -1, 3, 4, 5, 1};
  for (std::size_t k = 0; k < std::size(maxima); ++k) s.enemies[20 + k].row.head.word32 = maxima[k];
  return Tables::build(std::move(s), volume);
}

Ids first_ids(const EncounterTable& t, std::size_t n) { return Ids(t.ids.begin(), t.ids.begin() + static_cast<long>(n)); }

TEST(EncounterTable, AFreshTableHasNothingMarked) {
  const EncounterTable t;
  EXPECT_EQ(t.marks, Ids(303, 0));
  EXPECT_EQ(first_ids(t, 24), Ids(24, -1));
  EXPECT_EQ(t.id_count, 0);
  EXPECT_EQ(t.model_count, 0);
  EXPECT_EQ(t.mode, 3u);
}

TEST(EncounterTable, MarkKindFillsBothListsOfTheSharedArray) {
  const Tables tables = foe_tables();
  struct Case {
    const char* name;
    Ids kinds;
    Ids marked;
    // The encounter list starts at entry 0 and the model list at entry 8 of the same array, so
    // they can overlap. In the last row 210 is the tenth kind and goes to entry 9; then its race's
    // first kind 207, the second model, goes to 8 + 1 = 9 and replaces it.
    Ids ids;  // the first ten entries
    std::int32_t id_count, model_count;
  } kCases[] = {
      {"205 takes 203's model, once however often it is marked", {205, 205}, {203, 205},
       {205, 205, -1, -1, -1, -1, -1, -1, 203, -1}, 2, 1},
      {"203 itself keeps its own model though its race starts at 200", {203}, {203},
       {203, -1, -1, -1, -1, -1, -1, -1, 203, -1}, 1, 1},
      {"one race twice: both kinds listed, its first kind modelled once", {201, 202}, {200, 201, 202},
       {201, 202, -1, -1, -1, -1, -1, -1, 200, -1}, 2, 1},
      {"a linked kind stands in and is modelled by its race", {10}, {0, 10, 50},
       {10, -1, -1, -1, -1, -1, -1, -1, 50, 0}, 1, 2},
      {"a link of a link models the second", {11}, {11, 12, 13}, {11, -1, -1, -1, -1, -1, -1, -1, 12, 13}, 1, 2},
      {"a link to -1 is no link", {14}, {0, 14}, {14, -1, -1, -1, -1, -1, -1, -1, 0, -1}, 1, 1},
      {"ten kinds: entry 8 from the encounter list, entry 9 from the model list",
       {1, 2, 3, 4, 5, 6, 7, 8, 0, 210}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 207, 210},
       {1, 2, 3, 4, 5, 6, 7, 8, 0, 207}, 10, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EncounterTable t;
    for (const std::int32_t k : c.kinds) t.mark_kind(tables, k);
    Ids marked;
    for (std::size_t k = 0; k < t.marks.size(); ++k) {
      if (t.marks[k] != 0) marked.push_back(static_cast<std::int32_t>(k));
    }
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(first_ids(t, 10), c.ids);
    EXPECT_EQ(t.id_count, c.id_count);
    EXPECT_EQ(t.model_count, c.model_count);
  }
}

TEST(EncounterTable, CountsGoOnPastTheArray) {
  const Tables tables = foe_tables();
  EncounterTable t;
  // Thirty kinds do not fit the 24 entries: the writes end there while the count goes on, so
  // id_count alone is no bound for reading ids.
  for (int i = 0; i < 30; ++i) t.mark_kind(tables, 203);
  EXPECT_EQ(t.id_count, 30);
  EXPECT_EQ(t.model_count, 1);
  EXPECT_EQ(first_ids(t, 24), Ids(24, 203));
}

TEST(EncounterTable, MarkingAKindPastTheRecordsStops) {
  const Tables tables = foe_tables();
  EncounterTable t;
  // Kinds run from 0 to 302, so 303 is the first past the end. A wrong kind stops the program
  // here, whereas draw_kind answers -1 for an index past its array.
  EXPECT_DEATH(t.mark_kind(tables, 303), "foe kind 303 past the 303 foe records");
  EXPECT_DEATH(t.mark_kind(tables, -1), "foe kind -1 past");
}

TEST(EncounterTable, DrawKindTakesTheSignedRemainder) {
  EncounterTable t;
  for (std::size_t i = 0; i < t.ids.size(); ++i) t.ids[i] = 100 + static_cast<std::int32_t>(i);
  struct Case {
    const char* name;
    std::int32_t count;
    // Taken as a signed number: -9 by 10 leaves -9, whose size 9 gives 109, and 0x80000000 is
    // -2147483648, which leaves -8 and gives 108.
    std::uint32_t draw;
    std::int32_t kind;
  } kCases[] = {
      {"no kinds: entry 0", 0, 7, 100},
      {"a count of -1: entry 0", -1, 7, 100},
      {"remainder", 10, 19, 109},
      {"a negative draw's remainder is taken whole", 10, static_cast<std::uint32_t>(-9), 109},
      {"the lowest draw", 10, 0x80000000u, 108},
      {"an index past the array", 30, 25, -1},
      {"the last entry", 30, 23, 123},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    t.id_count = c.count;
    EXPECT_EQ(t.draw_kind(c.draw), c.kind);
  }
}

std::vector<battle_rules::EnemyList> one_list() {
  std::vector<battle_rules::EnemyList> lists(1);
  lists[0][2] = {{20, 21, 22, 23}, {24, 25}, 0x1000};
  return lists;
}

// Packs the code into the low 16 bits and the kind into the next 16: put(5, 30) is 0x001E0005.
// Both go through an unsigned 16-bit type first, so the sign bits of a negative code cannot spill
// into the kind: put(-1, 30) is 0x001EFFFF.
constexpr std::uint64_t put(std::int16_t code, std::int16_t kind) {
  return static_cast<std::uint16_t>(code) | (std::uint64_t{static_cast<std::uint16_t>(kind)} << 16);
}

TEST(EncounterTable, MarkAreaFoesDrawsTheGroupThenThePutsAndCircles) {
  const auto lists = one_list();
  AreaEncounters base;
  base.random_group = 1;
  base.list_group = 2;
  // Just past the group's four words 20 to 23, so the result depends on the volume: value 0 reads
  // on into 24 and 25, value 1 stays inside the group and gives 21 to 23.
  base.list_start = 4;
  base.area_number = 40;
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int32_t area;
    std::uint8_t random_group;
    // A put counts when its code leaves 5 or 6: 37 leaves 5, but the signed remainder of -27 is
    // negative, so kind 33 is left out. Of the two circles in the last row only the one with code
    // 0 is marked.
    std::vector<std::uint64_t> puts, circles;
    Ids ids;
  } kCases[] = {
      {"volume 1 reads on past the group until a word is missing", 0, 40, 1, {}, {}, {24, 25}},
      {"volume 2 keeps the group inside it", 1, 40, 1, {}, {}, {21, 22, 23}},
      {"area 126 in volume 2 marks nothing", 1, 126, 1, {put(5, 30)}, {put(0, 31)}, {}},
      {"area 126 in volume 1 is an area like any other", 0, 126, 1, {put(5, 30)}, {}, {24, 25, 30}},
      {"the first thirteen areas draw no group", 0, 13, 1, {}, {}, {}},
      {"an area without the random bit draws none", 0, 40, 2, {}, {}, {}},
      {"a put with bit 6 draws no group but is still marked", 0, 40, 1, {put(0x45, 30)}, {}, {30}},
      {"a put of -1 with bit 6 set is no put", 0, 40, 1, {put(-1, 30)}, {}, {24, 25}},
      {"puts of codes 5 and 6 by their remainder, then standing circles", 0, 40, 0,
       {put(6, 30), put(4, 31), put(37, 32), put(-27, 33), put(5, 34)}, {put(1, 35), put(0, 36)}, {30, 32, 34, 36}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Tables tables = foe_tables(c.volume);
    AreaEncounters area = base;
    area.area_number = c.area;
    area.random_group = c.random_group;
    area.puts = c.puts;
    area.circles = c.circles;
    EncounterTable t;
    // Marked beforehand to show that mark_area_foes starts from a cleared table, even for an area
    // that then marks nothing.
    t.mark_kind(tables, 99);
    entry::mark_area_foes(t, tables, lists, area);
    EXPECT_EQ(first_ids(t, static_cast<std::size_t>(t.id_count)), c.ids);
    EXPECT_EQ(t.mode, 3u);
  }
}

TEST(EncounterTable, GroupSizeDrawsFromTheKindsMaximum) {
  const Tables tables = foe_tables();
  struct Case {
    const char* name;
    std::int32_t kind;
    // The size is 1 plus the remainder without its sign: -3 by 4 gives 4, and 0x80000000 by 5
    // leaves -3, also 4. A remainder of 0 differs by maximum: 4 gives 2, while 3 takes a second
    // draw, whose bit 2 picks 2 or 1.
    std::vector<std::uint32_t> draws;
    std::int32_t size;
  } kCases[] = {
      {"maximum 0", 20, {7}, 1},
      {"maximum -1", 21, {7}, 1},
      {"maximum 3, remainder 1", 22, {1}, 2},
      {"maximum 3, remainder -2", 22, {static_cast<std::uint32_t>(-2)}, 3},
      {"maximum 3, remainder 0, bit 2 set", 22, {3, 4}, 2},
      {"maximum 3, remainder 0, bit 2 clear", 22, {3, 3}, 1},
      {"maximum 4, remainder 0 gives 2", 23, {8}, 2},
      {"maximum 4, remainder 1", 23, {1}, 2},
      {"maximum 4, remainder -3", 23, {static_cast<std::uint32_t>(-3)}, 4},
      {"maximum 5, the lowest draw", 24, {0x80000000u}, 4},
      {"maximum 1", 25, {12345}, 1},
      {"a kind past the records still draws", 400, {9}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::ScriptedRand random(c.draws);
    EXPECT_EQ(entry::foe_group_size(tables, c.kind, random), c.size);
  }
}

TEST(GimmickTable, BuildConvertsTheRowsAndPairsTheListsUpToTheShorter) {
  Battle battle;
  EXPECT_TRUE(GimmickTable::build(battle, 1).gimmicks.empty());
  qrGimmickTable row;
  row.e0 = "CMP_xgbbox00";
  row.entry.func = EntryFunc::GimBox;
  row.entry.anm = std::vector<std::string_view>{"ANM_open"};
  row.entry.clut = "CLT_a";
  row.e2 = 1.0f;
  row.e3 = -2.0f;
  row.e4 = 4;
  row.e5 = 5;
  row.e6 = 3;
  row.e7 = 7;
  row.e8 = 8;
  row.e9 = 9;
  battle.gimmicks = {row, qrGimmickTable{}};
  // Three lists against two list ends: the third has no partner and does not reach the table.
  battle.enemy_lists.resize(3);
  battle.enemy_lists[1][0].list = std::vector<std::int32_t>{4, 5};
  battle.enemy_list_ends.resize(2);
  battle.enemy_list_ends[1][0] = {0x2000, {6}};
  const GimmickTable t = GimmickTable::build(battle, 2);
  ASSERT_EQ(t.gimmicks.size(), 2u);
  const GimmickRow& g = t.gimmicks[0];
  EXPECT_EQ(g.model, (Bytes{'C', 'M', 'P', '_', 'x', 'g', 'b', 'b', 'o', 'x', '0', '0'}));
  EXPECT_EQ(g.func, EntryFunc::GimBox);
  EXPECT_EQ(g.clips, (std::vector<Bytes>{{'A', 'N', 'M', '_', 'o', 'p', 'e', 'n'}}));
  EXPECT_EQ(g.place, (std::array<std::uint32_t, 2>{0x3F800000u, 0xC0000000u}));
  EXPECT_EQ(g.words, (std::array<std::uint32_t, 2>{4, 5}));
  EXPECT_EQ(g.group_size, 3);
  EXPECT_EQ(g.halves, (std::array<std::uint16_t, 3>{7, 8, 9}));
  // A row without a name has an empty model name.
  EXPECT_TRUE(t.gimmicks[1].model.empty());
  ASSERT_EQ(t.enemy_lists.size(), 2u);
  EXPECT_EQ(t.enemy_lists[1][0], (battle_rules::EnemyListGroup{{4, 5}, {6}, 0x2000}));
  EXPECT_EQ(t.volume, 2);
  EXPECT_EQ(t.group_size(0), 3);
  // The table has rows 0 and 1. An index on either side of them gives a size of 0 and does not
  // stop the program.
  EXPECT_EQ(t.group_size(2), 0);
  EXPECT_EQ(t.group_size(-1), 0);
}

TEST(GimmickTable, AGroupSizePastSixteenHoldsSixteen) {
  GimmickTable t;
  t.gimmicks.resize(3);
  // The limit itself is allowed; 17 and the huge value below are both held to it.
  t.gimmicks[0].group_size = 16;
  t.gimmicks[1].group_size = 17;
  t.gimmicks[2].group_size = 0x3F800000;
  EXPECT_EQ(t.group_size(0), 16);
  EXPECT_EQ(t.group_size(1), 16);
  EXPECT_EQ(t.group_size(2), 16);
}

}  // namespace
}  // namespace tovel::battle

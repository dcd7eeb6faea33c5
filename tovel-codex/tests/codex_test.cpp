/*
 * Checks how Codex::from_groups turns decoded table rows into the codex's sorted items, skills,
 * enemies, members and names. Tests that read the plain fixture share one codex from case_codex;
 * those that need odd rows change their own copy of the case volume and build again. Expected
 * values are either written out or made by the single-row and single-text functions, so building
 * whole lists must agree with reading one row alone. Many cases sit at an edge: the skill count,
 * 16-bit and 32-bit limits, blank texts and empty tables.
 */
#include "tovel/codex/codex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "codex_fixture.h"

namespace tovel::codex {
namespace {

// Built once, on the first call, and shared as const by the tests that change no rows. The groups
// are a static made before the codex, so they also outlive it.
const Codex& case_codex() {
  static const test::FixtureGroups groups = test::case_volume();
  static const Codex codex = Codex::from_groups(groups.groups(), Volume::from_index(0));
  return codex;
}

// Keys order by group, then table, then row: group 0 is weapons, 1 armour and 2 the other items.
TEST(CodexBuild, ItemsAreSortedByKeyWithWearersAndStats) {
  const Codex& c = case_codex();
  ASSERT_EQ(c.items.size(), 2u + 1 + 4 + 2 + 1 + 2 + 291);
  EXPECT_TRUE(std::is_sorted(c.items.begin(), c.items.end(), [](auto& a, auto& b) { return a.key < b.key; }));
  const CodexItem* blade = c.item({0, 0, 0});
  ASSERT_TRUE(blade);
  EXPECT_EQ(spans_text(blade->name), "★Blade");
  EXPECT_EQ(blade->price, 120);
  EXPECT_EQ(blade->weight, 2);
  EXPECT_EQ(blade->wearers, (Wearers{0}));
  // Each pair is a stat number and its change. The numbers don't follow the row's order: the first
  // value of the block is stat 6, the ninth stat 0 and the sixteenth stat 16.
  EXPECT_EQ(blade->stat_changes, (StatValues{{6, 15}, {0, -3}, {16, 4}}));
  EXPECT_EQ(blade->added_effects, (AddedEffects{{2, 7}}));
  EXPECT_EQ(blade->taught_skills, (TaughtSkills{1}));
  EXPECT_FALSE(blade->cast_skill);

  // The weapons here go to the class that shares their table's number: table 2 gives class 2. An
  // item too heavy for that class still has a wearers list, but an empty one. Armour goes by
  // weight alone, so weight 2 leaves out class 5 and weight 1 doesn't.
  struct Case {
    const char* name;
    ItemKey key;
    Wearers wearers;
  } kCases[] = {
      {"a weapon over its class's limit", {0, 0, 1}, {}},
      {"a heavy blade within its limit", {0, 2, 0}, {2}},
      {"armour of weight 2", {1, 0, 0}, {0, 1, 2, 3, 4}},
      {"armour of weight 1", {1, 1, 0}, {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    const CodexItem* item = c.item(k.key);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->wearers, k.wearers);
  }
  // Table 0 has rows 0 and 1, so row 2 is the first one past its end; a key with no item gives
  // null.
  EXPECT_FALSE(c.item({0, 0, 2}));
  EXPECT_FALSE(c.item({2, 1, 1}));
}

// Armour of each weight is worn by the classes whose limit reaches it, and a stat block
// keeps each value that is not 0 wherever it sits, its quarters of four values empty,
// full or with one value at either end.
TEST(CodexBuild, ArmourIsWornByWeightAndBlocksKeepEveryValueNotZero) {
  using Block = std::array<std::int16_t, 16>;
  const Wearers all = {0, 1, 2, 3, 4, 5};
  // The weights show each class's armour limit: class 5 stops at 1, classes 0 and 4 at 2, classes
  // 1 to 3 at 3. In the blocks, places 0 to 7 are stats 6 to 13, places 8 to 13 are stats 0 to 5,
  // and places 14 and 15 are stats 15 and 16; number 14 is passed over. So a 5 at place 3 becomes
  // {9, 5}. A block written short is filled up with zeros.
  struct Case {
    const char* name;
    std::int16_t weight;
    Wearers wearers;
    Block block;
    StatValues stats;
  } kCases[] = {
      {"a weight below any", -3, all, {}, {}},
      {"weight 0, the last of a quarter", 0, all, {0, 0, 0, 5}, {{9, 5}}},
      {"weight 1, the first of each quarter", 1, all, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}, {{6, 1}, {10, 2}, {0, 3}, {4, 4}}},
      {"weight 2, the last quarter alone", 2, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 7}, {{15, -1}, {16, 7}}},
      {"weight 3, negatives in the middle", 3, {1, 2, 3}, {0, 0, 0, 0, 0, -2, -3, 0, 0, -4}, {{11, -2}, {12, -3}, {1, -4}}},
      {"weight 4", 4, {}, {}, {}},
      {"a weight past every limit, a full block", 300, {},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       {{6, 1}, {7, 2}, {8, 3}, {9, 4}, {10, 5}, {11, 6}, {12, 7}, {13, 8}, {0, 9}, {1, 10}, {2, 11}, {3, 12}, {4, 13},
        {5, 14}, {15, 15}, {16, 16}}},
  };
  test::FixtureGroups f = test::case_volume();
  // With the fixture's own leg rows gone, a case's place in kCases is also its row number, which
  // the key {1, 3, i} below relies on.
  f.battle.leg.clear();
  for (const Case& k : kCases) {
    qrEquipmentParam row;
    row.str = f.packed(k.name);
    row.level = k.weight;
    row.skill_id = {-1, -1, -1};
    const Block& b = k.block;
    row.elm = {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
    f.battle.leg.push_back(row);
  }
  const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& k = kCases[i];
    SCOPED_TRACE(k.name);
    const CodexItem* leg = c.item({1, 3, static_cast<std::uint16_t>(i)});
    ASSERT_TRUE(leg);
    EXPECT_EQ(leg->wearers, k.wearers);
    EXPECT_EQ(leg->stat_changes, k.stats);
  }
}

// The first text of a row is its name and the rest are help. Blanks are cut from the end
// backwards, so one that has a real line after it stays: it is spacing within the text.
TEST(CodexBuild, HelpLinesLoseOnlyTheirTrailingBlanks) {
  const Codex& c = case_codex();
  struct Case {
    const char* name;
    ItemKey key;
    std::vector<std::string> lines;
  } kCases[] = {
      {"an empty last line", {0, 0, 0}, {"Sharp."}},
      {"a blank line before the last", {0, 0, 1}, {" ", "Too heavy."}},
      {"blanks at the end", {1, 0, 0}, {"Warm."}},
      {"no help at all", {1, 1, 0}, {}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> lines;
    for (const GameText& line : c.item(k.key)->help) lines.push_back(spans_text(line));
    EXPECT_EQ(lines, k.lines);
  }
}

// A cast skill is kept if it is below the skill count, here 2. The row's number is wider than the
// 16 bits stored, so it has to be tested before it is narrowed: 65536 cut to 16 bits would be 0, a
// real skill.
TEST(CodexBuild, OtherItemsCastAndAreUsedByTable) {
  const Codex& c = case_codex();
  EXPECT_EQ(c.item({2, 0, 0})->cast_skill, std::optional<std::uint16_t>(1));
  EXPECT_FALSE(c.item({2, 1, 0})->cast_skill);  // past the skill list
  EXPECT_FALSE(c.item({2, 0, 1})->cast_skill);  // -1
  EXPECT_FALSE(c.item({2, 3, 0})->cast_skill);  // past 65535
  // Skill 0 is a valid cast, which is why the field is an optional and no number stands for
  // "none".
  EXPECT_EQ(c.item({2, 3, 1})->cast_skill, std::optional<std::uint16_t>(0));
  EXPECT_EQ(c.item({2, 0, 1})->price, 20);
  // Other items have no wearers list at all, unlike a weapon too heavy for its class, whose list
  // is there but empty.
  EXPECT_FALSE(c.item({2, 0, 0})->wearers);
  // The pairs of rows in table 5 stand on both sides of where the kind changes: 41 is 0 and 42 is
  // 2, 49 is 2 and 50 is 0. Row 291 is one past the fixture's last, which is no matter here, as
  // use_kind goes by the numbers and not by a record.
  struct Case {
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t kind;
  } kCases[] = {{0, 0, 1},  {1, 9, 1},  {2, 4, 2},   {3, 0, 1},   {3, 1, 2},   {4, 0, 0},   {5, 41, 0},
                {5, 42, 2}, {5, 49, 2}, {5, 50, 0},  {5, 60, 2},  {5, 61, 2},  {5, 62, 0},  {5, 68, 2},
                {5, 69, 2}, {5, 272, 0}, {5, 273, 2}, {5, 280, 2}, {5, 286, 0}, {5, 290, 2}, {5, 291, 0}};
  for (const auto& k : kCases) {
    // The table is a std::uint8_t, which a stream would print as a character, hence the int.
    SCOPED_TRACE(testing::Message() << "table " << int(k.table) << " row " << k.row);
    EXPECT_EQ(use_kind(k.table, k.row), k.kind);
  }
  EXPECT_EQ(c.item({2, 5, 42})->use_kind, 2);
  EXPECT_EQ(c.item({2, 5, 290})->use_kind, 2);
  EXPECT_EQ(c.item({2, 3, 0})->use_kind, 1);
  EXPECT_EQ(c.item({2, 3, 1})->use_kind, 2);
}

// Skills are found by position, as items and enemies refer to them by number, so a row may not
// move or drop out. The range and area compared here are exact in a float.
TEST(CodexBuild, SkillsKeepTheirRowOrder) {
  const Codex& c = case_codex();
  ASSERT_EQ(c.skills.size(), 2u);
  const CodexSkill& strike = c.skills[0];
  EXPECT_EQ(spans_text(strike.name), "Strike");
  EXPECT_EQ(strike.elements, (SkillElements{{2, 30}}));
  EXPECT_EQ(strike.kinds, (SkillKinds{0, 2}));
  EXPECT_EQ(strike.help.size(), 1u);
  EXPECT_EQ(strike.sp_cost, 4);
  EXPECT_EQ(strike.range, 2.5f);
  EXPECT_EQ(strike.area, 1.0f);
  EXPECT_EQ(strike.attack, 80);
  EXPECT_EQ(strike.accuracy, 5);
  EXPECT_FALSE(strike.on_party);
  const CodexSkill& heal = c.skills[1];
  EXPECT_EQ(heal.index, 1);
  EXPECT_EQ(heal.kinds, (SkillKinds{3, 6}));
  EXPECT_TRUE(heal.help.empty());
  EXPECT_TRUE(heal.on_party);
}

// What a member wears is listed as head, body, arm, leg and then weapon, with missing pieces left
// out and no gap kept for them. The first member has body, arm and weapon; the second has four
// pieces of armour, and its class 255 brings no weapon.
TEST(CodexBuild, MembersWearWhatTheirRowsName) {
  const Codex& c = case_codex();
  ASSERT_EQ(c.members.size(), 2u);
  const CodexMember& first = c.members[0];
  EXPECT_EQ(spans_text(first.name), "Coryl");
  // No head piece (-1), no leg piece (past the table), the weapon of class 0.
  EXPECT_EQ(first.wears, (MemberWears{{1, 1, 0}, {1, 2, 0}, {0, 0, 0}}));
  EXPECT_EQ(first.class_, 0);
  EXPECT_EQ(first.start_stats, (StatValues{{7, 20}}));
  EXPECT_EQ(first.growth, (StatValues{{6, 3}, {1, 1}}));
  EXPECT_EQ(first.hp_growth, 25);
  EXPECT_EQ(first.sp_growth, 4);
  EXPECT_EQ(first.start_level, 5);
  EXPECT_EQ(first.start_hp, 200);
  EXPECT_EQ(first.start_sp, 40);
  const CodexMember& odd = c.members[1];
  EXPECT_EQ(odd.class_, 255);
  EXPECT_EQ(odd.wears, (MemberWears{{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}}));
  EXPECT_TRUE(odd.growth.empty());
  EXPECT_EQ(odd.hp_growth, 0);
  EXPECT_EQ(odd.index, 1);
}

// Names of people are looked up by id, and an id of -1 gets no entry. Coloured names are compared
// as parsed texts because spans_text gives the bare words without the marks.
TEST(CodexBuild, NamesOfPeopleTownsAndServers) {
  const Codex& c = case_codex();
  ASSERT_TRUE(c.pc_names.contains(30));
  EXPECT_EQ(c.pc_names.at(30), GameText::parse("#YAlda#R"));
  EXPECT_FALSE(c.pc_names.contains(-1));
  EXPECT_EQ(c.town_names, (std::vector<GameText>{GameText::parse("#YSel#RVarin"), GameText::parse("Brae Tolland")}));
  EXPECT_EQ(spans_text(c.server_names.at(0)), "Δ");
  EXPECT_EQ(spans_text(c.server_names.at(1)), "TH");
  EXPECT_EQ(c.volume, 0);
}

// Bosses follow the enemies in one list. A boss's index is its place in that list, while its row
// counts within the boss table: after five enemies, boss row 0 has index 5.
TEST(CodexBuild, EnemiesThenBosses) {
  const Codex& c = case_codex();
  ASSERT_EQ(c.enemies.size(), 6u);
  EXPECT_FALSE(c.enemies[4].boss);
  // Skill 5 is past the two skills.
  EXPECT_EQ(c.enemies[1].casts, (EnemyCasts{1}));
  const CodexEnemy& boss = c.enemies[5];
  EXPECT_TRUE(boss.boss);
  EXPECT_EQ(boss.index, 5);
  EXPECT_EQ(boss.row, 0);
  EXPECT_EQ(spans_text(boss.name), "Great Eye");
}

// A record's name and help are parsed into the record as it is made in its list: on
// every shape of texts they are what the texts alone parse to.
TEST(CodexBuild, NamesAndHelpParsedIntoTheirRecords) {
  test::FixtureGroups f = test::case_volume();
  const std::string long_text = "#YA name or a help line#R long enough to need the arena";
  // A missing list and an empty one are separate inputs, and both must give an empty name and no
  // help. The same texts go into a weapon, an other item and a skill, since all three take their
  // name and help from such a list.
  struct Case {
    const char* name;
    PackedTexts texts;
  } kCases[] = {
      {"no texts", std::nullopt},
      {"an empty list", std::vector<std::string_view>{}},
      {"a name alone", f.packed("#RSword")},
      {"a blank name and blank help", f.packed(" ", " ", "\t")},
      {"long texts", f.packed(long_text, long_text, long_text)},
      {"help with a blank between",
       std::vector<std::string_view>{f.keep("Cap"), f.keep("One."), f.keep(" "), f.keep("Three.")}},
  };
  f.battle.weapon1.clear();
  f.battle.item_r.clear();
  f.battle.skills.clear();
  for (const Case& k : kCases) {
    qrEquipmentParam weapon;
    weapon.str = k.texts;
    f.battle.weapon1.push_back(weapon);
    f.battle.item_r.push_back({k.texts, -1, 0, 0, 0});
    qrSkillParam skill;
    skill.str = k.texts;
    f.battle.skills.push_back(skill);
  }
  const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    // The expected name and help are parsed outside any record, so a difference points at how the
    // list's records are filled.
    const GameText name = first_text(kCases[i].texts);
    const TextLines help = help_lines(kCases[i].texts);
    const auto row = static_cast<std::uint16_t>(i);
    for (const ItemKey& key : {ItemKey{0, 0, row}, ItemKey{2, 0, row}}) {
      const CodexItem* item = c.item(key);
      ASSERT_TRUE(item);
      EXPECT_EQ(item->name, name);
      EXPECT_EQ(item->help, help);
    }
    EXPECT_EQ(c.skills[i].name, name);
    EXPECT_EQ(c.skills[i].help, help);
  }
  EXPECT_EQ(c.skills[4].help.size(), 2u);
  EXPECT_EQ(c.item({2, 0, 5})->help.size(), 3u);
}

// Each table's rows become one run of the item list, keyed by group, table and row, with
// empty tables between and a table longer than a u16 index reaches cut at 65536 rows; the
// skills likewise, a skill's index its row.
TEST(CodexBuild, EachTableFillsItsRunOfTheList) {
  // In the last case both long tables are cut to 65536 rows, which makes 65536 + 3 + 2 + 65536 =
  // 131077 items. The short tables after the first cut show that the next run begins right where
  // the cut one ends.
  struct Case {
    const char* name;
    std::size_t first_weapons, last_armour, first_others, last_others, skills;
  } kCases[] = {
      {"every table empty", 0, 0, 0, 0, 0},
      {"one row in the first and last tables", 1, 1, 1, 1, 1},
      {"tables past 65536 rows", 65537, 3, 2, 65538, 65537},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    test::FixtureGroups f = test::case_volume();
    Battle& b = f.battle;
    for (auto* t : {&b.weapon1, &b.weapon2, &b.weapon3, &b.weapon4, &b.weapon5, &b.weapon6, &b.head, &b.body,
                    &b.arm, &b.leg})
      t->clear();
    for (auto* t : {&b.item_r, &b.item_d, &b.item_u, &b.item_x, &b.item_t, &b.item_e}) t->clear();
    b.weapon1.resize(k.first_weapons);
    b.leg.resize(k.last_armour);
    b.item_r.resize(k.first_others);
    b.item_e.resize(k.last_others);
    b.skills.resize(k.skills);
    // A std::uint16_t row reaches 65535, so 65536 rows fit. The same bound keeps the cast in run
    // from wrapping round to a key already used.
    const auto row_count = [](std::size_t n) { return std::min<std::size_t>(n, 65536); };
    const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
    std::vector<ItemKey> keys;
    const auto run = [&keys, &row_count](std::uint8_t group, std::uint8_t table, std::size_t n) {
      for (std::size_t i = 0; i < row_count(n); ++i) keys.push_back({group, table, static_cast<std::uint16_t>(i)});
    };
    run(0, 0, k.first_weapons);
    run(1, 3, k.last_armour);
    run(2, 0, k.first_others);
    run(2, 5, k.last_others);
    ASSERT_EQ(c.items.size(), keys.size());
    // FAIL leaves the test at the first wrong key; with over a hundred thousand items, one shifted
    // run would otherwise report each item after it.
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (!(c.items[i].key == keys[i])) FAIL() << "item " << i << " is " << c.items[i].key.text();
    for (const CodexItem& item : c.items) EXPECT_EQ(item.wearers.has_value(), item.key.group < 2);
    ASSERT_EQ(c.skills.size(), row_count(k.skills));
    for (std::size_t i = 0; i < c.skills.size(); ++i)
      if (c.skills[i].index != i) FAIL() << "skill " << i << " has index " << c.skills[i].index;
  }
}

// The enemies are filled in their list where they stay, with the skills past the skill
// list left out as they are met: each matches what its row alone gives, on rows with
// every awkward value.
TEST(CodexBuild, EnemiesFilledInTheirListMatchTheirRowsAlone) {
  test::FixtureGroups f = test::case_volume();
  // The cast numbers below are chosen around this count: 1 is the last skill and 2 the first one
  // past the list.
  ASSERT_EQ(f.battle.skills.size(), 2u);
  const std::string long_name = "#GA foe whose name runs well past the inside room";
  struct EnemyCase {
    const char* name;
    qrEnemyTable row;
  };
  std::vector<EnemyCase> enemies(6);
  enemies[0].name = "no name and no texts";
  enemies[1].name = "a long name, blank and long attacks, casts -1 and the last skill";
  enemies[1].row.e0.name = f.keep(long_name);
  enemies[1].row.skill.atc0.str = f.packed(" ");
  enemies[1].row.skill.atc1.str = f.packed(long_name);
  enemies[1].row.skill.ski0.str = f.packed("");
  enemies[1].row.skill.ski1.str = f.packed("#RFire");
  enemies[1].row.skill.e2 = 0xFFFFFFFF;
  enemies[1].row.skill.e3 = 1;
  enemies[2].name = "casts the skill count and past 65535";
  enemies[2].row.e0.name = f.keep("Two");
  enemies[2].row.skill.e2 = 2;
  // Cut to 16 bits this would be 0, a skill that exists, so a check made after narrowing would
  // wrongly keep it. The record must end with no casts.
  enemies[2].row.skill.e3 = 0x10000;
  enemies[3].name = "every stat, guard and effect, target mode past 3";
  enemies[3].row.e0.base = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11, -12, 13, -14, 15, -16};
  enemies[3].row.e0.guard = {1, 2, 3, 4, 5};
  enemies[3].row.e0.immunity = 0xFFFF;
  enemies[3].row.words = {1, 2, 3, 4, 5, 0xFFFFFFFF};
  enemies[3].row.skill.e2 = 0;
  enemies[3].row.skill.e3 = 0;
  enemies[4].name = "linked to a form past the rows, drains at the edge";
  enemies[4].row.e0.flags = 64;
  // 70000 is past both the six rows and what 16 bits hold. The case after this one gives its own
  // row number, 5, as the source.
  enemies[4].row.e0.kind_source = 70000;
  enemies[4].row.e0.drain_a = 0xFFFFF;
  enemies[4].row.e0.drain_b = 0x100000;
  enemies[4].row.e0.drain_c = 0;
  enemies[5].name = "linked to itself";
  enemies[5].row.e0.flags = 64;
  enemies[5].row.e0.kind_source = 5;
  f.battle.enemies.clear();
  for (const EnemyCase& e : enemies) f.battle.enemies.push_back(e.row);
  f.battle.bosses.assign(3, qrBossParamData{});
  f.battle.bosses[1].name = f.keep(long_name);
  f.battle.bosses[1].drain_a = 0x100000;
  f.battle.bosses[2].name = f.keep("Eye");
  f.battle.bosses[2].drain_a = 0xF0001;
  f.battle.bosses[2].base = enemies[3].row.e0.base;

  const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
  std::vector<std::int32_t> sizes;
  for (const qrEnemyRace& race : f.battle.races) sizes.push_back(race.e0);
  ASSERT_EQ(c.enemies.size(), enemies.size() + 3);
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    SCOPED_TRACE(enemies[i].name);
    CodexEnemy alone = CodexEnemy::from_enemy_row(static_cast<std::uint16_t>(i), enemies[i].row, sizes);
    // from_enemy_row is not told how many skills there are, so its casts past the list are taken
    // out here before comparing; the codex leaves them out while filling its list.
    erase_if(alone.casts, [](std::uint16_t skill) { return skill >= 2; });
    EXPECT_EQ(c.enemies[i], alone);
  }
  for (std::size_t b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    const auto index = static_cast<std::uint16_t>(enemies.size() + b);
    EXPECT_EQ(c.enemies[index], CodexEnemy::from_boss_row(index, static_cast<std::uint16_t>(b), f.battle.bosses[b]));
  }
  EXPECT_EQ(spans_text(c.enemies[1].name), "A foe whose name runs well past the inside room");
  EXPECT_EQ(c.enemies[1].casts, (EnemyCasts{1}));
  // The blank and the empty attack names are left out, the others kept in order.
  EXPECT_EQ(c.enemies[1].attacks, (EnemyAttacks{GameText::parse(long_name), GameText::parse("#RFire")}));
  EXPECT_TRUE(c.enemies[0].attacks.empty());
  EXPECT_TRUE(c.enemies[2].casts.empty());
  // Both cast fields name skill 0 and both stay: casts are not made unique.
  EXPECT_EQ(c.enemies[3].casts, (EnemyCasts{0, 0}));

  // Which rows open a family and which row each drains into, read as the rows are met in
  // order, on family sizes of every shape: none, empty, negative, longer than the rows and
  // summing past the 32 bits of a word; rows 203-206 drain into 203 whatever the sizes.
  struct FamilyCase {
    const char* name;
    std::vector<std::int32_t> sizes;
  } kFamilies[] = {
      {"no families", {}},
      {"two and three", {2, 3}},
      {"empty families first", {0, 0, 3}},
      {"a negative size", {-2, 5, 1}},
      {"a negative size later", {3, -1, 4, 2}},
      {"families of one", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"one past every row", {20}},
      {"only negative", {-5, -1}},
      {"sums that wrap", {2, 0x7FFFFFFF, 0x7FFFFFFF, 4}},
      {"a sum that wraps to a negative end", {3, 0x7FFFFFFF, 5}},
      {"families past row 203", {100, 100, 2, 5, 1}},
  };
  // 210 rows go beyond the fixed rows 203 to 206, so rows on both sides of them are compared. Row
  // 4 names row 9 as its source, a row met later in the walk.
  f.battle.enemies.assign(210, qrEnemyTable{});
  f.battle.enemies[4].e0.flags = 64;
  f.battle.enemies[4].e0.kind_source = 9;
  for (const FamilyCase& k : kFamilies) {
    SCOPED_TRACE(k.name);
    f.battle.races.clear();
    for (const std::int32_t size : k.sizes) f.battle.races.push_back({size, 0});
    const Codex walked = Codex::from_groups(f.groups(), Volume::from_index(0));
    for (std::size_t i = 0; i < f.battle.enemies.size(); ++i) {
      SCOPED_TRACE(i);
      // The row read alone works out its family from the whole size list, while the codex carries
      // its place from row to row; the two must agree for each row. The drain form is compared
      // first so that a failure names it.
      const CodexEnemy alone = CodexEnemy::from_enemy_row(static_cast<std::uint16_t>(i), f.battle.enemies[i], k.sizes);
      EXPECT_EQ(walked.enemies[i].drain_form, alone.drain_form);
      EXPECT_EQ(walked.enemies[i], alone);
    }
  }
}

// An item keeps only the skills below the skill list's length, as its row is read.
TEST(CodexBuild, ItemsKeepOnlySkillsTheListHas) {
  // A number that is refused doesn't end the reading: {1, 2, 0} keeps 1 and 0 in order, and {1,
  // -1, 1} keeps both ones. The taught skills are tried at both ends of 16 bits, the cast skill at
  // 65535, 65536 and the lowest 32-bit number.
  struct ItemCase {
    const char* name;
    EquipSkills taught;
    std::int32_t cast;
    TaughtSkills kept;
    std::optional<std::uint16_t> cast_kept;
  } kItems[] = {
      {"none", {-1, -1, -1}, -1, {}, std::nullopt},
      {"the last skill and the skill count", {1, 2, 0}, 1, {1, 0}, 1},
      {"past the list", {32767, 2, -32768}, 2, {}, std::nullopt},
      {"65535 and 65536", {0, 0, 0}, 65535, {0, 0, 0}, std::nullopt},
      {"the lowest number", {1, -1, 1}, std::numeric_limits<std::int32_t>::min(), {1, 1}, std::nullopt},
      {"past 65535", {0, 1, 2}, 65536, {0, 1}, std::nullopt},
  };
  test::FixtureGroups g = test::case_volume();
  ASSERT_EQ(g.battle.skills.size(), 2u);
  g.battle.weapon1.clear();
  g.battle.item_r.clear();
  for (const ItemCase& k : kItems) {
    qrEquipmentParam weapon;
    weapon.skill_id = k.taught;
    g.battle.weapon1.push_back(weapon);
    qrItemParam other;
    other.skill = k.cast;
    g.battle.item_r.push_back(other);
  }
  const Codex items = Codex::from_groups(g.groups(), Volume::from_index(0));
  for (std::size_t i = 0; i < std::size(kItems); ++i) {
    SCOPED_TRACE(kItems[i].name);
    const auto row = static_cast<std::uint16_t>(i);
    ASSERT_TRUE(items.item({0, 0, row}));
    ASSERT_TRUE(items.item({2, 0, row}));
    EXPECT_EQ(items.item({0, 0, row})->taught_skills, kItems[i].kept);
    // The two kinds of skill don't mix: equipment teaches and has no cast, other items cast and
    // teach nothing.
    EXPECT_FALSE(items.item({0, 0, row})->cast_skill);
    EXPECT_EQ(items.item({2, 0, row})->cast_skill, kItems[i].cast_kept);
    EXPECT_TRUE(items.item({2, 0, row})->taught_skills.empty());
  }
}

}  // namespace
}  // namespace tovel::codex

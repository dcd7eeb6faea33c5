/*
 * Checks how the battle's tables are built: raw rows are gathered into a TableSources, either from
 * the test kit's samples or by sources_from_store from hand-filled store rows, and a build turns
 * them into Tables. The tests change a few rows at the source end and read the result at the
 * other, so a field that is dropped, swapped or narrowed on the way shows as a wrong number. The
 * rest covers what the build does with bad input: it stops on a fixed table of the wrong size,
 * logs race rows that disagree, and hands back a disc's error as it got it.
 */
#include <gtest/gtest.h>

#include <bit>

#include "battle_kit.h"
#include "iso_builder.h"
#include "tovel/battle/tables.h"
#include "tovel/data/bytes.h"
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"

namespace tovel::battle {
namespace {

// The block number goes into the first word only and serves as a tag: it tells after the build
// which row a kind block came from.
EnemyEntry enemy(std::uint32_t flags, std::int32_t kind_source, std::uint64_t block) {
  EnemyEntry e;
  e.row.head.flags = flags;
  e.row.head.kind_source = kind_source;
  e.kind_block.a = block;
  return e;
}

// Row 4 pins down the mark: 0x41 holds the 0x40 bit and names a good source, yet keeps its own
// 104, so testing that bit alone would not do.
TEST(BattleTables, EnemiesMarkedForItTakeAnotherRowsKindBlock) {
  TableSources s = testkit::sources();
  // There are eight rows, so source 8 is the first one past the end. The copies run in row order
  // and in place: row 3 takes 107 from row 7, and row 7, served later, finds that 107 in row 3.
  // Copying from an untouched snapshot would give row 7 the old 103 instead.
  s.enemies = {enemy(0x40, 2, 100), enemy(0x40, -1, 101), enemy(0x20, 0, 102), enemy(0x40, 7, 103),
               enemy(0x41, 2, 104), enemy(0x40, 8, 105),  enemy(0x40, 99, 106), enemy(0x40, 3, 107)};
  const Tables t = testkit::tables(std::move(s));
  struct Case {
    const char* name;
    std::size_t row;
    std::uint64_t block;
  } cases[] = {
      {"a valid source", 0, 102},
      {"a negative source", 1, 101},
      {"not marked", 2, 102},
      {"row 3 takes row 7's", 3, 107},
      {"0x41 is not marked", 4, 104},
      {"past the end", 5, 105},
      {"far past the end", 6, 106},
      {"row 7 copies row 3's new block back", 7, 107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.enemies[c.row].kind_block.a, c.block);
  }
}

// Googletest runs suites whose names end in DeathTest ahead of the others, so the suffix matters.
TEST(BattleTablesDeathTest, FixedTablesOfTheWrongSizeStopTheBuildInOrder) {
  struct Case {
    const char* message;
    // Most cases spoil a second table that is checked later, and the message then shows which
    // check came first. With drain_erosion one row too long and erosion empty, for instance, the
    // build must stop at drain_erosion. The lambdas capture nothing, which lets them stand as
    // plain function pointers.
    void (*spoil)(TableSources&);
  } cases[] = {
      {"exp_calc's size", [](TableSources& s) { s.exp_calc.pop_back(); s.erosion.clear(); }},
      {"drain_erosion's size", [](TableSources& s) { s.drain_erosion.push_back({}); s.erosion.clear(); }},
      {"erosion's size", [](TableSources& s) { s.erosion.clear(); s.debuff_priority.clear(); }},
      {"debuff_priority's size", [](TableSources& s) { s.debuff_priority.clear(); s.buff_priority.clear(); }},
      {"buff_priority's size", [](TableSources& s) { s.buff_priority.push_back({}); s.debuff_skill_ability.clear(); }},
      {"debuff_skill_ability's size", [](TableSources& s) { s.debuff_skill_ability.clear(); s.buff_skill_attribute.clear(); }},
      {"debuff_skill_attribute's size", [](TableSources& s) { s.debuff_skill_attribute.clear(); s.buff_skill_ability.clear(); }},
      {"buff_skill_ability's size", [](TableSources& s) { s.buff_skill_ability.push_back(0); s.buff_skill_attribute.clear(); }},
      {"buff_skill_attribute's size", [](TableSources& s) { s.buff_skill_attribute.resize(7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TableSources s = testkit::sources();
    c.spoil(s);
    // The build runs in a child process and the message is looked for in its error output, so a
    // stop there doesn't end this loop.
    EXPECT_DEATH(Tables::build(std::move(s), 0), c.message);
  }
}

// A lookup gives a null pointer for a negative index, one past the rows, or a weapon class without
// a table; it neither clamps nor stops.
TEST(BattleTables, RowsAreFoundByIndexOrNotAtAll) {
  const Tables t = testkit::tables();
  EXPECT_EQ(t.equip_row(t.head, -1), nullptr);
  EXPECT_EQ(t.equip_row(t.head, 3), nullptr);
  EXPECT_EQ(t.equip_row(t.head, 1)->bonus[0], 600);
  EXPECT_EQ(t.weapon_row(6, 0), nullptr);
  EXPECT_EQ(t.weapon_row(5, 2)->bonus[0], 70);
  EXPECT_EQ(t.level_up_row(2), nullptr);
  EXPECT_EQ(t.skill(304), nullptr);
  EXPECT_EQ(t.skill(181)->tail_value(0), 30);
  EXPECT_EQ(t.skill(163)->six_value(5), -60);
  // The characters come through their 220-byte form.
  ASSERT_EQ(t.chars.size(), 3u);
  EXPECT_EQ(t.chars[2].second, testkit::sample_param(2));
  EXPECT_EQ(t.races, (std::vector<std::int32_t>{0, 3, 5}));
  EXPECT_EQ(t.race_sizes, (std::vector<std::int32_t>{3, 2, 4}));
  EXPECT_EQ(t.chat.blank, Bytes{0x20});
  EXPECT_TRUE(t.chat.by_address.empty());
}

TEST(BattleTables, StoreRowsBecomeBattleRows) {
  Battle b;
  qrBossParamData boss;
  boss.name = "Boss";
  boss.base[3] = 33;
  boss.max_hp = 900;
  boss.max_sp = 40;
  boss.guard = {1, 2, 3, 4, 5};
  boss.protect_max = 64;
  boss.immunity = 3;
  b.bosses = {boss};
  qrEquipmentParam helm;
  // The first string is the name and stays out of the row's texts, so two strings here leave one
  // text, and the skill's three leave two.
  helm.str = std::vector<std::string_view>{"Helm", "a helm"};
  helm.elm.e8 = 12;
  helm.beff.e2 = 9;
  helm.price = 250;
  b.head = {helm};
  qrSkillParam skill;
  skill.str = std::vector<std::string_view>{"Fire", "Burns a foe.", "Water puts it out."};
  skill.element = {1, 2, 3, 4, -5, 6};
  skill.tail = {-30, 20, 100, 7};
  b.skills = {skill};
  NewGame n;
  CharacterRow row;
  row.field1 = "Coryl";
  row.field5 = 7;
  row.field11 = 321;
  row.field13.e0 = 44;
  row.field14 = 2;
  row.field21 = 3;
  n.chars = {row};
  const TableSources s = sources_from_store(b, n);
  ASSERT_EQ(s.bosses.size(), 1u);
  EXPECT_EQ(s.bosses[0].name, (Bytes{'B', 'o', 's', 's'}));
  EXPECT_EQ(s.bosses[0].base[3], 33);
  EXPECT_EQ(s.bosses[0].max_hp, 900);
  EXPECT_EQ(s.bosses[0].guard[4], 5);
  EXPECT_EQ(s.bosses[0].protect_max, 64);
  EXPECT_EQ(s.bosses[0].immunity, 3);
  // The bonus and guard arrays keep the order of the store's numbered fields: e8 lands at index 8
  // and e2 at index 2.
  EXPECT_EQ(s.head[0].bonus[8], 12);
  EXPECT_EQ(s.head[0].guard[2], 9);
  EXPECT_EQ(s.head[0].price, 250u);
  EXPECT_EQ(s.head[0].texts.size(), 1u);
  EXPECT_EQ(s.skills[0].six_value(4), -5);
  EXPECT_EQ(s.skills[0].tail_value(0), -30);
  EXPECT_EQ(s.skills[0].tail_value(1), 20);
  EXPECT_EQ(s.skills[0].tail_value(3), 7);
  EXPECT_EQ(s.skills[0].texts, (std::vector<Bytes>{sjis::encode("Burns a foe."), sjis::encode("Water puts it out.")}));
  ASSERT_EQ(s.chars.size(), 1u);
  // The sources hold a character as packed bytes, so it is decoded before its fields can be
  // compared.
  const Param p = Param::from_bytes(s.chars[0].second);
  EXPECT_EQ(p.head.level, 7);
  EXPECT_EQ(p.max_hp, 321);
  EXPECT_EQ(p.base[0], 44);
  EXPECT_EQ(p.equip_head, 2);
  EXPECT_EQ(p.weapon_class, 3);
}

qrItemParam store_item(std::uint32_t price) {
  qrItemParam i;
  i.skill = 7;
  i.price = price;
  i.code = 0x31303052;  // "R001"
  i.e4 = 0xBBBB;
  return i;
}

// Every word the fight reads of the store's rows reaches the battle's rows, every bit of it.
TEST(BattleTables, StoreRowsCarryEveryWordTheFightReads) {
  // Each list gets its own price, so two lists swapped on the way to items[0] to items[5] would
  // show.
  Battle b;
  b.item_r = {store_item(10)};
  b.item_d = {store_item(20)};
  b.item_u = {store_item(30)};
  b.item_x = {store_item(40)};
  b.item_t = {store_item(50)};
  // All 32 bits set: a price that passed through a narrower type would not come back whole.
  b.item_e = {store_item(0xFFFFFFFF)};
  qrSkillParam skill;
  skill.motion_name = "ANM_slash";
  skill.parts = 0x00612340;
  skill.block = {0x11, std::bit_cast<std::uint32_t>(150.0f), 0x33, 0x80000044};
  skill.sp_cost = 12;
  skill.flags = 0x10001;
  b.skills = {skill};
  qrEnemyTable foe;
  foe.skill.ski1 = skill;
  foe.e0.flags = 0x40;
  foe.e0.kind_source = -3;
  foe.e0.body_radius = 60.0f;
  foe.e0.id = 9;
  foe.e0.level = 12;
  // Words are joined in pairs with the earlier one low: 1 and 2 become 0x0000000200000001. The six
  // words below pair the same way, so 8 and 9 end up in words[2].
  foe.kind_words = {1, 2, 3, 0xFFFFFFFF};
  foe.kind_ref = 0x00615000;
  foe.words = {4, 5, 6, 7, 8, 9};
  b.enemies = {foe, qrEnemyTable{}};
  qrEquipmentParam helm;
  helm.code = 0x31303048;  // "H001"
  helm.rating = 5;
  b.head = {helm};
  const TableSources s = sources_from_store(b, NewGame{});
  ASSERT_EQ(s.enemies.size(), 2u);
  const SkillRow& row = s.skills.at(0);
  const EnemyEntry& e = s.enemies[0];
  struct Case {
    const char* name;
    // Both sides are 64 bits wide. Signed values that may be negative go through 32 bits first, or
    // a kind source of -3 would spread its sign and read 0xFFFFFFFFFFFFFFFD instead of 0xFFFFFFFD.
    std::uint64_t got, want;
  } cases[] = {
      {"item_r's price", s.items[0].at(0).price, 10},
      {"item_d's price", s.items[1].at(0).price, 20},
      {"item_u's price", s.items[2].at(0).price, 30},
      {"item_x's price", s.items[3].at(0).price, 40},
      {"item_t's price", s.items[4].at(0).price, 50},
      {"item_e's price, every bit", s.items[5].at(0).price, 0xFFFFFFFF},
      {"an item's skill", static_cast<std::uint32_t>(s.items[0][0].skill), 7},
      {"an item's code", s.items[0][0].code, 0x31303052},
      {"an item's fourth word", s.items[0][0].word, 0xBBBB},
      {"a skill's flags", row.flags, 0x10001},
      {"a skill's SP cost", static_cast<std::uint32_t>(row.sp_cost), 12},
      {"a skill's reach", row.range(), std::bit_cast<std::uint32_t>(150.0f)},
      {"a skill's block's fourth word", le::u32(row.block.data() + 12), 0x80000044},
      {"an enemy skill's flags", e.skills[3].flags, 0x10001},
      {"an equipment code", s.head.at(0).code, 0x31303048},
      {"an equipment rating", s.head.at(0).rating, 5},
      {"a foe's flags", e.row.head.flags, 0x40},
      {"a foe's kind source", static_cast<std::uint32_t>(e.row.head.kind_source), 0xFFFFFFFD},
      {"a foe's body radius", e.row.head.body_radius, std::bit_cast<std::uint32_t>(60.0f)},
      {"a foe's id", e.row.head.id, 9},
      {"a foe's level", static_cast<std::uint64_t>(e.row.head.level), 12},
      {"a kind block's first word", e.kind_block.a, 0x0000000200000001},
      {"a kind block's second word", e.kind_block.b, 0xFFFFFFFF00000003},
      {"a kind block's reference", e.kind_block.reference.value_or(0), 0x00615000},
      {"an enemy's last word", e.words[2], 0x0000000900000008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_EQ(row.motion_name, sjis::encode("ANM_slash"));
  // A NULL reference is none; the lists behind the two addresses are not in the file.
  EXPECT_FALSE(s.enemies[1].kind_block.reference.has_value());
  EXPECT_TRUE(row.parts.empty());
  EXPECT_TRUE(e.kind_block.entry_list.empty());
}

// Each race's first row should equal the sum of the sizes before it, starting from 0: sizes 3, 2,
// 4 ask for first rows 0, 3, 5. A mismatch is only a warning, and the races are kept.
TEST(BattleTables, RacesWhoseFirstRowsAreNotTheRunningTotalsAreLoggedOnce) {
  log::install(*log::Filter::parse("warn"));
  (void)log::ConsoleLog::take();
  // The third case is wrong in two rows, 4 for 3 and 9 for 5, yet expects one line: the warning is
  // per table, not per row.
  struct Case {
    const char* name;
    std::vector<qrEnemyRace> races;
    std::size_t lines;
  } cases[] = {
      {"running totals", {{0, 3}, {3, 2}, {5, 4}}, 0},
      {"no races", {}, 0},
      {"two rows off", {{0, 3}, {4, 2}, {9, 4}}, 1},
      {"a first row past 0", {{1, 3}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableSources s = testkit::sources();
    s.races = c.races;
    const Tables t = testkit::tables(std::move(s));
    EXPECT_EQ(t.races.size(), c.races.size());
    // Taking the lines also empties the log, so each case counts its own.
    const std::vector<std::string> lines = log::ConsoleLog::take();
    ASSERT_EQ(lines.size(), c.lines);
    if (c.lines) {
      EXPECT_NE(lines[0].find("races: first rows and sizes disagree"), std::string::npos) << lines[0];
    }
  }
}

TEST(BattleTables, AnUnidentifiedDiscGivesItsErrorUnchanged) {
  TOVEL_NEED_TOOL("xorriso");
  const auto dir = test::scratch_dir("battle_tables");
  test::IsoTree tree;
  tree.text("README.TXT", "no game here");
  ASSERT_TRUE(tree.write(dir / "blank.iso"));
  auto source = DiscSource::open(dir / "blank.iso");
  ASSERT_TRUE(source) << source.error().display();
  // A second opening of the same image supplies the expected error, apart from the source handed
  // to the calls under test.
  auto again = DiscSource::open(dir / "blank.iso");
  const DataResult<Volume> volume = again->volume();
  ASSERT_FALSE(volume);
  const DataResult<Tables> tables = Tables::for_source(*source);
  ASSERT_FALSE(tables);
  EXPECT_EQ(tables.error(), volume.error());
  // The tables passed in are good samples, which leaves the disc as the cause of the failure.
  const DataResult<AreaBattleLists> lists = area_battle_lists(*source, testkit::tables());
  ASSERT_FALSE(lists);
  EXPECT_EQ(lists.error(), volume.error());
}

}  // namespace
}  // namespace tovel::battle

/*
 * Checks how raw enemy and boss rows from the case_volume fixture become CodexEnemy values, and
 * how guard ids are put into words. An ordinary row is read together with its index and the family
 * sizes, which decide what it drains into; a boss row takes an index and a separate row number
 * instead. Expected values mirror the fixture's rows, so a change there must be matched here.
 */
#include "tovel/codex/enemy.h"

#include <gtest/gtest.h>

#include <array>
#include <memory_resource>
#include <optional>
#include <string>
#include <vector>

#include "codex_fixture.h"

namespace tovel::codex {
namespace {

TEST(CodexEnemy, ReadsAnOrdinaryRow) {
  const test::FixtureGroups f = test::case_volume();
  // Two families: indexes 0 to 1 and 2 to 4, five enemies in total.
  const std::vector<std::int32_t> sizes = {2, 3};
  const CodexEnemy e = CodexEnemy::from_enemy_row(1, f.battle.enemies[1], sizes);
  EXPECT_EQ(spans_text(e.name), "Foe 1");
  // Zero stats are left out, a negative one stays.
  EXPECT_EQ(e.stats, (StatValues{{6, 9}, {13, -2}, {3, 50}, {16, 7}}));
  EXPECT_EQ(e.added_effects, (AddedEffects{{1, 3}}));
  // Mask 0x0103: physical and magic guards, turned off.
  EXPECT_EQ(e.guards, (EnemyGuards{6, 7}));
  EXPECT_TRUE(e.guards_off);
  // 0xA0005 is item (2, 0, 5); 0x100000 names nothing; 0x60002 is armour (1, 0, 2).
  EXPECT_EQ(e.drain_items, (DrainItems{{0, {2, 0, 5}}, {2, {1, 0, 2}}}));
  ASSERT_EQ(e.attacks.size(), 2u);
  EXPECT_EQ(spans_text(e.attacks[0]), "Bite");
  EXPECT_EQ(spans_text(e.attacks[1]), "Roar");
  EXPECT_EQ(e.casts, (EnemyCasts{1, 5}));
  EXPECT_FALSE(e.has_protect);  // gauge -1
  // The protect values are read even though the enemy has no gauge.
  EXPECT_EQ(e.protect_physical, 0x20);
  EXPECT_EQ(e.protect_magic, 0x10);
  EXPECT_EQ(e.behaviour, (EnemyBehaviour{15.0f, 30.0f, 60.0f, 2.0f, 90, 3}));
  EXPECT_EQ(e.gp, 250);
  EXPECT_FALSE(e.linked);
  // Row 1 is the second of the first family: it drains into row 0.
  EXPECT_TRUE(e.has_drained_form);
  EXPECT_EQ(e.drained_form, 0);
  EXPECT_FALSE(e.drain_form);
  EXPECT_EQ(e.level, 12);
  EXPECT_EQ(e.exp, 40);
  EXPECT_EQ(e.hp, 300);
  EXPECT_EQ(e.sp, 20);
  EXPECT_EQ(e.index, 1);
  EXPECT_EQ(e.row, 1);
  EXPECT_FALSE(e.boss);
}

// The attack names are the first texts of the four skill records, in order, those blank
// or missing left out wherever they sit; a name that runs long keeps all its bytes, and a
// record's later texts are never a name.
TEST(CodexEnemy, AttackNamesAreTheFirstTextsNotBlank) {
  // The leading #G is markup that spans_text drops, so the expected name starts at "A bite".
  const std::string long_name = "#GA bite whose name runs well past the inside room";
  struct Case {
    const char* name;
    std::array<std::optional<std::vector<std::string>>, 4> texts;  // none: no texts at all
    std::vector<std::string> attacks;
  } kCases[] = {
      {"no texts", {}, {}},
      {"all four kept", {{{{"Bite"}}, {{long_name}}, {{"Roar", "help"}}, {{"#RFire"}}}},
       {"Bite", "A bite whose name runs well past the inside room", "Roar", "Fire"}},
      {"blank ones first, between and last",
       {{{{" "}}, {{"Claw"}}, {{"#R  "}}, {{"\t"}}}}, {"Claw"}},
      {"empty lists and empty first texts", {{{std::vector<std::string>{}}, {{""}}, {{"", "Help"}}, {{"Tail"}}}},
       {"Tail"}},
      {"a long one after blanks, a blank after it", {{std::nullopt, {{"   "}}, {{long_name}}, {{" "}}}},
       {"A bite whose name runs well past the inside room"}},
  };
  const test::FixtureGroups base = test::case_volume();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case keeps the texts the changed row refers to, so it has to stay
    // alive until the row has been read.
    test::FixtureGroups f = test::case_volume();
    qrEnemyTable row = base.battle.enemies[1];
    // This order is the order in which the names must come out.
    qrSkillParam* const records[] = {&row.skill.atc0, &row.skill.atc1, &row.skill.ski0, &row.skill.ski1};
    for (std::size_t k = 0; k < 4; ++k) {
      // Clears the fixture's own texts first; a case without texts then leaves the record with
      // none, which differs from an empty list but must also give no name.
      records[k]->str.reset();
      if (!c.texts[k]) continue;
      std::vector<std::string_view> kept;
      for (const std::string& t : *c.texts[k]) kept.push_back(f.keep(t));
      records[k]->str = kept;
    }
    std::pmr::monotonic_buffer_resource arena;
    // Each case runs without a memory resource and with an arena, and the names must be equal. The
    // arena is declared outside this loop so that it outlives the enemies built in it.
    for (std::pmr::memory_resource* where : {static_cast<std::pmr::memory_resource*>(nullptr),
                                             static_cast<std::pmr::memory_resource*>(&arena)}) {
      const CodexEnemy e = CodexEnemy::from_enemy_row(1, row, std::vector<std::int32_t>{2, 3}, where);
      std::vector<std::string> names;
      for (const GameText& a : e.attacks) names.push_back(spans_text(a));
      EXPECT_EQ(names, c.attacks);
    }
  }
}

// An enemy inside a family drains into the family's first index, so 4 gives 2, and that first one
// is marked as a drain form instead. Index 9 lies past both families and gives their total, 5. Row
// 3 would give 2 by its place, but its marker overrides that with 17. Indexes from 203 follow a
// rule of their own, whatever the sizes.
TEST(CodexEnemy, DrainedFormsAndFamilies) {
  const test::FixtureGroups f = test::case_volume();
  const std::vector<std::int32_t> sizes = {2, 3};
  const qrEnemyTable plain;
  struct Case {
    const char* name;
    std::uint16_t index;
    const qrEnemyTable* row;
    bool has_form;
    std::uint16_t form;
    bool drain_form;
  } kCases[] = {
      {"the first of a family", 0, &plain, false, 0, true},
      {"the first of the second family", 2, &plain, false, 0, true},
      {"inside the second family", 4, &plain, true, 2, false},
      {"marker 64 names its own form", 3, &f.battle.enemies[3], true, 17, false},
      {"203 is its own form", 203, &plain, false, 0, false},
      {"204 drains into 203", 204, &plain, true, 203, false},
      {"206 drains into 203", 206, &plain, true, 203, false},
      {"beyond every family: the total", 9, &plain, true, 5, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CodexEnemy e = CodexEnemy::from_enemy_row(c.index, *c.row, sizes);
    EXPECT_EQ(e.has_drained_form, c.has_form);
    // The form has a meaning only when the flag is set; the 0 in the other cases is a filler and
    // is not compared.
    if (c.has_form) {
      EXPECT_EQ(e.drained_form, c.form);
    }
    EXPECT_EQ(e.drain_form, c.drain_form);
  }
  const CodexEnemy linked = CodexEnemy::from_enemy_row(3, f.battle.enemies[3], sizes);
  EXPECT_TRUE(linked.linked);
  EXPECT_EQ(linked.gp, 0);
  // A gauge of 0 is a gauge.
  EXPECT_TRUE(linked.has_protect);
  EXPECT_EQ(linked.gauge, 0);
}

TEST(CodexEnemy, ReadsABossRow) {
  const test::FixtureGroups f = test::case_volume();
  // The index 305 and the row 0 differ here, so swapping the two arguments would show in the last
  // checks.
  const CodexEnemy e = CodexEnemy::from_boss_row(305, 0, f.battle.bosses[0]);
  // Compared as parsed text, not through spans_text, so the #R markup counts too.
  EXPECT_EQ(e.name, GameText::parse("#RGreat Eye"));
  // Only the first drain word counts.
  EXPECT_EQ(e.drain_items, (DrainItems{{0, {2, 5, 1}}}));
  EXPECT_EQ(e.behaviour.target_mode, 255);
  EXPECT_TRUE(e.attacks.empty());
  EXPECT_TRUE(e.casts.empty());
  // No family sizes are passed for a boss, and both drain flags stay false.
  EXPECT_FALSE(e.has_drained_form);
  EXPECT_FALSE(e.drain_form);
  EXPECT_FALSE(e.linked);
  EXPECT_TRUE(e.boss);
  EXPECT_TRUE(e.has_protect);
  EXPECT_EQ(e.gauge, 120);
  EXPECT_EQ(e.gp, 5000);
  EXPECT_EQ(e.level, 40);
  EXPECT_EQ(e.index, 305);
  EXPECT_EQ(e.row, 0);
}

// The first words name what is blocked and the second the stat that must be lowered to lift the
// guard. Ids 6 and 7 pair with a defence, the element ids with a resistance.
TEST(CodexEnemy, GuardWords) {
  EXPECT_EQ(guard_words(6), (std::pair<std::string, std::string>{"physical attacks", "physical defence"}));
  EXPECT_EQ(guard_words(7), (std::pair<std::string, std::string>{"magic", "magic defence"}));
  EXPECT_EQ(guard_words(2), (std::pair<std::string, std::string>{"Fire attacks", "Fire resistance"}));
  EXPECT_EQ(guard_words(5), (std::pair<std::string, std::string>{"Darkness attacks", "Darkness resistance"}));
}

}  // namespace
}  // namespace tovel::codex

/*
 * Checks the sentences an enemy's page shows, using a codex filled by hand so that each expected
 * row can be traced to a number set here. enemy_codex puts an ordinary enemy at index 0 and a boss
 * at index 1, enemy_page turns one of them into titled sections, and rows_of reduces a section to
 * plain strings. The first test reads the codex as volume 1 and the second as volume 0, because
 * the guards are worded differently between them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"

namespace tovel::codex {
namespace {

// An unknown title and a section without rows both give an empty list. Each block must hold a
// CodexRow: std::get throws on another kind, which fails the test.
std::vector<std::string> rows_of(const CodexPage& page, std::string_view title) {
  std::vector<std::string> out;
  for (const CodexSection& s : page.sections)
    if (s.title == title)
      for (const CodexBlock& b : s.blocks) out.push_back(row_text(std::get<CodexRow>(b)));
  return out;
}

bool has_section(const CodexPage& page, std::string_view title) {
  return std::ranges::any_of(page.sections, [&](const CodexSection& s) { return s.title == title; });
}

Codex enemy_codex(std::uint8_t volume) {
  Codex c;
  c.volume = volume;
  CodexEnemy goblin;
  goblin.name = GameText::parse("Goblin");
  goblin.level = 7, goblin.hp = 120, goblin.sp = 10, goblin.exp = 0, goblin.gp = 5;
  // Pairs of stat id and value: 6 is physical attack, 11 magic defence, 2 and 3 the Fire and Wood
  // resistances. The pair 14, 9 is in no expected row, so the exact comparison also proves it is
  // left out.
  goblin.stats = {{6, 40}, {11, 12}, {2, 30}, {3, -20}, {14, 9}, {15, 5}};
  goblin.added_effects = {{2, 150}, {0, -3}, {4, 7}};
  goblin.guards = {6, 2};
  goblin.guards_off = true;
  goblin.has_protect = true, goblin.gauge = 60, goblin.protect_physical = 8, goblin.protect_magic = 4;
  goblin.behaviour = {1500, 2.5f, 300, 12.25f, 45, 1};
  goblin.has_drained_form = true, goblin.drained_form = 1;
  goblin.attacks = {GameText::parse("Bite"), GameText::parse("Claw")};
  // Only skill 0 exists below, so the page names it Fire and falls back to the number for 5.
  goblin.casts = {0, 5};
  CodexEnemy boss;
  boss.name = GameText::parse("Warden");
  boss.index = 1, boss.boss = true, boss.level = 30;
  boss.drain_items = {{0, {2, 0, 3}}};
  c.enemies = {goblin, boss};
  CodexSkill fire;
  fire.name = GameText::parse("Fire");
  c.skills = {fire};
  // Entries are out of order on purpose: the two for server 0 must merge into one Delta row, and
  // story areas must come after generated ones. Floors count from 0, so floors 1 and 2 read as
  // "floors 2-3".
  c.appearances[0] = {AreaAppearance{20, {}}, GeneratedAppearance{0, 2}, GeneratedAppearance{3, 1},
                      GeneratedAppearance{0, 4}, AreaAppearance{99, {{0, 0}, {2, 1}, {2, 2}}}};
  // Number 20 ties this record to the first appearance above and supplies the words #1 #2 #4; area
  // 99 has no record and is shown by number.
  c.areas.story_areas = {{1, {1, 2, 4}, 20, 1, 1}};
  return c;
}

TEST(CodexEnemyPage, RulesInWordsForAnOrdinaryEnemy) {
  const Codex c = enemy_codex(1);
  const CodexPage page = enemy_page(c, 0);
  EXPECT_EQ(rows_of(page, "The enemy"),
            (std::vector<std::string>{"Level 7, 120 HP, 10 SP", "Gives 0 experience and 5 GP",
                                      "Physical attack 40, Magic defence 12", "Element resistance: Fire 30, Wood -20",
                                      "Status resistance: Spirit resistance 5"}));
  const auto protect = rows_of(page, "Protect");
  ASSERT_EQ(protect.size(), 4u);
  EXPECT_EQ(protect[0], "Gauge 60: full, its protect breaks (Protect Break)");
  EXPECT_NE(protect[2].find("hit rate over 100"), std::string::npos);
  EXPECT_EQ(rows_of(page, "Guards"), (std::vector<std::string>{"Its guards are turned off"}));
  const auto added = rows_of(page, "Added effects");
  ASSERT_EQ(added.size(), 3u);
  // The sentence keeps the raw value while the chance is held to 0 through 100: 150 gives 100, and
  // -3 below gives 0.
  EXPECT_EQ(added[0], "Critical hit 150: a 100 in 100 chance its hit does double damage");
  EXPECT_EQ(added[1], "Life drain -3: a 0 in 100 chance it takes half the damage as HP");
  EXPECT_NE(added[2].find("its own 7 is the chance"), std::string::npos);
  EXPECT_EQ(rows_of(page, "Behaviour"),
            (std::vector<std::string>{"Goes for the party member in sight with the least HP",
                                      "Sees 1500 away; turns back 2.5 from where it appeared, to within 300",
                                      "Top speed 12.25 a frame",
                                      "Waits 45 frames (0.8 s) between attacks, and 8 more for each enemy fighting"}));
  EXPECT_EQ(rows_of(page, "Quell Drain"), (std::vector<std::string>{"Drained, it becomes Warden"}));
  EXPECT_EQ(rows_of(page, "Skills"), (std::vector<std::string>{"Attacks: Bite and Claw", "Casts Fire and skill 5"}));
  EXPECT_EQ(rows_of(page, "Where it appears"),
            (std::vector<std::string>{"In generated areas on the Sigma with Water fields, by their battle level",
                                      "In generated areas on the Delta with Fire and Thunder fields, by their battle level",
                                      "Theta #1 #2 #4: ", "Story area 99: the field and floors 2-3"}));
}

TEST(CodexEnemyPage, ABossAndTheEdges) {
  const Codex c = enemy_codex(0);
  const CodexPage boss = enemy_page(c, 1);
  EXPECT_EQ(rows_of(boss, "The enemy"), (std::vector<std::string>{"Level 30, 0 HP, 0 SP, a boss"}));
  EXPECT_EQ(rows_of(boss, "Protect"), (std::vector<std::string>{"No protect gauge: it cannot be Protect Broken"}));
  EXPECT_FALSE(has_section(boss, "Behaviour"));
  EXPECT_EQ(rows_of(boss, "Quell Drain"), (std::vector<std::string>{"Commonitem 10 3", "A boss always gives this one."}));
  // Volume 1 lists the guards even when they are turned off.
  EXPECT_EQ(rows_of(enemy_page(c, 0), "Guards"),
            (std::vector<std::string>{
                "Takes no damage from physical attacks, nor protect, until its physical defence is lowered below its own",
                "Takes no damage from Fire attacks, nor protect, until its Fire resistance is lowered below its own"}));
  // Index 2 is one past the last enemy and gives a page without sections.
  EXPECT_TRUE(enemy_page(c, 2).sections.empty());
  // The wait's seconds: an exact half goes to the even digit.
  struct Case {
    // At 60 frames a second, 15 is 0.25 and 45 is 0.75, the two halves that round in opposite
    // directions; 90 is exactly 1.5.
    std::int32_t frames;
    const char* seconds;
  } kCases[] = {{15, "(0.2 s)"}, {45, "(0.8 s)"}, {90, "(1.5 s)"}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.frames);
    EXPECT_NE(behaviour_texts({0, 0, 0, 0, k.frames, 0})[3].find(k.seconds), std::string::npos);
  }
}

}  // namespace
}  // namespace tovel::codex

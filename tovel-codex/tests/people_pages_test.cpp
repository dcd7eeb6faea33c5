/*
 * Builds the pages of skills and party members from a small codex made by hand and compares their
 * section titles and row texts with the expected ones. people_codex supplies the records, a page
 * function turns one of them into sections, and section_rows flattens a section into strings. The
 * gift test also adds a third member, a table of wishes and the index of who takes which item.
 */
#include <gtest/gtest.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"

namespace tovel::codex {
namespace {

// Gathers the rows under a title in page order. An absent section gives the same empty list as one
// with no rows, so absence is checked through titles or sections.empty() where it matters. A block
// that isn't a row makes std::get throw, which fails the test.
std::vector<std::string> section_rows(const CodexPage& page, std::string_view title) {
  std::vector<std::string> out;
  for (const CodexSection& s : page.sections)
    if (s.title == title)
      for (const CodexBlock& b : s.blocks) out.push_back(row_text(std::get<CodexRow>(b)));
  return out;
}

std::vector<std::string_view> titles(const CodexPage& page) {
  std::vector<std::string_view> out;
  for (const CodexSection& s : page.sections) out.push_back(s.title);
  return out;
}

// A hand-made codex: pages read nothing but its records and indexes.
Codex people_codex(std::uint8_t volume) {
  Codex c;
  c.volume = volume;
  CodexItem blade;
  blade.name = GameText::parse("Blade");
  blade.key = {0, 0, 0};
  blade.taught_skills = {1};
  CodexItem potion;
  potion.name = GameText::parse("Potion");
  potion.key = {2, 0, 3};
  potion.cast_skill = 1;
  c.items = {blade, potion};
  CodexSkill plain;
  plain.sp_cost = 4;
  plain.range = 10;
  plain.area = 0;
  plain.on_party = true;
  // Starts as a copy of the plain skill, so the cost of 4 carries over, and on_party has to be set
  // back to false below.
  CodexSkill full = plain;
  full.index = 1;
  full.name = GameText::parse("Flare");
  full.kinds = {1, 3, 5};
  full.elements = {{2, 30}, {5, -4}};
  full.range = 1.2f;
  full.area = 0.5f;
  full.on_party = false;
  full.help = {GameText::parse("Burns."), GameText{}};
  c.skills = {plain, full};
  CodexEnemy caster;
  caster.name = GameText::parse("Goblin");
  caster.index = 0;
  caster.casts = {1};
  c.enemies = {caster};
  CodexMember hero;
  hero.class_ = 9;
  hero.start_level = 1, hero.start_hp = 100, hero.start_sp = 50;
  hero.hp_growth = -1, hero.sp_growth = 0;
  hero.growth = {{6, 2}, {11, 1}};
  // The second key has no record in this codex, so the page must leave it out instead of showing
  // an empty name.
  hero.wears = {{0, 0, 0}, {1, 2, 9}};
  CodexMember second = hero;
  second.index = 1;
  second.class_ = 2;
  c.members = {hero, second};
  // One item's sources feed two sections of member 1's page: what that member carries at the start
  // and what they offer in trade.
  c.sources[{2, 0, 3}] = {NewGameSource{1, 1, 3}, OfferedSource{0, 1}};
  return c;
}

// Rows and sections with nothing to say are left out: skill 0 has no kinds, elements, help or
// givers and shows two rows in one section. An empty help line is still a row. Skill 2 is past the
// end and gives a page with no sections.
TEST(CodexSkillPage, CostKindsElementsAndWhoGivesIt) {
  const Codex c = people_codex(0);
  const CodexPage plain = skill_page(c, 0);
  EXPECT_EQ(titles(plain), (std::vector<std::string_view>{"Skill"}));
  EXPECT_EQ(section_rows(plain, "Skill"),
            (std::vector<std::string>{"4 SP, attack 0, accuracy 0", "Range 10, area 0, on the party"}));
  const CodexPage full = skill_page(c, 1);
  EXPECT_EQ(titles(full), (std::vector<std::string_view>{"Skill", "Help", "Given by", "Cast by"}));
  EXPECT_EQ(section_rows(full, "Skill"), (std::vector<std::string>{"4 SP, attack 0, accuracy 0", "magic, area, weakens",
                                                                   "Fire 30, Darkness -4", "Range 1.2, area 0.5"}));
  EXPECT_EQ(section_rows(full, "Help"), (std::vector<std::string>{"Burns.", ""}));
  EXPECT_EQ(section_rows(full, "Given by"), (std::vector<std::string>{"Blade and Potion"}));
  EXPECT_EQ(section_rows(full, "Cast by"), (std::vector<std::string>{"Goblin"}));
  EXPECT_TRUE(skill_page(c, 2).sections.empty());
}

// Growth is written with its sign, zero as +0, and class 9 reads as "no class". Kinds 14 and 17
// have no name and fall back to their number.
TEST(CodexMemberPage, StartGrowthWearsAndCarries) {
  const Codex c = people_codex(0);
  const CodexPage hero = member_page(c, 0);
  EXPECT_EQ(section_rows(hero, "At a new game's start"), (std::vector<std::string>{"no class, level 1, 100 HP, 50 SP"}));
  EXPECT_EQ(section_rows(hero, "Each level adds"),
            (std::vector<std::string>{"-1 HP, +0 SP", "Physical attack +2, Magic defence +1"}));
  EXPECT_EQ(section_rows(hero, "Wears"), (std::vector<std::string>{"Blade"}));  // (1, 2, 9) is not an item
  const CodexPage second = member_page(c, 1);
  EXPECT_EQ(section_rows(second, "Carries"), (std::vector<std::string>{"3 xPotion"}));
  EXPECT_EQ(section_rows(second, "Offers in trade"), (std::vector<std::string>{"Potion"}));
  EXPECT_TRUE(member_page(c, 2).sections.empty());
  EXPECT_EQ(stat_name(14), "stat 14");
  EXPECT_EQ(stat_name(17), "stat 17");
}

TEST(CodexMemberPage, GiftRowsByVolume) {
  FieldUi ui;
  ui.gift_wants.assign(2, {});
  // Entries hold the index before the category: 3 in category 10 is the key (2, 0, 3), Potion.
  // Rows start at member 1, so member 2 has row 1. Read as an item, that blank row means index 0
  // of category 0, which is Blade, hence the last case's text.
  ui.gift_wants[0][0] = {3, 10, 0};  // member 1 wants (2, 0, 3); member 2's row is blank
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::uint16_t member;
    bool wants;
    std::vector<std::string> rows;
  } kCases[] = {
      {"volume 1 with no wish", 0, 1, false, {}},
      {"volume 1", 0, 1, true,
       {"Potion", "Worth 50000 to them, the most thanks; any other gift is worth its price at their rate for its kind"}},
      {"volume 2", 1, 0, true,
       {"Potion", "A wanted gift is worth 50000 to them unless it is equipment they already carry or wear; any other "
                  "gift is weighed by its price against their best of its kind"}},
      {"volume 2's blank row", 1, 2, false,
       {"None chosen: their row of the game's table is blank, and the game's check still matches a blank entry, so "
        "Blade counts as wanted (worth 50000 unless they carry or wear one)"}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    // Made anew for each case, so a taker added for one doesn't reach the next.
    Codex c = people_codex(k.volume);
    CodexMember third = c.members[1];
    third.index = 2;
    c.members.push_back(third);
    c.areas.fieldui = &ui;
    // The listed wish comes from this index: the first case leaves it out and expects no rows,
    // although the table above holds an entry for that member.
    if (k.wants) c.takers[{2, 0, 3}] = {GiftTaker{k.member}};
    EXPECT_EQ(section_rows(member_page(c, k.member), "Wants as a gift"), k.rows);
  }
}

}  // namespace
}  // namespace tovel::codex

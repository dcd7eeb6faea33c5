// The skill menu a step at a time: the remembered page against the page count, the rows
// past the list, the points at the cost, the warnings and their texts, an empty page and
// the grey rows.
#include <gtest/gtest.h>

#include "menu_rig.h"
#include "tovel/battle/tables.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/skill.h"

namespace tovel::fieldui {
namespace skill_menu_test {

using testing::MenuRig;
using testing::text_bytes;

// Drives skill_update one frame at a time through SkillRig and reads the controller's words, the
// list and the sounds after each step. The rig builds a skill table and a save whose first member
// knows two skills, both on page 0. Tests that press a button first take one step without input,
// which clamps the page and brings the menu to step 1; the warning test sets step 2 by hand
// instead. The grey rows are checked after a draw as well as a step.
constexpr std::uint16_t kPartySkill = 7, kDrain = 2;

struct SkillRig : MenuRig {
  explicit SkillRig(std::int32_t volume = testing::kSmallVolume) : MenuRig(4, volume) {
    // Works on a copy of the tables and then swaps the pointer, so the edits below stay inside
    // this rig.
    auto tables = std::make_shared<battle::Tables>(*state->personal.menus.tables);
    tables->skills.resize(200);
    tables->skills[kPartySkill].block[0] = 3;  // acts on the party
    tables->skills[kPartySkill].sp_cost = 12;
    tables->skills[kPartySkill].name = text_bytes("Heal");
    // Both on the first page.
    tables->skills[kPartySkill].flags = tables->skills[kDrain].flags = 1;
    state->personal.menus.tables = tables;
    const std::size_t slots = skill_slots_offset(0);
    // 0xFFFF marks an empty slot. The slots are 16-bit words, hence 2 * j, and all are emptied
    // before the two known skills go in.
    for (std::size_t j = 0; j < kSkillSlots; ++j) save().set_u16(slots + 2 * j, 0xFFFF);
    save().set_u16(slots, kPartySkill);
    save().set_u16(slots + 2, kDrain);
    // Entry n holds the two texts of warning n, all different so a test can tell which one reached
    // the box.
    state->personal.skill_help = {{text_bytes("w0"), text_bytes("w0b")},
                                  {text_bytes("w1"), text_bytes("w1b")},
                                  {text_bytes("w2"), text_bytes("w2b")},
                                  {text_bytes("w3"), text_bytes("w3b")}};
    list().rows_shown = 6;
    list().width = 12;
    list().parent = 0;
    input.skill_use = true;
  }
  std::optional<MenuStep> step(std::uint32_t pressed = 0) { return MenuRig::step(&skill_update, pressed); }
};

// There are five pages, or six when the bracelet byte is set outside volume 0. A remembered page
// outside the range, even a negative one, becomes the last page: -2 of five gives 4, and 9 of six
// gives 5.
TEST(SkillMenu, TheRememberedPageStaysInsideThePageCount) {
  struct Case {
    const char* name;
    std::int32_t volume;
    std::uint8_t bracelet;
    std::int16_t remembered, page, count, page_word;
  } kCases[] = {
      {"page 5 without the extra page", 1, 0, 5, 4, 5, 3}, {"page 5 with it", 1, 1, 5, 5, 6, 1},
      {"the first volume has none", 0, 1, 5, 4, 5, 3},    {"negative", 1, 0, -2, 4, 5, 3},
      {"past the end", 1, 1, 9, 5, 6, 1},                 {"page 2", 1, 1, 2, 2, 6, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SkillRig r(c.volume);
    r.save().set_u8(kBraceletByte, c.bracelet);
    // cursor_column is the page in this menu. It is set before the first step because that step
    // does the clamping.
    r.list().cursor_column = c.remembered;
    r.step();
    EXPECT_EQ(r.list().cursor_column, c.page);
    EXPECT_EQ(r.list().extra_a, c.count);
    EXPECT_EQ(r.ctrl().menu_words.skill_page, c.page_word);
    EXPECT_EQ(r.ctrl().step, 1);
  }
}

// Points equal to the cost are enough: 12 against 12 opens the target menu, 11 gives warning 1.
// The bracelet byte bars the drain, with warning 2 in volume 1 and 3 in volume 3.
TEST(SkillMenu, ConfirmChoosesOrWarns) {
  struct Case {
    const char* name;
    std::int32_t volume;
    bool skill_use;
    std::uint16_t points;
    std::int16_t row;
    std::uint8_t bracelet;
    std::int16_t warning;  // -1: the target menu is requested
  } kCases[] = {
      {"exactly the cost", 1, true, 12, 0, 0, -1},   {"one point short", 1, true, 11, 0, 0, 1},
      {"no skills here", 1, false, 99, 0, 0, 0},      {"drain barred", 1, true, 99, 1, 1, 2},
      {"drain barred, fourth volume", 3, true, 99, 1, 1, 3}, {"drain free", 1, true, 99, 1, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SkillRig r(c.volume);
    r.input.skill_use = c.skill_use;
    r.input.party[0]->sp = c.points;
    r.save().set_u8(kBraceletByte, c.bracelet);
    r.step();
    r.list().cursor_row = c.row;
    r.step(r.confirm());
    // The same single sound plays whether the skill is accepted or refused.
    EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{18});
    if (c.warning < 0) {
      EXPECT_EQ(r.ctrl().requested, 65);
      // The target menu's list gets this menu, 4, as its parent.
      EXPECT_EQ(r.ctrl().lists[65].parent, 4);
    } else {
      EXPECT_EQ(r.ctrl().requested, 4);
      EXPECT_EQ(r.ctrl().step, 2);
      // sub_counter carries the warning's number into step 2, which looks up the text.
      EXPECT_EQ(r.ctrl().sub_counter, c.warning);
      EXPECT_EQ(r.ctrl().window_state, 3);
    }
  }
}

TEST(SkillMenu, ARowPastTheListSelectsNothing) {
  SkillList skills;
  skills.fill(0xFFFF);
  for (std::uint16_t i = 0; i < 20; ++i) skills[i] = std::uint16_t(100 + i);
  // A hole inside the list must read as no skill, just like the rows after the twentieth; row -1
  // reads as row 0.
  skills[3] = 0xFFFF;
  struct Case {
    std::int32_t row;
    std::optional<std::uint16_t> skill;
  } kCases[] = {{-1, 100}, {0, 100}, {3, std::nullopt}, {19, 119}, {20, std::nullopt}, {31, std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(skill_at_row(skills, c.row), c.skill);
  }
  // Confirm with nothing under the cursor only shows an empty help.
  SkillRig r;
  // Page 3 is empty because both skills have only the first page's flag.
  r.list().cursor_column = 3;
  r.step();
  r.step(r.confirm());
  EXPECT_EQ(r.ctrl().requested, 4);
  EXPECT_EQ(r.ctrl().step, 1);
  EXPECT_FALSE(r.ctrl().box.lines[0].has_value());
}

TEST(SkillMenu, OnlyTheBarredDrainWarningShowsItsSecondText) {
  struct Case {
    std::int16_t warning;
    const char* first;
    bool second;
  } kCases[] = {{0, "w0", false}, {1, "w1", false}, {2, "w2", true}, {3, "w3", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.warning);
    SkillRig r;
    r.ctrl().step = 2;
    r.ctrl().sub_counter = c.warning;
    // Step 2 with window state 0 shows the text at once and moves on to step 3.
    r.ctrl().window_state = 0;
    r.step();
    EXPECT_EQ(r.ctrl().step, 3);
    ASSERT_TRUE(r.ctrl().box.lines[0].has_value());
    EXPECT_EQ(*r.ctrl().box.lines[0], text_bytes(c.first));
    EXPECT_EQ(r.ctrl().box.lines[1].has_value(), c.second);
  }
}

TEST(SkillMenu, AnEmptyPageKeepsOneItemAndGreyRowsFollowTheRules) {
  SkillRig r;
  // Starts on an empty page with the cursor on row 4, which must come back to row 0, the one item
  // kept.
  r.list().cursor_column = 3;
  r.list().cursor_row = 4;
  r.step();
  EXPECT_EQ(r.list().item_count, 1);
  EXPECT_EQ(r.list().cursor_row, 0);

  struct Case {
    const char* name;
    bool skill_use;
    std::uint16_t points;
    std::uint32_t grey;  // bit 0 the party skill, bit 1 the drain (no one in reach)
  } kCases[] = {{"usable", true, 12, 0b10}, {"too few points", true, 11, 0b11}, {"no skills here", false, 99, 0b11}};
  // With 12 points the party skill is usable and only the drain is grey, 0b10. With 11, or where
  // skills are not allowed, both bits are set.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SkillRig g;
    g.input.skill_use = c.skill_use;
    g.input.party[0]->sp = c.points;
    g.list().cursor_column = 0;
    g.step();
    g.next();
    skill_draw(*g.state, g.frame);
    EXPECT_EQ(g.ctrl().menu_words.grey_rows, c.grey);
  }
}

TEST(SkillMenu, CancelReturnsToTheParent) {
  SkillRig r;
  r.step();
  // Both buttons are pressed together: cancel wins, so only sound 19 is heard and the parent, 0,
  // is requested.
  r.step(r.cancel() | r.confirm());
  EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{19});
  EXPECT_EQ(r.ctrl().requested, 0);
  EXPECT_EQ(r.ctrl().window_state, 3);
  EXPECT_EQ(r.ctrl().menu_words.skill_page, 3);
}

}  // namespace skill_menu_test
}  // namespace tovel::fieldui

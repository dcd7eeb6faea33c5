// The orders menus through the update driver: the member's rows by the battle flags with
// their refusals, the equipment's refusal codes, a skill's cost against the member's SP,
// and the targets of an order with the member's chat line and the host's kind 47.
#include <gtest/gtest.h>

#include <bit>

#include "party_rig.h"
#include "tovel/battle/tables.h"
#include "tovel/fieldui/menus/chat_member.h"
#include "tovel/fieldui/menus/target_words.h"

namespace tovel::fieldui::testing {
namespace {

// Sent as the second argument of frame, one call for each row the cursor has to go down.
constexpr std::uint32_t kOrderDown = 0x4000;
// Raise has the highest number of the three, so it sets the length of the skill table that
// skills() builds.
constexpr std::int32_t kFireSkill = 7, kHealSkill = 9, kRaiseSkill = 180;

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Member 4 in slot 1, the orders menu over the chat texts.
PartyRig orders_rig(MenuId id, std::int32_t battle, bool break_off) {
  PartyRig p(id);
  chat_texts(*p.rig.state);
  p.slot(1, 4);
  p.rig.input.in_battle = battle;
  p.rig.input.break_off = break_off;
  // The parents form the way back, from 72 and 73 to 71 and from 71 to 3. The tests read it in
  // requested after a cancel, an answered warning or a lost member.
  p.c().lists[71].parent = 3;
  p.c().lists[72].parent = 71;
  p.c().lists[73].parent = 71;
  // orders[0] is the member's row counted from 0, while slot 0 of the party is the player, so row
  // 0 stands for the member in slot 1.
  p.c().orders[0] = 0;
  return p;
}

// Skill rows: fire (a foe skill costing 5), heal (a party skill), raise (180, a party
// skill for the fallen); member 4 holds fire and heal.
void skills(PartyRig& p) {
  // The tables sit behind a shared pointer, so the rows are changed in a copy and the pointer is
  // exchanged afterwards. Another holder of the old tables keeps its rows unchanged.
  auto tables = std::make_shared<battle::Tables>(*p.rig.state->personal.menus.tables);
  // Index 180 needs 181 rows. The resize has to come before named() takes references to rows,
  // because it can move them.
  tables->skills.resize(181);
  auto named = [&](std::int32_t id, const char* name, std::uint32_t mask, std::int32_t cost) {
    battle::SkillRow& r = tables->skills[std::size_t(id)];
    r.name = text_bytes(name);
    // The foe mask 0xE0 contains the bit 0x20 that foe() puts in kind_mask; the mask 1 of the two
    // party skills does not.
    r.block[0] = std::uint8_t(mask);
    r.sp_cost = cost;
    r.flags = 1;  // listed on the first page
  };
  named(kFireSkill, "Fire", 0xE0, 5);
  named(kHealSkill, "Heal", 1, 0);
  named(kRaiseSkill, "Raise", 1, 0);
  p.rig.state->personal.menus.tables = tables;
  SaveData& save = p.rig.save();
  // A member has 40 bytes of skill words, so member 4's begin at 7876 + 160 = 8036 and run for
  // twenty words of two bytes. 0xFFFF marks an empty place; the whole run is emptied before the
  // first two words are filled.
  for (std::size_t i = 0; i < 20; ++i) save.set_u16(7876 + 40 * 4 + 2 * i, 0xFFFF);
  // With fire in the first place it lies under the cursor when the menu opens, and the cost test
  // confirms it without moving.
  save.set_u16(7876 + 40 * 4, kFireSkill);
  save.set_u16(7876 + 40 * 4 + 2, kHealSkill);
}

// The reference depends on n alone, so a test can write foe(3).reference as the expected value
// without keeping the view. The default distance of 100 is well inside the reach of 2200.
CharaView foe(std::int32_t n, float distance = 100) {
  CharaView v;
  v.name = text_bytes("foe" + std::to_string(n));
  v.reference = 0x3000000 + n;
  v.kind_mask = 0x20;
  v.distance = distance;
  v.shown = 1;
  return v;
}

// Each case opens menu 71, walks down to a row and confirms. The outcome is one of three: a
// warning box without an order, an order with its chat line, or the equipment menu.
TEST(OrdersMenu, TheRowsFollowTheBattleFlagsAndAFallenMemberIsRefusedActing) {
  struct Case {
    const char* name;
    std::int32_t battle;
    bool break_off;
    std::int32_t row;
    std::int16_t rows;
    bool refused;
    std::int32_t order;  // kind 47's order when given, else 0
  } kCases[] = {
      {"out of battle: the equipment alone", 0, false, 0, 1, false, 0},
      {"battle: row 0 refused", 1, false, 0, 3, true, 0},
      {"battle: row 2 refused", 1, false, 2, 3, true, 0},
      {"both flags: row 3 refused", 1, true, 3, 6, true, 0},
      {"both flags: row 4 given", 1, true, 4, 6, false, 3},
      {"both flags: row 5 given", 1, true, 5, 6, false, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyRig p = orders_rig(71, c.battle, c.break_off);
    // The member is down in the case out of battle too, and the equipment row is still taken
    // there.
    p.rig.input.party[1]->conditions[0] = 3;
    p.frame();
    EXPECT_EQ(p.c().lists[71].rows_shown, c.rows);
    if (c.battle) {
      // Bit n greys row n: 0x5 is rows 0 and 2, and 0xD adds row 3. Rows 4 and 5 stay open
      // although the member is down.
      EXPECT_EQ(p.c().menu_words.grey_rows, c.break_off ? 0xDu : 0x5u);
    }
    for (std::int32_t i = 0; i < c.row; ++i) p.frame(0, kOrderDown);
    p.frame(p.rig.confirm());
    if (c.refused) {
      // The box needs some frames to reach step 11, and after the answer some more to get back to
      // step 1, hence the waits by until.
      ASSERT_TRUE(p.until([&] { return p.c().step == 11; }));
      EXPECT_EQ(p.box_line(0), "down");
      ASSERT_TRUE(p.answer());
      ASSERT_TRUE(p.until([&] { return p.c().step == 1; }));
      EXPECT_TRUE(p.of_kind(47).empty());
    } else if (c.order != 0) {
      const auto orders = p.of_kind(47);
      ASSERT_EQ(orders.size(), 1u);
      EXPECT_EQ(orders[0].a, member_card(4).reference);
      EXPECT_EQ(orders[0].b, c.order);
      // The row decides both the order and the phrase: row 4 sends order 3 and says p7, row 5
      // sends order 4 and says p8.
      EXPECT_EQ(text_of(*p.of_kind(19).at(0).text), c.order == 3 ? "m04p0 p7 " : "m04p0 p8 ");
      ASSERT_TRUE(p.c().pending);
      EXPECT_EQ(p.c().pending->kind(), 4);
    } else {
      EXPECT_EQ(p.c().requested, 63) << "the member's equipment";
      // What is handed on is the member's number 4, not its slot 1, and it goes into both words.
      EXPECT_EQ(p.c().status_words.member, 4);
      EXPECT_EQ(p.c().orders[3], 4);
    }
  }
}

// Each case alters one field of an otherwise fit member. Codes 1 and 9 share the warning cw2a, so
// the code is checked apart from the line.
TEST(OrdersMenu, TheEquipmentIsRefusedWithItsCodeAndItsWarning) {
  struct Case {
    const char* name;
    void (*set)(CharaView&);
    std::int32_t code;
    std::string line;
  } kCases[] = {
      {"condition c1", [](CharaView& v) { v.conditions[1] = 1; }, 1, "cw2a"},
      {"the word after the maximum SP", [](CharaView& v) { v.after_max_sp = 2; }, 7, "alone"},
      {"gauge 14", [](CharaView& v) { v.gauge = 14; }, 9, "cw2a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyRig p = orders_rig(71, 0, false);
    c.set(*p.rig.input.party[1]);
    // The function is asked directly first; the menu must then store the same code in orders[4]
    // when the row is confirmed.
    EXPECT_EQ(equipment_refusal(&*p.rig.input.party[1]), c.code);
    p.frame();
    // Out of battle the menu has one row, the equipment, so bit 0 is the one to look at.
    EXPECT_EQ(p.c().menu_words.grey_rows & 1u, 1u);
    p.frame(p.rig.confirm());
    EXPECT_EQ(p.c().orders[4], c.code);
    ASSERT_TRUE(p.until([&] { return p.c().step == 11; }));
    EXPECT_EQ(p.box_line(0), c.line);
    EXPECT_NE(p.c().requested, 63);
  }
}

// Fire costs 5, so 5 SP lies on the limit and leads on to the targets in menu 73, while 4 SP stops
// at step 10.
TEST(OrderSkill, ASkillCostingExactlyTheMembersSpIsTaken) {
  for (const std::uint16_t sp : {5, 4}) {
    SCOPED_TRACE(sp);
    PartyRig p = orders_rig(72, 1, false);
    skills(p);
    p.rig.input.party[1]->sp = sp;
    p.frame();
    EXPECT_EQ(p.c().step, 1);
    p.frame(p.rig.confirm());
    if (sp == 5) {
      EXPECT_EQ(p.c().orders[2], kFireSkill);
      EXPECT_EQ(p.c().requested, 73);
    } else {
      EXPECT_EQ(p.c().step, 10);
      EXPECT_NE(p.c().requested, 73);
    }
  }
}

TEST(OrderSkill, AMemberWithoutSkillsIsToldSo) {
  PartyRig p = orders_rig(72, 1, false);
  skills(p);
  // skills() has just filled two of the words, so all twenty are emptied again. The skill table
  // keeps its rows, and the warning comes from the member's words alone.
  for (std::size_t i = 0; i < 20; ++i) p.rig.save().set_u16(7876 + 40 * 4 + 2 * i, 0xFFFF);
  p.frame();
  // The warning stands after the first frame, before any input.
  EXPECT_EQ(p.c().step, 11);
  EXPECT_EQ(p.box_line(0), "cw0a");
  EXPECT_EQ(p.box_line(1), "");
}

// There are 22 foes, of which foe 99 at 2300 is too far; the remaining 21 are cut to 16. For a
// party skill the member in slot 2 is down, so heal finds the player and member 4, and raise finds
// member 6.
TEST(OrderTarget, TheCandidatesAreThePartyForAPartySkillElseTheAreaInReach) {
  struct Case {
    const char* name;
    std::int32_t skill;
    std::int16_t order;
    std::int16_t count;
  } kCases[] = {
      {"a target order: the first 16 foes in reach", -1, 11, 16},
      {"a foe skill: the same", kFireSkill, 5, 16},
      {"a party skill: the player and the member", kHealSkill, 5, 2},
      {"raise: only the fallen", kRaiseSkill, 5, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyRig p = orders_rig(73, 1, true);
    skills(p);
    p.slot(2, 6);
    p.rig.input.party[2]->conditions[0] = 3;
    for (int i = 0; i < 20; ++i) p.rig.input.characters.push_back(foe(i));
    p.rig.input.characters.push_back(foe(99, 2300));  // out of reach
    p.rig.input.characters.insert(p.rig.input.characters.begin(), foe(98, 2200));  // just in reach
    // orders[1] holds the order and orders[2] its skill, with -1 when the order has none.
    p.c().orders[1] = c.order;
    p.c().orders[2] = std::int16_t(c.skill);
    p.frame();
    EXPECT_EQ(p.c().lists[73].item_count, c.count);
    // The window shows at most eight rows: 16 candidates give 8, two give 2.
    EXPECT_EQ(p.c().lists[73].rows_shown, std::min<std::int16_t>(c.count, 8));
  }
}

// The reach is 2200 exactly: a foe at 2201 is past it, whatever the float's last bits.
TEST(OrderTarget, TheReachEndsAt2200) {
  struct Case {
    float distance;
    std::int16_t count;
  } kCases[] = {{2199.0f, 1}, {2200.0f, 1}, {2200.5f, 0}, {2201.0f, 0}, {2204.0f, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.distance);
    PartyRig p = orders_rig(73, 1, true);
    skills(p);
    // The whole list is replaced by one foe, so the count is 1 in reach and 0 past it. At 2200.5
    // the foe is out, so the fraction counts.
    p.rig.input.characters = {foe(1, c.distance)};
    p.c().orders[1] = 11;
    p.c().orders[2] = -1;
    p.frame();
    EXPECT_EQ(p.c().lists[73].item_count, c.count);
  }
}

// An area skill's order lists, every frame afresh, whom it reaches around the target
// under the cursor: the target's own group, fit, within the radius and their own.
TEST(OrderTarget, AnAreaSkillGathersTheRecordsAroundTheTargetUnderTheCursor) {
  PartyRig p = orders_rig(73, 1, true);
  skills(p);
  auto tables = std::make_shared<battle::Tables>(*p.rig.state->personal.menus.tables);
  battle::SkillRow& fire = tables->skills[std::size_t(kFireSkill)];
  // The bit is added with or, because flag 1 from skills() must stay for the skill to be listed.
  fire.flags |= 0x4000;
  const std::uint32_t radius = std::bit_cast<std::uint32_t>(500.0f);
  // The radius is kept as the bits of a float, lowest byte first, in block[8] to block[11]: 500.0f
  // is 0x43FA0000 and is stored as 00 00 FA 43.
  for (std::size_t i = 0; i < 4; ++i) fire.block[8 + i] = std::uint8_t(radius >> (8 * i));
  p.rig.state->personal.menus.tables = tables;
  p.rig.input.characters = {foe(1), foe(2)};
  auto placed = [](std::int32_t n, float x, std::uint32_t condition = 0) {
    CharaView v = foe(n);
    v.position = {x, 0, 0};
    v.condition = condition;
    return v;
  };
  // Around foe 1 at x 0, foe 3 at 300 and foe 6 at 450 are within 500. Foe 4 at 900 is too far,
  // and foe 5 at 100 is near enough but its condition rules it out.
  p.rig.input.area_groups[1] = {placed(1, 0), placed(3, 300), placed(4, 900), placed(5, 100, 1), placed(6, 450)};
  p.rig.input.area_groups[1].back().radius = 60;
  p.c().orders[1] = 5;
  p.c().orders[2] = std::int16_t(kFireSkill);
  p.frame();
  // The unused places must be zero, so comparing the whole array also checks the order and that
  // nothing follows the last target.
  std::array<std::int32_t, kAreaTargets> want{};
  want[0] = foe(3).reference, want[1] = foe(6).reference;
  EXPECT_EQ(p.c().target_words.area, want) << "the target itself, the fallen and the far one are left out";
  // The list follows the cursor: around the second target nothing else is in reach.
  p.rig.input.area_groups[1][0].position = {5000, 0, 0};
  // Foe 1 in the group and the second candidate now share x 5000, and the nearest of the others is
  // 4100 away. Foe 1 is thus the one record left around foe 2.
  p.rig.input.characters[1].position = {5000, 0, 0};
  p.frame(0, kOrderDown);
  std::array<std::int32_t, kAreaTargets> around_second{};
  // One entry replaces two, so the second place must have gone back to zero.
  around_second[0] = foe(1).reference;
  EXPECT_EQ(p.c().target_words.area, around_second);
}

// The line starts with the speaker. A skill order says p4 and the skill's name, a target order p1.
// On the player no target is named, on the member itself p2 stands for it, and a foe is given by
// name.
TEST(OrderTarget, TheChatLineNamesTheTargetOrThePlayer) {
  struct Case {
    const char* name;
    std::int16_t order;
    std::int32_t skill;
    bool party;
    std::int32_t row;
    std::string line;
  } kCases[] = {
      {"a skill on the player", 5, kHealSkill, true, 0, "m04p0 p4 Healp10 "},
      {"a skill on the member itself", 5, kHealSkill, true, 1, "m04p0 p4 Healp3 p2 p10 "},
      {"a skill on a foe", 5, kFireSkill, false, 1, "m04p0 p4 Firep3 foe1p10 "},
      {"a target order", 11, -1, false, 0, "m04p0 p1 foe0p10 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyRig p = orders_rig(73, 1, true);
    skills(p);
    p.rig.input.party[0]->name = text_bytes("Coryl");
    for (int i = 0; i < 3; ++i) p.rig.input.characters.push_back(foe(i));
    p.c().orders[1] = c.order;
    p.c().orders[2] = std::int16_t(c.skill);
    p.frame();
    for (std::int32_t i = 0; i < c.row; ++i) p.frame(0, kOrderDown);
    p.frame(p.rig.confirm());
    const auto orders = p.of_kind(47);
    ASSERT_EQ(orders.size(), 1u);
    // A party skill lists the player in row 0 and the member in row 1. Foes keep the order they
    // were added in, so row n is foe(n).
    const std::int32_t target = c.party ? (c.row == 0 ? p.rig.input.party[0]->reference : member_card(4).reference)
                                        : foe(c.row).reference;
    EXPECT_EQ(orders[0].c, target);
    EXPECT_EQ(orders[0].d, c.skill);
    ASSERT_EQ(p.of_kind(19).size(), 1u);
    EXPECT_EQ(text_of(*p.of_kind(19)[0].text), c.line);
    EXPECT_EQ(p.c().requested, kNoMenu);
  }
}

// The first rig has no characters, so the warning comes at once and its answer leads back to the
// parent 71. The second has one foe, so the list opens and it is the cancel that leads back,
// without an order.
TEST(OrderTarget, NobodyToTargetIsWarnedAndCancelGoesBack) {
  PartyRig p = orders_rig(73, 1, true);
  p.c().orders[1] = 11;
  p.c().orders[2] = -1;
  p.frame();
  EXPECT_EQ(p.c().step, 10);
  ASSERT_TRUE(p.answer());
  EXPECT_EQ(p.c().requested, 71);
  PartyRig q = orders_rig(73, 1, true);
  q.rig.input.characters.push_back(foe(0));
  q.c().orders[1] = 11;
  q.frame();
  q.frame(q.rig.cancel());
  EXPECT_EQ(q.c().requested, 71);
  EXPECT_TRUE(q.of_kind(47).empty());
}

TEST(OrdersMenu, AVanishedMemberSendsTheMenusBack) {
  for (const MenuId id : {71, 72}) {
    SCOPED_TRACE(id);
    PartyRig p = orders_rig(id, 1, false);
    // The slot is emptied after the rig has filled it, while orders[0] still points at it. Each
    // menu then asks for its own parent: 71 goes to 3, and 72 to 71.
    p.slot(1, -1);
    p.frame();
    EXPECT_EQ(p.c().requested, id == 71 ? 3 : 71);
  }
}

}  // namespace
}  // namespace tovel::fieldui::testing

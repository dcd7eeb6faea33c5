/*
 * Checks the cure and buff passes, in which a member looks for somebody in need and tries the
 * status kinds of its priority list. The rules are first tested alone: the class of a skill, the
 * period of a pass, and how a priority row is chosen and opened. status_pass then joins them: the
 * pass must be due, the member able to act and not already asked for a skill, and somebody in
 * need, before the list is walked until one kind works. The bench's logic object gives the answers
 * and logs each call, which makes that order visible.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/member_kit.h"
#include "tovel/battle/party_ai/passes.h"
#include "tovel/battle/tables.h"

namespace tovel::battle::pass_cases {
namespace {

using party_ai::kBuffPass;
using party_ai::kCurePass;

// The class is read from the flags of the skill's row, except that skill 1 is class 0 by its id
// alone. The answer -1 stands for no class and also covers ids far past the six rows: 0x80000000
// and 0xFFFFFFFF would be negative as signed 32-bit numbers and must not reach the table.
TEST(PartyPasses, SkillOneIsClassZeroWhateverItsRow) {
  Tables t;
  t.skills.resize(6);
  const std::uint32_t rows[] = {0, 0x02, 0x0401, 0x01, 0x0002 | 0x40000, 0x0002 | 0x10000};
  for (std::size_t i = 0; i < std::size(rows); ++i) t.skills[i].flags = rows[i];
  struct Case {
    std::uint32_t skill;
    std::int32_t want;
  };
  const Case kCases[] = {{1, 0}, {2, 0}, {3, -1}, {4, 3}, {5, 2}, {6, -1}, {0xFFFFFFFFu, -1}, {0x80000000u, -1}};
  for (const Case& k : kCases) EXPECT_EQ(party_ai::skill_class(t, k.skill), k.want) << k.skill;
}

// Bit 0x08 opens the cure pass and bit 0x10 the buff pass; urgent skips the period but never
// replaces the bit. The first volume runs the cure on multiples of 55 and the buff on multiples of
// 90, while later volumes use 35 for both, so a count of 55 is due in volume 0 and not in volume
// 2.
TEST(PartyPasses, PeriodsByVolumeAndPass) {
  struct Case {
    const char* name;
    std::uint8_t volume, pass, control;
    bool urgent;
    std::int32_t count;
    bool want;
  };
  const Case kCases[] = {
      {"neither bit runs no pass", 0, kCurePass, 0x07, true, 0, false},
      {"neither bit, buff pass", 2, kBuffPass, 0xE7, true, 0, false},
      {"the cure bit does not open the buff pass", 1, kBuffPass, 0x08, true, 0, false},
      {"first volume cure on 0", 0, kCurePass, 0x08, false, 0, true},
      {"first volume cure on 55", 0, kCurePass, 0x08, false, 55, true},
      {"first volume cure on 110", 0, kCurePass, 0x08, false, 110, true},
      {"first volume cure not on 35", 0, kCurePass, 0x08, false, 35, false},
      {"first volume buff on 90", 0, kBuffPass, 0x10, false, 90, true},
      {"first volume buff on 180", 0, kBuffPass, 0x10, false, 180, true},
      {"first volume buff not on 55", 0, kBuffPass, 0x10, false, 55, false},
      {"later volume cure on 35", 1, kCurePass, 0x08, false, 35, true},
      {"later volume buff on 70", 3, kBuffPass, 0x10, false, 70, true},
      {"later volume not on 55", 2, kCurePass, 0x08, false, 55, false},
      {"a cure wanted now runs off the period", 2, kCurePass, 0x08, true, 3, true},
  };
  for (const Case& k : kCases) {
    EXPECT_EQ(party_ai::pass_due(k.volume, k.pass, k.control, k.urgent, k.count), k.want) << k.name;
  }
}

// Entries below 0x8000 are kinds and pass through. 0xFFFF opens into the first list as it stands,
// and 0xFFFE into the second with the preferred kind moved to the front: preference 2 picks 23,
// then 21, 22, 24, 25 and 26 follow. A preference outside 0 to 5 puts kind 0 in front and drops
// none of the six. Other entries with the top bit set vanish.
TEST(PartyPasses, PriorityRowsOpenIntoStatusKinds) {
  const std::array<std::int16_t, 6> all{11, 12, 13, 14, 15, 16};
  const std::array<std::int16_t, 6> ordered{21, 22, 23, 24, 25, 26};
  struct Case {
    const char* name;
    std::vector<std::uint16_t> row;
    std::int32_t preference;
    std::vector<std::uint16_t> want;
  };
  const Case kCases[] = {
      {"plain kinds as they are", {3, 7, 0x7FFF}, 0, {3, 7, 0x7FFF}},
      {"the preferred kind first", {0xFFFE}, 2, {23, 21, 22, 24, 25, 26}},
      {"the last one preferred", {1, 0xFFFE}, 5, {1, 26, 21, 22, 23, 24, 25}},
      {"a preference of 6 gives kind 0 and all six", {0xFFFE}, 6, {0, 21, 22, 23, 24, 25, 26}},
      {"a negative preference as one past the list", {0xFFFE}, -1, {0, 21, 22, 23, 24, 25, 26}},
      {"all six in order", {0xFFFF, 9}, 0, {11, 12, 13, 14, 15, 16, 9}},
      {"other marked entries are skipped", {0x8000, 4, 0xFFFD}, 0, {4}},
  };
  for (const Case& k : kCases) {
    EXPECT_EQ(party_ai::expand_priority(k.row, all, ordered, k.preference), k.want) << k.name;
  }
}

// Character 2 (the member of slot 1) takes row `row` of both index tables; row 1 of the
// cure list is (5, all six, then zeros), row 1 of the buff list (0xFFFE, 9, zeros).
void lists(testkit::MemberBench& b, std::uint16_t row) {
  // The index tables hold one 16-bit number per character, low byte first, so character 2 has
  // bytes 4 and 5.
  Tables& t = b.w.tables;
  for (std::vector<std::uint8_t>* index : {&t.debuff_table_index, &t.buff_table_index}) {
    index->assign(8, 0);
    (*index)[4] = static_cast<std::uint8_t>(row);
    (*index)[5] = static_cast<std::uint8_t>(row >> 8);
  }
  // Cure rows have nine entries and buff rows five, so the helper accepts either row type.
  auto put = [](auto& r, std::size_t i, std::uint16_t v) {
    r[2 * i] = static_cast<std::uint8_t>(v);
    r[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  t.debuff_priority[1] = {};
  put(t.debuff_priority[1], 0, 5);
  put(t.debuff_priority[1], 1, 0xFFFF);
  // 0x8000 is skipped when the row is opened, so the list ends after the entries set above. A 0
  // here would count as kind 0.
  for (std::size_t i = 2; i < 9; ++i) put(t.debuff_priority[1], i, 0x8000);
  t.buff_priority[1] = {};
  put(t.buff_priority[1], 0, 0xFFFE);
  put(t.buff_priority[1], 1, 9);
  for (std::size_t i = 2; i < 5; ++i) put(t.buff_priority[1], i, 0x8000);
  // Each table gets its own tens, so a result shows where it came from. The 0xFFFE of the buff row
  // opens from the attribute table, which is why 41 to 46 turn up in the tests and 31 to 36 do
  // not.
  t.debuff_skill_ability = {11, 12, 13, 14, 15, 16};
  t.buff_skill_ability = {31, 32, 33, 34, 35, 36};
  t.buff_skill_attribute = {41, 42, 43, 44, 45, 46};
}

// The character's index picks the row and the pass picks the table. Index 3 gives an empty list,
// whereas row 0, which the helper leaves untouched, is a real row whose nine zeros become nine
// kinds.
TEST(PartyPasses, TheMembersListComesFromItsCharactersRow) {
  struct Case {
    const char* name;
    std::uint16_t row;
    std::uint8_t pass;
    std::int32_t preference;
    std::vector<std::uint16_t> want;
  };
  const Case kCases[] = {
      {"the cure row", 1, kCurePass, 0, {5, 11, 12, 13, 14, 15, 16}},
      {"the buff row, the third kind preferred", 1, kBuffPass, 2, {43, 41, 42, 44, 45, 46, 9}},
      {"an index above 2 is no list", 3, kCurePass, 0, {}},
      {"row 0 is all zeros, nine kinds 0", 0, kCurePass, 0, std::vector<std::uint16_t>(9, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::MemberBench b;
    lists(b, c.row);
    b.orders.preference = c.preference;
    EXPECT_EQ(party_ai::status_list(b.cx, 1, c.pass), c.want);
  }
  testkit::MemberBench past;
  lists(past, 1);
  // Four bytes cover characters 0 and 1 only, so character 2 now lies past the end of the cure
  // index.
  past.w.tables.debuff_table_index.resize(4);
  EXPECT_EQ(party_ai::status_list(past.cx, 1, kCurePass).size(), 9u) << "an id past the table takes row 0";
}

// The call log shows how far each pass got. A pass that is not due, a member that is down or one
// already asked for a skill ends before the first question, so the log is empty. With somebody in
// need the kinds are tried in list order, with 1 for a cure and 0 for a buff, and the first
// success ends the walk and moves the id on.
TEST(PartyPasses, ThePassWalksTheListAndClosesWhenNothingWorks) {
  using Strings = std::vector<std::string>;
  struct Case {
    const char* name;
    std::uint8_t volume, pass;
    void (*set_up)(testkit::MemberBench&);
    bool used;
    Strings calls;
    Strings events;
    std::uint8_t control;
    std::int16_t command;
  };
  const auto none = [](testkit::MemberBench&) {};
  const Case kCases[] = {
      {"bits 3 and 4 clear run neither pass", 1, kCurePass, [](testkit::MemberBench& b) { b.ai().control_state = 0x7; },
       false, {}, {}, 0x7, 17},
      {"off the period", 1, kCurePass, [](testkit::MemberBench& b) { b.ai().decision_count = 34; }, false, {}, {},
       0x18, 17},
      {"a down slot", 1, kCurePass, [](testkit::MemberBench& b) { b.at(1).state = 2; }, false, {}, {}, 0x18, 17},
      {"a skill asked of it already", 1, kCurePass,
       [](testkit::MemberBench& b) { b.w.party_ai.post_short(0x60000, 151, 2, 1, 30); }, false, {}, {}, 0x18, 17},
      {"nobody needs it", 1, kCurePass, [](testkit::MemberBench& b) { b.logic.needed.reset(); }, false,
       {"needed 0"}, {}, 0x18, 17},
      {"the second kind works", 1, kCurePass, [](testkit::MemberBench& b) { b.logic.succeeds = {11}; }, true,
       {"needed 0", "try 5 1", "try 11 1", "next id"}, {}, 0x18, 17},
      {"the buff pass tries with 0", 1, kBuffPass, [](testkit::MemberBench& b) { b.logic.succeeds = {41}; }, true,
       {"needed 1", "try 41 0", "next id"}, {}, 0x18, 17},
      {"later volumes: nothing worked and nobody found", 1, kCurePass,
       [](testkit::MemberBench& b) {
         // After a failed walk later volumes ask once more who is in need. The answer is still
         // somebody here, so no line is said and the command stays.
         b.logic.succeeds = {};
         b.logic.needed = 1;
       },
       false,
       {"needed 0", "try 5 1", "try 11 1", "try 12 1", "try 13 1", "try 14 1", "try 15 1", "try 16 1", "needed 0"},
       {}, 0x18, 17},
      {"under the party's order the buff pass only moves the id on", 1, kBuffPass,
       [](testkit::MemberBench& b) { b.orders.mode_flag = 1; }, false,
       {"needed 1", "try 41 0", "try 42 0", "try 43 0", "try 44 0", "try 45 0", "try 46 0", "try 9 0", "next id"}, {},
       0x18, 17},
      {"the first volume closes after a failed pass", 0, kCurePass, none, false,
       {"needed 0", "try 5 1", "try 11 1", "try 12 1", "try 13 1", "try 14 1", "try 15 1", "try 16 1"}, {}, 0, -1},
      {"the first volume closes after a buff given", 0, kBuffPass,
       [](testkit::MemberBench& b) {
         b.ai().command = 18;
         b.logic.succeeds = {41};
       },
       true, {"needed 1", "try 41 0", "next id"}, {}, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::MemberBench b(c.volume);
    lists(b, 1);
    b.ai().control_state = 0x18;
    b.ai().command = 17;
    b.ai().command_state = 1;
    // 990 is a multiple of both 55 and 90, so either pass of the first volume is due; 35 serves
    // both passes of the later ones.
    b.ai().decision_count = c.volume == 0 ? 990 : 35;
    b.logic.slot_ok = true;
    b.logic.needed = 0;
    // The row's own change comes last so that it can override the defaults above, such as the
    // count of 34 that is off the period.
    c.set_up(b);
    EXPECT_EQ(party_ai::status_pass(b.cx, 1, c.pass), c.used);
    EXPECT_EQ(b.logic.calls, c.calls);
    EXPECT_EQ(b.events(), c.events);
    EXPECT_EQ(b.ai().control_state, c.control);
    EXPECT_EQ(b.ai().command, c.command);
  }
}

// With nobody found by the later volumes' search the member says so (move 39), unless a
// class-2 skill of its own is in flight, which keeps the buff pass quiet.
TEST(PartyPasses, LaterVolumesSayNothingWasFound) {
  // Both passes clear the control state when they speak, but only the cure pass closes command 17,
  // the cure order; the buff pass leaves it in force.
  struct Case {
    const char* name;
    std::uint8_t pass;
    bool in_flight;
    std::vector<std::string> events;
    std::uint8_t control;
    std::int16_t command;
  };
  const Case kCases[] = {
      {"the cure pass", kCurePass, false, {"move 39 0 5"}, 0, -1},
      {"the buff pass", kBuffPass, false, {"move 39 0 4"}, 0, 17},
      {"the buff pass with a class-2 skill in flight", kBuffPass, true, {}, 0x18, 17},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::MemberBench b(1);
    // Index 3 gives an empty list, so the walk tries nothing and goes straight to the second
    // search.
    lists(b, 3);
    b.ai().control_state = 0x18;
    b.ai().command = 17;
    // urgent makes the pass due whatever the decision count is.
    b.ai().urgent = 1;
    b.logic.slot_ok = true;
    // The first ask finds somebody, the search after the walk nobody.
    b.logic.needed = 1;
    b.logic.needed_times = 1;
    // A cure asked of the member by item keeps no skill request of family 6 or 7 open.
    if (c.in_flight) b.w.party_ai.post_short(0x80002, 178, 2, 1, 30);
    EXPECT_FALSE(party_ai::status_pass(b.cx, 1, c.pass));
    EXPECT_EQ(b.events(), c.events);
    EXPECT_EQ(b.ai().control_state, c.control);
    EXPECT_EQ(b.ai().command, c.command);
  }
}

// The history counts what the member itself sent, and only when recent is set. A message is recent
// for fewer than 37 frames: sent at 500, it still counts at 536 and no longer at 537. The board is
// searched in either case, for requests addressed to the member.
TEST(PartyPasses, AClassInFlightOnTheBoardOrInTheLast37Frames) {
  struct Case {
    const char* name;
    std::uint32_t posted_ago;
    bool recent;
    bool want;
  };
  const Case kCases[] = {
      {"sent 36 frames ago", 36, true, true},
      {"sent 37 frames ago", 37, true, false},
      {"the history unread without recent", 0, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::MemberBench b;
    // The clock is set before posting because the age is counted from the frame of the post.
    b.w.party_ai.now = 500;
    b.w.party_ai.post_short(0x60002, 178, 1, 2, 0);
    b.w.party_ai.now += c.posted_ago;
    EXPECT_EQ(party_ai::class_in_flight(b.w.tables, b.w.party_ai, 1, 2, c.recent), c.want);
    EXPECT_FALSE(party_ai::class_in_flight(b.w.tables, b.w.party_ai, 1, 3, c.recent)) << "178 is of class 2";
  }
  testkit::MemberBench board;
  // The request goes from member 2 to member 1 and names an item, so the class has to be found
  // through the skill that item casts.
  board.w.party_ai.post_short(0x70001, 0xA0004, 2, 1, 30);
  EXPECT_TRUE(party_ai::class_in_flight(board.w.tables, board.w.party_ai, 1, 2, false)) << "item entry 4 casts 178";
  EXPECT_FALSE(party_ai::class_in_flight(board.w.tables, board.w.party_ai, 2, 2, false)) << "asked of member 1 only";
}

}  // namespace
}  // namespace tovel::battle::pass_cases

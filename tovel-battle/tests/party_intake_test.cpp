/*
 * Checks how a party member turns a waiting order into a command in force, carries it out and
 * closes it. The tests write the member's fields directly, call take_orders once per frame, or
 * check_command and end_command alone, and read back the fields and the bench's events. A command
 * goes from kOrderWaiting to kCommandTaken in one call and to kCommandRun in a later one; a close
 * sets it to -1. Volume 0 is the first volume, and several rules differ between it and the later
 * ones. Table rows each build their own bench, so nothing carries over between them.
 */
#include "tovel/battle/party_ai/intake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/float_bits.h"
#include "support/member_kit.h"

namespace tovel::battle::intake_cases {
namespace {

using party_ai::kCommandClosed;
using party_ai::kCommandRun;
using party_ai::kCommandTaken;
using party_ai::kOrderWaiting;
using testkit::f32;
using testkit::MemberBench;
using Strings = std::vector<std::string>;

// The member of slot 1 waits with the wanted command; its leader is `gap` away.
void wait_with(MemberBench& b, std::int16_t wanted, float gap, std::uint8_t released) {
  // The order is written straight into the fields instead of going through give_order, so a test
  // can combine any distance with any released mark. f32 turns the plain float into the form
  // leader_gap is kept in.
  b.ai().wanted_command = wanted;
  b.ai().command_state = kOrderWaiting;
  b.ai().leader_gap = f32(gap);
  b.ai().released = released;
}

// One call decides each row. The order keeps waiting when the released mark is exactly 1 and the
// gap is strictly above 1750.0: 1800.0 waits, 1750.0 is taken, and even 5000.0 is taken with a
// mark of 0 or 2. Taking clears the mark, except that command 3 with a setting writes 1 into it,
// and says move 11 with the command as its second word.
TEST(PartyIntake, AWaitingCommandIsTakenUnlessTheMemberIsLetGoFarAway) {
  // The fields up to setting are what a row starts from; those from state on are what one call
  // must leave.
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int16_t wanted;
    float gap;
    std::uint8_t released;
    std::int32_t setting;
    std::uint8_t state;
    std::int16_t command;
    std::uint8_t released_after;
    Strings events;
  };
  const Case kCases[] = {
      {"let go beyond 1750.0 it waits", 1, 12, 1800.0f, 1, 0, kOrderWaiting, -1, 1, {}},
      {"at 1750.0 it is taken", 1, 12, 1750.0f, 1, 0, kCommandTaken, 12, 0, {"move 11 12 0"}},
      {"far but not let go it is taken", 1, 12, 5000.0f, 0, 0, kCommandTaken, 12, 0, {"move 11 12 0"}},
      {"let go with the mark 2 it is taken", 1, 12, 5000.0f, 2, 0, kCommandTaken, 12, 0, {"move 11 12 0"}},
      {"the first volume takes it the same", 0, 7, 10.0f, 0, 0, kCommandTaken, 7, 0, {"move 11 7 0"}},
      {"command 3 with a setting lets the member go", 1, 3, 10.0f, 0, 1, kCommandTaken, 3, 1, {"move 11 3 0"}},
      {"command 3 without one does not", 1, 3, 10.0f, 0, 0, kCommandTaken, 3, 0, {"move 11 3 0"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b(c.volume);
    b.orders.setting = c.setting;
    // Under the party's order a command 3 taken with a setting runs on.
    b.orders.mode_flag = 1;
    wait_with(b, c.wanted, c.gap, c.released);
    party_ai::take_orders(b.cx, 1);
    EXPECT_EQ(b.ai().command_state, c.state);
    EXPECT_EQ(b.ai().command, c.command);
    EXPECT_EQ(b.ai().released, c.released_after);
    EXPECT_EQ(b.events(), c.events);
    EXPECT_EQ(b.ai().command_frames, 1) << "counted whether taken or not";
    // regrouped goes with the take: it stays 0 in the one row that waits and becomes 1 in the
    // others.
    EXPECT_EQ(b.ai().regrouped, c.state == kCommandTaken ? 1 : 0);
  }
}

// The distance is compared anew on each call and earlier waiting leaves no trace. Three calls at
// 1800.0 change nothing, then the first call at 1700.0 takes the order although the released mark
// was still 1.
TEST(PartyIntake, ALeaderComingBackReleasesTheWaitOnTheFirstFrame) {
  MemberBench b;
  wait_with(b, 12, 1800.0f, 1);
  for (int frame = 0; frame < 3; ++frame) party_ai::take_orders(b.cx, 1);
  EXPECT_EQ(b.ai().command_state, kOrderWaiting);
  b.ai().leader_gap = f32(1700.0f);
  party_ai::take_orders(b.cx, 1);
  EXPECT_EQ(b.ai().command_state, kCommandTaken);
  EXPECT_EQ(b.ai().command, 12);
}

// A taken command runs once the follow mode is not 7 and the member is not busy. In the first
// volume skill_mode 1 blocks it, while later volumes also look at the skill and let 1 pass but not
// 2. The same pair of skill_mode 1 and skill 1 therefore gives kCommandRun in volume 1 and
// kCommandTaken in volume 0.
TEST(PartyIntake, ATakenCommandIsCarriedOutOnceTheMemberIsFree) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int16_t follow_mode;
    std::uint16_t busy;
    std::int16_t action;
    std::uint8_t state;
  };
  const Case kCases[] = {
      {"free", 1, 0, 0, 0, kCommandRun},
      {"follow mode 7 is not free", 1, 7, 0, 0, kCommandTaken},
      {"busy with an action starting, later volumes", 1, 0, 1, 1, kCommandRun},
      {"busy with a skill, later volumes", 1, 0, 1, 2, kCommandTaken},
      {"busy at all, first volume", 0, 0, 1, 1, kCommandTaken},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b(c.volume);
    b.ai().command = 12;
    b.ai().command_state = kCommandTaken;
    // The follow mode belongs to the follow record and not to MemberAi, so it is set through the
    // entry of the same slot 1.
    FollowAi::entry(b.w.party_ai, 1).mode = c.follow_mode;
    b.at(1).skill_mode = c.busy;
    b.at(1).skill = c.action;
    party_ai::take_orders(b.cx, 1);
    EXPECT_EQ(b.ai().command_state, c.state);
  }
}

// What closes a command depends on its number. Commands 3 and 9 end at 900 frames, but with a
// setting command 3 follows the party's order instead: 5000 frames run on under it and 5 close
// without it. Commands 1 and 17 depend on that order as well. Command 11 closes when its target is
// in state 2 or the gap is above 3500.0, and setting 2 lifts the distance limit.
TEST(PartyIntake, WatchedCommandsRunOnOrClose) {
  struct Case {
    const char* name;
    std::int16_t command;
    std::int16_t frames;
    std::int32_t setting, mode_flag;
    std::uint16_t target_state;
    float gap;
    bool closed;
  };
  const Case kCases[] = {
      {"command 3 at 899 frames runs on", 3, 899, 0, 0, 0, 0, false},
      {"command 3 at 900 frames closes", 3, 900, 0, 0, 0, 0, true},
      {"command 9 likewise", 9, 900, 0, 0, 0, 0, true},
      {"command 3 with a setting runs while the order stands", 3, 5000, 1, 1, 0, 0, false},
      {"command 3 with a setting closes without it", 3, 5, 1, 0, 0, 0, true},
      {"command 1 runs while the order stands", 1, 0, 0, 1, 0, 0, false},
      {"command 17 closes without it", 17, 0, 0, 0, 0, 0, true},
      {"command 11 on a standing target runs", 11, 0, 0, 0, 0, 100.0f, false},
      {"command 11 on a fallen target closes", 11, 0, 0, 0, 2, 100.0f, true},
      {"command 11 past 3500.0 of the leader closes", 11, 0, 0, 0, 0, 3600.0f, true},
      {"command 11 at 3500.0 runs", 11, 0, 0, 0, 0, 3500.0f, false},
      {"command 11 far with setting 2 runs", 11, 0, 2, 0, 0, 9000.0f, false},
      {"command 11 with a negative gap runs", 11, 0, 0, 0, 0, -5.0f, false},
      {"command 6 is not watched", 6, 30000, 0, 0, 0, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b;
    b.orders.setting = c.setting;
    b.orders.mode_flag = c.mode_flag;
    b.ai().command = c.command;
    // State 9 differs from the 0 a close writes, so a command left alone cannot be mistaken for a
    // closed one.
    b.ai().command_state = 9;
    b.ai().command_frames = c.frames;
    b.ai().order_target = Slot{3};
    b.ai().leader_gap = f32(c.gap);
    b.at(3).state = c.target_state;
    party_ai::take_orders(b.cx, 1);
    EXPECT_EQ(b.ai().command, c.closed ? -1 : c.command);
    EXPECT_EQ(b.ai().command_state, c.closed ? 0 : 9);
    // The limit is compared before the count goes up: a row starting at 899 ends at 900 and is
    // still open. A close does not reset the count either, so the row starting at 900 ends at 901.
    EXPECT_EQ(b.ai().command_frames, static_cast<std::int16_t>(c.frames + 1));
  }
}

// Here command 11 is taken the normal way before it is watched. The first call takes it and copies
// the target into order_target_2, the second keeps it because slot 3 stands and the gap is only
// 100.0, and the third closes it after slot 3 enters state 2.
TEST(PartyIntake, CommandElevenClosesTheFrameAfterItsTargetFalls) {
  MemberBench b;
  b.ai().order_target = Slot{3};
  wait_with(b, 11, 100.0f, 0);
  party_ai::take_orders(b.cx, 1);
  // An order that was never taken would also read -1 at the end, so the test must stop here if the
  // take failed.
  ASSERT_EQ(b.ai().command, 11);
  EXPECT_EQ(b.ai().order_target_2, Slot{3});
  party_ai::take_orders(b.cx, 1);
  EXPECT_EQ(b.ai().command, 11);
  b.at(3).state = 2;
  party_ai::take_orders(b.cx, 1);
  EXPECT_EQ(b.ai().command, -1);
  EXPECT_EQ(b.ai().command_state, 0);
}

// Each refusing check says its move (or nothing where its words are not known) and closes
// the command; control state 9 and tactic 3 show which close it took.
TEST(PartyIntake, EachRefusalSaysItsMoveAndCloses) {
  // check_command runs alone, so the answer 0 and the close come from the check itself. With
  // refused_close the member's tactic 3 leads to control state 4 and stay_back 1; without it the
  // command is dropped and the control state stays as it was.
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int16_t wanted;
    void (*set_up)(MemberBench&);
    Strings events;
    bool refused_close;
  };
  // The party item rows show the order of the checks. The row with the empty group holds no item
  // either, yet it says move 8 instead of closing silently like the row after it, so the group is
  // tested before the holding. The busy row is given the item so that a missing one cannot be what
  // closes it. For command 16 the chosen item -1 says move 5, while -2 and 0 close silently.
  const Case kCases[] = {
      {"a member down, with a quiet draw", 1, 12, [](MemberBench& b) { b.at(1).state = 2; }, {}, true},
      {"a stopped member", 1, 12, [](MemberBench& b) { b.at(1).cond_d_timer = 5; }, {"move 2 0 0"}, true},
      {"a confused member", 1, 12, [](MemberBench& b) { b.at(1).cond_b_timer = 5; }, {"move 2 0 0"}, true},
      {"order 13 without the party's order", 1, 13, [](MemberBench&) {}, {"move 6 0 0"}, true},
      {"order 0 without it", 1, 0, [](MemberBench&) {}, {"move 6 0 0"}, true},
      {"a cast skill with no replacement", 1, 5, [](MemberBench& b) { b.logic.usable = false; }, {}, false},
      {"no item to choose", 1, 16, [](MemberBench& b) { b.logic.item = -2; }, {}, false},
      {"no item left", 1, 16, [](MemberBench& b) { b.logic.item = -1; }, {"move 5 0 0"}, true},
      {"nothing chosen", 1, 16, [](MemberBench& b) { b.logic.item = 0; }, {}, false},
      {"a cure order without the party's order", 1, 17, [](MemberBench&) {}, {"move 6 0 0"}, true},
      {"a buff order nobody needs", 1, 18, [](MemberBench&) {}, {}, false},
      {"the party item barred by the setting", 1, 19, [](MemberBench&) {}, {"move 8 0 0"}, true},
      {"the party item with an empty group", 1, 19,
       [](MemberBench& b) {
         b.orders.setting = 2;
         b.orders.item_group[0] = 4;
       },
       {"move 8 0 0"}, true},
      {"no party item held", 1, 19, [](MemberBench& b) { b.orders.setting = 2; }, {}, false},
      {"the party item while busy", 1, 19,
       [](MemberBench& b) {
         b.orders.setting = 2;
         b.w.give_item(2, 0, 13, 1, 3);
         b.at(1).skill = 1;
       },
       {"move 10 0 0"}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b(c.volume);
    b.ai().tactic = 3;
    b.ai().control_state = 9;
    // Command 40 is in force beforehand, so the -1 read below shows that the check cleared it.
    b.ai().command = 40;
    c.set_up(b);
    wait_with(b, c.wanted, 10.0f, 0);
    EXPECT_EQ(party_ai::check_command(b.cx, 1), 0);
    EXPECT_EQ(b.events(), c.events);
    EXPECT_EQ(b.ai().command, -1);
    EXPECT_EQ(b.ai().command_state, 0);
    EXPECT_EQ(b.ai().control_state, c.refused_close ? 4 : 9);
    EXPECT_EQ(b.ai().stay_back, c.refused_close ? 1 : 0);
  }
}

// The table has seven rows that say a move and five silent ones. The moves are compared in row
// order, so adding, dropping or swapping a row fails here even if each refusal still works.
TEST(PartyIntake, TheRefusalTableKeepsTheKnownMovesOnly) {
  std::vector<std::uint64_t> said;
  std::size_t silent = 0;
  for (const party_ai::RefusalRow& row : party_ai::refusal_rows()) {
    if (row.move) said.push_back(*row.move);
    else ++silent;
    // The member that is down in the test above is silent because of its draw, so its refused
    // close does not break this rule.
    EXPECT_EQ(row.refused_close, row.move.has_value());
  }
  EXPECT_EQ(said, (std::vector<std::uint64_t>{3, 2, 6, 5, 6, 8, 10}));
  EXPECT_EQ(silent, 5u);
}

// A passing check answers 1 and says nothing, since move 11 comes with the take. It sets urgent
// for commands 5, 16, 0 and 18, but not for 19 or 25. A cast skill that cannot be paid is no
// refusal when there is a replacement: the order is rewritten to 99, skill 151 goes into
// command_arg and urgent stays 0.
TEST(PartyIntake, CommandsThatPassTheirCheck) {
  struct Case {
    const char* name;
    std::int16_t wanted;
    void (*set_up)(MemberBench&);
    std::int16_t wanted_after;
    std::int32_t arg;
    std::uint8_t urgent;
  };
  const Case kCases[] = {
      {"a cast skill it knows and can pay", 5,
       [](MemberBench& b) {
         b.ai().cast_skill = 150;
         // 50 sp is enough for skill 150. The next row keeps the skill and the usable answer but
         // has 0 sp, which leads to the replacement.
         b.at(1).sp = 50;
         b.logic.usable = true;
       },
       5, 0, 1},
      {"a cast skill it cannot pay is replaced", 5,
       [](MemberBench& b) {
         b.ai().cast_skill = 150;
         b.at(1).sp = 0;
         b.logic.usable = true;
         b.logic.replacement = 151;
       },
       99, 151, 0},
      {"an item chosen", 16, [](MemberBench& b) { b.logic.item = 0xA0001; }, 16, 0, 1},
      {"order 0 under the party's order", 0, [](MemberBench& b) { b.orders.mode_flag = 1; }, 0, 0, 1},
      {"a buff somebody needs", 18, [](MemberBench& b) { b.logic.needed = 4; }, 18, 0, 1},
      {"the party item held and free", 19,
       [](MemberBench& b) {
         b.orders.setting = 2;
         b.w.give_item(2, 0, 13, 1, 3);
       },
       19, 0, 0},
      {"a command past 19", 25, [](MemberBench&) {}, 25, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b;
    c.set_up(b);
    wait_with(b, c.wanted, 10.0f, 0);
    EXPECT_EQ(party_ai::check_command(b.cx, 1), 1);
    EXPECT_EQ(b.ai().wanted_command, c.wanted_after);
    EXPECT_EQ(b.ai().command_arg, c.arg);
    EXPECT_EQ(b.ai().urgent, c.urgent);
    EXPECT_TRUE(b.events().empty());
  }
}

// Command 12 is both in force and wanted. A standing, unstopped member gets it as taken with
// urgent set in the same call. With state 2 or a running cond_d_timer the call closes the command
// instead, and the order does not go on waiting.
TEST(PartyIntake, TheFirstVolumeTakesAgainTheCommandInForce) {
  struct Case {
    const char* name;
    std::uint16_t state;
    std::int16_t stop;
    std::int16_t command;
    std::uint8_t command_state;
    std::uint8_t urgent;
  };
  const Case kCases[] = {
      {"standing and free: taken at once", 0, 0, 12, kCommandTaken, 1},
      {"down: closed", 2, 0, -1, kCommandClosed, 0},
      {"stopped: closed", 0, 4, -1, kCommandClosed, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b(0);
    b.ai().command = 12;
    wait_with(b, 12, 10.0f, 0);
    b.at(1).state = c.state;
    b.at(1).cond_d_timer = c.stop;
    party_ai::take_orders(b.cx, 1);
    EXPECT_EQ(b.ai().command, c.command);
    EXPECT_EQ(b.ai().command_state, c.command_state);
    EXPECT_EQ(b.ai().urgent, c.urgent);
  }
}

// A refused end looks at the tactic in force: 3 holds the member back with control state 4, and 2
// gives 0. An ordinary end looks at the wanted tactic and leaves command state 255. Later volumes
// then turn a wanted 6 into 3 and put it in force, while the first volume holds back on a wanted 3
// and changes neither tactic.
TEST(PartyIntake, EndCommandByVolumeAndTactic) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    bool refused;
    std::int16_t wanted, tactic;
    std::int16_t wanted_after, tactic_after;
    std::uint8_t control, stay_back, state;
  };
  const Case kCases[] = {
      {"refused while held back", 1, true, 6, 3, 6, 3, 4, 1, 0},
      {"refused otherwise", 1, true, 6, 2, 6, 2, 0, 0, 0},
      {"later volumes put a wanted variant in force", 1, false, 6, 2, 3, 3, 4, 1, 255},
      {"later volumes without it", 1, false, 3, 2, 3, 2, 0, 0, 255},
      {"the first volume holds back on a wanted 3", 0, false, 3, 2, 3, 2, 4, 1, 255},
      {"the first volume not on a wanted 6", 0, false, 6, 2, 6, 2, 0, 0, 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b(c.volume);
    b.ai().wanted_tactic = c.wanted;
    b.ai().tactic = c.tactic;
    b.ai().command = 12;
    // No row expects 9, so end_command has to write the control state in each of them.
    b.ai().control_state = 9;
    party_ai::end_command(b.w.tables, b.w.party_ai, 1, c.refused);
    EXPECT_EQ(b.ai().wanted_tactic, c.wanted_after);
    EXPECT_EQ(b.ai().tactic, c.tactic_after);
    EXPECT_EQ(b.ai().control_state, c.control);
    EXPECT_EQ(b.ai().stay_back, c.stay_back);
    EXPECT_EQ(b.ai().command, -1);
    EXPECT_EQ(b.ai().command_state, c.state);
  }
}

// Word 1 tests the member's own tactic. Word 3 first replaces it with the party's, then closes the
// command unless it is 16. Tactic 3 ends in control state 4 with stay_back 1 on both ways, while a
// party tactic of 1 turns 0xB into 0x8.
TEST(PartyIntake, TheOrderWordActsEveryFrame) {
  struct Case {
    const char* name;
    std::int16_t word;
    std::int16_t tactic;
    std::int32_t orders_tactic;
    std::int16_t command;
    std::uint8_t quiet;
    std::int16_t tactic_after;
    std::uint8_t control, stay_back;
    std::int16_t command_after;
    Strings events;
  };
  const Case kCases[] = {
      {"word 1 holds a member of tactic 3 back", 1, 3, 0, 12, 0, 3, 4, 1, 12, {}},
      {"word 1 leaves another", 1, 2, 0, 12, 0, 2, 0xB, 0, 12, {}},
      {"word 3 puts the party's tactic in force", 3, 2, 1, 12, 0, 1, 0x8, 0, -1, {}},
      {"word 3 with the party's hold", 3, 2, 3, 12, 0, 3, 4, 1, -1, {}},
      {"word 3 keeps command 16", 3, 2, 1, 16, 0, 1, 0x8, 0, 16, {}},
      {"word 5 says the quiet turn", 5, 2, 0, 12, 1, 2, 0xB, 0, 12, {"move 12 0 0"}},
      {"word 5 without one says nothing", 5, 2, 0, 12, 0, 2, 0xB, 0, 12, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b;
    b.orders.order_word = c.word;
    b.orders.tactic = c.orders_tactic;
    b.ai().tactic = c.tactic;
    b.ai().command = c.command;
    b.ai().control_state = 0xB;
    b.ai().quiet_turn = c.quiet;
    b.ai().host_turn = 7;
    party_ai::take_orders(b.cx, 1);
    EXPECT_EQ(b.ai().tactic, c.tactic_after);
    EXPECT_EQ(b.ai().control_state, c.control);
    EXPECT_EQ(b.ai().stay_back, c.stay_back);
    EXPECT_EQ(b.ai().command, c.command_after);
    EXPECT_EQ(b.ai().quiet_turn, 0);
    // Word 5 clears the host turn whether or not there was a quiet turn to say; words 1 and 3
    // leave the 7.
    EXPECT_EQ(b.ai().host_turn, c.word == 5 ? 0 : 7);
    EXPECT_EQ(b.events(), c.events);
  }
}

// The follow record decides here: with ai_on 0 in it, take_orders sets the member's tactic from 2
// to 0.
TEST(PartyIntake, AFollowRecordWithoutTacticsDropsTheMembers) {
  MemberBench b;
  b.ai().tactic = 2;
  FollowAi::entry(b.w.party_ai, 1).ai_on = 0;
  party_ai::take_orders(b.cx, 1);
  EXPECT_EQ(b.ai().tactic, 0);
}

// Slot 7 has no AI entry, and both calls must end the process instead of going on. EXPECT_DEATH
// runs its statement in a child process, so the two checks can share one bench.
TEST(PartyIntakeDeathTest, AMemberWithoutAnAiStops) {
  MemberBench b;
  EXPECT_DEATH(party_ai::take_orders(b.cx, 7), "no entry found for key");
  EXPECT_DEATH(party_ai::check_command(b.cx, 7), "no entry found for key");
}

}  // namespace
}  // namespace tovel::battle::intake_cases

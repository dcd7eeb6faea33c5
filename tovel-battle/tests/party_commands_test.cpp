/*
 * Drives run_command for the member in slot 1 and checks what each command kind leaves behind. A
 * command is carried out in state 1 or 2 and only if the member is able to act; its effects then
 * appear as a mode or target change, world events, board messages or recorded calls to the logic.
 * Most kinds stay in force after a run, while the party item and a cast that lost its target close
 * themselves by setting the command to -1. The snapshots of the whole AI record show that a
 * command which may not run changes nothing.
 */
#include "tovel/battle/party_ai/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/member_kit.h"
#include "tovel/data/item_list.h"

namespace tovel::battle::command_cases {
namespace {

using testkit::MemberBench;
using Strings = std::vector<std::string>;

// The member of slot 1 with the command in the given state, an order on the foe in slot 3
// (first and second), and a starting action so that the cancel shows as event 0.
void command(MemberBench& b, std::int16_t kind, std::uint8_t state) {
  b.ai().command = kind;
  b.ai().command_state = state;
  // Both fields are filled because the volumes read different ones: the first volume takes
  // order_target and the later ones order_target_2.
  b.ai().order_target = Slot{3};
  b.ai().order_target_2 = Slot{3};
}

TEST(PartyCommands, OnlyStatesOneAndTwoAreCarriedOut) {
  struct Case {
    std::uint8_t state;
    bool runs;
  };
  const Case kStates[] = {{0, false}, {1, true}, {2, true}, {3, false}, {254, false}, {255, false}};
  const std::int16_t kKinds[] = {2, 4, 5, 11, 14, 19, 99};
  for (const std::int16_t kind : kKinds) {
    for (const Case& c : kStates) {
      SCOPED_TRACE(testing::Message() << "command " << kind << " in state " << int{c.state});
      MemberBench b;
      // Each kind needs its own conditions or it would do nothing even in a valid state: the mode
      // flag for coming back and guarding, tactic 6 for guarding, the leader's target for joining.
      // Setting them all lets one loop cover every kind.
      b.orders.mode_flag = 1;
      b.ai().tactic = 6;
      // A starting action, whose cancelling is the event that shows the command ran.
      b.at(1).skill = 1;
      FollowAi::entry(b.w.party_ai, 0).target = Slot{3};
      command(b, kind, c.state);
      // A full copy taken after the setup, so a change to any field counts, not only to the
      // command and its state.
      const MemberAi before = b.ai();
      const std::int32_t answer = party_ai::run_command(b.cx, 1);
      EXPECT_EQ(answer, c.runs ? 1 : 0);
      EXPECT_EQ(!b.events().empty(), c.runs) << "each of these starts by cancelling the starting action";
      if (!c.runs) {
        EXPECT_EQ(b.ai(), before);
      }
    }
  }
}

TEST(PartyCommands, ASideSwitchedDownOrReleasedMemberKeepsItsCommand) {
  struct Case {
    const char* name;
    void (*set_up)(MemberBench&);
  };
  const Case kCases[] = {
      {"turned", [](MemberBench& b) { b.at(1).cond_c_timer = 3; }},
      {"confused", [](MemberBench& b) { b.at(1).cond_b_timer = 3; }},
      {"stopped", [](MemberBench& b) { b.at(1).cond_d_timer = 3; }},
      {"bound", [](MemberBench& b) { b.at(1).cond_a_timer = 3; }},
      {"down", [](MemberBench& b) { b.ai().mode = 7; }},
      {"released", [](MemberBench& b) { b.ai().released = 1; }},
      {"not driven by the AI", [](MemberBench& b) { b.at(1).ai = 2; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b;
    command(b, 11, 1);
    // Applied after the command is given, so that the command is in a state that would run and the
    // member's condition is the one thing in its way.
    c.set_up(b);
    const MemberAi before = b.ai();
    EXPECT_EQ(party_ai::run_command(b.cx, 1), 0);
    EXPECT_EQ(b.ai(), before);
    EXPECT_TRUE(b.events().empty());
  }
}

TEST(PartyCommands, EngageOnTheTargetAlreadyEngagedDoesNothing) {
  struct Case {
    const char* name;
    std::int32_t mode;
    std::optional<Slot> target;
    std::int16_t action;
    // The cancel takes up the whole run: in Follow with a starting action the mode stays 1 and no
    // target is set. Only with the member idle does the engagement go through. A member already
    // engaged on the same foe does not even cancel.
    Strings events;
    std::int32_t mode_after;
    std::optional<Slot> target_after;
  };
  const Case kCases[] = {
      {"engaged on it already", 3, Slot{3}, 1, {}, 3, Slot{3}},
      {"engaged on another", 3, Slot{2}, 0, {}, 3, Slot{3}},
      {"in Follow, a starting action is cancelled first", 1, std::nullopt, 1, {"e0 1"}, 1, std::nullopt},
      {"in Follow and idle", 1, std::nullopt, 0, {}, 3, Slot{3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b;
    command(b, 11, 1);
    b.ai().mode = c.mode;
    b.ai().target = c.target;
    b.at(1).skill = c.action;
    party_ai::run_command(b.cx, 1);
    EXPECT_EQ(b.events(), c.events);
    // A mode change goes to the party through the board, not to the world.
    EXPECT_EQ(b.inbox(0), c.mode_after != c.mode ? Strings{"0xc0003 1"} : Strings{});
    EXPECT_EQ(b.ai().mode, c.mode_after);
    EXPECT_EQ(b.ai().target, c.target_after);
  }
}

// The party item: used when free, with its moves, the board's two messages and the block;
// barred while another member's block stands or a use is fresh, leaving only the close.
TEST(PartyCommands, ThePartyItemIsUsedOnceForAll) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::uint8_t held;
    void (*set_up)(MemberBench&);
    Strings events;
    Strings board;
    // The block holds the user's slot plus one, so slot 1 writes 2 and a 3 belongs to another
    // member. 0 means no one has it.
    std::int32_t block;
    // Pieces left after the run, with -1 standing for no entry, since the count is absent and not
    // 0 once the last is gone.
    std::int32_t left;
  };
  const Case kCases[] = {
      {"two held", 1, 2, [](MemberBench&) {}, {"e1 1", "move 13 0 0"}, {"0x6 1 -1 +1", "0x7 1 -1 +50"}, 2, 1},
      {"the last one", 1, 1, [](MemberBench&) {}, {"e1 1", "move 39 3 851969"}, {"0x6 1 -1 +1", "0x7 1 -1 +50"}, 2, -1},
      {"the last one, first volume", 0, 1, [](MemberBench&) {}, {"e1 1", "move 13 0 0"}, {"0x6 1 -1 +1", "0x7 1 -1 +50"}, 2, -1},
      {"none held still sends its events", 1, 0, [](MemberBench&) {}, {"e1 1", "move 39 3 851969"},
       {"0x6 1 -1 +1", "0x7 1 -1 +50"}, 2, -1},
      {"with a focus member", 1, 2, [](MemberBench& b) { b.orders.focus = Slot{2}; },
       {"e1 1", "move 13 0 0", "e10 2"}, {"0x6 1 -1 +1", "0x7 1 -1 +50"}, 2, 1},
      {"another member's block", 1, 2, [](MemberBench& b) { b.w.party_ai.party_block = 3; }, {}, {}, 3, 2},
      {"the orders' lock", 1, 2, [](MemberBench& b) { b.orders.item_lock = 1; }, {}, {}, 0, 2},
      {"a message 7 waiting", 1, 2, [](MemberBench& b) { b.w.party_ai.post_short(7, 0, 0, -1, 40); }, {},
       {"0x7 0 -1 +40"}, 0, 2},
      {"an item in the orders", 1, 2, [](MemberBench& b) { b.orders.item = 5; }, {}, {}, 0, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b(c.volume);
    // Slot 1 is character 2, and the inventory goes by character. The item is category 13, number
    // 1, which packs to 13 * 65536 + 1 = 851969, the figure in the expected moves.
    if (c.held > 0) b.w.give_item(2, 0, 13, 1, c.held);
    c.set_up(b);
    command(b, 19, 1);
    // Copied, because the run works on the same save bytes and a mere view would change along with
    // them.
    const std::vector<std::uint8_t> before(b.w.save.bytes().begin(), b.w.save.bytes().end());
    // The answer is 1 and the command is closed in the barred cases too, so a member who comes
    // second does not keep trying. The message with +50 is what makes a use count as fresh for the
    // others.
    EXPECT_EQ(party_ai::run_command(b.cx, 1), 1);
    EXPECT_EQ(b.events(), c.events);
    EXPECT_EQ(b.board(), c.board);
    EXPECT_EQ(b.w.party_ai.party_block, c.block);
    EXPECT_EQ(b.ai().command, -1);
    EXPECT_EQ(b.ai().command_state, 0);
    const std::optional<std::int32_t> count = party_ai::item_count(b.ctx, 1, party_ai::kPartyItem);
    EXPECT_EQ(count.value_or(-1), c.left == -1 ? -1 : c.left);
    const std::vector<std::uint8_t> after(b.w.save.bytes().begin(), b.w.save.bytes().end());
    EXPECT_EQ(after == before, c.held == 0 || c.events.empty()) << "a member holding none changes nothing";
  }
}

TEST(PartyCommands, KindsWithoutAnEntryStayInForce) {
  // These kinds are given in a state that would run, yet the answer is 0, the command is kept and
  // the starting action is not cancelled.
  for (const std::int16_t kind : {3, 6, 7, 9, 12, 13, 15, 16, 17, 18, 20, 98}) {
    SCOPED_TRACE(kind);
    MemberBench b;
    command(b, kind, 1);
    b.at(1).skill = 1;
    EXPECT_EQ(party_ai::run_command(b.cx, 1), 0);
    EXPECT_EQ(b.ai().command, kind);
    EXPECT_EQ(b.ai().command_state, 1);
    EXPECT_TRUE(b.events().empty());
  }
}

TEST(PartyCommands, JoinComeBackCastGuardAndSkill) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int16_t kind;
    void (*set_up)(MemberBench&);
    // The modes as the cases pair them: 1 is Follow, 3 engaged, 4 guarding, 5 Cast and 6
    // gathering.
    std::int32_t mode;
    std::optional<Slot> target;
    std::int16_t command;
    Strings calls;
  };
  const Case kCases[] = {
      {"join drops the member's own target for the leader's", 1, 2,
       [](MemberBench& b) {
         b.ai().target = Slot{4};
         FollowAi::entry(b.w.party_ai, 0).target = Slot{3};
       },
       1, std::nullopt, 2, {}},
      {"join keeps it when the leader's target is down", 1, 8,
       [](MemberBench& b) {
         b.ai().target = Slot{4};
         FollowAi::entry(b.w.party_ai, 0).target = Slot{3};
         // State 2 is down. With the leader's target unusable there is nothing to join, so the
         // member's own target must not be given up for it.
         b.at(3).state = 2;
       },
       1, Slot{4}, 8, {}},
      {"come back returns to Follow", 1, 4,
       [](MemberBench& b) {
         b.orders.mode_flag = 1;
         b.ai().mode = 3;
         b.ai().target = Slot{3};
       },
       1, std::nullopt, 4, {}},
      {"come back without the party's order does nothing", 1, 10,
       [](MemberBench& b) {
         // The party's mode flag is left unset here. Without it the command changes neither mode
         // nor target, but it stays in force.
         b.ai().mode = 3;
         b.ai().target = Slot{3};
       },
       3, Slot{3}, 10, {}},
      {"come back keeps a gathering member", 1, 4,
       [](MemberBench& b) {
         b.orders.mode_flag = 1;
         b.ai().mode = 6;
         b.ai().target = Slot{3};
       },
       6, Slot{3}, 4, {}},
      {"cast enters Cast on the ordered target", 1, 5, [](MemberBench&) {}, 5, Slot{3}, 5, {}},
      {"cast in Cast ends when the target is gone", 1, 5,
       [](MemberBench& b) {
         b.ai().mode = 5;
         // Takes back what the helper filled in. With neither an ordered nor a current target,
         // Cast has nothing left to do, so the member returns to Follow and the command closes.
         b.ai().order_target = std::nullopt;
         b.ai().target = std::nullopt;
       },
       1, std::nullopt, -1, {}},
      {"guard, later volumes, under the order and tactic 6", 1, 14,
       [](MemberBench& b) {
         b.orders.mode_flag = 1;
         b.ai().tactic = 6;
       },
       4, std::nullopt, 14, {}},
      {"no guard in the first volume", 0, 14,
       [](MemberBench& b) {
         b.orders.mode_flag = 1;
         b.ai().tactic = 6;
       },
       1, std::nullopt, 14, {}},
      {"a skill on the ordered target", 1, 99, [](MemberBench& b) { b.ai().command_arg = 151; }, 1, std::nullopt,
       99, {"use 151 3", "next id"}},
      {"a skill nothing came of", 1, 99,
       [](MemberBench& b) {
         b.ai().command_arg = 151;
         // Makes the logic report that nothing was used. The next id is then not taken, as the
         // list of calls shows by ending after the use.
         b.logic.use_answer = 0;
       },
       1, std::nullopt, 99, {"use 151 3"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b(c.volume);
    command(b, c.kind, 1);
    // Must follow the command helper, which fills in the ordered targets that some cases clear
    // again.
    c.set_up(b);
    party_ai::run_command(b.cx, 1);
    EXPECT_EQ(b.ai().mode, c.mode);
    EXPECT_EQ(b.ai().target, c.target);
    EXPECT_EQ(b.ai().command, c.kind == 5 && c.command == -1 ? -1 : c.command);
    EXPECT_EQ(b.logic.calls, c.calls);
  }
}

TEST(PartyCommands, TheOrderedTargetByVolume) {
  MemberBench first(0), later(1);
  for (MemberBench* b : {&first, &later}) {
    b->ai().order_target = Slot{3};
    // The two fields are given different slots so that the answer shows which one was read.
    b->ai().order_target_2 = Slot{4};
  }
  EXPECT_EQ(party_ai::order_target(first.w.tables, first.w.party_ai, 1), Slot{3});
  EXPECT_EQ(party_ai::order_target(later.w.tables, later.w.party_ai, 1), Slot{4});
}

TEST(PartyCommandsDeathTest, AMemberWithoutAnAiStops) {
  MemberBench b;
  // Slot 7 has no AI record. The lookup stops the program instead of answering 0, so callers must
  // pass a member that has one.
  EXPECT_DEATH(party_ai::run_command(b.cx, 7), "no entry found for key");
}

}  // namespace
}  // namespace tovel::battle::command_cases

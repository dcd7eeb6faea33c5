/*
 * Checks what give_order writes into a member's AI fields. An accepted order adjusts the tactics,
 * the control state and stay_back by its kind, stores the kind, skill and target, and leaves the
 * order at kOrderWaiting without saying anything. A blocked member keeps its whole record and
 * sends one move event instead. The ordered slot must have an AI entry, or the call ends the
 * process.
 */
#include "tovel/battle/party_ai/orders.h"

#include <gtest/gtest.h>

#include "support/party_kit.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using testkit::PartyWorld;

// The values before the order come first, then those it must leave. Volume counts from 0, so the
// rows named volume 1 hold 0 and those named later hold 1.
struct OrderCase {
  const char* name;
  std::uint8_t volume;
  std::int32_t kind;
  std::int16_t wanted_before, tactic_before;
  std::int16_t wanted, tactic;
  std::uint8_t control;
  std::uint8_t stay_back;
};

// Control state 99 and stay-back 7 before the order show what it leaves alone.
constexpr std::uint8_t kUntouched = 99, kStayUntouched = 7;

// Orders 0, 13 and 14 give control states 3, 1 and 2 and settle the tactics by volume. In later
// volumes order 14 turns a hold into 6, whether 3 was wanted or in force: wanted 2 with tactic 3
// becomes 6 and 6, but 5 with 1 stays. Orders 11 and 16 turn a wanted 6 back into 3 there. Orders
// 17 and 18 leave 8 and 16, the single bits that open the cure and the buff pass.
TEST(PartyOrders, EachOrderSetsTheTacticsUpAndBecomesTheWantedCommand) {
  const OrderCase kCases[] = {
      {"volume 1, order 0 clears a holding tactic", 0, 0, 2, 5, 0, 0, 3, kStayUntouched},
      {"volume 1, order 13 keeps another one", 0, 13, 1, 5, 1, 5, 1, kStayUntouched},
      {"volume 1, order 14", 0, 14, 3, 5, 0, 0, 2, kStayUntouched},
      {"later, order 0 puts a wanted 4 in force", 1, 0, 4, 5, 4, 4, 3, kStayUntouched},
      {"later, order 13 clears any other", 1, 13, 2, 5, 0, 0, 1, kStayUntouched},
      {"later, order 14 from a hold keeps it held", 1, 14, 2, 3, 6, 6, 2, kStayUntouched},
      {"later, order 14 from another", 1, 14, 0, 1, 0, 0, 2, kStayUntouched},
      {"later, order 14 wanting the hold", 1, 14, 3, 1, 6, 6, 2, kStayUntouched},
      {"later, order 14 leaves other tactics", 1, 14, 5, 1, 5, 1, 2, kStayUntouched},
      {"a hold order holds the member back", 0, 4, 1, 1, 3, 3, 4, 1},
      {"a tactic order from 7 on", 1, 8, 6, 6, 1, 1, 0, kStayUntouched},
      {"order 12 sets nothing up", 0, 12, 2, 5, 2, 5, kUntouched, kStayUntouched},
      {"later, order 11 turns the held variant back", 1, 11, 6, 1, 3, 4, kUntouched, kStayUntouched},
      {"volume 1, order 11 keeps the wanted one", 0, 11, 6, 1, 6, 4, kUntouched, kStayUntouched},
      {"order 15 frees the member", 0, 15, 2, 2, 2, 2, 0, kStayUntouched},
      {"order 16 holds it without staying back", 1, 16, 6, 2, 3, 2, 4, 0},
      {"order 17 allows the cure pass only", 1, 17, 2, 2, 2, 2, 8, kStayUntouched},
      {"order 18 allows the buff pass", 1, 18, 2, 2, 2, 2, 16, 0},
      {"order 6 clears the tactic in force", 0, 6, 2, 5, 2, 0, 0, kStayUntouched},
      {"an order past 19 does too", 1, 25, 2, 5, 2, 0, 0, kStayUntouched},
  };
  for (const OrderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(c.volume);
    MemberAi& ai = w.ai(1);
    ai.wanted_tactic = c.wanted_before;
    ai.tactic = c.tactic_before;
    ai.control_state = kUntouched;
    ai.stay_back = kStayUntouched;
    Mt19937 random;
    AiCtx ctx = w.ctx(random);
    EXPECT_EQ(party_ai::give_order(ctx, 1, c.kind, Slot{3}, 151), 0u);
    EXPECT_EQ(ai.wanted_tactic, c.wanted);
    EXPECT_EQ(ai.tactic, c.tactic);
    EXPECT_EQ(ai.control_state, c.control);
    EXPECT_EQ(ai.stay_back, c.stay_back);
    EXPECT_EQ(ai.wanted_command, c.kind);
    EXPECT_EQ(ai.cast_skill, 151);
    EXPECT_EQ(ai.order_target, Slot{3});
    EXPECT_EQ(ai.command_state, party_ai::kOrderWaiting);
    EXPECT_TRUE(w.world.requests.empty());
  }
}

// With action_word 5 order 11 sets control state 3, although the rows above show the same order
// leaving the control state alone. A missing target is stored as missing.
TEST(PartyOrders, OrderElevenJoinsTheMembersOwnAction) {
  PartyWorld w = testkit::party_of_three(1);
  w.at(2).action_word = 5;
  Mt19937 random;
  AiCtx ctx = w.ctx(random);
  party_ai::give_order(ctx, 2, 11, std::nullopt, -1);
  EXPECT_EQ(w.ai(2).control_state, 3);
  EXPECT_EQ(w.ai(2).order_target, std::nullopt);
}

// The pointer to member lets one loop start a different timer in each row. Poison does not block,
// so that row accepts order 17 and ends at control state 8.
TEST(PartyOrders, ABlockedMemberOnlySaysItCannot) {
  struct Case {
    const char* name;
    std::int16_t Chara::*timer;
    bool blocked;
  } const kCases[] = {
      {"stopped", &Chara::cond_a_timer, true},
      {"confused", &Chara::cond_b_timer, true},
      {"turned", &Chara::cond_c_timer, true},
      {"bound", &Chara::cond_d_timer, true},
      {"poisoned", &Chara::poison_timer, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(1);
    w.at(1).*c.timer = 30;
    const MemberAi before = w.ai(1);
    Mt19937 random;
    AiCtx ctx = w.ctx(random);
    EXPECT_EQ(party_ai::is_blocked(w.scene, 1), c.blocked);
    party_ai::give_order(ctx, 1, 17, Slot{3}, 151);
    if (c.blocked) {
      // Comparing the whole record also catches a field written before the block is noticed.
      EXPECT_EQ(w.ai(1), before);
      ASSERT_EQ(w.world.requests.size(), 1u);
      EXPECT_EQ(w.world.requests[0].kind, party_ai::kMoveEvent);
      EXPECT_EQ(w.world.requests[0].slot, 1u);
      EXPECT_EQ(w.world.requests[0].words[0], party_ai::kMoveCannot);
    } else {
      EXPECT_EQ(w.ai(1).control_state, 8);
      EXPECT_TRUE(w.world.requests.empty());
    }
  }
}

// Slot 3 serves as a target in the tests above, which needs no AI entry, but it cannot be given an
// order itself.
TEST(PartyOrdersDeathTest, AnOrderToASlotWithoutAnAiStops) {
  PartyWorld w = testkit::party_of_three(1);
  Mt19937 random;
  AiCtx ctx = w.ctx(random);
  EXPECT_DEATH(party_ai::give_order(ctx, 3, 0, std::nullopt, 0), "no entry found for key");
}

}  // namespace
}  // namespace tovel::battle

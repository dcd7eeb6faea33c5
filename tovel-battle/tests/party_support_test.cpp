/*
 * Table-driven tests of how the party AI decides on heals, cures and revives, seen from the member
 * in slot 1. Each row builds a fresh party, sets only the skills, items, timers and flags it
 * needs, scripts the random draws and then calls one decision function. The outcome shows in the
 * returned value and, in the tests that read it, on the party's message board, where a job is
 * addressed to the member itself or to the partner in slot 2. Board entries are compared whole and
 * in board order, so a wrong target or recipient fails as surely as a missing message.
 */
#include "tovel/battle/party_ai/support.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/party_kit.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::PartyWorld;
using testkit::ScriptedRand;

// Member 1 (character 2) heals; member 2 (character 3) may be its partner.
PartyWorld healers() {
  PartyWorld w = testkit::party_of_three();
  // All three start at full health with 100 skill points, so a row lowers only what it is about.
  // With a maximum of 1000, ten points are one percent.
  for (Slot s = 0; s < 3; ++s) {
    w.at(s).sp = 100;
    w.at(s).max_hp = 1000;
    w.at(s).hp = 1000;
  }
  return w;
}

// The part of a board message that the tests compare. The low half of kind is the slot to be
// helped and the high half is the job: 0x20001 heals slot 1, 0x50002 revives slot 2. The item form
// of a job lies 0x60000 above its skill form, as with 0x20000 and 0x80000.
struct Posted {
  std::uint32_t kind;
  // An item job carries its packed item here. A job that began with an item but goes to a
  // partner's skill carries -1, and use_or_ask puts the skill number in.
  std::int32_t value;
  std::int16_t sender, recipient;
  // EXPECT_EQ on two boards needs this to compare their elements.
  bool operator==(const Posted&) const = default;
};

// Skips the free places of the board and keeps the order of the rest. The result is a copy, so a
// test may erase entries from it without touching the party.
std::vector<Posted> posted(const PartyWorld& w) {
  std::vector<Posted> out;
  for (const BoardMessage& m : w.party_ai.board) {
    if (m.in_use != 0) out.push_back({m.kind, m.value, m.sender, m.recipient});
  }
  return out;
}

// The partner gets the heal only when bit 3 of the draw is set: 8 is binary 1000 and hands it
// over, 7 is 0111 and keeps it. Rows where nobody is asked script no draw.
TEST(PartySupport, PlanHealPostsToItselfOrHandsOverOnBitThree) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> own, partner;
    std::int32_t missing;
    std::uint8_t hold;
    std::vector<std::uint32_t> draws;
    // First tells whether a heal was posted at all, second whether the member kept it. A heal
    // handed over is therefore {true, false}.
    std::pair<bool, bool> answer;
    std::vector<Posted> board;
  } kCases[] = {
      {"a 400 heal for 300 missing asks nobody", {151}, {152}, 300, 0, {}, {true, true}, {{0x20000, 0, 1, 1}}},
      {"a partner with more, bit 3 set", {150}, {151}, 300, 0, {8}, {true, false}, {{0x20000, 0, 1, 2}}},
      {"a partner with more, bit 3 clear", {150}, {151}, 300, 0, {7}, {true, true}, {{0x20000, 0, 1, 1}}},
      {"holding back asks nobody", {150}, {151}, 300, 1, {}, {true, true}, {{0x20000, 0, 1, 1}}},
      {"no heal skill", {}, {151}, 300, 0, {}, {false, false}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = healers();
    w.set_skills(2, std::span<const std::int16_t>(c.own));
    w.set_skills(3, std::span<const std::int16_t>(c.partner));
    // Skills are set by character number but AI state by slot, so ai(2) belongs to the character 3
    // equipped above. The permit is the same in each row, so a row that asks nobody has another
    // reason for it.
    w.ai(2).permits = 0x4;
    w.ai(1).hold = c.hold;
    w.ai(1).urgent = 1;
    ScriptedRand rand(c.draws);
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(party_ai::plan_heal(ctx, 1, 0, c.missing), c.answer);
    EXPECT_EQ(posted(w), c.board);
    // A scripted draw left over would mean the decision was reached without the random choice the
    // row is about.
    EXPECT_EQ(rand.left(), 0u);
    EXPECT_EQ(w.ai(1).urgent, c.answer.second ? 0 : 1) << "posting to itself spends the wish for a cure";
  }
}

// The answer is 1 whether the job stays or goes, unlike support_with, which answers 0 for a job
// handed over. Only the board tells who received it.
TEST(PartySupport, PlanItemHealHandsTheJobToAPartnerThatCanDoIt) {
  // An item is packed with 10 in the upper half and its number in the lower, the same pair that
  // give_item takes below. The constants must stay constexpr: they are unsigned and fill a signed
  // field inside braces, which is allowed only for constant values that fit.
  constexpr std::uint32_t kOwnItem = 10u << 16 | 1, kPartnerItem = 10u << 16 | 2;
  struct Case {
    const char* name;
    // A partner that knows a heal skill gets the job without a draw. One that merely carries an
    // item gets it on bit 3, and the message then names the partner's item, not the member's.
    std::vector<std::int16_t> partner_skills;
    bool partner_item;
    std::uint8_t hold;
    std::vector<std::uint32_t> draws;
    std::vector<Posted> board;
  } kCases[] = {
      {"a partner with the skill gets a skill heal", {152}, false, 0, {}, {{0x20000, -1, 1, 2}}},
      {"a partner with an item, a draw of 8", {}, true, 0, {8}, {{0x80000, kPartnerItem, 1, 2}}},
      {"a partner with an item, a draw of 7", {}, true, 0, {7}, {{0x80000, kOwnItem, 1, 1}}},
      {"no partner", {}, false, 0, {}, {{0x80000, kOwnItem, 1, 1}}},
      {"holding back", {152}, false, 1, {}, {{0x80000, kOwnItem, 1, 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = healers();
    w.give_item(2, 0, 10, 1, 1);
    w.set_skills(3, std::span<const std::int16_t>(c.partner_skills));
    if (c.partner_item) w.give_item(3, 0, 10, 2, 1);
    w.ai(2).permits = 0x4;
    w.ai(1).hold = c.hold;
    ScriptedRand rand(c.draws);
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(party_ai::plan_item_heal(ctx, 1, 0, 300), 1);
    EXPECT_EQ(posted(w), c.board);
    EXPECT_EQ(rand.left(), 0u);
  }
  // The rows above all give the member an item, so the case without one stands apart: the answer
  // is 0 and the board stays empty.
  PartyWorld w = healers();
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  EXPECT_EQ(party_ai::plan_item_heal(ctx, 1, 0, 300), 0) << "nothing to heal with";
  EXPECT_TRUE(posted(w).empty());
}

TEST(PartySupport, HealCheckPlansForTheMostHurtBelowThePercent) {
  struct Case {
    const char* name;
    // With 75 and a maximum of 1000, a member must be below 750 points to count, so 700 does and
    // 900 does not.
    float percent;
    // The hp values are absolute, but sp is an extra on top of the 100 from healers(): {0, 10, 0}
    // leaves slot 1 with 110.
    std::array<std::int16_t, 3> hp, sp;
    // In the row that sets this, slot 0 is down to 100 points, yet the member weighs only its own
    // 900 and finds nobody to heal.
    std::uint8_t stay_back;
    // Decides ties. With slots 0 and 1 both at 500, a flag of 0 takes slot 0, and 1 takes slot 1
    // because its 110 skill points beat 100.
    std::int32_t mode_flag;
    bool heal_asked_for_0;
    // The member has both a heal skill and a heal item in each row, so this flag alone settles
    // which of the two is posted.
    bool prefer_skill;
    std::pair<std::int32_t, std::optional<Slot>> answer;
    std::vector<Posted> board;
  } kCases[] = {
      {"the fewest points", 75.0f, {700, 500, 600}, {0, 0, 0}, 0, 0, false, true, {1, 1}, {{0x20001, 0, 1, 1}}},
      {"a percent of 0 finds nobody", 0.0f, {700, 500, 600}, {0, 0, 0}, 0, 0, false, true, {0, std::nullopt}, {}},
      {"staying back looks at itself only", 75.0f, {100, 900, 600}, {0, 0, 0}, 1, 0, false, true,
       {0, std::nullopt}, {}},
      {"a heal already asked for", 75.0f, {100, 500, 600}, {0, 0, 0}, 0, 0, true, true, {1, 1}, {{0x20001, 0, 1, 1}}},
      {"a tie goes to the first", 75.0f, {500, 500, 900}, {0, 10, 0}, 0, 0, false, true, {1, 0}, {{0x20000, 0, 1, 1}}},
      {"mode 1: a tie to more skill points", 75.0f, {500, 500, 900}, {0, 10, 0}, 0, 1, false, true, {1, 1},
       {{0x20001, 0, 1, 1}}},
      {"the item first", 75.0f, {900, 900, 600}, {0, 0, 0}, 0, 0, false, false, {1, 2},
       {{0x80002, 10 << 16 | 1, 1, 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = healers();
    w.set_skills(2, {151});
    w.give_item(2, 0, 10, 1, 1);
    for (Slot s = 0; s < 3; ++s) {
      w.at(s).hp = c.hp[s];
      if (c.sp[s] != 0) w.at(s).sp = static_cast<std::int16_t>(100 + c.sp[s]);
    }
    w.ai(1).stay_back = c.stay_back;
    if (c.heal_asked_for_0) {
      // The earlier request keeps slot 0 out of the choice although it has the fewest points. It
      // is posted before the check runs, so it stands first on the board and can be dropped by
      // position below.
      ASSERT_EQ(w.party_ai.post(0x20000, 2, 2, 0, 50, 0, std::nullopt), -1);
    }
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    party_ai::PartyOrders orders;
    orders.mode_flag = c.mode_flag;
    EXPECT_EQ(party_ai::heal_check(ctx, orders, 1, f32(c.percent), c.prefer_skill), c.answer);
    std::vector<Posted> board = posted(w);
    if (c.heal_asked_for_0) board.erase(board.begin());
    EXPECT_EQ(board, c.board);
  }
}

TEST(PartySupport, SupportWithPicksSkillOrItemAndMayHandTheItemsJobOver) {
  // Skill 178 pairs with item 4 and skill 179 with item 6, matching item_id below. 10 << 16 | 4 is
  // 655364.
  constexpr std::int32_t kCure178 = 10 << 16 | 4, kCure179 = 10 << 16 | 6;
  struct Case {
    const char* name;
    std::int32_t skill;
    // The partner can take a job over but not create one. In the last row it knows the skill, yet
    // nothing is posted because the member has neither the skill nor the item.
    bool knows, carries, partner_knows, partner_carries;
    std::int16_t sp;
    std::uint8_t hold;
    // A hold keeps the item job with the member only if heed_hold is set too; otherwise the
    // partner still gets it. Danger turns the choice round, so that the item comes before the
    // skill.
    bool heed_hold, danger;
    std::vector<std::uint32_t> draws;
    // 1 means the member does the job itself. 0 covers both a job handed to the partner and no job
    // at all, so the board is needed to tell them apart.
    std::int32_t answer;
    std::vector<Posted> board;
  } kCases[] = {
      {"calm: the own skill first", 178, true, true, false, false, 100, 0, false, false, {}, 1, {{0x30000, 0, 1, 1}}},
      {"danger: the item first", 178, true, true, false, false, 100, 0, false, true, {}, 1, {{0x90000, kCure178, 1, 1}}},
      {"danger without an item, too little SP", 178, true, false, false, false, 0, 0, false, true, {}, 0, {}},
      {"a partner that casts it always takes the item's job", 179, false, true, true, false, 100, 0, false, false, {}, 0,
       {{0x40000, -1, 1, 2}}},
      {"a partner with an item, bit 3 set", 179, false, true, false, true, 100, 0, false, false, {8}, 0,
       {{0xA0000, kCure179, 1, 2}}},
      {"a partner with an item, bit 3 clear", 179, false, true, false, true, 100, 0, false, false, {7}, 1,
       {{0xA0000, kCure179, 1, 1}}},
      {"holding back, heeded", 179, false, true, true, false, 100, 1, true, false, {}, 1, {{0xA0000, kCure179, 1, 1}}},
      {"holding back, not heeded", 179, false, true, true, false, 100, 1, false, false, {}, 0, {{0x40000, -1, 1, 2}}},
      {"nothing to cure with", 179, false, false, true, false, 100, 0, false, false, {}, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = healers();
    const auto item_id = static_cast<std::int16_t>(c.skill == 178 ? 4 : 6);
    if (c.knows) w.set_skills(2, {static_cast<std::int16_t>(c.skill)});
    if (c.carries) w.give_item(2, 0, 10, item_id, 1);
    if (c.partner_knows) w.set_skills(3, {static_cast<std::int16_t>(c.skill)});
    if (c.partner_carries) w.give_item(3, 0, 10, item_id, 1);
    // Replaces the 100 from healers(). With 0 the member knows the skill but cannot pay for it.
    w.at(1).sp = c.sp;
    w.ai(1).hold = c.hold;
    w.ai(2).permits = 0x10;
    ScriptedRand rand(c.draws);
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(party_ai::support_with(ctx, 1, 0, c.skill, c.heed_hold, c.danger), c.answer);
    EXPECT_EQ(posted(w), c.board);
    EXPECT_EQ(rand.left(), 0u);
  }
}

TEST(PartySupport, HealTargetCuresWhatNobodyAskedForAndOnlyItselfWhileHolding) {
  struct Case {
    const char* name;
    Slot target;
    std::uint8_t hold;
    bool asked;
    std::int32_t answer;
    std::vector<Posted> board;
  } kCases[] = {
      {"poison on another", 2, 0, false, 1, {{0x30002, 0, 1, 1}}},
      {"holding back, another", 2, 1, false, 0, {}},
      {"holding back, itself", 1, 1, false, 1, {{0x30001, 0, 1, 1}}},
      {"a cure already asked for", 2, 0, true, 0, {}},
      {"nothing to cure", 0, 0, false, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = healers();
    w.set_skills(2, {178});
    // The kit's member 1 carries no flag a cure looks for.
    w.at(1).head().flags |= 0x04;
    // Slots 1 and 2 are poisoned in each row and slot 0 never is. A refusal for slot 2 thus comes
    // from the hold or the earlier request, and target 0 is the member with nothing to cure.
    w.at(1).poison_timer = 30;
    w.at(2).poison_timer = 30;
    w.ai(1).hold = c.hold;
    if (c.asked) {
      ASSERT_EQ(w.party_ai.post(0x30002, 0, 0, 0, 50, 0, std::nullopt), -1);
    }
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(party_ai::heal_target(ctx, 1, c.target, 0), c.answer);
    std::vector<Posted> board = posted(w);
    if (c.asked) board.erase(board.begin());
    EXPECT_EQ(board, c.board);
  }
}

TEST(PartySupport, ReviveTurnRevivesTheFirstFallenNobodyAskedFor) {
  constexpr std::int32_t kRevive = 10 << 16 | 5;
  struct Case {
    const char* name;
    // A state of 2 is a fallen member. Slots are tried from 0 upwards with slot 1 left out, so {2,
    // 0, 2} gives slot 0, or slot 2 once slot 0 has a request.
    std::array<std::uint16_t, 3> state;
    // The member's skill goes before its item. An item job passes to a partner that casts the
    // revive without a draw, and to one that carries the item only on bit 3: 8 sets it, 0 does
    // not.
    bool knows, carries, partner_knows, partner_carries;
    std::uint8_t hold;
    bool asked_for_0;
    std::vector<std::uint32_t> draws;
    // A revive handed over answers 0 even though it is posted.
    std::int32_t answer;
    std::vector<Posted> board;
  } kCases[] = {
      {"by skill", {2, 0, 2}, true, true, false, false, 0, false, {}, 1, {{0x50000, 0, 1, 1}}},
      {"a revive asked for already", {2, 0, 2}, true, false, false, false, 0, true, {}, 1, {{0x50002, 0, 1, 1}}},
      {"never its own character", {0, 2, 0}, true, false, false, false, 0, false, {}, 0, {}},
      {"nobody down", {0, 0, 0}, true, false, false, false, 0, false, {}, 0, {}},
      {"holding back", {2, 0, 0}, true, false, false, false, 1, false, {}, 0, {}},
      {"nothing to revive with", {2, 0, 0}, false, false, true, false, 0, false, {}, 0, {}},
      {"an item, a partner that casts it", {2, 0, 0}, false, true, true, false, 0, false, {}, 0,
       {{0x50000, -1, 1, 2}}},
      {"an item, a partner with one, bit 3 set", {2, 0, 0}, false, true, false, true, 0, false, {8}, 0,
       {{0xB0000, kRevive, 1, 2}}},
      {"an item, a partner with one, bit 3 clear", {2, 0, 0}, false, true, false, true, 0, false, {0}, 1,
       {{0xB0000, kRevive, 1, 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = healers();
    for (Slot s = 0; s < 3; ++s) w.at(s).state = c.state[s];
    if (c.knows) w.set_skills(2, {180});
    if (c.carries) w.give_item(2, 0, 10, 5, 1);
    if (c.partner_knows) w.set_skills(3, {180});
    if (c.partner_carries) w.give_item(3, 0, 10, 5, 1);
    w.ai(1).hold = c.hold;
    w.ai(2).permits = 0x10;
    if (c.asked_for_0) {
      ASSERT_EQ(w.party_ai.post(0x50000, 0, 0, 0, 50, 0, std::nullopt), -1);
    }
    ScriptedRand rand(c.draws);
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(party_ai::revive_turn(ctx, 1, false), c.answer);
    std::vector<Posted> board = posted(w);
    if (c.asked_for_0) board.erase(board.begin());
    EXPECT_EQ(board, c.board);
    EXPECT_EQ(rand.left(), 0u);
  }
}

// The kit's members 0 and 1 carry no flag a cure looks for; these three all do.
PartyWorld curable() {
  PartyWorld w = healers();
  for (Slot s = 0; s < 3; ++s) w.at(s).head().flags |= 0x04;
  // The two skills lead to different jobs, 178 to 0x30000 and 179 to 0x40000, so the board shows
  // which one a turn picked.
  w.set_skills(2, {178, 179});
  return w;
}

TEST(PartySupport, HealTurnCuresTheOthersInPartyOrderNeverItself) {
  struct Case {
    const char* name;
    std::array<bool, 3> poisoned;
    // A hold leaves nothing to do here even with both others poisoned, because this turn passes
    // over the member itself. heal_target and drain_cure_turn do cure the member under a hold.
    std::uint8_t hold;
    std::int32_t answer;
    std::vector<Posted> board;
  } kCases[] = {
      {"the first in party order", {true, true, true}, 0, 1, {{0x30000, 0, 1, 1}}},
      {"past itself", {false, true, true}, 0, 1, {{0x30002, 0, 1, 1}}},
      {"only itself", {false, true, false}, 0, 0, {}},
      {"holding back", {true, false, true}, 1, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = curable();
    for (Slot s = 0; s < 3; ++s) w.at(s).poison_timer = c.poisoned[s] ? 30 : 0;
    w.ai(1).hold = c.hold;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(party_ai::heal_turn(ctx, 1, 0), c.answer);
    EXPECT_EQ(posted(w), c.board);
  }
}

TEST(PartySupport, CureTurnPicksTheSkillByTheTimersNeverItself) {
  struct Case {
    const char* name;
    // Pointers to members let the table name timers. The fields a and b are what cure_turn is told
    // to look at, and running is the one timer the row starts.
    std::int16_t Chara::* a;
    // With 159, either timer leads to the 0x40000 job. With 157, timer a leads to 0x30000 and
    // timer b to 0x40000.
    std::int32_t code;
    std::int16_t Chara::* b;
    Slot slot;
    std::int16_t Chara::* running;
    bool asked;
    std::vector<Posted> board;
  } kCases[] = {
      {"code 159, timer a", &Chara::cond_c_timer, 159, &Chara::cond_b_timer, 2, &Chara::cond_c_timer, false,
       {{0x40002, 0, 1, 1}}},
      {"code 159, timer b", &Chara::cond_c_timer, 159, &Chara::cond_b_timer, 0, &Chara::cond_b_timer, false,
       {{0x40000, 0, 1, 1}}},
      {"code 157, timer a", &Chara::cond_d_timer, 157, &Chara::cond_a_timer, 2, &Chara::cond_d_timer, false,
       {{0x30002, 0, 1, 1}}},
      {"code 157, timer b", &Chara::cond_d_timer, 157, &Chara::cond_a_timer, 2, &Chara::cond_a_timer, false,
       {{0x40002, 0, 1, 1}}},
      {"a cure asked for already", &Chara::cond_d_timer, 157, &Chara::cond_a_timer, 2, &Chara::cond_d_timer, true, {}},
      {"never itself", &Chara::cond_c_timer, 159, &Chara::cond_b_timer, 1, &Chara::cond_c_timer, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = curable();
    w.at(c.slot).*c.running = 40;
    if (c.asked) {
      ASSERT_EQ(w.party_ai.post(0x30002, 0, 0, 0, 50, 0, std::nullopt), -1);
    }
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    // The expected answer follows from the board: 1 if the turn must post something, 0 if not.
    EXPECT_EQ(party_ai::cure_turn(ctx, 1, c.a, c.code, c.b, false), c.board.empty() ? 0 : 1);
    std::vector<Posted> board = posted(w);
    if (c.asked) board.erase(board.begin());
    EXPECT_EQ(board, c.board);
  }
}

TEST(PartySupport, DrainCureTurnCuresTheMostHurtPoisonedOrDrained) {
  struct Case {
    const char* name;
    std::array<bool, 3> poisoned, drained;
    std::array<std::int16_t, 3> hp;
    // Lets a drain count beside poison. In the two drain rows slot 0 is drained with 200 points
    // and slot 2 poisoned with 300: without the flag slot 2 is cured, with it slot 0 is.
    bool both;
    // Under a hold only the member itself counts. Slot 0, poisoned and at 100 points, is passed
    // over for the member at 500, and nothing is posted when the member is well.
    std::uint8_t hold;
    std::vector<Posted> board;
  } kCases[] = {
      {"the fewest points", {true, false, true}, {false, false, false}, {500, 900, 300}, false, 0, {{0x30002, 0, 1, 1}}},
      {"itself among them", {true, true, false}, {false, false, false}, {500, 100, 900}, false, 0, {{0x30001, 0, 1, 1}}},
      {"a drain left alone", {false, false, true}, {true, false, false}, {200, 900, 300}, false, 0,
       {{0x30002, 0, 1, 1}}},
      {"a drain with both", {false, false, true}, {true, false, false}, {200, 900, 300}, true, 0, {{0x40000, 0, 1, 1}}},
      {"holding back, itself", {true, true, false}, {false, false, false}, {100, 500, 900}, false, 1,
       {{0x30001, 0, 1, 1}}},
      {"holding back, itself well", {true, false, false}, {false, false, false}, {100, 500, 900}, false, 1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = curable();
    for (Slot s = 0; s < 3; ++s) {
      w.at(s).poison_timer = c.poisoned[s] ? 30 : 0;
      w.at(s).sp_drain_timer = c.drained[s] ? 30 : 0;
      w.at(s).hp = c.hp[s];
    }
    w.ai(1).hold = c.hold;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(party_ai::drain_cure_turn(ctx, 1, c.both, false), c.board.empty() ? 0 : 1);
    EXPECT_EQ(posted(w), c.board);
  }
}

TEST(PartySupport, PartyInDangerCountsTheTroubledAndTheLow) {
  struct Case {
    const char* name;
    // Down and low members are counted apart. One of each among the two others reaches two in
    // neither count, so the answer stays 0.
    std::array<std::uint16_t, 3> state;
    std::array<std::int16_t, 3> hp;
    // A member is low at a tenth of its maximum, or when its points do not exceed its hp_alert:
    // 500 points are low with an alert of 500 but not with 499.
    std::int16_t own_cond, alert_of_2;
    // -1 means the member itself is in trouble, 1 that both others are down or both are low, and 0
    // anything less.
    std::int32_t danger;
  } kCases[] = {
      {"all well", {0, 0, 0}, {900, 900, 900}, 0, 0, 0},
      {"itself afflicted", {0, 0, 0}, {900, 900, 900}, 20, 0, -1},
      {"itself down", {0, 2, 0}, {900, 900, 900}, 0, 0, -1},
      {"one standing member", {2, 0, 2}, {900, 900, 900}, 0, 0, 1},
      {"one other down", {2, 0, 0}, {900, 900, 900}, 0, 0, 0},
      {"one down and one low count apart", {2, 0, 0}, {900, 900, 100}, 0, 0, 0},
      {"a tenth left is low", {0, 0, 0}, {100, 900, 100}, 0, 0, 1},
      {"the alert makes low", {0, 0, 0}, {100, 900, 500}, 0, 500, 1},
      {"one low only", {0, 0, 0}, {100, 900, 500}, 0, 499, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = healers();
    for (Slot s = 0; s < 3; ++s) {
      w.at(s).state = c.state[s];
      w.at(s).hp = c.hp[s];
    }
    w.at(1).cond_b_timer = c.own_cond;
    w.ai(2).hp_alert = c.alert_of_2;
    ScriptedRand rand({});
    EXPECT_EQ(party_ai::party_in_danger(w.ctx(rand), 1), c.danger);
  }
}

TEST(PartySupport, TheSupportOrdersTryTheirStepsInTheirOwnOrder) {
  struct Case {
    const char* name;
    // With 1 the revive is tried before the curse, with 0 the curse before the revive. The first
    // two rows contain both troubles, so the single message shows which step came first.
    std::int32_t call_mode;
    // By call, a heal needs less than 75 percent: 800 of 1000 gives none, 700 gives one. A
    // request_kind of 2 raises that limit to full health.
    std::uint8_t request_kind;
    bool fallen_0, cursed_2;
    std::int16_t hp_2;
    std::int32_t answer;
    std::vector<Posted> board;
  } kCases[] = {
      {"by call: the revive first", 1, 0, true, true, 1000, 1, {{0x50000, 0, 1, 1}}},
      {"otherwise: the curse first", 0, 0, true, true, 1000, 1, {{0x40002, 0, 1, 1}}},
      {"by call: 80 percent left is no heal", 1, 0, false, false, 800, 0, {}},
      {"by call, asked for a heal: up to the full", 1, 2, false, false, 800, 1, {{0x20002, 0, 1, 1}}},
      {"otherwise: up to the full", 0, 0, false, false, 800, 1, {{0x20002, 0, 1, 1}}},
      {"by call: below three quarters at the end", 1, 0, false, false, 700, 1, {{0x20002, 0, 1, 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = curable();
    w.set_skills(2, {151, 178, 179, 180});
    if (c.fallen_0) w.at(0).state = 2;
    if (c.cursed_2) w.at(2).cond_c_timer = 30;
    w.at(2).hp = c.hp_2;
    w.ai(1).request_kind = c.request_kind;
    AreaInfo area;
    area.call_mode = c.call_mode;
    ScriptedRand rand({});
    // Built by hand instead of through w.ctx(), so that the area with the row's call_mode goes in.
    AiCtx ctx{w.tables, w.scene, w.party, w.save, w.party_ai, area, w.seen, rand, w.world};
    EXPECT_EQ(party_ai::support_order(ctx, {}, 1, false), c.answer);
    EXPECT_EQ(posted(w), c.board);
  }
}

TEST(PartySupport, SupportTurnRunsTheOrdersWhenFreeAndTakesThePermitsBack) {
  struct Case {
    const char* name;
    std::uint8_t volume, permits;
    std::int32_t tick;
    bool waiting;
    // Decides what a finished turn leaves: with 0 the permits fall from 4 to 0, with 3 they stay
    // and hold becomes 1.
    std::int16_t order_now;
    // Second is the kind of a request that waits, with the target slot cut off: 0x30002 is
    // reported as 0x30000.
    std::pair<bool, std::uint32_t> answer;
    std::uint8_t permits_after, hold_after;
  } kCases[] = {
      {"no permit", 0, 0, 0, false, 0, {false, 0}, 0, 0},
      {"off the clock", 1, 4, 3, false, 0, {false, 0}, 4, 0},
      {"a request waiting", 0, 4, 0, true, 0, {false, 0x30000}, 4, 0},
      {"a cure, then no permits", 0, 4, 0, false, 0, {true, 0}, 0, 0},
      {"a cure, then holding back", 0, 4, 0, false, 3, {true, 0}, 4, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = curable();
    w.tables.volume = c.volume;
    // Slot 2 has something to cure in each row, so a turn that does nothing was stopped by the
    // permits, the clock or the waiting request.
    w.at(2).cond_c_timer = 30;
    w.ai(1).permits = c.permits;
    w.ai(1).tick = c.tick;
    w.ai(1).order_now = c.order_now;
    // A finished turn leaves -1 here and 0 in urgent. Starting from other values lets the checks
    // tell a turn that ran from one that did not.
    w.ai(1).request = 16;
    w.ai(1).urgent = 1;
    if (c.waiting) {
      ASSERT_EQ(w.party_ai.post(0x30002, 0, 1, 0, 50, 0, std::nullopt), -1);
    }
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    if (c.volume != 0) ctx.party_ai.member_ais.at(1).urgent = 0;
    EXPECT_EQ(party_ai::support_turn(ctx, {}, 1), c.answer);
    EXPECT_EQ(w.ai(1).permits, c.permits_after);
    EXPECT_EQ(w.ai(1).hold, c.hold_after);
    EXPECT_EQ(w.ai(1).request, c.answer.first ? -1 : 16);
    if (c.answer.first) {
      EXPECT_EQ(w.ai(1).urgent, 0) << "the turn spends the wish for a cure";
    }
  }
}

TEST(PartySupport, UseOrAskTakesTheSkillOnOrHandsItToAPartnerOnBitThree) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> own;
    // The partner is asked only if ask is set, stay_back and mode_flag are 0 and request_slot is
    // -1. Four rows break one of these each, keep the skill and script no draw.
    bool ask;
    std::uint8_t stay_back;
    std::int32_t mode_flag, request_slot;
    std::vector<std::uint32_t> draws;
    // First tells whether the member takes the skill on, second which skill was settled: a
    // hand-over gives {false, 178}, no usable skill {false, -1}.
    std::pair<bool, std::int32_t> answer;
    std::vector<Posted> board;
  } kCases[] = {
      {"asked, bit 3 set", {178}, true, 0, 0, -1, {8}, {false, 178}, {{0x30000, 178, 1, 2}}},
      {"asked, bit 3 clear", {178}, true, 0, 0, -1, {7}, {true, 178}, {{0x30000, 178, 1, 1}}},
      {"not asked", {178}, false, 0, 0, -1, {}, {true, 178}, {{0x30000, 178, 1, 1}}},
      {"staying back", {178}, true, 1, 0, -1, {}, {true, 178}, {{0x30000, 178, 1, 1}}},
      {"each member to itself", {178}, true, 0, 1, -1, {}, {true, 178}, {{0x30000, 178, 1, 1}}},
      {"the party asks somebody already", {178}, true, 0, 0, 4, {}, {true, 178}, {{0x30000, 178, 1, 1}}},
      {"not known, and nothing stands in", {}, true, 0, 0, -1, {}, {false, -1}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = healers();
    w.set_skills(2, std::span<const std::int16_t>(c.own));
    // The partner knows the skill and is permitted in each row. Even so, the last row asks nobody,
    // because the member has no skill of its own to pass on.
    w.set_skills(3, {178});
    w.ai(2).permits = 0x10;
    w.ai(1).stay_back = c.stay_back;
    w.party_ai.request_slot = c.request_slot;
    party_ai::PartyOrders orders;
    orders.mode_flag = c.mode_flag;
    ScriptedRand rand(c.draws);
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(party_ai::use_or_ask(ctx, orders, 1, 178, c.ask, 0), c.answer);
    EXPECT_EQ(posted(w), c.board);
    EXPECT_EQ(rand.left(), 0u);
  }
}

}  // namespace
}  // namespace tovel::battle

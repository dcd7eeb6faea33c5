/*
 * Follows a party member's choice of action from ranking to request. Candidate skills and attack
 * items are placed in a short ranking by damage and cost, a random roll may then take a lower
 * place, and the result is left in the party AI's choice while the return value tells a skill (1)
 * from an item (2) or nothing (-1). The use functions turn a choice into stage requests, which the
 * tests read back by kind. Skills and items are given by character number but the member is
 * addressed by slot, so character 3 and slot 2 are the same member here.
 */
#include "tovel/battle/party_ai/choose.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/party_kit.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle {
namespace {

namespace pa = party_ai;
using pa::Ranking;
using pa::RankPlace;
using pa::RankRules;
using testkit::f32;
using testkit::PartyWorld;
using testkit::ScriptedRand;

// A magic attack skill (class 1) of the given power, at full rate.
void attack_row(PartyWorld& w, std::size_t id, std::int16_t power, std::int32_t cost) {
  SkillRow& row = w.tables.skills[id];
  row.flags = 0x2;
  row.sp_cost = cost;
  // Power is stored low byte first over two bytes, so both must be written or an earlier high byte
  // would remain.
  row.tail[0] = static_cast<std::uint8_t>(power);
  row.tail[1] = static_cast<std::uint8_t>(power >> 8);
  row.tail[4] = 100;
}

// Member 2 (character 3) against the foe in slot 3, with skills 20 and 21 alike attacks
// and every permit but support.
PartyWorld choosing() {
  // Volume 1 is the starting point, and tests of the first volume overwrite the field afterwards.
  // 100 of 100 points makes a cost of 5 affordable, so cost matters only in the ranking unless a
  // test lowers the points.
  PartyWorld w = testkit::party_of_three(1);
  attack_row(w, 20, 10, 5);
  attack_row(w, 21, 10, 5);
  w.ai(2).permits = 0x3;
  w.at(2).sp = 100;
  w.at(2).max_sp = 100;
  return w;
}

// The skill's reach, the second word of its block.
void set_reach(PartyWorld& w, std::size_t skill, float reach) {
  // The float's bit pattern, split into bytes with the lowest first at block[4].
  const std::uint32_t bits = f32(reach);
  for (std::size_t b = 0; b < 4; ++b) w.tables.skills[skill].block[4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

// Low byte first: a value of 50 at offset 32 puts 50 in byte 32 and 0 in byte 33.
void set_row_u16(PartyWorld& w, std::size_t row, std::size_t at, std::uint16_t v) {
  w.tables.ai_params[row][at] = static_cast<std::uint8_t>(v);
  w.tables.ai_params[row][at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A source that counts its draws.
class CountingRand final : public Rand {
 public:
  std::uint32_t next_u32() override {
    // choose_skill does not report whether it took a lower place, but taking one costs an extra
    // draw, so the count makes it visible from outside.
    ++count;
    return inner.next_u32();
  }
  // The fixed seed makes the long run below repeat exactly, so its bounds cannot fail by chance.
  Lcg64 inner{7};
  std::size_t count = 0;
};

// Compares damage and cost with the place already held, in whole numbers. 30 / 20 is 1 and 9 / 5
// is 1, so the dearer skill still goes in front; at cost 10 the cost quotient is 2 and it falls to
// place 1. Less damage loses outright, even at cost 1.
TEST(PartyChoose, APlaceWeighsDamageAgainstCostByWholeQuotients) {
  const Ranking kTwenty{RankPlace{20, 5, 30, -1}, RankPlace{}, RankPlace{}, RankPlace{}};
  // With no damage in the held place there is nothing to divide by, so cost alone decides in the
  // later volumes: 6 against 5 goes behind and 5 goes in front. The first volume puts both kinds
  // of case in front.
  const Ranking kNothing{RankPlace{0, 5, 30, -1}, RankPlace{}, RankPlace{}, RankPlace{}};
  struct Case {
    const char* name;
    Ranking places;
    std::int32_t d, c;
    // With finish_applies, a held damage of 20 against a predicted 19 is already enough, so a
    // stronger skill gains nothing and goes behind. At 20 against 20 it does not count as
    // finished. Urgent switches this rule off.
    RankRules rules;
    std::optional<std::size_t> place;
  } kCases[] = {
      {"30 for 9 against 20 for 5", kTwenty, 30, 9, {}, 0},
      {"30 for 10 against 20 for 5", kTwenty, 30, 10, {}, 1},
      {"equal damage, equal cost", kTwenty, 20, 5, {}, 0},
      {"less damage", kTwenty, 19, 1, {}, 1},
      {"nothing for more, later volumes", kNothing, 0, 6, {.later = true}, 1},
      {"nothing for more, first volume", kNothing, 0, 6, {}, 0},
      {"nothing for less, later volumes", kNothing, 0, 5, {.later = true}, 0},
      {"the target finished already", kTwenty, 25, 5, {.finish_applies = true, .predicted = 19}, 1},
      {"a cure wanted overrides the finish", kTwenty, 25, 5,
       {.urgent = true, .finish_applies = true, .predicted = 19}, 0},
      {"the target not finished", kTwenty, 25, 5, {.finish_applies = true, .predicted = 20}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pa::skill_place(c.places, c.d, c.c, c.rules), c.place);
  }
  Ranking r{RankPlace{4, 1, 1, -1}, RankPlace{3, 1, 2, -1}, RankPlace{2, 1, 3, -1}, RankPlace{1, 1, 4, -1}};
  // Inserting at place 1 moves the old places 1 and 2 down by one, and the entry with skill 4 is
  // lost because the ranking keeps its length.
  pa::rank_at(r, 1, RankPlace{9, 9, 9, 9});
  EXPECT_EQ(r[0].skill, 1);
  EXPECT_EQ(r[1].skill, 9);
  EXPECT_EQ(r[2].skill, 2);
  EXPECT_EQ(r[3].skill, 3) << "the fourth drops out";
}

TEST(PartyChoose, OfTwoEqualSkillsTheLaterIsChosen) {
  PartyWorld w = choosing();
  w.set_skills(3, {20, 21});
  // A roll of 50 is above the chances tried in this suite, the highest being 42, so the top place
  // is kept and no second draw follows.
  ScriptedRand rand({8 * 50});
  AiCtx ctx = w.ctx(rand);
  // Guards the setup: with an estimate of zero the test would not be comparing two working
  // attacks. An equal newcomer goes in front of the skill already placed, which is why 21 beats
  // 20.
  ASSERT_GT(pa::damage_estimate(w.tables, w.scene, 2, 3, 20), 0);
  EXPECT_EQ(pa::choose_skill(ctx, 2, 3), 1);
  EXPECT_EQ(w.party_ai.choice, 21);
  EXPECT_EQ(rand.left(), 0u);
}

TEST(PartyChoose, NothingToChooseAnswersMinusOne) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> skills;
    std::uint32_t target_flags;
    std::int16_t target_hp;
    // A target with no side or an empty candidate list ends the choice before the roll. A target
    // already down is noticed only after it, so that case must supply one draw.
    std::vector<std::uint32_t> draws;
  } kCases[] = {
      {"a target of no side", {20}, 0, 100, {}},
      {"no skill and no attack item", {}, 0x20, 100, {}},
      {"the target already down by the reports", {20}, 0x20, 0, {8 * 50}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = choosing();
    w.set_skills(3, std::span<const std::int16_t>(c.skills));
    w.at(3).head().flags = c.target_flags;
    w.at(3).hp = c.target_hp;
    ScriptedRand rand(c.draws);
    AiCtx ctx = w.ctx(rand);
    // A leftover from an earlier choice. It has to be cleared to -1, or a caller reading it after
    // a failed choice would act on the old one.
    w.party_ai.choice = 7;
    EXPECT_EQ(pa::choose_skill(ctx, 2, 3), -1);
    EXPECT_EQ(w.party_ai.choice, -1);
    EXPECT_EQ(rand.left(), 0u);
  }
}

TEST(PartyChoose, TheChanceOfALowerPickFollowsTheLevelGap) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int16_t target_level;
    // A percentage starting from 22. Three levels shift it by 15 (22 - 15 = 7, 22 + 15 = 37), but
    // ten shift it by 20 only, giving 2 and 42, so the shift is capped. The first volume stays at
    // 22 whatever the gap.
    std::uint32_t chance;
  } kCases[] = {
      {"ten above", 1, 20, 2},     {"ten below", 1, 0, 42},       {"three above", 1, 13, 7},
      {"three below", 1, 7, 37},  {"level", 1, 10, 22},         {"first volume, ten above", 0, 20, 22},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A draw just below the chance picks (and draws the place); one at it does not.
    for (const bool below : {true, false}) {
      PartyWorld w = choosing();
      w.tables.volume = c.volume;
      w.set_skills(3, {20});
      w.at(2).head().level = 10;
      w.at(3).head().level = c.target_level;
      // The comparison is strict: for a chance of 22, a roll of 21 picks and 22 does not.
      const std::uint32_t roll = below ? c.chance - 1 : c.chance;
      std::vector<std::uint32_t> draws{roll << 3};
      // Supplied only where a pick is expected. The check that no draws are left would catch a
      // pick that did not happen.
      if (below) draws.push_back(0);
      ScriptedRand rand(draws);
      AiCtx ctx = w.ctx(rand);
      (void)pa::choose_skill(ctx, 2, 3);
      EXPECT_EQ(rand.left(), 0u) << below;
    }
  }
  // Over a seeded run the picks come as often as the chance says.
  for (const auto& [level, low, high] : {std::tuple{20, 150, 350}, std::tuple{0, 5000, 5500}}) {
    PartyWorld w = choosing();
    w.set_skills(3, {20});
    w.at(2).head().level = 10;
    w.at(3).head().level = static_cast<std::int16_t>(level);
    CountingRand rand;
    AiCtx ctx = w.ctx(rand);
    constexpr std::size_t kRuns = 10000;
    for (std::size_t i = 0; i < kRuns; ++i) (void)pa::choose_skill(ctx, 2, 3);
    // A pick of the fourth place draws once more, a time in four.
    const std::size_t picks = rand.count - kRuns;
    EXPECT_GE(picks, static_cast<std::size_t>(low)) << level;
    EXPECT_LE(picks, static_cast<std::size_t>(high)) << level;
  }
}

TEST(PartyChoose, BelowTheReserveTheBudgetIsAQuarterOfAPercent) {
  struct Case {
    const char* name;
    std::int16_t sp;
    std::int32_t cost;
    std::int32_t answer;
  } kCases[] = {
      {"at the reserve, the whole points", 50, 30, 1},
      {"one below, 12 of 5000 / 400", 49, 12, 1},
      {"one below, 13 is too dear", 49, 13, -1},
      {"below the quarter, no skill at all", 11, 1, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = choosing();
    // Sets the reserve to 50. From 50 points up, all the points may be spent. Below it the budget
    // is 100 * 50 / 400 = 12 in whole numbers, so cost 12 passes and 13 does not, and a member
    // with 11 points is under the budget itself and uses no skill.
    set_row_u16(w, 2, 32, 50);
    w.tables.skills[20].sp_cost = c.cost;
    w.set_skills(3, {20});
    w.at(2).sp = c.sp;
    ScriptedRand rand({8 * 50});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::choose_skill(ctx, 2, 3), c.answer);
    EXPECT_EQ(w.party_ai.choice, c.answer == 1 ? 20 : -1);
  }
}

TEST(PartyChoose, AnAttackItemRanksByItsSkillAndIsChosenAsAnItem) {
  PartyWorld w = choosing();
  w.give_item(3, 0, 10, 7, 2);
  // With no skill of its own the member looks at its items only when it carries one
  // whose skill has power and a target word past 31.
  w.tables.skills[20].block[12] = 32;
  ScriptedRand rand({8 * 50});
  AiCtx ctx = w.ctx(rand);
  EXPECT_EQ(pa::choose_skill(ctx, 2, 3), 2);
  // An item is written as its category in the upper 16 bits and its number in the lower: 10 *
  // 65536 + 7 = 655367.
  EXPECT_EQ(w.party_ai.choice, static_cast<std::int32_t>(10u << 16 | 7));
}

TEST(PartyChoose, UsingTheLastPieceClearsItsEntryAndTellsPartyChat) {
  constexpr std::uint32_t kCode = 10u << 16 | 7;
  struct Case {
    const char* name;
    std::uint8_t volume, count;
    std::vector<std::uint16_t> kinds;
    std::uint64_t piece;
    // An emptied entry gives no count at all instead of a count of 0, so callers must tell "none
    // carried" from a number.
    std::optional<std::int32_t> left;
  } kCases[] = {
      {"the last piece", 1, 1, {1, 17}, 3, std::nullopt},
      {"one of two", 1, 2, {1, 17}, 2, 1},
      {"the first volume says nothing", 0, 1, {1}, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = choosing();
    w.tables.volume = c.volume;
    w.give_item(3, 0, 10, 7, c.count);
    // A value that cannot be mistaken for the -1 expected afterwards, to show that a successful
    // use also closes the member's request.
    w.ai(2).request = 99;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::use_item(ctx, 2, kCode, true, 3), 1);
    std::vector<std::uint16_t> kinds;
    for (const StageCommand& r : w.world.requests) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, c.kinds);
    // The use comes first in the queue and the chat event after it. Both carry the same item code,
    // and the event adds 3 when the last piece went or 2 when some are left.
    EXPECT_EQ(w.world.requests[0].word, kCode);
    if (c.kinds.size() == 2) {
      EXPECT_EQ(w.world.requests[1].word64, pa::kItemUsedEvent);
      EXPECT_EQ(w.world.requests[1].words[0], kCode);
      EXPECT_EQ(w.world.requests[1].words[1], c.piece);
    }
    EXPECT_EQ(pa::item_count(ctx, 2, kCode), c.left);
    EXPECT_EQ(w.ai(2).request, -1);
  }
}

TEST(PartyChoose, AnItemIsRefusedWhereTheMemberOrTargetCannotTakeIt) {
  struct Case {
    const char* name;
    std::uint32_t code;
    std::int16_t cond_a, cond_b;
    std::int16_t skill;
    std::uint16_t target_state;
    bool really;
    std::int32_t answer;
  } kCases[] = {
      {"afflicted", 10u << 16 | 7, 1, 0, 0, 0, true, 0},
      {"berserk", 10u << 16 | 7, 0, 1, 0, 0, true, 0},
      {"a skill running", 10u << 16 | 7, 0, 0, 20, 0, true, 0},
      {"not carried", 10u << 16 | 6, 0, 0, 0, 0, true, 0},
      {"a category past the items", 16u << 16 | 7, 0, 0, 0, 0, true, 0},
      {"not for real", 10u << 16 | 7, 0, 0, 0, 0, false, 0},
      {"a fallen target", 10u << 16 | 7, 0, 0, 0, 2, true, 0},
      {"a revive on a fallen target", 10u << 16 | 5, 0, 0, 0, 2, true, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = choosing();
    w.give_item(3, 0, 10, 7, 1);
    w.give_item(3, 1, 10, 5, 1);
    // Carried on purpose: the case with category 16 must be refused for its category and not
    // because the item is absent. The revive, 10 and 5, is carried as well, so it can show the one
    // use that a fallen target allows.
    w.give_item(3, 2, 16, 7, 1);
    w.at(2).cond_a_timer = c.cond_a;
    w.at(2).cond_b_timer = c.cond_b;
    w.at(2).skill = c.skill;
    w.at(3).state = c.target_state;
    w.ai(2).target = 3;
    w.ai(2).request = 4;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::use_item(ctx, 2, c.code, c.really, 3), c.answer);
    EXPECT_EQ(w.world.requests.empty(), c.answer == 0);
    // A refusal also clears the target and the request, even where the caller was only asking and
    // really is false.
    if (c.answer == 0) {
      EXPECT_FALSE(w.ai(2).target) << "a refusal ends the action";
      EXPECT_EQ(w.ai(2).request, -1);
    }
  }
}

TEST(PartyChoose, ASkillAtOnceNeedsItsPointsAndItsReach) {
  struct Case {
    const char* name;
    std::int32_t skill;
    std::int16_t sp;
    float reach;
    std::int16_t cond_d;
    // -1 means the skill could not be used (too far, too dear, or unknown) and 0 that the member
    // itself cannot act. Four points against a cost of 5 is the dear case.
    std::int32_t answer;
  } kCases[] = {
      {"within reach", 20, 100, 500.0f, 0, 1},
      {"out of reach", 20, 100, 10.0f, 0, -1},
      {"too dear", 20, 4, 500.0f, 0, -1},
      {"no such skill", 9999, 100, 500.0f, 0, -1},
      {"afflicted", 20, 100, 500.0f, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = choosing();
    set_reach(w, 20, c.reach);
    w.at(2).sp = c.sp;
    w.at(2).cond_d_timer = c.cond_d;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::use_skill_now(ctx, 2, c.skill, 3), c.answer);
    EXPECT_EQ(w.world.requests.size(), c.answer == 1 ? 1u : 0u);
    // The target is stored even when the answer is -1, so the follow AI already knows whom to
    // approach. Nothing is checked for 0.
    if (c.answer != 0) {
      EXPECT_EQ(FollowAi::entry(w.party_ai, 2).target, Slot{3});
    }
  }
}

TEST(PartyChoose, CastOnWalksUpWhenOutOfReachAndEndsTheActionOnABadTarget) {
  struct Case {
    const char* name;
    bool given;
    std::uint16_t target_state;
    float reach;
    std::int32_t answer;
    // Kind 0 is the cast and kind 2 the walk towards the target. A skill not given or a fallen
    // target queues neither.
    std::vector<std::uint16_t> kinds;
  } kCases[] = {
      {"in reach", true, 0, 500.0f, 1, {0}},
      {"out of reach", true, 0, 10.0f, -1, {2}},
      {"not given", false, 0, 500.0f, 0, {}},
      {"a fallen target", true, 2, 500.0f, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = choosing();
    set_reach(w, 20, c.reach);
    w.at(3).state = c.target_state;
    w.ai(2).request = 5;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::cast_on(ctx, 2, 20, c.given, 3), c.answer);
    std::vector<std::uint16_t> kinds;
    for (const StageCommand& r : w.world.requests) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, c.kinds);
    // While walking up, the request must survive so that the cast can be tried again on arrival. A
    // cast made or abandoned ends it with -1.
    EXPECT_EQ(w.ai(2).request, c.answer == -1 ? 5 : -1);
  }
}

TEST(PartyChoose, ASkillRequestIsPostedOnceForItsTarget) {
  for (const std::uint8_t volume : {0, 1}) {
    SCOPED_TRACE(volume);
    PartyWorld w = choosing();
    w.tables.volume = volume;
    w.set_skills(3, {20});
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    const auto first = pa::request_skill(ctx, 2, 20, true, 0);
    // The target is not passed in: the function works it out and returns it beside the success
    // flag, here the foe in slot 3.
    EXPECT_EQ(first, (std::pair{true, std::optional<Slot>{3}}));
    EXPECT_EQ(pa::request_skill(ctx, 2, 20, true, 0).first, false) << "a like request is pending";
    std::size_t posted = 0;
    for (const BoardMessage& m : w.party_ai.board) {
      if (m.in_use == 0) continue;
      ++posted;
      EXPECT_EQ(m.kind, pa::kSkillRequest);
      EXPECT_EQ(m.value, 20);
      // The first volume leaves the request for 30 counts of the clock, the later ones for a
      // single count.
      EXPECT_EQ(m.due, w.party_ai.now + (volume == 0 ? 30 : 1));
    }
    EXPECT_EQ(posted, 1u);
  }
  PartyWorld w = choosing();
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  EXPECT_FALSE(pa::request_skill(ctx, 2, 20, true, 0).first) << "neither known nor carried";
}

}  // namespace
}  // namespace tovel::battle

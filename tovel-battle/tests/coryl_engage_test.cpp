/*
 * Calls coryl::engage for the player in slot 0 against the foe in slot 3 and checks its answer
 * with what it leaves behind: requests in the world, the attack count and the synced follow
 * record. The answer is 1 when he is attacking or has just started or stopped an attack, 255 when
 * the target is out of reach, and 0 when he can do nothing now. Both tables start from
 * facing_the_foe, whose distance of exactly 300 lets 300 and 299.9 fall on either side of the
 * limit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/battle_kit.h"
#include "support/float_bits.h"
#include "support/party_kit.h"
#include "tovel/battle/coryl_frame.h"
#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle {
namespace coryl_engage_test {

using testkit::f32;
using testkit::PartyWorld;
using testkit::ScriptedRand;

// The player (slot 0, at the origin) 300.0 from the foe in slot 3, both without a body
// radius, with a plain attack's reach of `reach` in his AI row; his follow clock off the
// AI's skill weighing.
PartyWorld facing_the_foe(float reach) {
  PartyWorld w = testkit::party_of_three(1);
  // With both radii at 0 the gap equals the distance, so the limits in the tables need no
  // correction.
  w.at(0).head().body_radius = 0;
  w.at(3).head().body_radius = 0;
  const std::uint32_t bits = f32(reach);
  // Writes the float's bits into the row from offset 12 on, low byte first.
  for (std::size_t b = 0; b < 4; ++b) w.tables.ai_params[0][12 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  FollowAi::entry(w.party_ai, 0).clock = 1;
  return w;
}

TEST(CorylEngage, StartsThePlainAttackInReachAndWaitsWhileBusy) {
  struct Case {
    const char* name;
    std::int16_t skill, act;
    std::uint16_t skill_mode;
    std::uint8_t moving;
    // While he walks, his speed counts towards the reach. At reach 0, a speed of 270.1 leaves 29.9
    // and he starts; 270.0 leaves 30.0 and he does not, so what is left must be under 30.
    // Standing, a reach equal to the distance is enough.
    float speed, reach;
    std::uint16_t target_state;
    std::uint8_t answer;
    std::vector<std::uint16_t> values;  // of the start and stop requests sent
  } kCases[] = {
      {"a skill running", 20, 0, 2, 0, 0, 300, 0, 1, {}},
      {"standing within reach", 0, 0, 0, 0, 0, 300, 0, 1, {1}},
      {"standing out of reach", 0, 0, 0, 0, 0, 299.9f, 0, 255, {}},
      {"walking, 29.9 past his pace", 0, 6, 0, 1, 270.1f, 0, 0, 1, {1}},
      {"walking, 30.0 past his pace", 0, 6, 0, 1, 270.0f, 0, 0, 255, {}},
      {"flinching", 0, 7, 0, 0, 0, 300, 0, 0, {}},
      {"a command waiting", 0, 0, 1, 0, 0, 300, 0, 0, {}},
      {"swinging at a withdrawn target ends it", 1, 15, 0, 0, 0, 300, 1, 1, {0}},
      {"swinging already", 1, 15, 0, 0, 0, 300, 0, 1, {}},
      {"nothing running, the target withdrawn", 0, 0, 0, 0, 0, 300, 1, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = facing_the_foe(c.reach);
    w.at(0).skill = c.skill;
    w.at(0).skill_mode = c.skill_mode;
    w.at(3).state = c.target_state;
    FollowAi& follow = FollowAi::entry(w.party_ai, 0);
    // The act is set in the follow record and not in the slot, so finding it in the slot's motion
    // afterwards shows that engage copied it over.
    follow.follow_state = c.act;
    follow.moving = c.moving;
    follow.speed = f32(c.speed);
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(coryl::engage(ctx, 0, 3), c.answer);
    std::vector<std::uint16_t> values;
    for (const StageCommand& r : w.world.requests) {
      EXPECT_EQ(r.kind, 0);
      values.push_back(static_cast<std::uint16_t>(r.value));
    }
    EXPECT_EQ(values, c.values);
    // Only a start, value 1, counts as an attack; the stop request with value 0 leaves the count
    // alone.
    EXPECT_EQ(w.ai(0).attacks, c.values == std::vector<std::uint16_t>{1} ? 1 : 0);
    EXPECT_EQ(w.at(0).motion, c.act) << "the slot takes the follow record's act";
    // Leaves out the case with skill 20 running, where no target is expected to be written.
    if (c.skill < 2) {
      EXPECT_EQ(w.at(0).target, Slot{3});
      EXPECT_EQ(follow.target, Slot{3}) << "the follow record is synced at the end";
    }
  }
}

// Every 180 frames the AI weighs his skills: skill 20, a magic attack of power 10 and
// cost 5 he knows and can pay for, ranks above the plain attack.
TEST(CorylEngage, OnTheWeighingFrameHeStartsTheRankedSkillWithinItsRange) {
  struct Case {
    const char* name;
    float range;
    std::uint16_t target_state;
    std::uint8_t answer;
  } kCases[] = {
      {"within range", 300.0f, 0, 1},
      {"out of range", 299.9f, 0, 255},
      {"the target withdrawn, which the AI weighs nothing for", 300.0f, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A reach of 150 is too short for the plain attack at 300, so a request sent here can only
    // come from the ranked skill.
    PartyWorld w = facing_the_foe(150);
    SkillRow& row = w.tables.skills[20];
    row.flags = 0x2;
    row.sp_cost = 5;
    row.tail[0] = 10;
    row.tail[4] = 100;
    const std::uint32_t range = f32(c.range);
    // The skill's range lies at offset 4 of its block, low byte first, like the reach in the AI
    // row.
    for (std::size_t b = 0; b < 4; ++b) row.block[4 + b] = static_cast<std::uint8_t>(range >> (8 * b));
    w.tables.ai_params[0][32] = 50;
    w.set_skills(0, {20});
    w.ai(0).permits = 0x3;
    w.at(0).sp = w.at(0).max_sp = 100;
    w.at(3).state = c.target_state;
    // 360 is twice 180, so this frame is one on which the skills are weighed.
    FollowAi::entry(w.party_ai, 0).clock = 360;
    ScriptedRand rand({8 * 50});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(coryl::engage(ctx, 0, 3), c.answer);
    if (c.target_state == 0) {
      ASSERT_EQ(w.party_ai.choice, 20) << "the ranked choice";
    }
    const bool started = c.answer == 1;
    ASSERT_EQ(w.world.requests.size(), started ? 1u : 0u);
    if (started) {
      EXPECT_EQ(w.world.requests[0].kind, 0);
      EXPECT_EQ(w.world.requests[0].value, 20);
      // The request also names the target, slot 3.
      EXPECT_EQ(w.world.requests[0].words[1], 3u);
    }
    EXPECT_EQ(w.ai(0).attacks, started ? 1 : 0);
    std::size_t reports = 0;
    // Counts the reports of this kind in the board's history; a skill that was not started must
    // leave none.
    for (const BoardMessage& m : w.party_ai.history) reports += m.kind == 0x10008u ? 1 : 0;
    EXPECT_EQ(reports, started ? 1u : 0u) << "a skill's damage is reported to himself";
  }
}

TEST(CorylEngage, APlayerWithoutAnAiRecordStops) {
  PartyWorld w = facing_the_foe(300);
  // Erased after the set-up, which needs the record itself; the follow record stays, so it is the
  // missing AI record that ends the program.
  w.party_ai.member_ais.erase(0);
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  EXPECT_DEATH((void)coryl::engage(ctx, 0, 3), "no entry found for key");
}

}  // namespace coryl_engage_test
}  // namespace tovel::battle

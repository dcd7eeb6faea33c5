/*
 * Drives the party AI's action functions on a small staged battle and reads back what they left
 * behind. A test builds a PartyWorld, takes an AiCtx over it with a scripted random source, sets
 * the member's AI and follow records, and makes the call. It then checks the answer, the records,
 * the message board and the stage requests in w.world.requests. Nothing here carries those
 * requests out, so a second call meets the same scene apart from what the AI wrote itself.
 */
#include "tovel/battle/party_ai/action.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/party_kit.h"
#include "tovel/battle/party_ai/requests.h"

namespace tovel::battle {
namespace {

namespace pa = party_ai;
using testkit::f32;
using testkit::PartyWorld;
using testkit::ScriptedRand;

std::size_t on_board(const PartyWorld& w, std::uint32_t kind) {
  std::size_t n = 0;
  for (const BoardMessage& m : w.party_ai.board) n += m.in_use != 0 && m.kind == kind ? 1 : 0;
  return n;
}

// Posted and still waiting, or delivered already.
std::size_t told(const PartyWorld& w, std::uint32_t kind) {
  // A message posted without delay is delivered at once and is found in the history, not on the
  // board. History entries are matched by kind alone.
  std::size_t n = on_board(w, kind);
  for (const BoardMessage& m : w.party_ai.history) n += m.kind == kind ? 1 : 0;
  return n;
}

std::vector<std::uint16_t> request_kinds(const PartyWorld& w) {
  std::vector<std::uint16_t> out;
  for (const StageCommand& c : w.world.requests) out.push_back(c.kind);
  return out;
}

// Member 2 (flags 0x04) 100.0 from the foe in slot 3, both without a body radius, with a
// plain attack's reach of `reach` in its AI row.
PartyWorld facing_the_foe(float reach = 150.0f) {
  PartyWorld w = testkit::party_of_three(1);
  w.at(2).head().body_radius = 0;
  w.at(3).head().body_radius = 0;
  const std::uint32_t bits = f32(reach);
  // The table holds raw bytes, so the float goes in low byte first: 150.0 is 0x43160000, and bytes
  // 12 to 15 become 00 00 16 43.
  for (std::size_t b = 0; b < 4; ++b) w.tables.ai_params[2][12 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  return w;
}

TEST(PartyAction, TheModeSetterPostsOnceAndMarksModesOneAndThree) {
  PartyWorld w = testkit::party_of_three();
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  w.ai(1).engage_frames = 12;
  pa::set_mode(ctx, 1, 3, false);
  pa::set_mode(ctx, 1, 3, false);
  EXPECT_EQ(told(w, pa::kModeChanged | 3), 1u) << "the same mode twice posts once";
  // Still the mode from before the first call; had the second call counted as a change, 3 would
  // stand here.
  EXPECT_EQ(w.ai(1).previous_mode, 0);
  EXPECT_EQ(w.ai(1).quiet_turn, 1);
  EXPECT_EQ(w.ai(1).engage_frames, 0);
  pa::set_mode(ctx, 1, 1, true);
  EXPECT_EQ(told(w, pa::kModeChanged | 1), 0u) << "silent";
  EXPECT_EQ(w.ai(1).previous_mode, 3);
  EXPECT_EQ(w.ai(1).quiet_turn, 255);
  // Posting needs a sender id but changing the mode does not, so the mode is still written.
  w.ai(2).id = MemberAi::kNoId;
  pa::set_mode(ctx, 2, 4, false);
  EXPECT_EQ(told(w, pa::kModeChanged | 4), 0u) << "a member without an id tells nobody";
  EXPECT_EQ(w.ai(2).mode, 4);
}

TEST(PartyAction, OrdersAndTheOrderInForce) {
  PartyWorld w = testkit::party_of_three();
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  // set_order writes the standing order and the one in force together. set_order_now writes
  // order_now alone, and only once the member has a follow record whose order_gate lets it
  // through.
  pa::set_order(ctx, 1, 3);
  EXPECT_EQ(w.ai(1).order, 3);
  EXPECT_EQ(w.ai(1).order_now, 3);
  pa::set_order_now(ctx, 1, 6);
  EXPECT_EQ(w.ai(1).order_now, 3) << "no follow record, no change";
  FollowAi::entry(w.party_ai, 1).order_gate = 1;
  pa::set_order_now(ctx, 1, 6);
  EXPECT_EQ(w.ai(1).order_now, 6);
  EXPECT_EQ(w.ai(1).order, 3);
}

// last_body holds the level seen by the previous call. watch_level compares it with the current
// level, answers -1, 0 or 1 paired with that level, and moves the mark even when it stays quiet.
TEST(PartyAction, TheLevelWatchTellsTheOthersUnlessChatIsOff) {
  struct Case {
    const char* name;
    std::int16_t seen, level;
    std::uint8_t chat_off;
    std::int16_t follow_state;
    std::int32_t answer;
    std::uint32_t posted;
  } kCases[] = {
      {"down", 5, 4, 0, 0, -1, pa::kLevelDown},
      {"up", 5, 6, 0, 0, 1, pa::kLevelUp},
      {"unchanged", 5, 5, 0, 0, 0, 0},
      {"up while chat is off", 5, 6, 1, 0, 0, 0},
      {"up while led", 5, 6, 0, 14, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    w.ai(1).last_body = c.seen;
    w.ai(1).chat_off = c.chat_off;
    if (c.follow_state != 0) FollowAi::entry(w.party_ai, 1).follow_state = c.follow_state;
    w.at(1).head().level = c.level;
    EXPECT_EQ(pa::watch_level(ctx, 1), (std::pair<std::int32_t, std::int16_t>{c.answer, c.level}));
    EXPECT_EQ(w.ai(1).last_body, c.level) << "the next change is measured from here";
    // With c.posted at 0, a waiting message of another kind fails the kind check and one of kind 0
    // fails the count after the loop, so the two checks together demand an empty board.
    for (const BoardMessage& m : w.party_ai.board) {
      if (m.in_use == 0) continue;
      EXPECT_EQ(m.kind, c.posted);
      EXPECT_EQ(m.recipient, -1);
      EXPECT_EQ(m.about, Slot{1});
      EXPECT_EQ(m.due, w.party_ai.now + 30);
    }
    EXPECT_EQ(on_board(w, c.posted), c.posted != 0 ? 1u : 0u);
  }
  PartyWorld w = testkit::party_of_three();
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  w.ai(1).last_body = 5;
  w.ai(1).chat_off = 1;
  w.at(1).head().level = 6;
  (void)pa::watch_level(ctx, 1);
  w.ai(1).chat_off = 0;
  EXPECT_EQ(pa::watch_level(ctx, 1).first, 0) << "the level that rose unseen is the new mark";
}

TEST(PartyAction, CancelDropsTheRequestTargetAndEngagement) {
  PartyWorld w = testkit::party_of_three();
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  MemberAi& ai = w.ai(1);
  ai.request = 4;
  ai.request_kind = 2;
  ai.order = 5;
  ai.order_now = 1;
  ai.engaged = 1;
  ai.target = 3;
  // The target is held twice, in the AI record and in the follow record, and cancelling has to
  // clear both.
  FollowAi::entry(w.party_ai, 1).target = 3;
  pa::cancel_action(ctx, 1, true);
  EXPECT_EQ(ai.request, -1);
  EXPECT_EQ(ai.request_kind, 0);
  EXPECT_EQ(ai.order_now, 5) << "order 5 is kept";
  EXPECT_EQ(ai.engaged, 0);
  EXPECT_FALSE(ai.target);
  EXPECT_FALSE(FollowAi::entry(w.party_ai, 1).target);

  // Skill 1 is the plain attack in progress. The size check below covers both calls, so
  // cancel_action sent no request of its own.
  w.at(1).skill = 1;
  EXPECT_EQ(pa::stop_attack(ctx, 1), 1);
  ASSERT_EQ(w.world.requests.size(), 1u);
  EXPECT_EQ(w.world.requests[0].kind, 0);
  EXPECT_EQ(w.world.requests[0].value, 0) << "skill 0 ends the plain attack";
  EXPECT_EQ(w.world.requests[0].words[0], 0u) << "no target";
}

TEST(PartyAction, APlainAttackStartsOnlyWithinReachOrAStrideAway) {
  struct Case {
    const char* name;
    std::uint8_t moving;
    // With moving set, the pace counts and not the reach: 100.0 less 70.1 leaves 29.9 and the
    // attack starts, while 100.0 less 70.0 leaves 30.0 and it does not. Standing, a reach equal to
    // the distance is enough.
    float speed, reach;
    std::int32_t answer;
  } kCases[] = {
      {"walking, 29.9 past its pace", 1, 70.1f, 0.0f, 1},
      {"walking, 30.0 past its pace", 1, 70.0f, 0.0f, -1},
      {"standing within reach", 0, 0.0f, 100.0f, 1},
      {"standing out of reach", 0, 0.0f, 99.9f, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = facing_the_foe(c.reach);
    FollowAi& follow = FollowAi::entry(w.party_ai, 2);
    follow.moving = c.moving;
    follow.speed = f32(c.speed);
    follow.clock = 1;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::attack_turn(ctx, 2, 3), c.answer);
    EXPECT_EQ(follow.target, Slot{3});
    // A refused attack sends nothing. A started one sends a single request of kind 0, with the
    // skill as its value and the target's slot in words[1].
    const std::size_t started = c.answer == 1 ? 1 : 0;
    ASSERT_EQ(w.world.requests.size(), started);
    if (started == 1) {
      EXPECT_EQ(w.world.requests[0].kind, 0);
      EXPECT_EQ(w.world.requests[0].value, 1);
      EXPECT_EQ(w.world.requests[0].words[1], 3u);
      EXPECT_EQ(w.ai(2).attacks, 1);
      EXPECT_EQ(on_board(w, pa::kDamageDealt), 0u) << "a plain attack reports nothing";
    }
  }
}

// The three cases end in the same request, so the draws tell them apart. Picking a skill uses up
// one number: rand.left() at 0 shows that clock 180, or urgent at 179, went through the picking,
// while plain 179 got by with an empty script.
TEST(PartyAction, TheClockAt180AsksForASkillAndAt179DoesNot) {
  struct Case {
    std::int32_t clock;
    std::uint8_t urgent;
    std::vector<std::uint32_t> draws;
  } kCases[] = {
      {179, 0, {}},
      {180, 0, {8 * 50}},
      {179, 1, {8 * 50}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.clock);
    PartyWorld w = facing_the_foe();
    w.set_skills(3, {1});
    w.ai(2).permits = 0x3;
    w.ai(2).urgent = c.urgent;
    FollowAi::entry(w.party_ai, 2).clock = c.clock;
    ScriptedRand rand(c.draws);
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::attack_turn(ctx, 2, 3), 1);
    EXPECT_EQ(rand.left(), 0u);
    ASSERT_EQ(request_kinds(w), std::vector<std::uint16_t>{0});
    EXPECT_EQ(w.world.requests[0].value, 1) << "the plain attack ranks first";
  }
}

// attack_turn answers 1 when an attack or skill is running, or when this call starts or ends one,
// and 0 when the member has to hold. The third answer, -1, means out of reach and cannot occur
// here, with the foe at 100.0 and a reach of 150.0.
TEST(PartyAction, AttackTurnWaitsWhileBusyOrTheTargetIsWithdrawn) {
  struct Case {
    const char* name;
    std::int16_t skill, follow_state, target_state;
    std::uint16_t skill_mode;
    std::int32_t answer;
    std::vector<std::uint16_t> values;  // of the skill requests sent
  } kCases[] = {
      {"a skill running", 20, 0, 0, 0, 1, {}},
      {"attacking a withdrawn target ends it", 1, 0, 1, 0, 1, {0}},
      {"attacking already", 1, 0, 0, 0, 1, {}},
      {"a withdrawn target", 0, 0, 1, 0, 0, {}},
      {"on its way", 0, 7, 0, 0, 0, {}},
      {"casting", 0, 0, 0, 1, 0, {}},
      {"walking in beside the leader", 0, 15, 0, 1, 1, {1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = facing_the_foe();
    w.at(2).skill = c.skill;
    // Skill mode 1 holds the attack back by itself, but not together with follow state 15, where
    // the last case still starts skill 1.
    w.at(2).skill_mode = c.skill_mode;
    w.at(3).state = static_cast<std::uint16_t>(c.target_state);
    FollowAi& follow = FollowAi::entry(w.party_ai, 2);
    follow.follow_state = c.follow_state;
    follow.clock = 1;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::attack_turn(ctx, 2, 3), c.answer);
    std::vector<std::uint16_t> values;
    for (const StageCommand& r : w.world.requests) values.push_back(r.value);
    EXPECT_EQ(values, c.values);
  }
}

// The limit is exclusive, so 3500.0 is still near enough. Area kind 2 or a foe flagged 0x80 lifts
// it, and the member fights on at the same gap.
TEST(PartyAction, FarFromTheLeaderInTheOpenTheMemberSaysSoOnceAndWaits) {
  struct Case {
    const char* name;
    float leader_gap;
    std::int32_t area_kind;
    bool boss;
    std::size_t told;
  } kCases[] = {
      {"3500.5 in the open", 3500.5f, 1, false, 1},
      {"3500.0 in the open", 3500.0f, 1, false, 0},
      {"3500.5 in a dungeon", 3500.5f, 2, false, 0},
      {"3500.5 with a boss about", 3500.5f, 1, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = facing_the_foe();
    w.area.area_kind = c.area_kind;
    if (c.boss) w.at(3).head().flags |= 0x80;
    w.ai(2).leader_gap = f32(c.leader_gap);
    w.ai(2).target = 3;
    w.ai(2).engaged = 1;
    FollowAi::entry(w.party_ai, 2).clock = 1;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    // Two calls are needed to show the once: the first sets told_too_far and posts, the second
    // must add neither a message nor a request.
    pa::act_on_target(ctx, 2, 3);
    pa::act_on_target(ctx, 2, 3);
    EXPECT_EQ(on_board(w, pa::kTooFar), c.told);
    if (c.told == 1) {
      EXPECT_TRUE(w.world.requests.empty()) << "nothing more while it stays far";
      EXPECT_EQ(w.ai(2).too_far, 1);
      EXPECT_EQ(w.ai(2).told_too_far, 1);
      EXPECT_EQ(w.ai(2).engaged, 0);
      EXPECT_FALSE(w.ai(2).target);
    } else {
      // It walks up (the route is still to be searched) and attacks, each time.
      EXPECT_EQ(request_kinds(w), (std::vector<std::uint16_t>{2, 0, 2, 0}));
    }
  }
}

TEST(PartyAction, ActOnTargetDropsATargetItMustNotHit) {
  struct Case {
    const char* name;
    std::uint32_t target_flags;
    std::int16_t cond_c;
    std::int16_t skill;
    std::vector<std::uint16_t> kinds;
  } kCases[] = {
      {"a party member, attacking", 0x02, 0, 1, {0}},
      {"a party member, idle", 0x02, 0, 0, {}},
      {"confused, a foe", 0x20, 1, 0, {}},
      {"a foe is kept", 0x20, 0, 0, {2, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = facing_the_foe();
    // The call names slot 3 while the AI record may name slot 1, so both get the same flags and
    // the verdict cannot depend on which is read.
    w.at(1).head().flags = c.target_flags;
    w.at(3).head().flags = c.target_flags;
    w.at(2).cond_c_timer = c.cond_c;
    w.at(2).skill = c.skill;
    w.ai(2).target = c.target_flags == 0x02 ? Slot{1} : Slot{3};
    w.ai(2).engaged = 1;
    FollowAi::entry(w.party_ai, 2).clock = 1;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    pa::act_on_target(ctx, 2, 3);
    EXPECT_EQ(request_kinds(w), c.kinds);
    // Two requests mean the target was kept and attacked. None, or the single one that ends a
    // running attack, means it was dropped.
    if (c.kinds.size() != 2) {
      EXPECT_EQ(w.ai(2).engaged, 0);
    }
  }
}

TEST(PartyAction, TheWalkUpClosesInAndAsksForAPointEvery90Ticks) {
  struct Case {
    const char* name;
    // A coordinate, not a gap: the member does not stand at 0, so a foe at 2000.0 counts as within
    // 1900 and one at 2300.0 as past it.
    float foe_x;
    std::int32_t tick;
    std::int16_t order_now;
    std::uint8_t volume;
    std::vector<std::uint16_t> kinds;
    // The mark starts at 0. Coming near, or stopping under order 6, sets it to 1, and walking on
    // leaves it alone.
    std::int16_t route_dirty;
  } kCases[] = {
      {"far, tick 90", 500.0f, 90, 0, 1, {7, 8}, 0},
      {"far, tick 91", 500.0f, 91, 0, 1, {7}, 0},
      {"near", 300.0f, 91, 0, 1, {7}, 1},
      {"ordered within 1900", 2000.0f, 1, 6, 1, {}, 1},
      {"ordered past 1900", 2300.0f, 1, 6, 1, {7}, 0},
      {"ordered in the first volume", 2000.0f, 1, 6, 0, {7}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = facing_the_foe();
    // Order 6 lets the member stop and act from within 1900, except in volume 0, where it keeps
    // walking.
    w.tables.volume = c.volume;
    w.at(3).center.x = f32(c.foe_x);
    w.ai(2).route_dirty = 0;
    w.ai(2).tick = c.tick;
    w.ai(2).order_now = c.order_now;
    FollowAi& follow = FollowAi::entry(w.party_ai, 2);
    follow.clock = 1;
    // Walking at no pace, it never attacks from here.
    follow.moving = 1;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    pa::act_on_target(ctx, 2, 3);
    std::vector<std::uint16_t> kinds = request_kinds(w);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(w.ai(2).route_dirty, c.route_dirty);
    if (c.order_now == 6 && c.route_dirty == 1) {
      EXPECT_EQ(follow.moving, 0) << "it stops to act from where it is";
    }
  }
}

TEST(PartyAction, ThePlayersCharacterActsThroughRivEveri) {
  PartyWorld w = facing_the_foe();
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  w.ai(0).order_now = 3;
  // Slot 0 sends the same request of kind 2 first, but its action goes out as kPlayerActs where
  // member 2 would send kind 0.
  pa::act_on_target(ctx, 0, 3);
  ASSERT_EQ(request_kinds(w), (std::vector<std::uint16_t>{2, pa::kPlayerActs}));
  EXPECT_EQ(w.world.requests[1].words[1], 3u);
  EXPECT_EQ(w.world.requests[1].words[2], 3u);
}

// Slot 3 is a foe and has no member record. The two functions stop with different messages, and
// EXPECT_DEATH runs the call in a child process, so the first stop leaves w untouched for the
// second.
TEST(PartyActionDeathTest, AMemberWithoutAnAiRecordStops) {
  PartyWorld w = testkit::party_of_three();
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  EXPECT_DEATH(pa::attack_turn(ctx, 3, 1), "no entry found for key");
  EXPECT_DEATH(pa::act_on_target(ctx, 3, 1), "an AI for the member");
}

}  // namespace
}  // namespace tovel::battle

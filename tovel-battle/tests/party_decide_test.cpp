/*
 * Checks the decisions of a party member's AI, from the mode numbering and one whole call of
 * decide, through the single mode steps and the distance, sight and chatter helpers, to a full
 * fight. Most tests build a fresh PartyWorld for each row, set a few fields of member 1 and hand
 * the world with a random source to the code through an AiCtx. Results are read back from the
 * commands queued in world.requests, from the message board and from the member's own record.
 * Commands pile up in the world, so a row that reused one would see the commands of the row
 * before. Floats are held as 32-bit patterns, made with f32 and worked with ps2f, so equality here
 * means equal bits.
 */
#include "tovel/battle/party_ai/decide.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/party_battle.h"
#include "support/party_kit.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/battle/party_ai/target.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/libm.h"

namespace tovel::battle {
namespace {

namespace pa = party_ai;
using pa::MemberMode;
using testkit::f32;
using testkit::PartyWorld;
using testkit::ScriptedRand;

// Keeps the kinds in the order they were queued, so comparing with a list checks order and number
// too. Tests that care about a command's contents read w.world.requests themselves.
std::vector<std::uint16_t> events(const PartyWorld& w) {
  std::vector<std::uint16_t> out;
  for (const StageCommand& c : w.world.requests) out.push_back(c.kind);
  return out;
}

// The first volume has no Guard, so from Cast on its numbers lie one lower than later: Cast is 4
// in volume 0 and 5 in volume 2. A stored mode number therefore means nothing without its volume.
TEST(PartyDecide, ModesAreNumberedByVolume) {
  struct Case {
    MemberMode mode;
    std::int32_t first, later;
  } kCases[] = {
      {MemberMode::Follow, 1, 1}, {MemberMode::Chase, 2, 2},  {MemberMode::Engage, 3, 3}, {MemberMode::Guard, -1, 4},
      {MemberMode::Cast, 4, 5},   {MemberMode::Gather, 5, 6}, {MemberMode::Down, 6, 7},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(pa::mode_number(0, c.mode), c.first);
    EXPECT_EQ(pa::mode_number(2, c.mode), c.later);
    // Guard gives -1 in the first volume, which stands for no number, so there is no way back to
    // check.
    if (c.first != -1) {
      EXPECT_EQ(pa::mode_of(0, c.first), c.mode);
    }
    EXPECT_EQ(pa::mode_of(2, c.later), c.mode);
  }
  // Both ends of the table are closed: 7 is Down later but one past the last mode in volume 0, and
  // 0 is no mode in volume 1.
  EXPECT_EQ(pa::mode_of(0, 7), std::nullopt);
  EXPECT_EQ(pa::mode_of(1, 0), std::nullopt);
}

// In these rows command 14 closes each decision that is counted. Without a mode, or while holding,
// decide leaves earlier: no 14, no count and no change of mode.
TEST(PartyDecide, OneDecisionSendsItsEventsAndCountsTheFrame) {
  struct Case {
    const char* name;
    std::int32_t mode;
    std::uint16_t state;
    std::uint8_t lit, holding, host_turn;
    std::int32_t setting, phase;
    std::uint8_t volume;
    std::int32_t answer;
    std::vector<std::uint16_t> events;
    std::int32_t count;
    // Numbered in the row's own volume, so the same fall reads 6 in the first volume and 7 in the
    // next.
    std::int32_t mode_after;
  } kCases[] = {
      {"no mode", 0, 0, 0, 0, 0, 1, 0, 1, -1, {}, 0, 0},
      {"holding only turns", 1, 0, 0, 1, 0, 1, 0, 1, 0, {11}, 0, 1},
      {"down, not yet lying", 1, 4, 0, 0, 0, 1, 0, 1, 0, {14}, 1, 1},
      {"down and lying, first volume", 1, 4, 1, 0, 0, 1, 0, 0, 0, {14}, 1, 6},
      {"down and lying, later", 1, 4, 1, 0, 0, 1, 0, 1, 0, {14}, 1, 7},
      {"mode 6 is Down in the first volume", 6, 0, 0, 0, 0, 1, 0, 0, 0, {14}, 1, 2},
      {"mode 6 is Gather later", 6, 0, 0, 0, 0, 1, 0, 1, 0, {5, 14}, 1, 6},
      {"withdrawn", 1, 1, 0, 0, 0, 1, 0, 1, 0, {14}, 1, 1},
      {"the host turns it", 1, 0, 0, 0, 1, 1, 0, 1, 0, {12, 14}, 1, 1},
      {"setting 0 steps in the host", 1, 0, 0, 0, 0, 0, 0, 1, 0, {13, 14}, 1, 1},
      {"setting 0 in phase 13 runs the mode", 1, 0, 0, 0, 0, 0, 13, 1, 0, {14}, 1, 2},
      {"setting 3 does nothing", 1, 0, 0, 0, 0, 3, 0, 1, 0, {14}, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(c.volume);
    MemberAi& ai = w.ai(1);
    // Searching on its own, a member whose mode step runs in Follow chases the foe.
    ai.tactic = 2;
    ai.mode = c.mode;
    ai.holding = c.holding;
    // The turn command must carry this angle as its value, so the check at the end of the loop
    // ties the command to the held angle and not just to its kind.
    ai.hold_angle = 0x1234;
    ai.wants_host_turn = c.host_turn;
    // Starts at 2 because the cooldown runs down with the decision count: a counted decision
    // leaves 1, one that stopped early leaves 2.
    ai.cooldown = 2;
    w.at(1).state = c.state;
    FollowAi::entry(w.party_ai, 1).lit = c.lit;
    pa::PartyOrders orders;
    orders.setting = c.setting;
    orders.phase = c.phase;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    EXPECT_EQ(pa::decide(ctx, orders, 1), c.answer);
    EXPECT_EQ(events(w), c.events);
    EXPECT_EQ(ai.decision_count, c.count);
    EXPECT_EQ(ai.cooldown, c.count == 1 ? 1 : 2);
    EXPECT_EQ(ai.mode, c.mode_after);
    if (c.holding != 0) {
      EXPECT_EQ(w.world.requests[0].value, 0x1234);
    }
  }
}

// Holding makes decide stop after the turn, so finding a fresh gap and heading in the record shows
// that both are worked out before that exit.
TEST(PartyDecide, TheLeaderGapIsMeasuredFirstAndIs100000WithoutALeader) {
  PartyWorld w = testkit::party_of_three();
  w.ai(1).mode = 1;
  w.ai(1).holding = 1;
  w.ai(1).target = 3;
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  pa::PartyOrders orders;
  (void)pa::decide(ctx, orders, 1);
  EXPECT_EQ(w.ai(1).leader_gap, pa::body_gap(1, w.scene, 1, Slot{0}));
  EXPECT_EQ(w.ai(1).target_heading, libm::atan2f(ps2f::sub(w.at(3).pos.x, w.at(1).pos.x), ps2f::neg(0)));
  // With the same x as the leader, the distance between the centres is less than the two radii
  // together. The gap then goes below zero and is not clamped at 0.
  w.at(1).center.x = w.at(0).center.x;
  (void)pa::decide(ctx, orders, 1);
  EXPECT_TRUE(ps2f::lt(w.ai(1).leader_gap, 0)) << "overlapping bodies";
  w.party.members[0] = std::nullopt;
  (void)pa::decide(ctx, orders, 1);
  // These are the bits of 100000.0, far above the limits of 260, 280 and 3500 tested further down,
  // so a missing leader counts as a far one without a case of its own.
  EXPECT_EQ(w.ai(1).leader_gap, 0x47C35000u);
  w.at(0).head().flags = 1;
  w.ai(0).mode = 1;
  w.ai(0).holding = 1;
  // As a float, the bits of 7 are a tiny fraction next to zero, which no measured gap here would
  // give. Finding them unchanged shows that the field was not written.
  w.ai(0).leader_gap = 7;
  (void)pa::decide(ctx, orders, 0);
  EXPECT_EQ(w.ai(0).leader_gap, 7u) << "the player's character measures nothing";
}

TEST(PartyDecide, AFullBoardDropsTheMessagesAndTheDecisionsGoOn) {
  PartyWorld w = testkit::party_of_three();
  // Only in_use is set and the kind stays kNoKind, so a message written over a taken place would
  // show in the last loop.
  for (BoardMessage& m : w.party_ai.board) m.in_use = 1;
  w.ai(1).mode = 1;
  w.ai(1).tactic = 2;
  // A seeded generator supplies as many draws as the 100 decisions need, and the same ones on each
  // run.
  Lcg64 rand(5);
  AiCtx ctx = w.ctx(rand);
  pa::PartyOrders orders;
  orders.setting = 1;
  for (int i = 0; i < 100; ++i) {
    // The level goes round 0, 1, 2, so each decision finds another level than the one before it
    // did.
    w.at(1).head().level = static_cast<std::int16_t>(i % 3);
    (void)pa::decide(ctx, orders, 1);
  }
  EXPECT_EQ(w.ai(1).decision_count, 100);
  for (const BoardMessage& m : w.party_ai.board) EXPECT_EQ(m.kind, BoardMessage::kNoKind);
}

// Both are broken preconditions that end the process with a message; there is no error value to
// handle. EXPECT_DEATH runs its statement in a child process, so the world is untouched for the
// second check.
TEST(PartyDecideDeathTest, AKeyWithoutAnAiRecordStops) {
  PartyWorld w = testkit::party_of_three();
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  pa::PartyOrders orders;
  EXPECT_DEATH((void)pa::decide(ctx, orders, 3), "no entry found for key");
  w.ai(1).mode = 1;
  w.ai(1).target = 40;
  EXPECT_DEATH((void)pa::decide(ctx, orders, 1), "scene slot 40 past the scene");
}

// Member 1 casting `skill` on the foe in slot 3 with the given reach over the gap.
PartyWorld casting(float reach_over_gap) {
  PartyWorld w = testkit::party_of_three(1);
  MemberAi& ai = w.ai(1);
  // 5 means Cast because the world was built for volume 1; in the first volume the same number
  // would be Gather.
  ai.mode = 5;
  ai.cast_skill = 20;
  ai.target = 3;
  w.at(1).sp = 100;
  const std::uint32_t gap = pa::body_gap(1, w.scene, 1, Slot{3});
  // The range must cover the gap with 50.0 to spare. With reach_over_gap at 0 it does so exactly,
  // and at -0.01 it falls just short.
  const std::uint32_t range = ps2f::add(ps2f::add(gap, f32(50.0f)), f32(reach_over_gap));
  // The skill block holds the range as raw float bits, low byte first: byte 4 takes bits 0 to 7
  // and byte 7 takes bits 24 to 31.
  for (std::size_t b = 0; b < 4; ++b) w.tables.skills[20].block[4 + b] = static_cast<std::uint8_t>(range >> (8 * b));
  return w;
}

// The limit is inclusive: an exact fit queues command 0 and ends the Cast mode, while a hundredth
// less queues 2 instead.
TEST(PartyMode, ACastMemberAtExactlyItsReachPlus50Casts) {
  struct Case {
    const char* name;
    float over;
    bool far;
    std::vector<std::uint16_t> events;
  } kCases[] = {
      {"exactly in reach", 0.0f, false, {0}},
      {"just out of reach", -0.01f, false, {2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = casting(c.over);
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    (void)pa::run_mode(ctx, pa::PartyOrders{}, 1, c.far);
    EXPECT_EQ(events(w), c.events);
    if (c.events[0] == 0) {
      EXPECT_EQ(w.ai(1).mode, 3) << "back to Engage";
    }
  }
}

// The id wraps from 32767 to 0 and so never turns negative in its 16 bits, where a plain step
// would give -32768.
TEST(PartyMode, ACastMovesTheNextIdOnWithinFifteenBits) {
  struct Case {
    std::int16_t before, after;
  } kCases[] = {{0, 1}, {32766, 32767}, {32767, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.before);
    PartyWorld w = casting(0.0f);
    w.party_ai.next_id = c.before;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    (void)pa::run_mode(ctx, pa::PartyOrders{}, 1, false);
    // The return to Engage is the sign that the cast went out; without a cast, the id below would
    // prove nothing.
    ASSERT_EQ(w.ai(1).mode, 3) << "the skill was cast";
    EXPECT_EQ(w.party_ai.next_id, c.after);
  }
}

// Command 7 goes out at each of these counts, and the request for a point, 8, joins it when the
// count divides by 90. That includes 0, so the very first decision asks as well.
TEST(PartyMode, FarOutOfReachTheCasterAsksForAPointEvery90Decisions) {
  for (const std::int32_t count : {0, 45, 90}) {
    SCOPED_TRACE(count);
    PartyWorld w = casting(-100.0f);
    // casting() has already fixed the skill's range from the foe's first position, so moving the
    // foe now changes the gap but not the range.
    w.at(3).center.x = f32(1000.0f);
    w.ai(1).decision_count = count;
    w.ai(1).regrouped = 0;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    (void)pa::run_mode(ctx, pa::PartyOrders{}, 1, true);
    EXPECT_EQ(events(w), (count % 90 == 0 ? std::vector<std::uint16_t>{7, 8} : std::vector<std::uint16_t>{7}));
    EXPECT_EQ(w.ai(1).regrouped, count % 90 == 0 ? 0 : 1) << "the host answered 0 to the point";
  }
}

// Both rounds start from the same number and the same missing leader, so a different end mode can
// come only from how the volume reads the 5.
TEST(PartyMode, ModeFiveIsGatherInTheFirstVolumeAndCastLater) {
  for (const std::uint8_t volume : {0, 1}) {
    SCOPED_TRACE(volume);
    PartyWorld w = testkit::party_of_three(volume);
    w.ai(1).mode = 5;
    w.party.members[0] = std::nullopt;  // no leader: Gather gives up at once
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    (void)pa::run_mode(ctx, pa::PartyOrders{}, 1, false);
    // Gather with no leader returns to Follow; a caster with no skill goes back to Engage.
    EXPECT_EQ(w.ai(1).mode, volume == 0 ? 1 : 3);
  }
}

// Two things must hold before command 4 goes out: the member lies or the far step is run, and the
// leader is far enough off. Lying with a gap of 500.0 sends it, lying with 100.0 does not.
TEST(PartyMode, ADownMemberRunsBackOnlyWhenLyingAndDriven) {
  struct Case {
    const char* name;
    std::uint8_t lit;
    bool far;
    float leader_gap;
    std::vector<std::uint16_t> events;
  } kCases[] = {
      {"not lying", 0, false, 500.0f, {}},
      {"lying, far from the leader", 1, false, 500.0f, {4}},
      {"lying, near", 1, false, 100.0f, {}},
      {"far mode needs no lying", 0, true, 500.0f, {4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(1);
    w.ai(1).mode = 7;
    // run_mode works from the gap stored in the record and leaves the measuring to decide, so the
    // distance can be set here without moving anybody.
    w.ai(1).leader_gap = f32(c.leader_gap);
    FollowAi::entry(w.party_ai, 1).lit = c.lit;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    (void)pa::run_mode(ctx, pa::PartyOrders{}, 1, c.far);
    EXPECT_EQ(events(w), c.events);
  }
}

// The check that starts a return and the one that ends it share the limit, and both count exactly
// 280.0 as far. Were they to differ, a member at that gap could start and stop in turn.
TEST(PartyTarget, ReturningStartsPast280AndEndsBelowItWithinReachOrWhenStopped) {
  struct Case {
    const char* name;
    float leader_gap;
    float target_x;
    std::uint8_t stopped;
    std::uint8_t returning;
  } kCases[] = {
      {"far from the leader", 300.0f, 5000.0f, 0, 1},
      {"below 280", 279.0f, 5000.0f, 0, 0},
      {"exactly 280 is still far", 280.0f, 5000.0f, 0, 1},
      {"just below 280 is near", 279.99f, 5000.0f, 0, 0},
      {"within reach of the target", 300.0f, 300.0f, 0, 0},
      {"stopped", 300.0f, 5000.0f, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(1);
    MemberAi& ai = w.ai(1);
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    // 300.0 is past the limit, so this first check puts each row into a return, which gives
    // end_return something to end.
    ai.leader_gap = f32(300.0f);
    EXPECT_FALSE(pa::check_leader_distance(ctx, 1));
    EXPECT_EQ(ai.returning, 1);
    ai.leader_gap = f32(c.leader_gap);
    ai.target = 3;
    w.at(3).center.x = f32(c.target_x);
    FollowAi& f = FollowAi::entry(w.party_ai, 1);
    f.stopped = c.stopped;
    f.moving = 1;
    pa::end_return(ctx, 1, true);
    EXPECT_EQ(ai.returning, c.returning);
    EXPECT_EQ(f.moving, c.returning) << "an ended return stops the walk";
    // The same distance is far or near for the check that starts a return.
    if (c.target_x == 5000.0f && c.stopped == 0) {
      // Cleared so that the starting check has to raise it again. Rows that ended by reach or by a
      // stop are left out, since their gap of 300.0 would start a new return.
      ai.returning = 0;
      EXPECT_EQ(pa::check_leader_distance(ctx, 1), c.returning == 0);
      EXPECT_EQ(ai.returning, c.returning);
    }
  }
  PartyWorld w = testkit::party_of_three(1);
  w.ai(1).leader_gap = 0x47C35000u;
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  EXPECT_FALSE(pa::check_leader_distance(ctx, 1)) << "no leader is always far";
}

// Gather leaves for Follow once the leader is more than 260.0 away, and stays at it.
TEST(PartyMode, GatherLeavesPastALeaderGapOf260AndStaysAtIt) {
  struct Case {
    const char* name;
    // 0.25 is a power of two, so 260.25 has an exact float and the second row really lies past the
    // limit.
    float over;
    std::int16_t mode;
  } kCases[] = {{"exactly 260 stays and takes the foe it chose", 0.0f, 2}, {"just past 260 follows", 0.25f, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(0);
    w.ai(1).mode = 5;
    // On one line with the leader, the gap is the distance less both bodies' radii.
    w.at(1).center = w.at(0).center;
    // The first placing, 1000.0 away, only serves to find the radii. If the gap came out as 940.0,
    // they would be 60.0 together, and the second placing would be at 320.0 for a gap of 260.0.
    w.at(1).center.x = ps2f::add(w.at(0).center.x, f32(1000.0f));
    const std::uint32_t radii = ps2f::sub(f32(1000.0f), pa::body_gap(0, w.scene, 1, Slot{0}));
    w.at(1).center.x = ps2f::add(w.at(0).center.x, ps2f::add(radii, f32(260.0f + c.over)));
    // Rounding in the sums could shift the gap by a bit, and then the rows would no longer test
    // the edge.
    ASSERT_EQ(pa::body_gap(0, w.scene, 1, Slot{0}), f32(260.0f + c.over));
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    (void)pa::run_mode(ctx, pa::PartyOrders{}, 1, false);
    EXPECT_EQ(w.ai(1).mode, c.mode);
  }
}

TEST(PartyTarget, RegroupAsksForThePointOnlyEvery90Decisions) {
  for (const std::int32_t count : {0, 89, 90, 180}) {
    SCOPED_TRACE(count);
    PartyWorld w = testkit::party_of_three(1);
    w.ai(1).leader_gap = f32(500.0f);
    w.ai(1).decision_count = count;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    (void)pa::regroup(ctx, 1);
    EXPECT_EQ(events(w), (count % 90 == 0 ? std::vector<std::uint16_t>{7, 8} : std::vector<std::uint16_t>{7}));
  }
}

// The limit itself is still near enough: 3500.0 posts nothing, 3500.5 does, and setting 0 silences
// even that. The released flag goes up just when the message is posted.
TEST(PartyTarget, TooFarFromTheLeaderTheMemberSaysSoAt3500) {
  struct Case {
    float gap;
    std::int32_t setting;
    std::size_t posted;
  } kCases[] = {{3500.5f, 1, 1}, {3500.0f, 1, 0}, {3500.5f, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.gap);
    PartyWorld w = testkit::party_of_three(1);
    w.ai(1).leader_gap = f32(c.gap);
    pa::PartyOrders orders;
    orders.setting = c.setting;
    ScriptedRand rand({});
    AiCtx ctx = w.ctx(rand);
    pa::note_far_from_leader(ctx, orders, 1);
    std::size_t posted = 0;
    for (const BoardMessage& m : w.party_ai.board) posted += m.in_use != 0 && m.kind == pa::kFarFromLeader ? 1 : 0;
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(w.ai(1).released, c.posted);
  }
}

TEST(PartyTarget, TheSightTestRaisesTheEyeAndAsksTheHost) {
  PartyWorld w = testkit::party_of_three(1);
  ScriptedRand rand({});
  AiCtx ctx = w.ctx(rand);
  EXPECT_EQ(pa::line_of_sight(ctx, 1, 0), 0xBF800000u);
  ASSERT_EQ(events(w), std::vector<std::uint16_t>{16});
  // The line starts at 0.75 times 100.0, a height of 75.0, and ends at the other's plain position,
  // so only the looking end is raised.
  EXPECT_EQ(w.world.requests[0].from.z, ps2f::mul(f32(0.75f), f32(100.0f)));
  EXPECT_EQ(w.world.requests[0].to, w.at(0).pos);
}

// The draw is read as signed, divided by 8, multiplied by 11 and kept in 16 bits. A draw of 24
// gives 3 and so 33; 0xFFFFFFF8 is -8, which gives -1, then -11, and wraps to 65536 - 11 = 65525.
TEST(PartyTarget, FollowChatterWaitsADrawnDelayEvenANegativeOne) {
  struct Case {
    std::uint32_t draw;
    std::uint32_t delay;
  } kCases[] = {
      {0u << 3, 0}, {1u << 3, 11}, {3u << 3, 33}, {0xFFFFFFF8u, 65525}, {0xFFFFFFE8u, 65503},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.draw);
    PartyWorld w = testkit::party_of_three(1);
    w.at(3).center.x = f32(9000.0f);  // no foe within 3000.0
    pa::PartyOrders orders;
    orders.focus = 0;
    FollowAi::entry(w.party_ai, 0).moving = 1;
    FollowAi& own = FollowAi::entry(w.party_ai, 1);
    own.moving = 1;
    own.spacing = 125;  // the second place's
    ScriptedRand rand({c.draw});
    AiCtx ctx = w.ctx(rand);
    pa::follow_chatter(ctx, orders, 1);
    // Left empty unless chatter turns up, so a missing message fails the comparison and cannot
    // pass for one that is due at 0.
    std::optional<std::uint32_t> due;
    // Due now, it is delivered at once and kept in the history.
    for (const BoardMessage& m : w.party_ai.board) {
      if (m.in_use != 0 && m.kind == pa::kChatter) due = m.due;
    }
    for (const BoardMessage& m : w.party_ai.history) {
      if (m.kind == pa::kChatter) due = m.due;
    }
    EXPECT_EQ(due, w.party_ai.now + c.delay);
  }
}

TEST(PartyFight, ThreeMembersTheAiRunsFightTheFoes) {
  const testkit::PartyFight fight = testkit::run_party_fight(600, 0);
  EXPECT_GT(fight.blows, 0u) << "the members swung";
  EXPECT_GT(fight.removed, 0u) << "a foe was taken out";
  // modes_seen has one bit for each mode number, so bit 2 stands for mode 2 and bit 3 for mode 3.
  EXPECT_NE(fight.modes_seen & (1u << 2), 0u) << "Chase";
  EXPECT_NE(fight.modes_seen & (1u << 3), 0u) << "Engage";
  // Member 2 is felled twice; each time member 1's support turn asks itself to raise it,
  // its inbox hands it the request, and skill 180 starts through the action flow.
  // The foes' area blows reach the party too, so they may fell him once more late in the
  // run, too late for his raising to end within it.
  EXPECT_GE(fight.falls, 2u);
  EXPECT_LE(fight.falls, 3u);
  EXPECT_EQ(fight.revived, 2u) << "each scripted fall ends with the member up again";
  EXPECT_GE(fight.skills, 2u) << "the raising skill started once a fall";
  // The whole fight is run again from the same arguments; equal hashes mean that nothing outside
  // them steers it.
  EXPECT_EQ(testkit::run_party_fight(600, 0).hashes, fight.hashes) << "a second run gives the same hashes";
}

}  // namespace
}  // namespace tovel::battle

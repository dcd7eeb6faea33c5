/*
 * Checks boss movement and effect routines frame by frame: a rise-hold-fall ramp, a layer's scale
 * and tilt pulse, a spark burst, putting a part to rest, and a part's steered travel. Scalars are
 * held as 32-bit float patterns, so comparing them demands the exact bits. The step functions
 * change the struct passed to them, so calls and assertions within a test must stay in order. Most
 * tables build fresh state for each row, but the ramp's rows are consecutive steps of one object.
 */
#include <gtest/gtest.h>

#include "support/boss_kit.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/travel.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using testkit::pt;

// Half a turn's worth of 2^30 draws: 0.5 * pi.
constexpr std::uint32_t kTravelHalfPi = 0x3FC90FDBu;

TEST(BossRamp, RisesHoldsAndFallsThroughItsThreePhases) {
  testkit::SteadyRand rand;
  // Starts at level 0.5 and value 10. Each of the two rise steps adds (1 - 0.5) / 2 = 0.25 to the
  // level and 2 to the value; each fall step takes off 1 / 2 = 0.5 and 2 again, so the value ends
  // back at 10.
  Ramp r = Ramp::make(rand, pt(1, 2, 3), f32(10.0f), f32(2.0f), f32(0.5f), 2, 2, 2);
  // Two spins take three draws each; the fourth lane is a constant 1 and costs no draw.
  EXPECT_EQ(rand.draws, 6u);
  ASSERT_EQ(r.spins.size(), 2u);
  EXPECT_EQ(r.spins[1], (ps2f::Vec4{kTravelHalfPi, kTravelHalfPi, kTravelHalfPi, f32(1.0f)}));
  EXPECT_EQ(r.origin, pt(1, 2, 3));
  EXPECT_EQ(r.rise, f32(0.25f));
  EXPECT_EQ(r.fall, f32(-0.5f));
  // The hold counts 2, 1, 0, and the step that takes it to -1 already applies the first fall. A
  // hold of 2 therefore keeps the level at 1 for two steps after the one that fired.
  struct Row {
    bool fired;
    std::uint32_t phase;
    float level, value, hold;
    std::uint8_t done;
  } kRows[] = {
      {false, 0, 0.75f, 12.0f, 2.0f, 0}, {true, 1, 1.0f, 14.0f, 2.0f, 0},  {false, 1, 1.0f, 14.0f, 1.0f, 0},
      {false, 1, 1.0f, 14.0f, 0.0f, 0},  {false, 2, 0.5f, 12.0f, -1.0f, 0}, {false, 2, 0.0f, 10.0f, -1.0f, 1},
  };
  int n = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(++n);
    // Captured before step() runs, because last_level and last_value must hold the state the step
    // started from.
    const std::uint32_t level_before = r.level, value_before = r.value;
    EXPECT_EQ(r.step(), row.fired);
    EXPECT_EQ(r.phase, row.phase);
    EXPECT_EQ(r.level, f32(row.level));
    EXPECT_EQ(r.value, f32(row.value));
    EXPECT_EQ(r.hold_frames, f32(row.hold));
    EXPECT_EQ(r.done, row.done);
    EXPECT_EQ(r.last_level, level_before);
    EXPECT_EQ(r.last_value, value_before);
    EXPECT_EQ(r.steps, n);
  }
}

TEST(BossRamp, AHoldOfZeroFallsAtTheConsolesSteepestSlopeOnItsFirstHoldingStep) {
  testkit::SteadyRand rand;
  Ramp r = Ramp::make(rand, pt(0, 0), 0, f32(1.0f), 0, 0, 1, 0);
  EXPECT_EQ(rand.draws, 0u);
  // The slope is -1 divided by a hold of zero. The console's floats have no infinity, so it
  // saturates to the largest negative magnitude, which is all bits set. One such step takes the
  // level to its end, so phase 2 is entered and finished in a single call.
  EXPECT_EQ(r.fall, 0xFFFFFFFFu);
  EXPECT_TRUE(r.step());
  EXPECT_FALSE(r.step());
  EXPECT_EQ(r.phase, 2u);
  EXPECT_EQ(r.done, 1);
  // Any other phase only counts.
  r.phase = 7;
  const Ramp before = r;
  EXPECT_FALSE(r.step());
  EXPECT_EQ(r.level, before.level);
  EXPECT_EQ(r.steps, before.steps + 1);
}

TEST(BossLayerPulse, BreathesSettlesAndEnds) {
  const std::uint32_t pi = 0x40490FDBu;
  struct Case {
    const char* name;
    // The last initialiser chooses breathing (1) or settling (0). Settling moves the scale by a
    // thirtieth of its starting distance from 1, and the tilt by a thirtieth of its rate: 1.05
    // that began at 1.3 becomes 1.04, and 0.5 at rate 0.06 becomes 0.498. A step that would cross
    // its target lands on it, so 1.005 gives 1, not 0.995. Both must land before the layer is
    // done, and a zero tilt rate never counts as landed.
    LayerPulse layer;
    // Kind 0 clears phase_a while started is 0, so the 3.0 seeded there has no effect. Kind 7
    // keeps its seed in phase_c: 3.1 plus one step is about 3.205, above pi, so a full turn comes
    // off and the sine is taken near -3.078.
    PulsePhases phases;
    PulseOutput out;
    std::uint8_t done;
  } kCases[] = {
      {"a done layer is hidden", {f32(2.0f), 0, 5, 0, 9, 1, 0, 1}, {}, {false, f32(2.0f), 5, 9}, 1},
      {"kind 255 keeps its scale", {f32(2.0f), 0, 5, 0, 9, 0, 255, 1}, {}, {true, f32(2.0f), 5, 9}, 0},
      {"kind 1 breathes on the second phase",
       {f32(2.0f), 0, 5, 0, 9, 0, 1, 1},
       {0, 0, 0, 0},
       {true, ps2f::add(f32(1.0f), ps2f::mul(0x3E4CCCCDu, libm::sinf(0x3D0EFA35u))), 5, 0x70808080u},
       0},
      {"kind 0 starts its phase from zero",
       {f32(2.0f), 0, 5, 0, 9, 0, 0, 1},
       {0, f32(3.0f), 0, 0},
       {true, ps2f::add(f32(1.0f), ps2f::mul(0x3C23D70Au, libm::sinf(0x3DD67750u))),
        ps2f::div(ps2f::mul(pi, libm::sinf(0x3DD67750u)), f32(1800.0f)), 0x48808080u},
       0},
      {"past pi the phase wraps",
       {f32(2.0f), 0, 5, 0, 9, 0, 7, 1},
       {0, 0, 0, f32(3.1f)},
       {true, ps2f::add(f32(1.0f), ps2f::mul(0x3C23D70Au, libm::sinf(ps2f::sub(ps2f::add(f32(3.1f), 0x3DD67750u), 0x40C90FDBu)))),
        ps2f::div(ps2f::mul(pi, libm::sinf(ps2f::sub(ps2f::add(f32(3.1f), 0x3DD67750u), 0x40C90FDBu))), f32(1800.0f)),
        0x48808080u},
       0},
      {"settling down from above", {f32(1.05f), f32(1.3f), f32(0.5f), f32(0.06f), 9, 0, 0, 0}, {},
       {true, ps2f::sub(f32(1.05f), ps2f::div(ps2f::sub(f32(1.3f), f32(1.0f)), f32(30.0f))),
        ps2f::add(f32(0.5f), ps2f::div(f32(-0.06f), f32(30.0f))), 9},
       0},
      {"settled and upright ends", {f32(1.005f), f32(1.3f), f32(0.001f), f32(0.06f), 9, 0, 0, 0}, {},
       {true, f32(1.0f), 0, 9}, 1},
      {"settling up and crossing a negative rate", {f32(0.999f), f32(0.7f), f32(-0.001f), f32(-0.06f), 9, 0, 0, 0},
       {}, {true, f32(1.0f), 0, 9}, 1},
      {"a tilt rate of 0 never ends", {f32(1.0f), f32(1.0f), 0, 0, 9, 0, 0, 0}, {}, {true, f32(1.0f), 0, 9}, 0},
  };
  for (Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // This call also updates c.layer, so done can only be checked after it.
    EXPECT_EQ(layer_pulse(c.layer, c.phases), c.out);
    EXPECT_EQ(c.layer.done, c.done);
  }
  // Both calls share one set of phases. The first sets started, so the second must add to phase_a
  // instead of clearing it, leaving two steps' worth.
  LayerPulse first{f32(1.0f), 0, 0, 0, 0, 0, 0, 1};
  PulsePhases shared;
  layer_pulse(first, shared);
  EXPECT_EQ(shared.started, 1);
  layer_pulse(first, shared);
  EXPECT_EQ(shared.phase_a, ps2f::add(0x3DD67750u, 0x3DD67750u));
  EXPECT_EQ(shared.phase_c, 0u);
}

TEST(BossSparkBurst, DrawsEightAnglePairsAndTheTrailHasSixtyRestingPoints) {
  BossFight f;
  const SparkBurst b = spark_burst_new(f.ctx, pt(4, 5, 6));
  // Eight entries with two drawn angles each; the 1 and 0 in the other lanes are constants.
  EXPECT_EQ(f.rand.draws, 16u);
  for (const ps2f::Vec4& a : b.angles) EXPECT_EQ(a, (ps2f::Vec4{kTravelHalfPi, kTravelHalfPi, f32(1.0f), 0}));
  EXPECT_EQ(b.position, pt(4, 5, 6));
  EXPECT_EQ(b.counter, 0);
  EXPECT_EQ(b.last, 0);
  const std::vector<ps2f::Vec4> trail = trail_points_new();
  ASSERT_EQ(trail.size(), 60u);
  for (const ps2f::Vec4& p : trail) EXPECT_EQ(p, (ps2f::Vec4{0, 0, 0, f32(1.0f)}));
}

TEST(BossPartRest, RestsAnActiveListedSlotAndAlwaysGivesTheCurrentSlotBack) {
  struct Case {
    const char* name;
    std::uint16_t state;
    bool listed;
    bool rests;
  } kCases[] = {
      {"active and listed", 0, true, true},
      {"already down", 2, true, false},
      {"not listed", 0, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    f.boss().state = c.state;
    if (!c.listed) f.scene.delist(testkit::kBossSlot);
    f.ctx.current = 1;
    std::vector<RestingPart> parts{{0, {}}, {testkit::kBossSlot, {0, 6, 0}}};
    boss_part_rest(parts, 1, f.ctx);
    // Checked in all three cases, so the current slot must also survive the paths where nothing is
    // put to rest.
    EXPECT_EQ(f.ctx.current, 1u);
    EXPECT_EQ(f.boss().state, c.rests ? 1 : c.state);
    // Resting moves the 6 from the second field to the first, clears the second and sets the
    // third. Otherwise the record stays untouched.
    EXPECT_EQ(parts[1].record, c.rests ? (RestRecord{6, 0, 1}) : (RestRecord{0, 6, 0}));
    EXPECT_EQ(parts[0].record, RestRecord{});
  }
}

// A part steered toward a goal: base speed 50, bonus 50, a turn limit of 1000.
PartTravel steered() {
  PartTravel t;
  t.base_speed = f32(50.0f);
  t.speed_bonus = f32(50.0f);
  t.travel = {0, f32(50.0f), 0, 0};
  t.turn_limit = 1000;
  t.turn_limit_reset = 1000;
  t.position = pt(0, 0);
  return t;
}

TEST(BossPartTravel, EasesTheSpeedBackToTheBaseAndUpToTheTop) {
  struct Case {
    const char* name;
    std::uint32_t mode;
    float speed;
    // Each step closes a quarter of the remaining gap: 100 toward 50 gives 87.5, then 78.125. The
    // top speed is base plus bonus, 100. Once the gap is small the speed snaps to its target
    // instead of creeping, as in 56.67 to 50.
    std::vector<float> speeds;
  } kCases[] = {
      {"slowing", 1, 100.0f, {87.5f, 78.125f, 71.09375f, 65.8203125f, 61.865234375f, 58.89892578125f, 56.6741943359375f, 50.0f}},
      {"speeding", 2, 60.0f, {70.0f, 77.5f, 83.125f, 87.34375f, 90.5078125f, 92.880859375f, 100.0f}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartTravel t = steered();
    t.mode = c.mode;
    t.speed() = f32(c.speed);
    TravelPose pose;
    for (std::size_t n = 0; n < c.speeds.size(); ++n) {
      SCOPED_TRACE(n);
      // The goal lies straight ahead, so no turning mixes with the speed change.
      part_travel_step(t, pose, {}, {}, pt(0, 0), pt(0, -1000));
      EXPECT_EQ(t.speed(), f32(c.speeds[n]));
      // The mode falls back to 0 on the very step that lands on the target speed, not one later.
      EXPECT_EQ(t.mode, n + 1 == c.speeds.size() ? 0u : c.mode);
    }
  }
}

TEST(BossPartTravel, TurnsTowardTheGoalByItsLimitDoublingAfterTwentyBoundedFrames) {
  PartTravel t = steered();
  t.travel = {0, 0, 0, 0};
  TravelPose pose;
  // The goal lies a quarter turn off the heading: 16384 units, far past the limit.
  const ps2f::Vec4 goal = pt(1000, 0);
  // Masked to 16 bits because angle_goal is kept in 0 to 65535, while a heading converted from
  // radians can be negative.
  const std::int32_t goal16 = radians_to_angle(heading(pt(0, 0), goal)) & 0xFFFF;
  std::vector<std::int32_t> headings;
  // After 22 frames the part has turned at most about 6000 of the 16384 units, so the limit binds
  // on every frame and limited_frames reaches 22.
  for (int n = 0; n < 22; ++n) {
    part_travel_step(t, pose, {}, {}, pt(0, 0), goal);
    headings.push_back(radians_to_angle(t.travel_heading()));
  }
  EXPECT_EQ(t.angle_goal, goal16);
  // A quarter of the bounded 1000 a frame, then of 2000 once bounded for 21 frames.
  EXPECT_NEAR(headings[0], 250, 1);
  EXPECT_NEAR(headings[19] - headings[18], 250, 1);
  EXPECT_NEAR(headings[21] - headings[20], 500, 1);
  EXPECT_EQ(t.limited_frames, 22);
  // Near the goal it snaps onto it and the limit comes back.
  t.turn_limit = 5;
  // The remaining 100 units exceed the limit of 5, yet the heading still snaps: closeness to the
  // goal takes precedence over the limit. The 5 also makes the return to turn_limit_reset visible.
  t.travel_heading() = angle_to_radians(goal16 - 100);
  part_travel_step(t, pose, {}, {}, pt(0, 0), goal);
  // The expected angle makes the same trip through radians, so conversion rounding cannot cause a
  // mismatch.
  EXPECT_EQ(radians_to_angle(t.travel_heading()), radians_to_angle(angle_to_radians(goal16)));
  EXPECT_EQ(t.limited_frames, 0);
  EXPECT_EQ(t.turn_limit, 1000);
}

TEST(BossPartTravel, TheStickAndThePressureButtonsSteerWithinHalfARadian) {
  struct Case {
    const char* name;
    std::uint32_t input_kind;
    CameraInput input;
    // Kind 1 flips the sign of the turn, and button B turns opposite to A. A button adds a base of
    // 0.015 plus a pressure part: 255 adds 100 * 0.0008 = 0.08, 100 adds nothing, and a reading of
    // 0 with the button bit set adds the full 0.08.
    std::uint32_t turn;
  } kCases[] = {
      {"a full stick right", 0, {0, f32(1.5707964f), 0, 0, 255},
       ps2f::mul(ps2f::mul(ps2f::from_i32(255), libm::sinf(f32(1.5707964f))), 0x39712C28u)},
      {"the same on kind 1 turns the other way", 1, {0, f32(1.5707964f), 0, 0, 255},
       ps2f::neg(ps2f::mul(ps2f::mul(ps2f::from_i32(255), libm::sinf(f32(1.5707964f))), 0x39712C28u))},
      {"pressure A at rest", 0, {0x04, 0, 0, 0, 0}, ps2f::add(0x3C75C28Fu, 0x3DA3D70Au)},
      {"pressure A pressed lightly on kind 1", 1, {0x04, 0, 100, 0, 0}, ps2f::neg(0x3C75C28Fu)},
      {"pressure B pressed hard", 0, {0x08, 0, 0, 255, 0},
       ps2f::neg(ps2f::add(0x3C75C28Fu, ps2f::mul(0x3A51B717u, ps2f::from_i32(100))))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartTravel t = steered();
    t.steering = 1;
    t.travel = {0, 0, 0, 0};
    TravelPose pose;
    part_travel_step(t, pose, {c.input_kind, 0}, c.input, pt(0, 0), pt(0, -1000));
    EXPECT_EQ(t.input_kind, c.input_kind);
    EXPECT_EQ(t.turn, c.turn);
  }
  PartTravel t = steered();
  t.steering = 1;
  // The input adds to the existing turn: 0.49 + 0.095 would be 0.585, so it is cut to 0.5.
  t.turn = f32(0.49f);
  TravelPose pose;
  part_travel_step(t, pose, {}, {0x04, 0, 0, 0, 0}, pt(0, 0), pt(0, -1000));
  EXPECT_EQ(t.turn, f32(0.5f));
  // A lock skips the free travel entirely.
  t.locks = 0x10;
  t.turn = 0;
  part_travel_step(t, pose, {}, {0x04, 0, 0, 0, 0}, pt(0, 0), pt(0, -1000));
  EXPECT_EQ(t.turn, 0u);
}

TEST(BossPartTravel, MovesAlongItsHeadingAndPlacesThePoseWithTheOffsetOnce) {
  PartTravel t = steered();
  // Neither of the easing modes 1 and 2, so the speed of -50 set below stays as it is.
  t.mode = 5;
  t.offset = pt(0, 0, 100);
  // With w at 0, adding the offset to the position leaves the pose's w at 1.
  t.offset.w = 0;
  t.offset_set = 1;
  TravelPose pose;
  // Heading 0 is -y: the travel vector's second lane carries the part along it.
  t.travel = {0, f32(-50.0f), 0, 0};
  part_travel_step(t, pose, {}, {}, pt(0, 0), pt(0, -1000));
  EXPECT_EQ(t.position, pt(0, -50));
  // Equals the new position plus the goal, (0, -50) + (0, -1000); w is 2 because both points carry
  // a w of 1.
  EXPECT_EQ(t.look_point, (ps2f::Vec4{0, f32(-1050.0f), 0, f32(2.0f)}));
  EXPECT_EQ(pose.position, pt(0, -50, 100));
  EXPECT_EQ(t.offset, (ps2f::Vec4{0, 0, 0, f32(1.0f)}));
  EXPECT_EQ(t.offset_set, 0);
  // Frozen: nothing moves, but the offset is still spent.
  t.frozen = 1;
  t.offset_set = 1;
  const TravelPose held = pose;
  // The position argument differs from the earlier call, so a pose that still followed its inputs
  // while frozen could show up here.
  part_travel_step(t, pose, {}, {}, pt(9, 9), pt(0, -1000));
  EXPECT_EQ(pose, held);
  EXPECT_EQ(t.offset_set, 0);
}

}  // namespace
}  // namespace tovel::battle

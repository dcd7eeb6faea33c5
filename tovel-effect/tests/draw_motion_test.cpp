// The parts' motion record: the ramp's end, the glide's aim and arrival, and the
// follow through a wrapped window.
#include <gtest/gtest.h>

#include "effect_fixture.h"
#include "tovel/effect/draw_motion.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

TEST(DrawMotion, RampEndsOnTheStepPastItsHighAndHoldsThere) {
  struct Case {
    const char* name;
    float low, high, speed, acceleration;
    int steps_before_end;  // steps answering false
  } kCases[] = {
      {"a value of exactly 1.0 is not past it", 0.0f, 1.0f, 0.25f, 0.0f, 4},
      {"the speed grows between steps", 0.0f, 1.0f, 0.25f, 0.25f, 2},
      {"a falling ramp", 1.0f, 0.0f, -0.5f, 0.0f, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawMotion m;
    m.ramp = {bits(c.low), bits(c.high), bits(c.speed), bits(c.acceleration), 1, bits(c.low)};
    for (int k = 0; k < c.steps_before_end; ++k) EXPECT_FALSE(m.ramp_step()) << "step " << k;
    EXPECT_TRUE(m.ramp_step());
    EXPECT_EQ(m.ramp.value, bits(c.high));
    EXPECT_EQ(m.ramp.running, 0);
    EXPECT_TRUE(m.ramp_step());
    EXPECT_EQ(m.ramp.value, bits(c.high));
  }
}

TEST(DrawMotion, AimWithoutAPositiveFrameCountPutsTheCurrentOnTheTarget) {
  struct Case {
    const char* name;
    std::uint32_t frames;
  } kCases[] = {{"zero", 0}, {"a zero exponent", 0x00000005u}, {"negative", bits(-3.0f)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawMotion m;
    m.aim(point(0, 0, 0), point(4, 8, 2), c.frames);
    EXPECT_EQ(m.glide.current, point(4, 8, 2));
    EXPECT_EQ(m.glide.moving, 0);
    EXPECT_TRUE(m.step());
  }
}

TEST(DrawMotion, GlideArrivesOnItsTargetAndStepReportsTheFrameAfter) {
  DrawMotion m;
  m.aim_uniform(0, bits(2.0f), bits(4.0f));
  EXPECT_EQ(real(m.glide.velocity.x), 0.5f);
  EXPECT_EQ(m.glide.acceleration, (ps2f::Vec4{0, 0, 0, bits(1.0f)}));
  int steps = 0;
  while (!m.step()) ++steps;
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(m.glide.current.x, bits(2.0f));
  EXPECT_EQ(m.glide.current.z, bits(2.0f));
}

TEST(DrawMotion, StepWaitsForTheRampBeforeReportingTheGlide) {
  DrawMotion m;
  m.ramp = {0, bits(1.0f), bits(0.5f), 0, 1, 0};
  m.aim_uniform(0, bits(1.0f), bits(1.0f));
  EXPECT_FALSE(m.step());  // ramp 0.5; the glide arrives
  EXPECT_EQ(m.glide.moving, 0);
  EXPECT_FALSE(m.step());  // ramp 1.0, not past
  EXPECT_TRUE(m.step());   // ramp ends, the glide has stopped
}

TEST(DrawMotion, FollowCrossesTheWrapEdgeAndArrives) {
  // A window 0 to 1000 in x and y about a subject at 950: the end at 100 is 150 ahead of
  // the subject in the wrapped world, so the follow from 900 steps 100 a frame past the
  // window's edge and arrives at 1100, the end's place on the subject's side.
  DrawMotion m;
  const ps2f::Vec4 s = point(950, 500), w{0, 0, bits(1000.0f), bits(1000.0f)};
  m.follow.start = point(900, 500);
  m.follow.end = point(100, 500);
  m.follow.current = m.follow.start;
  m.follow.velocity = {bits(100.0f), 0, 0, 0};
  m.follow.flag = 1;
  EXPECT_FALSE(m.follow_step(s, w));
  EXPECT_EQ(real(m.follow.current.x), 1000.0f);
  EXPECT_TRUE(m.follow_step(s, w));
  EXPECT_EQ(real(m.follow.current.x), 1100.0f);
  EXPECT_EQ(m.follow.flag, 0);
  EXPECT_EQ(m.follow.current.w, bits(1.0f));
}

TEST(DrawMotion, TheFollowVelocityGlidesUntilItsUpperBound) {
  DrawMotion m;
  m.follow.velocity = point(1, 0, 0);
  m.follow.step = {bits(1.0f), 0, 0, 0};
  m.follow.lower = point(1, 0, 0);
  m.follow.upper = point(2.5f, 0, 0);
  m.follow.velocity_flag = 1;
  m.follow_step(point(0, 0), {0, 0, bits(1000.0f), bits(1000.0f)});
  EXPECT_EQ(real(m.follow.velocity.x), 2.0f);
  EXPECT_EQ(m.follow.velocity_flag, 1);
  m.follow_step(point(0, 0), {0, 0, bits(1000.0f), bits(1000.0f)});
  EXPECT_EQ(real(m.follow.velocity.x), 2.5f);
  EXPECT_EQ(m.follow.velocity_flag, 0);
}

}  // namespace
}  // namespace tovel::effect

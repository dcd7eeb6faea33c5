/*
 * Checks span_pose, which takes a start, an end and a length and returns the points along with a
 * vector of that length turned toward the end. The first test compares the vector with a direction
 * worked out in host floats. The second uses a world that wraps, to show that the direction
 * follows the near images while the returned points stay as they were given.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "support/damage_kit.h"
#include "support/float_bits.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/follow/span_pose.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

using testkit::f32;

float host(std::uint32_t bits) { return std::bit_cast<float>(bits); }

ps2f::Vec4 span_point(float x, float y, float z) { return {f32(x), f32(y), f32(z), ps2f::kOne}; }

// A field that does not wrap, and one 2000.0 around along x whose near image of a point
// past 1000.0 lies a lap back.
class Plain final : public BattleWorld {};
class Folded final : public BattleWorld {
 public:
  ps2f::Vec4 near_point(const ps2f::Vec4& p) const override {
    // The comparison is strict, so x = 1000.0 stays where it is, while 1900.0 becomes -100.0.
    if (!ps2f::lt(f32(1000.0f), p.x)) return p;
    return {ps2f::sub(p.x, f32(2000.0f)), p.y, p.z, p.w};
  }
};

TEST(FollowSpan, TheTurnedLengthPointsFromTheStartToTheEnd) {
  struct Case {
    const char* name;
    ps2f::Vec4 start, end;
  } kCases[] = {
      {"level along x", span_point(0, 0, 0), span_point(300, 0, 0)},
      {"level along -y", span_point(10, 20, 5), span_point(10, -380, 5)},
      {"diagonal and falling", span_point(0, 0, 400), span_point(300, 300, 0)},
      {"rising", span_point(-50, 0, 0), span_point(250, -200, 600)},
  };
  const Plain world;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const follow::SpanPose p = follow::span_pose(world, 0, c.start, c.end, f32(100.0f));
    EXPECT_EQ(p.start, c.start);
    EXPECT_EQ(p.origin, c.start);
    EXPECT_EQ(p.end, c.end);
    EXPECT_EQ(p.turned.w, ps2f::kOne);
    // The turned vector is the span's direction at the given length.
    const float dx = host(c.end.x) - host(c.start.x), dy = host(c.end.y) - host(c.start.y),
                dz = host(c.end.z) - host(c.start.z);
    // For the falling diagonal the differences are (300, 300, -400) and n is about 583.1, so the
    // expected vector is about (51.4, 51.4, -68.6).
    const float n = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(host(p.turned.x), 100.0f * dx / n, 0.01f);
    EXPECT_NEAR(host(p.turned.y), 100.0f * dy / n, 0.01f);
    EXPECT_NEAR(host(p.turned.z), 100.0f * dz / n, 0.01f);
  }
}

TEST(FollowSpan, TheTurnIsTakenBetweenTheImagesButThePointsAreKeptAsGiven) {
  // The end lies 100.0 behind the start across the wrap, not 1900.0 ahead.
  const ps2f::Vec4 start = span_point(0, 0, 0), end = span_point(1900, 0, 0);
  const follow::SpanPose across = follow::span_pose(Folded{}, 0, start, end, f32(50.0f));
  const follow::SpanPose image = follow::span_pose(Plain{}, 0, start, span_point(-100, 0, 0), f32(50.0f));
  // Exact equality holds because folding 1900.0 gives exactly -100.0, so both calls turn toward
  // the same point.
  EXPECT_EQ(across.turned, image.turned);
  EXPECT_NEAR(host(across.turned.x), -50.0f, 0.01f);
  EXPECT_EQ(across.start, start);
  EXPECT_EQ(across.end, end);
}

}  // namespace
}  // namespace tovel::battle

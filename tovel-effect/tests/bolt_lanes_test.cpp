// A bolt's points placed eight to a register where the host has the wider lanes leave
// the points and steps that four to a register leave, bit for bit, wherever the window
// wraps them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "bolt_lanes.h"
#include "effect_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/toward_zero.h"
#include "tovel/effect/host.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

TEST(BoltLanes, PointsEightAtATimeAreThePointsFourAtATime) {
  struct Case {
    const char* name;
    ps2f::Vec4 subject, start, end;
  } kCases[] = {
      {"a subject past the middle, points crossing the low edges", point(20000, 21000, 10), point(-4000, -3000, 1900),
       point(-3950, -3100, 0)},
      {"a subject short of the middle, points crossing the high edges", point(-20000, -21000, 10),
       point(4000, 3000, 1900), point(4100, 2900, 0)},
      {"a subject at the middle, nothing crossing", point(0, 0, 0), point(30, -40, 1900), point(-25, 60, 0)},
      {"points beyond 2^62, whose steps the lanes flag", point(5, 5, 0), point(6e18f, -7e18f, 1900), point(0, 0, 0)},
  };
  const ps2f::Vec4 bounds{bits(-24000), bits(-24000), bits(24000), bits(24000)};
  std::mt19937 rng(1907);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Wrap wrap = Wrap::make(c.subject, bounds);
    for (int t = 0; t < 300; ++t) {
      SCOPED_TRACE(t);
      shape::Bolt bolt;
      bolt.points[0].local = c.start;
      bolt.points[19].local = c.end;
      for (std::size_t k = 0; k < bolt.heights.local.size(); ++k) {
        bolt.heights.local[k] = bits(1900.0f - 100.0f * float(k + 1));
        bolt.heights.world[k] = bits(1910.0f - 100.0f * float(k + 1));
      }
      // Offsets as the randoms make them, up to 100 either way, and turns of any angle.
      std::array<std::uint32_t, 20> offsets{};
      std::array<ps2f::SinCos, 20> turns{};
      for (std::size_t k = 0; k < offsets.size(); ++k) {
        offsets[k] = bits(float(std::int32_t(rng())) * 0x1p-31f * 100.0f);
        turns[k] = ps2f::sin_cos(bits(float(std::int32_t(rng())) * 0x1p-31f * 3.1415927f));
      }
      const ps2f::TowardZero mode;
      shape::Bolt wide = bolt, four = bolt;
      bolt_lanes::Steps wide_steps, four_steps;
      ASSERT_TRUE(bolt_lanes::place_points_lanes(wide, wrap, offsets.data(), turns.data(), wide_steps, true));
      ASSERT_TRUE(bolt_lanes::place_points_lanes(four, wrap, offsets.data(), turns.data(), four_steps, false));
      for (std::size_t k = 1; k <= bolt_lanes::kInner; ++k) {
        ASSERT_EQ(wide.points[k].local, four.points[k].local) << k;
        ASSERT_EQ(wide.points[k].world, four.points[k].world) << k;
      }
      EXPECT_EQ(wide_steps.dx, four_steps.dx);
      EXPECT_EQ(wide_steps.dy, four_steps.dy);
      EXPECT_EQ(wide_steps.far, four_steps.far);
    }
  }
}

}  // namespace
}  // namespace tovel::effect

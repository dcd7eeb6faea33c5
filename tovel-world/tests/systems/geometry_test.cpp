#include "tovel/world/systems/geometry.h"

#include <gtest/gtest.h>

#include <bit>

namespace tovel::systems {
namespace {

std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(WrapDelta, TakesTheShortWayRoundOnlyBeyondHalfThePeriod) {
  struct Case {
    const char* name;
    float ax, ay, bx, by;
    float dx, dy;
  } kCases[] = {
      {"near points", 100.0f, -50.0f, 40.0f, 50.0f, 60.0f, -100.0f},
      {"across the seam in x", 23000.0f, 0.0f, -23000.0f, 0.0f, -2000.0f, 0.0f},
      {"across the seam in y", 0.0f, -23000.0f, 0.0f, 23000.0f, 0.0f, 2000.0f},
      {"exactly +24000 stays", 12000.0f, 0.0f, -12000.0f, 0.0f, 24000.0f, 0.0f},
      {"exactly -24000 stays", 0.0f, -12000.0f, 0.0f, 12000.0f, 0.0f, -24000.0f},
      {"just beyond +24000 wraps", 12000.5f, 0.0f, -12000.0f, 0.0f, -23999.5f, 0.0f},
      {"just beyond -24000 wraps", -12000.5f, 0.0f, 12000.0f, 0.0f, 23999.5f, 0.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ps2f::Vec4 a{f(c.ax), f(c.ay), f(777.0f), f(5.0f)};
    const ps2f::Vec4 b{f(c.bx), f(c.by), f(-3.0f), f(9.0f)};
    const ps2f::Vec4 d = wrap_delta(a, b);
    EXPECT_EQ(d.x, f(c.dx));
    EXPECT_EQ(d.y, f(c.dy));
    // z is the first point's own height, not a difference.
    EXPECT_EQ(d.z, f(777.0f));
    EXPECT_EQ(d.w, f(1.0f));
  }
}

}  // namespace
}  // namespace tovel::systems

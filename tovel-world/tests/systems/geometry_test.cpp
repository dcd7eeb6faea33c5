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

// Through the identity a point's pixel is (x - 1792, y - 1824) and its depth word 16 z.
TEST(ProjectToGs, PixelsWindowsAndTheDepthsRange) {
  const ps2f::Mat4 identity = ps2f::Mat4::identity();
  const ps2f::Vec4 none{0, 0, 0, 0};
  struct Case {
    const char* name;
    float x, y, z;
    std::uint32_t mode;
    GsProjection answer;
  } kCases[] = {
      {"inside both windows", 1802, 1844, 5, 0, {true, 10, 20, 1}},
      {"inside the visible picture", 1802, 1844, 5, 1, {true, 10, 20, 1}},
      {"left of the picture, inside the guard band", 1762, 1844, 5, 0, {true, -30, 20, 1}},
      {"left of the picture", 1762, 1844, 5, 1, {true, -30, 20, 2}},
      {"past the guard band", 2432, 1844, 5, 0, {true, 640, 20, 2}},
      {"above the guard band", 1802, 1616, 5, 0, {true, 10, -208, 2}},
      {"pixels truncate toward zero", 1790.9375f, 1822.9375f, 5, 0, {true, -1, -1, 1}},
      {"the nearest depth there is", 1802, 1844, 0.0625f, 0, {true, 10, 20, 1}},
      {"a depth of 0 is behind the camera", 1802, 1844, 0, 0, {}},
      {"a negative depth too", 1802, 1844, -1, 1, {}},
      {"a depth past 0x0FFFFFFE", 1802, 1844, 16777216.0f, 0, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(project_to_gs(identity, {f(c.x), f(c.y), f(c.z), f(1.0f)}, none, c.mode), c.answer);
  }
  // The offset is added before the projection and the point's own w is not read.
  EXPECT_EQ(project_to_gs(identity, {f(1792), f(1824), 0, f(9.0f)}, {f(10), f(20), f(5), 0}, 0),
            (GsProjection{true, 10, 20, 1}));
}

}  // namespace
}  // namespace tovel::systems

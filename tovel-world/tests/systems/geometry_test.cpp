/*
 * Checks the difference between two points on a wrapping world, the projection of a point to a
 * screen pixel, and the packing of a colour into one word. The cases sit mostly on either side of
 * a limit, where a changed comparison or rounding would show first. Float results are compared by
 * their bit patterns.
 */
#include "tovel/world/systems/geometry.h"

#include <gtest/gtest.h>

#include <bit>

namespace tovel::systems {
namespace {

std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

// The period is 48000. From -23000 to 23000 the plain difference is 46000, more than half, so
// 48000 is taken off and -2000 remains. Exactly 24000 is not beyond half and keeps its sign, while
// 24000.5 becomes -23999.5.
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
    // The z and w values differ between the points and from the expected w of 1.0, so a result
    // that mixed them in would be noticed.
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
  // Positions are tested in sixteenths of a pixel: x 1664.0625 is 127.9375 left of 1792, which
  // makes X -2047, and the pixel is cut to -127. The last number of an answer is 1 inside the
  // window asked for, 0 outside the guard band in mode 0 and 2 outside the picture in mode 1. An
  // empty answer means the depth was out of range: 0.0625 gives the lowest valid word, 1, while
  // 16777216 gives 0x10000000, which is too deep.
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
      {"past the guard band", 2432, 1844, 5, 0, {true, 640, 20, 0}},
      {"past the picture", 2432, 1844, 5, 1, {true, 640, 20, 2}},
      {"above the guard band", 1802, 1616, 5, 0, {true, 10, -208, 0}},
      {"X = -2047 is inside the guard band", 1664.0625f, 1844, 5, 0, {true, -127, 20, 1}},
      {"X = -2047 is outside the picture", 1664.0625f, 1844, 5, 1, {true, -127, 20, 2}},
      {"X = -2048 is outside the guard band", 1664, 1844, 5, 0, {true, -128, 20, 0}},
      {"X = -319 is inside the picture", 1772.0625f, 1844, 5, 1, {true, -19, 20, 1}},
      {"X = 10239 is inside the guard band", 2431.9375f, 1844, 5, 0, {true, 639, 20, 1}},
      {"GS y 28673 is the guard band's top row", 1802, 1792.0625f, 5, 0, {true, 10, -31, 1}},
      {"GS y 28672 is above it", 1802, 1792, 5, 0, {true, 10, -32, 0}},
      {"GS y 36863 is its bottom row", 1802, 2303.9375f, 5, 0, {true, 10, 479, 1}},
      {"GS y 36864 is below it", 1802, 2304, 5, 0, {true, 10, 480, 0}},
      {"pixels truncate toward zero", 1790.9375f, 1822.9375f, 5, 0, {true, -1, -1, 1}},
      {"the nearest depth there is", 1802, 1844, 0.0625f, 0, {true, 10, 20, 1}},
      {"a depth of 0 is behind the camera", 1802, 1844, 0, 0, {}},
      {"a negative depth too", 1802, 1844, -1, 1, {}},
      {"a depth past 0x0FFFFFFE", 1802, 1844, 16777216.0f, 0, {}},
      // 0x0FFFFFFF itself lies between two floats; the deepest a float reaches below it is
      // 0x0FFFFFF0.
      {"depth 0x0FFFFFF0 is the deepest present", 1802, 1844, 16777215.0f, 0, {true, 10, 20, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(project_to_gs(identity, {f(c.x), f(c.y), f(c.z), f(1.0f)}, none, c.mode), c.answer);
  }
  // The offset is added before the projection and the point's own w is not read.
  EXPECT_EQ(project_to_gs(identity, {f(1792), f(1824), 0, f(9.0f)}, {f(10), f(20), f(5), 0}, 0),
            (GsProjection{true, 10, 20, 1}));
}

// Red fills the lowest byte and blue the third. The limit applies at the top only: 300 becomes
// 255, but -1 is converted as it is and leaves 0xFF in its byte. A value too negative for 32 bits
// stops at 0x80000000, whose low byte is 0.
TEST(PackColour, LimitsCutsAndMasksEachComponent) {
  struct Case {
    const char* name;
    float r, g, b;
    std::uint32_t packed;
  } kCases[] = {
      {"components in place", 1.0f, 2.0f, 3.0f, 0x030201},
      {"above 255 is limited", 300.0f, 0.0f, 0.0f, 0x0000FF},
      {"fractions are cut", 0.0f, 255.9f, 0.0f, 0x00FF00},
      {"a negative wraps in its 8 bits", 0.0f, 0.0f, -1.0f, 0xFF0000},
      {"all three", 300.0f, 255.9f, -1.0f, 0xFFFFFF},
      {"a huge negative saturates to a low byte of 0", -1e20f, 16.5f, 0.0f, 0x001000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pack_colour(c.r, c.g, c.b), c.packed);
  }
}

}  // namespace
}  // namespace tovel::systems

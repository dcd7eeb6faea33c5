#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "tovel/battle/geometry.h"

namespace tovel::battle {
namespace {

std::uint32_t gbits(float f) { return std::bit_cast<std::uint32_t>(f); }
float gfloat(std::uint32_t b) { return std::bit_cast<float>(b); }
ps2f::Vec4 gpoint(float x, float y, float z = 0.0f) { return {gbits(x), gbits(y), gbits(z), gbits(1.0f)}; }

TEST(BattleGeometry, HeadingsTurnAQuarterFromTheMathsAngle) {
  struct Case {
    float x, y;
    double radians;
  } cases[] = {{1, 0, M_PI / 2}, {0, 1, M_PI}, {-1, 0, -M_PI / 2}, {0, -1, 0}, {-1, 1, -0.75 * M_PI}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::pair{c.x, c.y}));
    EXPECT_NEAR(gfloat(heading(gpoint(0, 0), gpoint(c.x, c.y))), c.radians, 1e-5);
  }
}

TEST(BattleGeometry, OffsetsWrapBeyondHalfTheBounds) {
  const WrapBounds b{gbits(-24000.0f), gbits(-24000.0f), gbits(24000.0f), gbits(24000.0f)};
  struct Case {
    float px, qx;
    float dx;
    bool wrapped;
  } cases[] = {{0, 24000, 24000, false}, {0, 24001, -23999, true}, {-20000, 20000, -8000, true}, {10, 20, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qx);
    const Wrapped w = wrap_offset(b, gpoint(c.px, 0), gpoint(c.qx, 0, 7));
    EXPECT_EQ(gfloat(w.offset.x), c.dx);
    EXPECT_EQ(w.wrapped, c.wrapped);
    EXPECT_EQ(w.offset.z, gbits(7.0f));
    EXPECT_EQ(w.offset.w, gbits(1.0f));
  }
}

TEST(BattleGeometry, PointsWrapBackIntoTheBoundsOnlyWhenTheOffsetReachesAcross) {
  // The bounds of a dungeon: 0 to 60000, the centre 30000, half a width 30000.
  const WrapBounds b{gbits(0.0f), gbits(0.0f), gbits(60000.0f), gbits(60000.0f)};
  struct Case {
    const char* name;
    float px, ox;
    float x;
    bool moved;
  } cases[] = {
      {"below the centre, a short step", 1000, 500, 1500, false},
      {"below the centre, exactly half a width", 1000, 30000, 31000, false},
      {"below the centre, beyond half a width", 1000, 30001, -28999, true},
      {"at the centre, a step back", 30000, -30001, 59999, true},
      {"at the centre, exactly half a width back", 30000, -30000, 0, false},
      {"above the centre, far forward stays", 50000, 30001, 80001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wrapped w = wrap_into(b, gpoint(c.px, 10), gpoint(c.ox, 5, 7));
    EXPECT_EQ(gfloat(w.offset.x), c.x);
    EXPECT_EQ(gfloat(w.offset.y), 15.0f);
    EXPECT_EQ(w.wrapped, c.moved);
    EXPECT_EQ(w.offset.z, gbits(7.0f));
    EXPECT_EQ(w.offset.w, gbits(1.0f));
  }
  // y wraps by the height alike.
  const Wrapped y = wrap_into(b, gpoint(0, 40000), gpoint(0, -30001));
  EXPECT_EQ(gfloat(y.offset.y), 69999.0f);
  EXPECT_TRUE(y.wrapped);
}

TEST(BattleGeometry, PointsComeNextToAReferenceAcrossTheSeam) {
  const WrapBounds b{gbits(-24000.0f), gbits(-24000.0f), gbits(24000.0f), gbits(24000.0f)};
  // Across the seam a point comes next to the reference, outside the bounds if need be.
  const Wrapped near = wrap_near(b, gpoint(23000, -23500), gpoint(-23000, 23500, 4));
  EXPECT_EQ(gfloat(near.offset.x), 25000.0f);
  EXPECT_EQ(gfloat(near.offset.y), -24500.0f);
  EXPECT_EQ(near.offset.z, gbits(4.0f));
  EXPECT_EQ(near.offset.w, gbits(1.0f));
  EXPECT_EQ(gfloat(wrap_near(b, gpoint(10, 10), gpoint(-10, 30)).offset.x), -10.0f);
}

TEST(BattleGeometry, PlanarDistancesLeaveHeightOut) {
  EXPECT_EQ(gfloat(distance_2d(0, gpoint(0, 0, 50), gpoint(3, 4, 900))), 5.0f);
  EXPECT_EQ(gfloat(distance_2d(2, gpoint(-1, -1), gpoint(5, 7))), 10.0f);
  EXPECT_EQ(distance_2d(3, gpoint(6, 6, 1), gpoint(6, 6, 2)), 0u);
}

TEST(BattleGeometry, ArcsAreOpenAtTheirEdges) {
  struct Case {
    float x, y;
    std::uint16_t half;
    bool inside;
  } cases[] = {{10, 0, 0x3000, true}, {10, 9, 0x3000, true}, {0, 10, 0x3000, false}, {-10, 0, 0x3000, false},
               {10, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::pair{c.x, c.y}));
    EXPECT_EQ(within_arc(gpoint(c.x, c.y), gpoint(0, 0), gpoint(5, 0), c.half), c.inside);
  }
}

TEST(BattleGeometry, TurningStepsTowardTheTargetAndStopsOnIt) {
  const std::uint32_t zero = 0, quarter = angle_to_radians(16384);
  EXPECT_EQ(turn_toward(quarter, quarter, 64), quarter);
  // 16384 units * 16 / 64 = 4096 units a step.
  EXPECT_NEAR(radians_to_units(turn_toward(zero, quarter, 64)), 4096, 1);
  EXPECT_NEAR(radians_to_units(turn_toward(quarter, zero, 64)), 16384 - 4096, 2);
  // Without a divisor the step is kept to 0x6000 units.
  EXPECT_NEAR(radians_to_units(turn_toward(zero, quarter, 0)), 0x6000, 1);
}

TEST(BattleGeometry, ApproachFactorFadesNearTheCameraAndFarAway) {
  bool flag = false;
  // Angle 0 takes the first distance whole: t = 4000.
  const auto near = approach_factor(0, gpoint(0, 0), gpoint(3500, 0), 0, gbits(4000), gbits(400), gbits(1000),
                                    gbits(100), flag);
  EXPECT_TRUE(flag);
  EXPECT_NEAR(gfloat(near), (3500.0 - 3200.0) / 1800.0, 1e-4);
  // Angle 8192 takes the second, here raised to 180: within 0.8 t the factor is 0.
  flag = false;
  EXPECT_EQ(approach_factor(0, gpoint(0, 0), gpoint(100, 0), 8192, gbits(4000), gbits(100), gbits(1000), gbits(100),
                            flag),
            0u);
  EXPECT_TRUE(flag);
  flag = true;
  EXPECT_EQ(approach_factor(0, gpoint(0, 0), gpoint(1050, 0), 8192, gbits(4000), gbits(400), gbits(1000), gbits(100),
                            flag),
            gbits(0.5f));
  EXPECT_FALSE(flag);
  EXPECT_EQ(approach_factor(0, gpoint(0, 0), gpoint(1200, 0), 8192, gbits(4000), gbits(400), gbits(1000), gbits(100),
                            flag),
            0u);
  EXPECT_EQ(approach_factor(0, gpoint(0, 0), gpoint(900, 0), 8192, gbits(4000), gbits(400), gbits(1000), gbits(100),
                            flag),
            gbits(1.0f));
}

}  // namespace
}  // namespace tovel::battle

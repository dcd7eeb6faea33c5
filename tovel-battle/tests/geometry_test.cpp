/*
 * Pins the battle geometry functions to exact results, largely through small case tables with a
 * loop over each. Floats enter and leave those functions as raw 32-bit patterns, so gbits, gfloat
 * and gpoint translate at the border, and many checks compare patterns instead of allowing a
 * tolerance. Angles come in two forms, radians as float bits and integer units of which 0x10000
 * make a full turn; several expected values differ from the round number only because of
 * truncation between the two. The wrap functions share one result type, whose offset member holds
 * an offset or a point depending on the function called.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "tovel/battle/geometry.h"

namespace tovel::battle {
namespace {

// A reinterpretation, not a conversion: gbits(1.0f) is 0x3F800000. Comparing patterns is stricter
// than comparing floats, since it tells +0 from -0 and sees a difference in the last bit.
std::uint32_t gbits(float f) { return std::bit_cast<std::uint32_t>(f); }
float gfloat(std::uint32_t b) { return std::bit_cast<float>(b); }
// The fourth component is fixed at 1.0, and the wrap tests expect that same 1.0 back in w.
ps2f::Vec4 gpoint(float x, float y, float z = 0.0f) { return {gbits(x), gbits(y), gbits(z), gbits(1.0f)}; }

// The heading is the mathematical angle plus a quarter turn, brought back into the range of -pi to
// pi. For (-1, 1) that is 3/4 pi + 1/2 pi = 5/4 pi, which comes out as -3/4 pi.
TEST(BattleGeometry, HeadingsTurnAQuarterFromTheMathsAngle) {
  struct Case {
    float x, y;
    double radians;
  } cases[] = {{1, 0, M_PI / 2}, {0, 1, M_PI}, {-1, 0, -M_PI / 2}, {0, -1, 0}, {-1, 1, -0.75 * M_PI}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::pair{c.x, c.y}));
    // M_PI is a double while heading answers a float, so a tolerance is needed here. The exact
    // bits are held by the test of the quantized headings.
    EXPECT_NEAR(gfloat(heading(gpoint(0, 0), gpoint(c.x, c.y))), c.radians, 1e-5);
  }
}

// The offset runs from the first point to the second and is shortened by one width, here 48000,
// once it exceeds half of it. From -20000 to 20000 is 40000, which becomes -8000, while exactly
// 24000 is not yet beyond half and stays.
TEST(BattleGeometry, OffsetsWrapBeyondHalfTheBounds) {
  const FieldBounds b{gbits(-24000.0f), gbits(-24000.0f), gbits(24000.0f), gbits(24000.0f)};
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

// Here the second argument is an offset added to the point. What decides is the side of the centre
// and the length of the offset, not where the sum lands: 1000 + 30001 = 31001 lies inside the
// bounds, yet it is moved by a width to -28999, whereas 50000 + 30001 = 80001 lies outside and
// stays. The centre itself counts with the upper side.
TEST(BattleGeometry, PointsWrapBackIntoTheBoundsOnlyWhenTheOffsetReachesAcross) {
  // The bounds of a dungeon: 0 to 60000, the centre 30000, half a width 30000.
  const FieldBounds b{gbits(0.0f), gbits(0.0f), gbits(60000.0f), gbits(60000.0f)};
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
    // Each axis is treated on its own: y is simply 10 + 5, even in the rows where x moves by a
    // width.
    EXPECT_EQ(gfloat(w.offset.y), 15.0f);
    EXPECT_EQ(w.wrapped, c.moved);
    EXPECT_EQ(w.offset.z, gbits(7.0f));
    EXPECT_EQ(w.offset.w, gbits(1.0f));
  }
  // y wraps by the height alike.
  const Wrapped y = wrap_into(b, gpoint(0, 40000), gpoint(0, -30001));
  // 40000 - 30001 = 9999 from above the centre gains the height of 60000. x is 0 + 0 and does not
  // move, so the flag is raised by y alone.
  EXPECT_EQ(gfloat(y.offset.y), 69999.0f);
  EXPECT_TRUE(y.wrapped);
}

// The first point is the reference and the second is the one moved. In x the offset -23000 - 23000
// = -46000 becomes 2000 after adding the width, giving 23000 + 2000 = 25000. In y 47000 becomes
// -1000, giving -24500.
TEST(BattleGeometry, PointsComeNextToAReferenceAcrossTheSeam) {
  const FieldBounds b{gbits(-24000.0f), gbits(-24000.0f), gbits(24000.0f), gbits(24000.0f)};
  // Across the seam a point comes next to the reference, outside the bounds if need be.
  const Wrapped near = wrap_near(b, gpoint(23000, -23500), gpoint(-23000, 23500, 4));
  EXPECT_EQ(gfloat(near.offset.x), 25000.0f);
  EXPECT_EQ(gfloat(near.offset.y), -24500.0f);
  EXPECT_EQ(near.offset.z, gbits(4.0f));
  EXPECT_EQ(near.offset.w, gbits(1.0f));
  // Two points less than half a width apart leave the second where it was.
  EXPECT_EQ(gfloat(wrap_near(b, gpoint(10, 10), gpoint(-10, 30)).offset.x), -10.0f);
}

// The first argument takes the values 0, 2 and 3 here, and the expected answers are the plain
// planar distances in each case: 3 and 4 give 5, 6 and 8 give 10, whatever the heights.
TEST(BattleGeometry, PlanarDistancesLeaveHeightOut) {
  EXPECT_EQ(gfloat(distance_2d(0, gpoint(0, 0, 50), gpoint(3, 4, 900))), 5.0f);
  EXPECT_EQ(gfloat(distance_2d(2, gpoint(-1, -1), gpoint(5, 7))), 10.0f);
  // Compared as bits, so the distance between equal places has to be +0 exactly.
  EXPECT_EQ(distance_2d(3, gpoint(6, 6, 1), gpoint(6, 6, 2)), 0u);
}

// The half arc is in angle units, so 0x3000 is 67.5 degrees to a side. The point (10, 9) lies
// about 42 degrees off the aim and is inside, (0, 10) lies 90 degrees off and is outside. The
// comparison is strict, hence a half arc of 0 excludes even a point straight ahead.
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
  // pi/2 reads as 16383 units, so a turn onto it lands on the angle of 16383.
  const std::uint32_t zero = 0, quarter = angle_to_radians(16384);
  // Even a turn that is already on its target passes through the angle units, so the answer
  // differs in its bits from the angle put in.
  EXPECT_EQ(turn_toward(quarter, quarter, 64), angle_to_radians(16383));
  // 16383 units * 16 / 64 = 4095 units a step.
  EXPECT_EQ(turn_toward(zero, quarter, 64), angle_to_radians(4095));
  // The step takes the sign of the difference, and the division truncates toward zero in both
  // directions: -16383 * 16 / 64 is -4095, not -4096.
  EXPECT_EQ(turn_toward(quarter, zero, 64), angle_to_radians(16383 - 4095));
  // Without a divisor the step is 0x6000 units, past the target.
  EXPECT_EQ(turn_toward(zero, quarter, 0), angle_to_radians(0x6000));
}

// The two directions are not inverses of each other. pi reads as +32768, but 0x8000 converts back
// to -pi. The signs are not mirror images either: pi/2 loses a unit and becomes 16383, while -pi/2
// gives the full -16384.
TEST(BattleGeometry, AnglesConvertAtTheirEdges) {
  struct Case {
    const char* name;
    std::uint32_t radians;
    std::int32_t angle;
  } to_angle[] = {
      {"pi", 0x40490FDBu, 32768},         {"-pi", 0xC0490FDBu, -32768},  {"0", 0, 0},
      {"-pi/2", 0xBFC90FDBu, -16384},     {"pi/2 truncates", 0x3FC90FDBu, 16383},
      {"-pi/4", 0xBF490FDBu, -8192},      {"two units read as one", 0x39490FDBu, 1},
  };
  for (const Case& c : to_angle) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(radians_to_angle(c.radians), c.angle);
  }
  // Only the low 16 bits count and they are read as signed, so 0x8000, 0x18000 and -32768 are the
  // same angle, and 0xC000 is -16384 units, or -pi/2.
  struct Back {
    std::int32_t angle;
    std::uint32_t radians;
  } to_radians[] = {{0x8000, 0xC0490FDBu}, {0x18000, 0xC0490FDBu}, {-32768, 0xC0490FDBu}, {0x4000, 0x3FC90FDBu},
                    {0xC000, 0xBFC90FDBu},  {0x7FFF, 0x40490E48u},  {0, 0}};
  for (const Back& c : to_radians) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(angle_to_radians(c.angle), c.radians);
  }
}

// Below 2^31 the value is converted as a signed integer truncated toward zero, and the bits are
// then taken as unsigned, so -1 gives 0xFFFFFFFF. From 2^31 on the excess over 2^31 is converted
// and the top bit added, which tops out at 0xFFFFFFFF. A plain C++ cast cannot stand in for this,
// because it is undefined for negative results and for values past the range.
TEST(BattleGeometry, FloatsBecomeUnsignedAsTheConsoleConvertsThem) {
  struct Case {
    std::uint32_t x, u;
  } cases[] = {
      {0x4F000000u, 0x80000000u},  // 2^31
      {0x4F7FFFFFu, 0xFFFFFF00u},  // just below 2^32
      {0x4F800000u, 0xFFFFFFFFu},  // 2^32: the difference is 2^31
      {0x5F000000u, 0xFFFFFFFFu},
      {0x4EFFFFFFu, 0x7FFFFF80u},  // below 2^31: signed
      {0xBF800000u, 0xFFFFFFFFu},  // -1
      {0xCF000000u, 0x80000000u},  // -2^31
      {0xD0000000u, 0x80000000u},  // beyond: saturates
      {0x3F7FFFFFu, 0},            // below 1
      {0x00400000u, 0},            // zero exponent
      {0x4079999Au, 3},            // 3.9
      {0xC079999Au, 0xFFFFFFFDu},  // -3.9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(float_to_uint(c.x), c.u);
  }
}

// A full turn is added or subtracted at most once, and only strictly beyond pi. So 4 becomes 4 -
// 6.2832 = -2.2832, but 10 becomes 3.7168 and is still above pi; callers must not bring in more
// than about one and a half turns.
TEST(BattleGeometry, NormalizingCorrectsOneTurnEachWay) {
  struct Case {
    std::uint32_t a, out;
  } cases[] = {{0x40800000u, 0xC0121FB6u},  // 4
               {0xC0800000u, 0x40121FB6u},  // -4
               {0x40490FDBu, 0x40490FDBu},  // pi stays
               {0xC0490FDBu, 0xC0490FDBu},  // -pi stays
               {0x41200000u, 0x406DE04Au},  // 10: one turn only
               {0xC1200000u, 0xC06DE04Au}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(normalize_angle(c.a), c.out);
  }
}

// Quantizing is not the same as radians_to_angle followed by angle_to_radians. That pair would
// turn north's pi into -pi and east's pi/2 into the angle of 16383, while here north ends at
// 0x7FFF units and east keeps 0x4000. West starts just past -pi/2 and lands on the next unit
// outward, -16385.
TEST(BattleGeometry, QuantizedHeadingsGoThroughTheAngleUnit) {
  struct Case {
    const char* name;
    float x, y;
    std::uint32_t heading, quantized;
  } cases[] = {
      {"east", 10, 0, 0x3FC90FDBu, 0x3FC90FDBu},
      {"north", 0, 10, 0x40490FDBu, 0x40490E48u},
      {"south", 0, -10, 0, 0},
      // atan2 answers one unit below pi here.
      {"west", -10, 0, 0xBFC90FE0u, 0xBFC912FFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(heading(gpoint(0, 0), gpoint(c.x, c.y)), c.heading);
    EXPECT_EQ(heading_quantized(gpoint(0, 0), gpoint(c.x, c.y)), c.quantized);
  }
}

// The half arc is a signed 16-bit value, so 0x8000 is negative and contains nothing, not even an
// aim about 6 degrees off. Here the first point stays fixed and the third, the aim, moves. The two
// sides are not mirrored: with 0x6000, an aim a quarter turn toward +y is inside and one toward -y
// is not.
TEST(BattleGeometry, ArcsReadTheirHalfArcSigned) {
  struct Case {
    const char* name;
    float x, y;
    std::uint16_t half;
    bool inside;
  } cases[] = {
      {"straight ahead, no arc", 10, 0, 0, false},
      {"a negative half arc", 10, 1, 0x8000, false},
      {"a wide arc reaches the left", 0, 10, 0x6000, true},
      {"but not as far right", 0, -10, 0x6000, false},
      {"a narrow arc misses both", 0, 10, 0x3000, false},
      {"nor right", 0, -10, 0x3000, false},
      {"near the aim", 10, 5, 0x3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(within_arc(gpoint(10, 0), gpoint(0, 0), gpoint(c.x, c.y), c.half), c.inside);
  }
}

// The step is difference * 16 / divisor, with the difference taken the short way round: from 32768
// to -16384 is +16384, so divisor 64 gives 4096 and 36864 units wrap to -28672. The low 16 bits of
// the divisor decide, so 0x100010 acts as 16. Low halves of 0, 1 and 0xFFFF give the full 0x6000,
// even past the target. One unit with divisor 128 would truncate to 0 and is raised to 1, so a
// turn cannot stall short of its end.
TEST(BattleGeometry, TurnsCountTheirStepModuloATurn) {
  struct Case {
    const char* name;
    std::uint32_t from, to;
    std::uint32_t divisor;
    std::int32_t units, step;
  } cases[] = {
      {"negative, divisor 0", 0xBF490FDBu, 0, 0, 16384, 24576},
      {"negative, divisor 1", 0xBF490FDBu, 0, 1, 16384, 24576},
      {"negative, divisor 16", 0xBF490FDBu, 0, 16, 0, 8192},
      {"negative, divisor 64", 0xBF490FDBu, 0, 64, -6144, 2048},
      {"negative, divisor 128", 0xBF490FDBu, 0, 128, -7168, 1024},
      {"negative, divisor 0x10000", 0xBF490FDBu, 0, 0x10000, 16384, 24576},
      {"negative, divisor 0x1FFFF", 0xBF490FDBu, 0, 0x1FFFF, 16384, 24576},
      {"negative, divisor 0x100010", 0xBF490FDBu, 0, 0x100010, 0, 8192},
      {"positive, divisor 0", 0x3FC90FDBu, 0, 0, -8193, -24576},
      {"positive, divisor 1", 0x3FC90FDBu, 0, 1, -8193, -24576},
      {"positive, divisor 16", 0x3FC90FDBu, 0, 16, 0, -16383},
      {"positive, divisor 128", 0x3FC90FDBu, 0, 128, 14336, -2047},
      {"positive, divisor 0x10000", 0x3FC90FDBu, 0, 0x10000, -8193, -24576},
      {"positive, divisor 0x1FFFF", 0x3FC90FDBu, 0, 0x1FFFF, -8193, -24576},
      {"positive, divisor 0x100010", 0x3FC90FDBu, 0, 0x100010, 0, -16383},
      {"across the seam", 0x40490FDBu, 0xBFC90FDBu, 64, -28672, 4096},
      {"a half turn goes the positive way", 0, 0x40490FDBu, 0, 24576, 24576},
      {"one unit with divisor 128 still moves", 0, 0x39490FDBu, 128, 1, 1},
      {"no difference", 0xBF490FDBu, 0xBF490FDBu, 64, -8192, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(turn_toward(c.from, c.to, c.divisor), angle_to_radians(c.units));
    // turn_step answers the signed step by itself, turn_toward the angle after taking it; both
    // read the same step from the table.
    EXPECT_EQ(turn_step(c.from, c.to, c.divisor), angle_to_radians(c.step));
  }
}

// The angle moves by rate times the shorter difference, with the rate limited to -1 to 1. From 3
// to -3 the difference -6 becomes 0.2832, so the turn passes over pi instead of going back through
// 0. A negative rate aims at the angle opposite the target, and the rounding on that way is part
// of the expected bits.
TEST(BattleGeometry, TurningAnAngleByARate) {
  struct Case {
    const char* name;
    float angle;
    std::uint32_t target;
    float rate;
    std::uint32_t after, answer;
  } cases[] = {
      {"half way", 0, 0x3FC90FDBu, 0.5f, 0x3F490FDBu, 0x3F490FDBu},
      {"the short way across the seam", 3, 0xC0400000u, 1, 0xC0400000u, 0xC0400000u},
      {"from the other side", -3, 0x40400000u, 0.5f, 0xC0490FDBu, 0xC0490FDBu},
      {"a rate above 1 is 1", 0, 0x3FC90FDBu, 2, 0x3FC90FDBu, 0x3FC90FDBu},
      {"a negative rate turns toward the opposite", 0, 0x3FC90FDBu, -0.5f, 0xBF490FE0u, 0xBF490FE0u},
      {"a rate below -1 is -1", 0, 0x3FC90FDBu, -3, 0xBFC90FDCu, 0xBFC90FDCu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t angle = gbits(c.angle);
    EXPECT_EQ(turn_angle(angle, c.target, gbits(c.rate)), c.answer);
    EXPECT_EQ(angle, c.after);
  }
  // Nothing to turn: the angle is not written and the difference comes back.
  std::uint32_t angle = gbits(1.0f);
  // With no difference the answer is the zero difference and not the angle, which stays 1.0. A
  // caller that wants the angle has to read the variable, not the answer.
  EXPECT_EQ(turn_angle(angle, gbits(1.0f), gbits(1.0f)), 0u);
  EXPECT_EQ(angle, gbits(1.0f));
}

// The value covers the given share of what remains: 10 + (20 - 10) * 0.5 = 15. Once on the target
// it keeps its exact bits.
TEST(BattleGeometry, ValuesApproachTheirTarget) {
  std::uint32_t v = gbits(10.0f);
  approach(v, gbits(20.0f), gbits(0.5f));
  EXPECT_EQ(v, gbits(15.0f));
  approach(v, gbits(15.0f), gbits(0.5f));
  EXPECT_EQ(v, gbits(15.0f));
}

// Three wraps on a field 2000 wide and high: wrap_offset between two points, wrap_into for a point
// plus an offset, wrap_back for a single point. Each moves an axis by one full width or height at
// most.
TEST(BattleGeometry, FieldsWrapAcrossEachEdge) {
  const FieldBounds field{gbits(-1000.0f), gbits(-1000.0f), gbits(1000.0f), gbits(1000.0f)};
  struct Case {
    const char* name;
    float px, py, qx, qy;
    float dx, dy;
    bool wrapped;
  } offsets[] = {
      {"same x", 5, 0, 5, 0, 0, 0, false},
      {"1500 becomes -500", 0, 0, 1500, 0, -500, 0, true},
      {"across the right edge", 900, 0, -900, 0, 200, 0, true},
      {"across the left edge", -900, 0, 900, 0, -200, 0, true},
      {"across the top", 0, 900, 0, -900, 0, 200, true},
      {"across the bottom", 0, -900, 0, 900, 0, -200, true},
      {"exactly half stays", 0, 0, 1000, -1000, 1000, -1000, false},
  };
  for (const Case& c : offsets) {
    SCOPED_TRACE(c.name);
    const Wrapped w = wrap_offset(field, gpoint(c.px, c.py), gpoint(c.qx, c.qy));
    EXPECT_EQ(gfloat(w.offset.x), c.dx);
    EXPECT_EQ(gfloat(w.offset.y), c.dy);
    EXPECT_EQ(w.wrapped, c.wrapped);
  }
  // -900 + 1200 = 300 would be inside, but the offset is longer than half the width and starts
  // below the centre, so the result is 300 - 2000 = -1700.
  struct Into {
    const char* name;
    float p, o, out;
    bool moved;
  } into[] = {
      {"below the centre reaching right", -900, 1200, -1700, true},
      {"above the centre reaching left", 900, -1200, 1700, true},
      {"at the centre reaching left", 0, -1001, 999, true},
      {"at the centre reaching right stays", 0, 1001, 1001, false},
  };
  for (const Into& c : into) {
    SCOPED_TRACE(c.name);
    const Wrapped x = wrap_into(field, gpoint(c.p, 0), gpoint(c.o, 0));
    EXPECT_EQ(gfloat(x.offset.x), c.out);
    EXPECT_EQ(x.wrapped, c.moved);
    // The same numbers on the other axis must give the same result, as the field is square around
    // 0.
    const Wrapped y = wrap_into(field, gpoint(0, c.p), gpoint(0, c.o));
    EXPECT_EQ(gfloat(y.offset.y), c.out);
    EXPECT_EQ(y.wrapped, c.moved);
  }
  const FieldBounds box{gbits(-24000.0f), gbits(-24000.0f), gbits(24000.0f), gbits(24000.0f)};
  struct Back {
    const char* name;
    const FieldBounds* bounds;
    float x, y;
    float bx, by;
    bool moved;
  } back[] = {
      {"past the right", &field, 1200, 0, -800, 0, true},
      {"past the left", &field, -1200, 0, 800, 0, true},
      {"past the top", &field, 0, 1001, 0, -999, true},
      {"past the bottom", &field, 0, -1001, 0, 999, true},
      {"two widths out moves one", &field, 5000, 0, 3000, 0, true},
      {"on the edge stays", &field, 1000, -1000, 1000, -1000, false},
      {"the box's right", &box, 24001, 0, -23999, 0, true},
      {"the box's bottom", &box, 0, -24500, 0, 23500, true},
  };
  for (const Back& c : back) {
    SCOPED_TRACE(c.name);
    // wrap_back looks at the point itself. Strictly past an edge it moves by one width, so 1200
    // becomes -800, 5000 only comes down to 3000, and 1000 on the edge stays.
    const Wrapped w = wrap_back(*c.bounds, gpoint(c.x, c.y, 3));
    EXPECT_EQ(gfloat(w.offset.x), c.bx);
    EXPECT_EQ(gfloat(w.offset.y), c.by);
    EXPECT_EQ(w.offset.z, gbits(3.0f));
    EXPECT_EQ(w.offset.w, gbits(1.0f));
    EXPECT_EQ(w.wrapped, c.moved);
  }
}

// The state is listed as course, facing, speed. The course copy turns 0.3 * pi/2 = 0.15 pi, so the
// speed aimed at is 10 * (1 - 0.15) = 8.5, and a speed rate of 0.5 starting from 0 gives 4.25. The
// real course turns at its own rate of 1 and reaches pi/2 at once.
TEST(BattleGeometry, FoesSteerTheirSpeedCourseAndFacing) {
  SteerState s{0, gbits(1.0f), 0};
  // A brake of 1: the course copy turns 0.3 of pi/2, so the speed aimed at falls by
  // that share of pi.
  steer(s, 0x3FC90FDBu, gbits(1.0f), 0, 0, gbits(10.0f), gbits(0.5f), gbits(1.0f));
  EXPECT_EQ(s.speed, 0x40880000u);  // half of 8.5
  EXPECT_EQ(s.course, 0x3FC90FDBu);
  EXPECT_EQ(s.facing, gbits(1.0f));
  SteerState still{gbits(2.0f), gbits(1.0f), gbits(3.0f)};
  // With the rates and the brake at 0 nothing moves, although a speed of 10 is asked for.
  steer(still, 0, 0, 0, 0, gbits(10.0f), 0, 0);
  EXPECT_EQ(still.course, gbits(2.0f));
  EXPECT_EQ(still.speed, gbits(3.0f));
}

TEST(BattleGeometry, TwoSlotsAreBorrowedAtOnceAndRequestsSent) {
  std::vector<int> table{1, 2, 3};
  // The bindings follow the order of the arguments, not of the slots: a is slot 2 and b is slot 0.
  // They refer to the table's own elements, so assigning to them changes the table.
  auto [a, b] = borrow_two_slots(table, 2, 0);
  a = 30;
  b = 10;
  EXPECT_EQ(table, (std::vector<int>{10, 2, 30}));
  SlotRequest seen;
  // The first two fields of the request, 0 and 1, are filled in by the function, the last three
  // come from the caller. The sender's answer is passed back.
  EXPECT_EQ(send_slot_request([&](const SlotRequest& r) { seen = r; return 7u; }, 4, 5, 6), 7u);
  EXPECT_EQ(seen, (SlotRequest{0, 1, 4, 5, 6}));
}

// Both calls must end the process with their own message, which googletest checks in a child
// process. Slot 3 is the first one past a table of three.
TEST(BattleGeometryDeathTest, BorrowingOneSlotTwiceStops) {
  std::vector<int> table{1, 2, 3};
  EXPECT_DEATH(borrow_two_slots(table, 1, 1), "two slots borrowed at once must differ");
  EXPECT_DEATH(borrow_two_slots(table, 1, 3), "slots 1 and 3 borrowed from a table of 3");
}

// A threshold t is taken from the two distances according to the angle and is at least 180. The
// factor rises from 0 at 0.8 t to 1 at 1.25 t: for t = 4000 that is 3200 to 5000. The last two
// lengths set the far fade, here from 1 at 1000 down to 0 at 1100. The flag is carried from call
// to call.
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
  // At 1050 the point is well past 1.25 * 400 = 500, so the flag is cleared and only the far fade
  // counts: 1 - 50 / 100 = 0.5.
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

// At the same distance of 200 the latch decides: when clear, the factor is 56 / 81 and the latch
// is set; when set, the factor is 1 and the latch is cleared. An e of 0 turns the far fade off. In
// the signed row the weight is 1 + 32768 / 8192 = 5, so t = 5 * 1000 = 5000 and the factor is
// (4500 - 4000) / (6250 - 4000) = 0.2222.
TEST(BattleGeometry, ApproachFactorEdges) {
  struct Case {
    const char* name;
    float dist;
    std::uint16_t b;
    float c, d, e;
    bool latch;
    std::uint32_t factor;
    bool latch_after;
  } cases[] = {
      // r = 179 gives t = 180: (200 - 144) / (225 - 144).
      {"r of 179 uses 180", 200, 0, 179, 179, 0, false, 0x3F30FCD6u, true},
      {"e of 0 with the latch set", 200, 0, 179, 179, 0, true, 0x3F800000u, false},
      // b = 0x8000 reads as -32768: l = 5 and r = 5000, where unsigned it would be 180.
      {"the facing difference is signed", 4500, 0x8000, 1000, 0, 0, false, 0x3E638E38u, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool latch = c.latch;
    EXPECT_EQ(approach_factor(0, gpoint(0, 0), gpoint(c.dist, 0), c.b, gbits(c.c), gbits(c.d), gbits(c.e), gbits(100),
                              latch),
              c.factor);
    EXPECT_EQ(latch, c.latch_after);
  }
}

}  // namespace
}  // namespace tovel::battle

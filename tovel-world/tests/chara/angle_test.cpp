/*
 * Checks the angle conversions, the screen transform, the spin pulse and the start camera, mostly
 * down to the exact bits. An angle is a signed 16-bit number with 65536 units to the full circle.
 * Floats travel as their bit patterns in 32-bit words, so many expected values are written in hex.
 */
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "float_bits.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/screen.h"

namespace tovel::chara {
namespace {

using test::bits;
using test::real;

TEST(Angles, TurnUnitsIntoRadiansExactly) {
  struct Case {
    std::int32_t angle;
    std::uint32_t radians;
  };
  // A unit is pi/32768 radians: 16384 gives pi/2, which is 0x3FC90FDB.
  for (const Case& c : {Case{16384, 0x3FC90FDBu}, Case{-32768, 0xC0490FDBu}, Case{0, 0}, Case{-16384, 0xBFC90FDBu}}) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(world_angle_to_radians(c.angle), c.radians);
  }
}

TEST(Angles, TurnRadiansIntoUnitsOnTheCircle) {
  struct Case {
    const char* name;
    std::uint32_t radians;
    std::int16_t angle;
  };
  const Case kCases[] = {
      {"zero", 0, 0},
      {"pi comes round to -32768", kPi, -32768},
      {"-pi", kPi | 0x80000000u, -32768},
      // The float quarter turn lies a hair short of it.
      {"a quarter turn truncates", 0x3FC90FDBu, 16383},
      {"-0.4 units truncates to 0, not -1", bits(-4.0e-5f), 0},
      {"+0.4 units truncates to 0", bits(4.0e-5f), 0},
      {"past pi wraps", bits(5.0f), -13385},
      {"a saturated positive value is -1", bits(1e30f), -1},
      {"a saturated negative value is 0", bits(-1e30f), 0},
  };
  // The quotient is truncated to a 32-bit integer and its low 16 bits are kept. 5.0 radians make
  // 52151.9 units, cut to 52151, and less 65536 that is -13385. A value too large saturates at
  // 0x7FFFFFFF, whose low half is -1; the most negative one, 0x80000000, leaves 0.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world_radians_to_angle(c.radians), c.angle);
  }
}

// Every angle's radians and the angle they come back as, hashed (FNV-1a over both as
// little-endian words): the golden line changes only when the conversions do.
TEST(Angles, EveryAnglesRoundTripMatchesTheGoldenHash) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFFu;
      h *= 0x100000001B3ull;
    }
  };
  int exact = 0;
  // The counter is wider than the angle, since a 16-bit one could never pass 32767 and end the
  // loop.
  for (std::int32_t a = -32768; a <= 32767; ++a) {
    const std::uint32_t r = world_angle_to_radians(a);
    const std::int16_t back = world_radians_to_angle(r);
    mix(r);
    // Going through the unsigned type keeps the sign out of the upper bytes: -1 is hashed as
    // 0x0000FFFF.
    mix(static_cast<std::uint16_t>(back));
    if (back == a) ++exact;
  }
  const std::string line = fmt::format("angles 65536 round-trip {:016x} exact {}", h, exact);
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-world/tests/golden/angle_round_trip.txt");
  std::string golden;
  // If the file cannot be read, golden stays empty and the comparison fails, printing the computed
  // line.
  std::getline(in, golden);
  EXPECT_EQ(line, golden) << "the golden file holds one line; this run computed it as above";
}

TEST(Screen, APointGoesToTheGsInTwelvePointFour) {
  // Four fraction bits mean a factor of 16: 10.25 becomes 164 and -3.5 becomes -56.
  const GsPoint p = gs_transform_point(ps2f::Mat4::identity(), {bits(10.25f), bits(-3.5f), bits(2.0f), ps2f::kOne});
  EXPECT_EQ(p.x, 164);
  EXPECT_EQ(p.y, -56);
  EXPECT_EQ(p.z, 32);
  EXPECT_EQ(p.w, 16);
  // W is w itself: a point at w 2.0 halves the lanes and doubles W.
  ps2f::Mat4 m = ps2f::Mat4::identity();
  // Makes the transformed w 2.0, so x is 10.25 / 2 * 16 = 82, while w itself is not divided and
  // gives 32.
  m[3].w = bits(2.0f);
  const GsPoint q = gs_transform_point(m, {bits(10.25f), bits(-3.5f), bits(2.0f), ps2f::kOne});
  EXPECT_EQ(q.x, 82);
  EXPECT_EQ(q.y, -28);
  EXPECT_EQ(q.w, 32);
}

TEST(Angles, TheSpinPulsesBetween16And128) {
  std::uint32_t phase = 0;
  // The first call gives the top of the range and leaves pi/10 in the phase. At that step the
  // forty calls below add up to 4 pi, enough to pass the bottom of the wave.
  EXPECT_EQ(advance_spin(phase), 128);
  EXPECT_EQ(phase, 0x3EA0D97Cu);
  int lowest = 128;
  for (int i = 0; i < 40; ++i) {
    const std::int32_t a = advance_spin(phase);
    EXPECT_GE(a, 16);
    EXPECT_LE(a, 128);
    lowest = std::min(lowest, a);
    // The phase is brought back into range as it grows, so it stays at or below pi however often
    // the spin advances.
    EXPECT_TRUE(ps2f::le(phase, kPi)) << i;
  }
  // Half a period on it comes down near the bottom of the wave.
  EXPECT_LE(lowest, 17);
}

TEST(Angles, TheStartCameraStandsAroundThePoint) {
  const ps2f::Vec4 p{bits(1000.0f), bits(2000.0f), bits(30.0f), ps2f::kOne};
  const auto fixed = start_camera(0, p, bits(1.0f));
  // Modes 0 and 1 ignore the facing and give the same three points.
  EXPECT_EQ(fixed, start_camera(0, p, bits(-2.5f)));
  EXPECT_EQ(fixed, start_camera(1, p, 0));
  EXPECT_EQ(fixed[0], (ps2f::Vec4{bits(1200.0f), bits(2100.0f), bits(30.0f), ps2f::kOne}));
  EXPECT_EQ(fixed[1], (ps2f::Vec4{bits(800.0f), bits(2100.0f), bits(30.0f), ps2f::kOne}));
  EXPECT_EQ(fixed[2], (ps2f::Vec4{bits(1000.0f), bits(2300.0f), bits(30.0f), ps2f::kOne}));
  struct Case {
    std::uint32_t facing;
    std::array<std::array<float, 2>, 3> offsets;
  };
  // Mode 2 turns the offsets behind the point with the facing.
  for (const Case& c : {Case{0, {{{300, -150}, {-300, -150}, {0, -300}}}},
                        Case{0x40490FDBu, {{{-300, 150}, {300, 150}, {0, 300}}}}}) {
    SCOPED_TRACE(c.facing);
    const auto turned = start_camera(2, p, c.facing);
    for (std::size_t i = 0; i < 3; ++i) {
      // Turning goes through float sine and cosine, so x and y get a small tolerance; z and w are
      // not turned and must match exactly. A facing of pi flips both signs, taking (300, -150) to
      // (-300, 150).
      EXPECT_NEAR(real(turned[i].x), 1000.0f + c.offsets[i][0], 0.01f);
      EXPECT_NEAR(real(turned[i].y), 2000.0f + c.offsets[i][1], 0.01f);
      EXPECT_EQ(turned[i].z, bits(30.0f));
      EXPECT_EQ(turned[i].w, ps2f::kOne);
    }
  }
}

}  // namespace
}  // namespace tovel::chara

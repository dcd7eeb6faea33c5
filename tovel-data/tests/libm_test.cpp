// The console game's maths library: its worked values, the switch points of its
// argument reduction and its range tests, and the square-root selectors.
#include "tovel/data/libm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <random>
#include <vector>

#include "tovel/data/ps2f.h"

namespace tovel::libm {
namespace {

TEST(Libm, TrigWorkedValues) {
  struct Case {
    const char* name;
    std::uint32_t (*fn)(std::uint32_t);
    std::uint32_t x, want;
  } kCases[] = {
      {"sinf 1", sinf, 0x3F800000, 0x3F576AA3},    {"cosf 1", cosf, 0x3F800000, 0x3F0A5140},
      {"tanf 1", tanf, 0x3F800000, 0x3FC75923},    {"sinf 0.5", sinf, 0x3F000000, 0x3EF57743},
      {"cosf 0", cosf, 0x00000000, 0x3F800000},    {"sinf -0", sinf, 0x80000000, 0x80000000},
      {"sinf 100", sinf, 0x42C80000, 0xBF01A12D},  {"cosf 1000", cosf, 0x447A0000, 0x3F0FF813},
      {"tanf pi/2", tanf, 0x3FC90FDB, 0xCBAE8A4A},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.fn(c.x), c.want) << std::hex << c.fn(c.x);
  }
}

TEST(Libm, ReductionWorkedValues) {
  struct Case {
    std::uint32_t x;
    RemPio2 want;
  } kCases[] = {
      {0x40000000, {1, 0x3EDBC095, 0x326EF400}},
      {0xC0000000, {-1, 0xBEDBC095, 0xB26EF400}},
      {0x42C80000, {64, 0xBF07ED51, 0xB1860000}},
      {0x447A0000, {637, 0xBF18E60B, 0x3216F300}},
      {0xC47A0000, {2147483011, 0x3F18E60B, 0xB216F300}},
      {0x3F490FD8, {0, 0x3F490FD8, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.x);
    const RemPio2 got = rem_pio2f(c.x);
    EXPECT_EQ(got.n, c.want.n);
    EXPECT_EQ(got.y0, c.want.y0) << std::hex << got.y0;
    EXPECT_EQ(got.y1, c.want.y1) << std::hex << got.y1;
  }
}

TEST(Libm, ReductionSwitchPoints) {
  // The kernels stop and the reduction starts between these neighbours.
  EXPECT_EQ(cosf(0x3F490FD8), kernel_cosf(0x3F490FD8, 0));
  EXPECT_EQ(sinf(0x3F490FD8), kernel_sinf(0x3F490FD8, 0, 0));
  const RemPio2 r = rem_pio2f(0x3F490FD9);
  ASSERT_EQ(r.n, 1);
  EXPECT_EQ(cosf(0x3F490FD9), ps2f::neg(kernel_sinf(r.y0, r.y1, 1)));
  EXPECT_EQ(sinf(0x3F490FD9), kernel_cosf(r.y0, r.y1));
  EXPECT_EQ(tanf(0x3F490FDA), kernel_tanf(0x3F490FDA, 0, 1));
  const RemPio2 rt = rem_pio2f(0x3F490FDB);
  ASSERT_EQ(rt.n, 1);
  EXPECT_EQ(tanf(0x3F490FDB), kernel_tanf(rt.y0, rt.y1, -1));
  // Near pi/2 the longer constant pair is used for exactly sixteen patterns per sign:
  // their tails are far smaller than the ordinary pair's.
  for (std::uint32_t sign : {0u, 0x80000000u}) {
    for (std::uint32_t low = 0; low < 16; ++low) {
      const RemPio2 near = rem_pio2f(sign | 0x3FC90FD0 | low);
      EXPECT_EQ(near.n, sign ? -1 : 1);
      EXPECT_LT(near.y0 & 0x7FFFFFFF, 0x36000000u) << low;
    }
    const RemPio2 before = rem_pio2f(sign | 0x3FC90FCF);
    const std::uint32_t z = ps2f::sub(0x3FC90FCF, 0x3FC90F80);
    EXPECT_EQ(before.y0, sign ^ ps2f::sub(z, 0x37354443)) << std::hex << before.y0;
  }
  // 0x43490F80 is the last medium argument: its n is computed in console floats.
  const RemPio2 last = rem_pio2f(0x43490F80);
  EXPECT_EQ(last.n, 128);
  EXPECT_EQ(rem_pio2f(0x43490F81).n, 128);
  EXPECT_NE(rem_pio2f(0x43490F80).y0, rem_pio2f(0x43490F81).y0);
}

TEST(Libm, SineAndCosineTogetherAreTheTwoCallsBits) {
  // Every quadrant of both reductions, the edge of the unreduced range, the switch to
  // doubles, exponent 255 and zero-exponent patterns, the edges of the arguments the
  // vector lanes take and of the cosine's three forms, both signs.
  std::vector<std::uint32_t> xs = {0, 0x80000000u, 0x00000001u, 0x3F490FD8u, 0x3F490FD9u, 0x43490F80u,
                                   0x43490F81u, 0x7F800000u, 0xFFFFFFFFu, 0x357FFFFFu, 0x35800000u,
                                   0x3F7FFFFFu, 0x3F800000u, 0x3E999999u, 0x3E99999Au, 0x3F480000u, 0x3F480001u};
  for (std::uint32_t x = 0; x < 0x7F800000u; x += 40009) xs.push_back(x);
  for (std::uint32_t x = 0x3E000000u; x < 0x44000000u; x += 997) xs.push_back(x);
  for (std::uint32_t x : xs) {
    for (std::uint32_t v : {x, x ^ 0x80000000u}) {
      const SineCosine both = sincosf(v);
      ASSERT_EQ(both.sin, sinf(v)) << std::hex << v;
      ASSERT_EQ(both.cos, cosf(v)) << std::hex << v;
    }
  }
}

TEST(Libm, LargeNegativeArgumentsUseTheQuadrantsLowBits) {
  for (std::uint32_t x : {0xC47A0000u, 0xC5000000u, 0xC8000000u}) {
    const RemPio2 neg = rem_pio2f(x);
    const RemPio2 pos = rem_pio2f(x & 0x7FFFFFFF);
    EXPECT_GE(neg.n, 0);
    // The low bits of -n: the two quadrant counts add up to a multiple of four.
    EXPECT_EQ((static_cast<std::uint32_t>(neg.n) + static_cast<std::uint32_t>(pos.n)) & 3, 0u) << std::hex << x;
    EXPECT_EQ(sinf(x), ps2f::neg(sinf(x & 0x7FFFFFFF))) << std::hex << x;
    EXPECT_EQ(cosf(x), cosf(x & 0x7FFFFFFF)) << std::hex << x;
  }
  // Exponent 255 is a host infinity on this path: it still gives a pattern, never a crash.
  (void)sinf(0x7F800000);
  (void)tanf(0xFFFFFFFF);
}

TEST(Libm, TangentKernelEdges) {
  EXPECT_EQ(kernel_tanf(0, 0, -1), 0x7FFFFFFFu);
  EXPECT_EQ(kernel_tanf(0x80000000, 0, -1), 0x7FFFFFFFu);
  EXPECT_EQ(kernel_tanf(0x31000000, 0x12345678, 1), 0x31000000u);
  EXPECT_EQ(kernel_tanf(0xB1000000, 0, 1), 0xB1000000u);
  // -1/x for a small non-zero x.
  EXPECT_EQ(kernel_tanf(0x31000000, 0, -1), ps2f::div(0xBF800000, 0x31000000));
}

TEST(Libm, ArcTangentWorkedValues) {
  struct Case {
    std::uint32_t y, x, want;
  } kAtanf[] = {{0x3F800000, 0, 0x3F490FDA}, {0xBE800000, 0, 0xBE7ADBAF},
                {0x40400000, 0, 0x3F9FE0BB}, {0x50800000, 0, 0x3FC90FDA},
                {0xD0800000, 0, 0xBFC90FDA}},
    kAtan2f[] = {{0x3F800000, 0x3F800000, 0x3F490FDA}, {0xBF800000, 0xBF800000, 0xC016CBE4},
                 {0x3F800000, 0xBF800000, 0x4016CBE4}, {0x00000000, 0xBF800000, 0x40490FDA},
                 {0x80000000, 0xBF800000, 0xC0490FDA}, {0x40000000, 0x80000000, 0x3FC90FDB},
                 {0x60AD78EC, 0x3A83126F, 0x3FC90FDC}, {0x1E3CE508, 0xC47A0000, 0x40490FDA},
                 {0x3F800000, 0x40400000, 0x3EA4BC7C}};
  for (const auto& c : kAtanf) EXPECT_EQ(atanf(c.y), c.want) << std::hex << c.y;
  for (const auto& c : kAtan2f) EXPECT_EQ(atan2f(c.y, c.x), c.want) << std::hex << c.y << " " << c.x;
}

TEST(Libm, ArcTangentIntervals) {
  // Either side of each interval boundary, both signs: odd symmetry, monotone steps and
  // closeness to the true value show the right branch and constants were taken.
  for (std::uint32_t edge : {0x31000000u, 0x3EE00000u, 0x3F300000u, 0x3F980000u, 0x401C0000u, 0x50800000u}) {
    for (std::uint32_t x : {edge - 1, edge, edge + 1}) {
      SCOPED_TRACE(testing::Message() << std::hex << x);
      const std::uint32_t r = atanf(x);
      EXPECT_EQ(atanf(x | 0x80000000u), r | 0x80000000u);
      const double want = std::atan(static_cast<double>(std::bit_cast<float>(x)));
      EXPECT_NEAR(std::bit_cast<float>(r), want, std::fabs(want) * 4e-7);
    }
    EXPECT_TRUE(ps2f::le(atanf(edge - 1), atanf(edge)));
  }
  EXPECT_EQ(atanf(0x30FFFFFF), 0x30FFFFFFu);  // tiny arguments come back unchanged
  EXPECT_EQ(atanf(0x80000001), 0x80000001u);
}

TEST(Libm, ArcTangentTwoArguments) {
  // x exactly 1.0 is atanf(y), even for zero and negative y; -1.0 is not.
  for (std::uint32_t y : {0x00000000u, 0x80000000u, 0xC0000000u, 0x00000001u}) {
    EXPECT_EQ(atan2f(y, 0x3F800000), atanf(y)) << std::hex << y;
  }
  EXPECT_EQ(atan2f(0x80000000, 0xBF800000), 0xC0490FDAu);
  EXPECT_NE(atan2f(0xC0000000, 0xBF800000), atanf(0xC0000000));
  // Denormal patterns are zeros for both arguments.
  EXPECT_EQ(atan2f(0x00000005, 0xBF800000), 0x40490FDAu);
  EXPECT_EQ(atan2f(0x80000005, 0xBF800000), 0xC0490FDAu);
  EXPECT_EQ(atan2f(0x00000005, 0x40000000), 0x00000005u);
  EXPECT_EQ(atan2f(0xC0000000, 0x00000007), 0xBFC90FDBu);
}

TEST(Libm, ArcCosineWorkedValues) {
  struct Case {
    std::uint32_t x, want;
  } kCases[] = {
      {0x3F800000, 0x00000000},  // 1.0
      {0xBF800000, 0x40490FDA},  // -1.0: pi, its low part truncated away
      {0x00000000, 0x3FC90FDA},  // pi/2 for both zeros and below 2^-57
      {0x80000000, 0x3FC90FDA},
      {0x00000001, 0x3FC90FDA},
      {0x23000000, 0x3FC90FDA},
      {0x40000000, 0x7FFFFFFF},  // outside [-1, 1]
      {0xC0000000, 0x7FFFFFFF},
      {0x3F800001, 0x7FFFFFFF},
  };
  for (const Case& c : kCases) EXPECT_EQ(acosf(c.x), c.want) << std::hex << c.x;
  // Either side of each range switch the result is close to the true value.
  for (std::uint32_t x : {0x3EFFFFFFu, 0x3F000000u, 0xBEFFFFFFu, 0xBF000000u, 0x3F7FFFFFu, 0xBF7FFFFFu}) {
    const double want = std::acos(double(std::bit_cast<float>(x)));
    EXPECT_NEAR(std::bit_cast<float>(acosf(x)), want, 1e-6) << std::hex << x;
  }
}

TEST(Libm, ArcCosineStaysWithinAFewUnitsOfTheHostsOverSeededArguments) {
  std::mt19937 rng(124);
  std::uniform_real_distribution<float> arg(-1.0f, 1.0f);
  int worst = 0;
  for (int k = 0; k < 20000; ++k) {
    const float x = arg(rng);
    const auto got = static_cast<std::int32_t>(acosf(std::bit_cast<std::uint32_t>(x)));
    const auto host = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(std::acos(x)));
    worst = std::max(worst, std::abs(got - host));
  }
  EXPECT_LE(worst, 4);
}

TEST(Libm, RemainderWorkedValues) {
  struct Case {
    std::uint32_t x, y, want;
  } kCases[] = {
      {0x40B00000, 0x40000000, 0x3FC00000}, {0xC0B00000, 0x40000000, 0xBFC00000},
      {0x3F800000, 0x00000000, 0x7FFFFFFF}, {0xC0800000, 0x40000000, 0x80000000},
      {0x40C00000, 0xC0800000, 0x40000000}, {0x00800003, 0x00800002, 0x00000001},
      // |x| equal to |y|: a zero with x's sign; below |y|: x's pattern unchanged.
      {0xC0400000, 0x40400000, 0x80000000}, {0x40400000, 0xC0400000, 0x00000000},
      {0xBF800000, 0x40400000, 0xBF800000}, {0x80000003, 0x3F800000, 0x80000003},
      {0x7FFFFFFF, 0x3F800000, 0x00000000}, {0x3F800000, 0x80000001, 0x7FFFFFFF},
  };
  for (const auto& c : kCases) EXPECT_EQ(fmodf(c.x, c.y), c.want) << std::hex << c.x << " " << c.y;
}

TEST(Libm, SquareRoots) {
  EXPECT_EQ(sqrtf(0x40A00000), 0x400F1BBDu);
  EXPECT_EQ(sqrtf(0xBF800000), 0x7FFFFFFFu);
  EXPECT_EQ(sqrtf(0x80000001), 0x80000001u);
  EXPECT_EQ(sqrtf(0x7F800000), 0x5F800000u);
  EXPECT_EQ(sqrtf(0x7FFFFFFF), 0x5FB504F3u);
  struct Case {
    std::uint8_t sel;
    std::uint32_t lib, native;
  } kSelectors[] = {{0, 0x400F1BBD, 0x400F1BBD}, {1, 0x400F1BBD, 0x400F1BBD},
                    {2, 0x400F1BBC, 0x400F1BBC}, {255, 0x400F1BBC, 0x400F1BBC}};
  for (const auto& c : kSelectors) {
    EXPECT_EQ(sqrtf_sel(c.sel, 0x40A00000), c.lib) << int{c.sel};
    EXPECT_EQ(sqrtf_sel_native(c.sel, 0x40A00000), c.native) << int{c.sel};
  }
  // Denormal patterns: the library gives the pattern back, the FPU +0, the host its root.
  EXPECT_EQ(sqrtf_sel(0, 0x00000004), 0x00000004u);
  EXPECT_EQ(sqrtf_sel(3, 0x00000004), 0x00000000u);
  EXPECT_EQ(sqrtf_sel_native(0, 0x00000004), std::bit_cast<std::uint32_t>(std::sqrt(std::bit_cast<float>(0x00000004u))));
  EXPECT_EQ(sqrtf_sel_native(1, 0xBF800000), 0xFFC00000u);
  // The library root is the host's correctly rounded root on ordinary positives, and the
  // FPU root is one unit below it on roughly half of them.
  std::mt19937 rng(5);
  int differ = 0;
  const int kCount = 20000;
  for (int i = 0; i < kCount; ++i) {
    const std::uint32_t x = (rng() % 0x7E800000u) + 0x00800000u;
    const std::uint32_t lib = ieee754_sqrtf(x);
    ASSERT_EQ(lib, std::bit_cast<std::uint32_t>(std::sqrt(std::bit_cast<float>(x)))) << std::hex << x;
    const std::uint32_t fpu = ps2f::sqrt(x);
    ASSERT_TRUE(fpu == lib || fpu + 1 == lib) << std::hex << x;
    differ += fpu != lib;
  }
  EXPECT_GT(differ, kCount * 4 / 10);
  EXPECT_LT(differ, kCount * 6 / 10);
}

// The library's own routine, one root bit a step: the reference the square root keeps.
std::uint32_t bitwise_sqrtf(std::uint32_t x) {
  if (((x >> 23) & 0xFF) == 0) return x;
  if (x & 0x80000000u) return 0x7FFFFFFF;
  std::int32_t m = static_cast<std::int32_t>((x >> 23) & 0xFF) - 127;
  std::uint32_t ix = (x & 0x7FFFFF) | 0x800000;
  if (m & 1) ix += ix;
  m >>= 1;
  ix += ix;
  std::uint32_t q = 0, s = 0;
  for (std::uint32_t r = 0x01000000; r != 0; r >>= 1) {
    const std::uint32_t t = s + r;
    if (t <= ix) {
      s = t + r;
      ix -= t;
      q += r;
    }
    ix += ix;
  }
  if (ix != 0) q += q & 1;
  return (q >> 1) + 0x3F000000u + (static_cast<std::uint32_t>(m) << 23);
}

// Every exponent's first and last significands, exact squares among them, and a stride
// through all patterns, in each host rounding mode: exponent 255 is an ordinary binade
// here, which the host's root would take for an infinity.
TEST(Libm, SquareRootMatchesTheBitwiseRoutineInEveryRoundingMode) {
  std::vector<std::uint32_t> xs;
  for (std::uint32_t e = 0; e < 256; ++e) {
    for (const std::uint32_t f : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
      xs.push_back(e << 23 | f);
      xs.push_back(0x80000000u | e << 23 | f);
    }
  }
  for (std::uint64_t x = 0; x <= 0xFFFFFFFFu; x += 40009) xs.push_back(static_cast<std::uint32_t>(x));
  const int saved = std::fegetround();
  for (const int mode : {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
    std::fesetround(mode);
    for (const std::uint32_t x : xs) {
      const std::uint32_t got = ieee754_sqrtf(x), want = bitwise_sqrtf(x);
      if (got != want) {
        std::fesetround(saved);
        FAIL() << std::hex << x << " gives " << got << ", the routine " << want << " (mode " << mode << ")";
      }
    }
  }
  std::fesetround(saved);
}

TEST(Libm, DoubleArcTangents) {
  struct Case {
    double y, x, want;
  } kCases[] = {
      {0.0, -1.0, 3.141592653589793},       {-0.0, -1.0, -3.141592653589793},
      {1.0, 0.0, 1.5707963267948966},       {-1.0, -0.0, -1.5707963267948966},
      {INFINITY, INFINITY, 0.7853981633974483}, {-INFINITY, -INFINITY, -2.356194490192345},
      {1.0, INFINITY, 0.0},                 {1.0, -INFINITY, 3.141592653589793},
      {INFINITY, 5.0, 1.5707963267948966},  {1e300, 1e-300, 1.5707963267948966},
      {1e-300, -1e300, 3.141592653589793},  {1.0, 1.0, 0.7853981633974483},
  };
  for (const auto& c : kCases) EXPECT_EQ(libm::atan2(c.y, c.x), c.want) << c.y << " " << c.x;
  EXPECT_TRUE(std::isnan(libm::atan2(NAN, 1.0)));
  EXPECT_TRUE(std::signbit(libm::atan2(-1.0, INFINITY)));
  EXPECT_EQ(libm::atan(0x1p66), 1.5707963267948966);
  EXPECT_EQ(libm::atan(-0x1p70), -1.5707963267948966);
  EXPECT_EQ(libm::atan(1e-10), 1e-10);
  // Faithful everywhere else: within one unit of the host library on every branch.
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::ldexp(static_cast<double>(rng() % 1000000) / 1e6, static_cast<int>(rng() % 80) - 40);
    const double want = std::atan(x);
    EXPECT_LE(std::fabs(libm::atan(x) - want), std::fabs(want) * 2.3e-16) << x;
    const double y = static_cast<double>(static_cast<std::int64_t>(rng() % 2001) - 1000) / 7;
    const double w = std::atan2(y, -x);
    EXPECT_LE(std::fabs(libm::atan2(y, -x) - w), std::fabs(w) * 2.3e-16 + 1e-300) << y << " " << -x;
  }
}

}  // namespace
}  // namespace tovel::libm

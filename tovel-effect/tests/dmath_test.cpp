// The particle maths: quaternions and their matrices, and the sine and cosine checked
// against MPFR.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>

#include "tovel/data/ps2f.h"
#include "tovel/effect/particle/dmath.h"

#ifdef TOVEL_HAVE_MPFR
#include <mpfr.h>
#endif

namespace tovel::effect::particle {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

// The quaternion is the axis times the half angle's sine, with the cosine in w. A negative
// denormal angle acts as -0, so x, y and z all carry the sign bit, even y, whose axis part is 0.
// With a zero axis w is still cos(0.5), about 0.878, so the result is not of unit length.
TEST(ParticleMaths, QuaternionsOfNoTurnAndOfNoAxis) {
  const Vec4 axis{f(0.6f), 0, f(0.8f), 0};
  struct Case {
    const char* name;
    Vec4 axis;
    std::uint32_t angle;
    Vec4 want;
  } kCases[] = {
      {"angle 0", axis, 0, {0, 0, 0, ps2f::kOne}},
      {"a denormal half angle turns by a signed zero", axis, 0x80000003u,
       {0x80000000u, 0x80000000u, 0x80000000u, ps2f::kOne}},
      {"a zero axis keeps the half angle's cosine", {0, 0, 0, 0}, f(1.0f),
       {0, 0, 0, f(float(std::cos(0.5)))}},
      {"a quarter turn about z", {0, 0, ps2f::kOne, 0}, f(1.5707964f),
       {0, 0, f(float(std::sin(double(0.7853982f)))), f(float(std::cos(double(0.7853982f))))}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Vec4 q = dmath::quat_from_axis_angle(c.axis, c.angle);
    EXPECT_EQ(q, c.want);
    const Mat4 m = dmath::quat_matrix(q);
    // Only angle 0 and the zero axis are held to the identity matrix; the denormal and the quarter
    // turn are checked as quaternions alone.
    if (c.axis == Vec4{} || c.angle == 0) {
      EXPECT_EQ(m, Mat4::identity());
    }
  }
}

// The rows carry the rotation transposed for row vectors, so the point turns the other way.
TEST(ParticleMaths, AQuarterTurnAboutZTakesARowVectorXToMinusY) {
  const Mat4 m = dmath::quat_matrix(dmath::quat_from_axis_angle({0, 0, ps2f::kOne, 0}, f(1.5707964f)));
  const Vec4 x = Mat4::apply(m, {ps2f::kOne, 0, 0, ps2f::kOne});
  EXPECT_LT(std::fabs(std::bit_cast<float>(x.x)), 1e-6f);
  EXPECT_NEAR(std::bit_cast<float>(x.y), -1.0f, 1e-6f);
  // A quaternion of all zeros, w included, also gives the identity.
  EXPECT_EQ(dmath::quat_matrix({}), Mat4::identity());
}

// The count is the nearest whole number of quarter turns: 100 / 1.5708 = 63.66 gives 64, and -100
// gives -64. At 1e300 it no longer fits and stops at the largest 32-bit value.
TEST(ParticleMaths, TheReductionKeepsItsQuadrantAndSign) {
  struct Case {
    double x;
    std::int32_t n;
  } kCases[] = {{0.5, 0}, {2.0, 1}, {-2.0, -1}, {1.5707963267948966, 1}, {100.0, 64}, {-100.0, -64},
                {1e7, 6366198}, {-1e7, -6366198}, {1e300, std::numeric_limits<std::int32_t>::max()}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    const dmath::Reduced r = dmath::rem_pio2(c.x);
    EXPECT_EQ(r.n, c.n);
    // Near 1e7 neighbouring doubles are about 1.9e-9 apart, so the sum could not be held to 1e-9
    // there.
    if (std::fabs(c.x) < 1e6) {
      EXPECT_NEAR(double(r.n) * 1.5707963267948966 + r.y0 + r.y1, c.x, 1e-9);
    }
  }
  EXPECT_TRUE(std::isnan(dmath::sin(INFINITY)));
  EXPECT_TRUE(std::isnan(dmath::cos(NAN)));
  EXPECT_EQ(dmath::rem_pio2(NAN).n, 0);
  // The next terms, about 1.7e-31 for the sine and 5e-21 for the cosine, are too small to change
  // the double.
  EXPECT_EQ(dmath::sin(1e-10), 1e-10);
  EXPECT_EQ(dmath::cos(1e-10), 1.0);
}

#ifdef TOVEL_HAVE_MPFR
// Distance in units in the last place.
std::int64_t ulps(double a, double b) {
  // Puts doubles on one integer scale in numeric order, where neighbours differ by 1. Both zeros
  // map to 0 and the smallest negative denormal to -1.
  const auto key = [](double v) {
    const auto i = std::bit_cast<std::int64_t>(v);
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
  };
  // Sines and cosines lie within -1 to 1, and the keys of those two ends are just close enough for
  // the difference to fit in 64 bits.
  const std::int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

// Working at 53 bits, the precision of a double, MPFR rounds the result once, to nearest. The
// object owns both numbers and clears them at its end, so it must not be copied.
struct Mpfr {
  mpfr_t in, out;
  Mpfr() {
    mpfr_init2(in, 53);
    mpfr_init2(out, 53);
  }
  ~Mpfr() {
    mpfr_clear(in);
    mpfr_clear(out);
    mpfr_free_cache();
  }
  double sin(double x) {
    mpfr_set_d(in, x, MPFR_RNDN);
    mpfr_sin(out, in, MPFR_RNDN);
    return mpfr_get_d(out, MPFR_RNDN);
  }
  double cos(double x) {
    mpfr_set_d(in, x, MPFR_RNDN);
    mpfr_cos(out, in, MPFR_RNDN);
    return mpfr_get_d(out, MPFR_RNDN);
  }
};
#endif

// Where CI is set to "true" a missing library is a failure, elsewhere a skip. Either macro returns
// only from this helper, but the callers' remaining code is compiled only with MPFR.
void skip_without_mpfr() {
#ifndef TOVEL_HAVE_MPFR
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "libmpfr-dev is missing";
  GTEST_SKIP() << "libmpfr-dev is missing: the comparison against MPFR is skipped";
#endif
}

TEST(ParticleMaths, SineAndCosineAreWithinOneUlpOfMpfrUpToTheTable) {
  skip_without_mpfr();
#ifdef TOVEL_HAVE_MPFR
  Mpfr m;
  // The fixed seed repeats the same samples on each run with the same library. Even rounds stay
  // within -4 to 4 and odd ones spread over the whole range, which would otherwise hardly touch
  // small arguments.
  std::mt19937_64 rng(160);
  const double top = std::ldexp(1.5707963267948966, 20);
  std::uniform_real_distribution<double> wide(-top, top), near(-4.0, 4.0);
  std::int64_t worst = 0;
  for (int i = 0; i < 1000000; ++i) {
    const double x = (i & 1) ? wide(rng) : near(rng);
    worst = std::max({worst, ulps(dmath::sin(x), m.sin(x)), ulps(dmath::cos(x), m.cos(x))});
    if (worst > 1) FAIL() << "x = " << x;
  }
  EXPECT_LE(worst, 1);
#endif
}

TEST(ParticleMaths, AboveTheTableOneDivisionReducesTheArgument) {
  skip_without_mpfr();
#ifdef TOVEL_HAVE_MPFR
  Mpfr m;
  std::mt19937_64 rng(161);
  std::uniform_real_distribution<double> above(std::ldexp(1.6, 20), 1e9);
  for (int i = 0; i < 20000; ++i) {
    const double x = (i & 1) ? above(rng) : -above(rng);
    // The expected value repeats the single-step reduction in plain doubles, since the rounded
    // quarter turn makes the result drift from the true sine of x. The mask also works for
    // negative counts: -1 & 3 is 3, which picks -cos(y).
    const double d = std::round(x / 1.5707963267948966);
    const double y = x - d * 1.5707963267948966;
    const auto quadrant = std::int64_t(d) & 3;
    const double s = quadrant == 0 ? m.sin(y) : quadrant == 1 ? m.cos(y) : quadrant == 2 ? -m.sin(y) : -m.cos(y);
    ASSERT_LE(ulps(dmath::sin(x), s), 1) << "x = " << x;
  }
#endif
}

}  // namespace
}  // namespace tovel::effect::particle

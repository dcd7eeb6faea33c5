// Many quotients and roots at once against one exact call each, over every exponent class,
// the zero-exponent and largest patterns, and every rounding direction of the host.
#include "tovel/data/quotients_each.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <random>
#include <vector>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel {
namespace {

std::uint32_t pattern(std::uint32_t sign, std::uint32_t exponent, std::uint32_t fraction) {
  return (sign << 31) | (exponent << 23) | (fraction & 0x7FFFFFu);
}

// Fractions that stress the truncation: none, all, one unit, and drawn ones.
std::vector<std::uint32_t> fractions(std::mt19937& rng, int drawn) {
  std::vector<std::uint32_t> f = {0, 0x7FFFFF, 1, 0x400000, 0x7FFFFE};
  for (int k = 0; k < drawn; ++k) f.push_back(rng() & 0x7FFFFFu);
  return f;
}

TEST(QuotientsEach, QuotientsOfManyPairsAreOneCallEach) {
  std::mt19937 rng(124);
  std::vector<std::uint32_t> a, b;
  for (std::uint32_t ea = 0; ea < 256; ++ea)
    for (std::uint32_t eb = 0; eb < 256; ++eb)
      for (int k = 0; k < 3; ++k) {
        a.push_back(pattern(rng() & 1u, ea, rng()));
        b.push_back(pattern(rng() & 1u, eb, rng()));
      }
  // Ratios of equal and nearly equal significands land on the grid or just beside it.
  for (std::uint32_t fa : fractions(rng, 40))
    for (std::uint32_t fb : fractions(rng, 40)) {
      a.push_back(pattern(0, 130, fa));
      b.push_back(pattern(1, 127, fb));
    }
  // Exact quotients: small whole numbers over their factors.
  for (std::int32_t n = 1; n < 600; ++n)
    for (std::int32_t d : {1, 2, 3, 5, 7, 12, 4096}) {
      a.push_back(ps2f::from_i32(n * d));
      b.push_back(ps2f::from_i32(d));
    }
  std::vector<std::uint32_t> out(a.size());
  ps2f::div_each(a, b, out);
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(out[i], ps2f::div(a[i], b[i])) << std::hex << a[i] << " / " << b[i];
    ASSERT_EQ(ps2f::quotient(a[i], b[i]), out[i]);
  }
}

std::vector<std::uint32_t> root_arguments() {
  std::mt19937 rng(7);
  // Fours that mix zero exponents, their own roots, with numbers the host roots.
  std::vector<std::uint32_t> x = {0x00000000u, 0x3F800000u, 0x80000000u, 0x00000001u,
                                  0x40000000u, 0x807FFFFFu, 0x007FFFFFu, 0x7F7FFFFFu,
                                  0x00800000u, 0x00400000u, 0x80000001u, 0x3F800001u};
  for (std::uint32_t s = 0; s < 2; ++s)
    for (std::uint32_t e = 0; e < 256; ++e)
      for (std::uint32_t f : fractions(rng, 12)) x.push_back(pattern(s, e, f));
  // Perfect squares and their neighbours, where a root sits on the grid.
  for (std::int32_t n = 1; n < 3000; n += 7) {
    const std::uint32_t sq = ps2f::from_i32(n * n);
    for (std::uint32_t v : {sq - 1, sq, sq + 1}) x.push_back(v);
  }
  x.push_back(0x7F7FFFFFu);  // odd length: a tail past the last four
  return x;
}

void expect_roots_are_one_call_each(const std::vector<std::uint32_t>& x) {
  for (std::uint8_t sel : {0, 1, 2, 3}) {
    SCOPED_TRACE(int{sel});
    std::vector<std::uint32_t> out(x.size());
    libm::sqrtf_sel_each(sel, x, out);
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(out[i], libm::sqrtf_sel(sel, x[i])) << std::hex << x[i];
      ASSERT_EQ(libm::root(sel, x[i]), out[i]) << std::hex << x[i];
    }
  }
}

TEST(QuotientsEach, LibraryRootsOfManyValuesAreOneCallEach) { expect_roots_are_one_call_each(root_arguments()); }

TEST(QuotientsEach, OtherRoundingDirectionsGiveTheSameBits) {
  const std::vector<std::uint32_t> x = root_arguments();
  std::vector<std::uint32_t> a, b;
  std::mt19937 rng(3);
  for (int k = 0; k < 20000; ++k) {
    a.push_back(pattern(rng() & 1u, 1 + rng() % 254, rng()));
    b.push_back(pattern(rng() & 1u, 1 + rng() % 254, rng()));
  }
  struct Restore {
    int before = std::fegetround();
    ~Restore() { std::fesetround(before); }
  } restore;
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(mode);
    std::fesetround(mode);
    expect_roots_are_one_call_each(x);
    std::vector<std::uint32_t> out(a.size());
    ps2f::div_each(a, b, out);
    std::fesetround(restore.before);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(out[i], ps2f::div(a[i], b[i])) << std::hex << a[i];
  }
}

TEST(QuotientsEachDeathTest, SpansOfDifferentLengthsStop) {
  std::vector<std::uint32_t> three(3), four(4);
  EXPECT_DEATH(ps2f::div_each(three, four, four), "div_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::div_each(four, four, three), "div_each was given spans of different lengths");
  EXPECT_DEATH(libm::sqrtf_sel_each(0, three, four), "sqrtf_sel_each was given spans of different lengths");
}

}  // namespace
}  // namespace tovel

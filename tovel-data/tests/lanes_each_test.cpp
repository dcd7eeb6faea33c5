// The many-at-once sine-cosine pairs and arc tangents against one scalar call each, bit for
// bit: dense sweeps of the angles and quotients where the lanes work, every class of sign
// and exponent (zeros, dirty zeros, tiny, huge, exponent 255, the extremes), the edges of
// the lanes' own ranges, odd lengths and the other host rounding directions.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
namespace {

constexpr std::uint32_t kSignBit = 0x80000000u;

// A pattern of the given biased exponent with a random sign and fraction.
std::uint32_t with_exponent(std::mt19937& rng, std::uint32_t e) {
  return (rng() & kSignBit) | (e << 23) | (rng() & 0x7FFFFFu);
}

// Every exponent class the console knows, weighted towards the edges of the lanes' ranges.
std::uint32_t any_value(std::mt19937& rng) {
  constexpr std::uint32_t kEdges[] = {0, 1, 2, 40, 68, 69, 70, 71, 96, 97, 98, 99, 100, 118, 119,
                                      120, 126, 127, 128, 129, 130, 150, 183, 184, 185, 186, 254, 255};
  switch (rng() % 8) {
    case 0: return with_exponent(rng, kEdges[rng() % std::size(kEdges)]);
    case 1: return rng();
    case 2: return (rng() & kSignBit) | (rng() % 3 == 0 ? 0x7FFFFFFFu : rng() % 2 ? ps2f::kOne : 0u);
    default: return with_exponent(rng, 100 + rng() % 56);
  }
}

void expect_sin_cos_each(const std::vector<std::uint32_t>& angles) {
  std::vector<ps2f::SinCos> got(angles.size());
  ps2f::sin_cos_each(angles, got);
  for (std::size_t i = 0; i < angles.size(); ++i) {
    ASSERT_EQ(got[i], ps2f::sin_cos(angles[i])) << std::hex << angles[i];
  }
}

void expect_atan2f_each(const std::vector<std::uint32_t>& y, const std::vector<std::uint32_t>& x) {
  std::vector<std::uint32_t> got(y.size());
  libm::atan2f_each(y, x, got);
  for (std::size_t i = 0; i < y.size(); ++i) {
    ASSERT_EQ(got[i], libm::atan2f(y[i], x[i])) << std::hex << y[i] << " " << x[i];
  }
}

TEST(LanesEach, SinCosOfManyAnglesIsOneCallEach) {
  std::vector<std::uint32_t> angles;
  // Every 1531st pattern up to 4 in magnitude, both signs: all the lanes take.
  for (std::uint32_t a = 0; a < 0x40800000u; a += 1531) {
    angles.push_back(a);
    angles.push_back(a | kSignBit);
  }
  // Every pattern within 2^16 units of pi/2 and of 4, where t falls below 2^-8 or the
  // lanes' range ends.
  for (std::uint32_t centre : {0x3FC90FDBu, 0x40800000u}) {
    for (std::uint32_t a = centre - 0x10000; a < centre + 0x10000; ++a) angles.push_back(a | (a & 1 ? kSignBit : 0));
  }
  std::mt19937 rng(3141);
  for (int i = 0; i < 400000; ++i) angles.push_back(any_value(rng));
  expect_sin_cos_each(angles);
  // Odd lengths leave one angle to the single call.
  expect_sin_cos_each({0x3F000000u});
  expect_sin_cos_each({0x3F000000u, 0xC0000000u, 0x00000001u});
  expect_sin_cos_each({});
}

TEST(LanesEach, ArcTangentsOfManyPointsAreOneCallEach) {
  std::vector<std::uint32_t> y, x;
  // Every pattern of y over 1.0 from 2^-31 to 2^31, and 1.0 over every x, both signs:
  // every interval and edge of atanf, the unit shortcut, and the ends of the lanes' spread.
  for (std::uint32_t a = 0x30000000u; a < 0x4F000000u; a += 1543) {
    for (std::uint32_t s : {0u, kSignBit}) {
      y.push_back(a | s);
      x.push_back(ps2f::kOne | (a & 2 ? kSignBit : 0));
      y.push_back(ps2f::kOne | s);
      x.push_back(a | (a & 4 ? kSignBit : 0));
    }
  }
  // Every pair of exponent classes, each with a few random fractions and signs.
  std::mt19937 rng(2718);
  for (std::uint32_t ey = 0; ey < 256; ++ey) {
    for (std::uint32_t ex = 0; ex < 256; ++ex) {
      for (int k = 0; k < 4; ++k) {
        y.push_back(with_exponent(rng, ey));
        x.push_back(with_exponent(rng, ex));
      }
    }
  }
  // Ordinary points, and special patterns of every kind.
  for (int i = 0; i < 300000; ++i) {
    y.push_back(i % 3 ? with_exponent(rng, 110 + rng() % 36) : any_value(rng));
    x.push_back(i % 5 ? with_exponent(rng, 110 + rng() % 36) : any_value(rng));
  }
  expect_atan2f_each(y, x);
  expect_atan2f_each({0x3F000000u}, {0xBF400000u});
  expect_atan2f_each({}, {});
}

TEST(LanesEach, OtherRoundingDirectionsGiveTheSameBits) {
  const unsigned saved = _MM_GET_ROUNDING_MODE();
  std::mt19937 rng(99);
  std::vector<std::uint32_t> a, b;
  for (int i = 0; i < 20000; ++i) {
    a.push_back(i % 2 ? with_exponent(rng, 120 + rng() % 8) : any_value(rng));
    b.push_back(with_exponent(rng, 115 + rng() % 20));
  }
  for (unsigned mode : {_MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
    _MM_SET_ROUNDING_MODE(mode);
    expect_sin_cos_each(a);
    expect_atan2f_each(a, b);
    _MM_SET_ROUNDING_MODE(saved);
    ASSERT_FALSE(testing::Test::HasFatalFailure()) << mode;
  }
}

TEST(LanesEachDeathTest, SpansOfDifferentLengthsStop) {
  const std::uint32_t two[2] = {0, 0};
  std::uint32_t one[1] = {0};
  ps2f::SinCos pair[1];
  EXPECT_DEATH(ps2f::sin_cos_each(two, pair), "sin_cos_each was given spans of different lengths");
  EXPECT_DEATH(libm::atan2f_each(two, two, one), "atan2f_each was given spans of different lengths");
}

}  // namespace
}  // namespace tovel

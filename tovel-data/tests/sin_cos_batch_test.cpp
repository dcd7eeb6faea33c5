// The batched sine-cosine pairs against one sin_cos call each, bit for bit: dense sweeps of
// the angles the lanes take, the edges where the chain's terms vanish or borrow, the
// patterns they leave to the scalar chain, every tail length and the other rounding
// directions.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/sin_cos_batch.h"

namespace tovel {
namespace {

constexpr std::uint32_t kSignBit = 0x80000000u;

// Both ways through the lanes: the widest the host has, and pairs only.
void expect_batch(const std::vector<std::uint32_t>& angles) {
  for (const auto batch : {ps2f::sin_cos_batch, ps2f::sin_cos_batch_pairs}) {
    std::vector<ps2f::SinCos> got(angles.size());
    batch(angles, got);
    for (std::size_t i = 0; i < angles.size(); ++i)
      ASSERT_EQ(got[i], ps2f::sin_cos(angles[i])) << std::hex << angles[i] << " at " << std::dec << i;
  }
}

// Every pattern within `reach` units of each centre, signs alternating.
std::vector<std::uint32_t> around(std::initializer_list<std::uint32_t> centres, std::uint32_t reach) {
  std::vector<std::uint32_t> out;
  for (const std::uint32_t c : centres)
    for (std::uint32_t a = c - reach; a != c + reach; ++a) out.push_back(a | (a & 1 ? kSignBit : 0));
  return out;
}

TEST(SinCosBatch, EveryAngleIsOneSinCosCall) {
  std::vector<std::uint32_t> sweep;
  for (std::uint32_t a = 0; a < 0x40800000u; a += 1531) {
    sweep.push_back(a);
    sweep.push_back(a | kSignBit);
  }
  std::mt19937 rng(2718);
  std::vector<std::uint32_t> scattered(200000);
  for (std::uint32_t& a : scattered) a = rng();
  struct Case {
    const char* name;
    std::vector<std::uint32_t> angles;
  } kCases[] = {
      {"every 1531st pattern below 4, both signs", sweep},
      // t = pi/2 - |x| vanishing or tiny, where p0 is absorbed and borrows, and the
      // highest terms fall out of the console's range.
      {"round a quarter turn", around({0x3FC90FDBu}, 0x20000)},
      // |x| absorbed into pi/2: the first subtraction borrows.
      {"tiny angles and dirty zeros", around({0x33000000u, 0x34000000u, 0x00400000u, 0x00008000u}, 0x8000)},
      // The lanes' edge: 4 and above go to the scalar chain, beside lanes that do not.
      {"round four, where the lanes stop", around({0x40800000u}, 0x8000)},
      {"round a half turn", around({0x40490FDBu}, 0x8000)},
      {"any pattern at all", scattered},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_batch(c.angles);
  }
}

TEST(SinCosBatch, TailsOfEveryLengthAndOtherRoundingDirectionsGiveTheSameBits) {
  const std::vector<std::uint32_t> mixed{0x3F000000u, 0xC0000000u, 0x00000001u, 0x40800000u, 0x3FC90FDBu,
                                         0xBFC90FDAu, 0x80000000u, 0x7F800000u, 0x40490FDBu, 0x33800000u,
                                         0xC0400000u, 0x3E800000u, 0xFFFFFFFFu, 0x3FC90FDCu, 0x0u,
                                         0x3A000000u, 0xC07FFFFFu, 0x3DCCCCCDu, 0x40000000u};
  for (std::size_t n = 0; n <= mixed.size(); ++n) {
    SCOPED_TRACE(n);
    expect_batch({mixed.begin(), mixed.begin() + std::ptrdiff_t(n)});
  }
  const unsigned saved = _MM_GET_ROUNDING_MODE();
  for (unsigned mode : {_MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
    _MM_SET_ROUNDING_MODE(mode);
    expect_batch(mixed);
    _MM_SET_ROUNDING_MODE(saved);
    ASSERT_FALSE(testing::Test::HasFatalFailure()) << mode;
  }
}

TEST(SinCosBatchDeathTest, SpansOfDifferentLengthsStop) {
  const std::uint32_t two[2] = {0, 0};
  ps2f::SinCos one[1];
  EXPECT_DEATH(ps2f::sin_cos_batch(two, one), "sin_cos_batch was given spans of different lengths");
  EXPECT_DEATH(ps2f::sin_cos_batch_pairs(two, one), "sin_cos_batch was given spans of different lengths");
}

}  // namespace
}  // namespace tovel

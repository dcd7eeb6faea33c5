// The batched sine-cosine pairs and arc tangents against one sin_cos or atan2f call each,
// bit for bit: dense sweeps of the values the lanes take, the edges where the chains'
// terms vanish or borrow, the patterns they leave to the scalar chains, every tail length
// and the other rounding directions, which the caller gets back as it set them.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/turns_batch.h"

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

void expect_atan2f_batch(const std::vector<std::uint32_t>& y, const std::vector<std::uint32_t>& x) {
  std::vector<std::uint32_t> got(y.size());
  libm::atan2f_batch(y, x, got);
  for (std::size_t i = 0; i < y.size(); ++i)
    ASSERT_EQ(got[i], libm::atan2f(y[i], x[i])) << std::hex << y[i] << " " << x[i] << " at " << std::dec << i;
}

// A pattern of the given biased exponent with a random sign and fraction.
std::uint32_t with_exponent(std::mt19937& rng, std::uint32_t e) {
  return (rng() & kSignBit) | (e << 23) | (rng() & 0x7FFFFFu);
}

TEST(Atan2fBatch, EveryPointIsOneAtan2fCall) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> y, x;
  } kCases[] = {{"y over 1.0 and 1.0 over x, 2^-31 to 2^31, both signs", {}, {}},
                {"every pair of exponents, the lanes' edges among them", {}, {}},
                {"ordinary points and any pattern at all", {}, {}},
                // The zero rules: a zero y against every sign of x, then a zero x.
                {"zeros of either sign, clean or not, on either axis", {}, {}}};
  for (std::uint32_t a = 0x30000000u; a < 0x4F000000u; a += 1543) {
    for (std::uint32_t s : {0u, kSignBit}) {
      kCases[0].y.insert(kCases[0].y.end(), {a | s, ps2f::kOne | s});
      kCases[0].x.insert(kCases[0].x.end(), {ps2f::kOne | (a & 2 ? kSignBit : 0), a | (a & 4 ? kSignBit : 0)});
    }
  }
  std::mt19937 rng(1414);
  for (std::uint32_t ey = 0; ey < 256; ++ey) {
    for (std::uint32_t ex = 0; ex < 256; ++ex) {
      for (int k = 0; k < 2; ++k) {
        kCases[1].y.push_back(with_exponent(rng, ey));
        kCases[1].x.push_back(with_exponent(rng, ex));
      }
    }
  }
  for (int i = 0; i < 200000; ++i) {
    kCases[2].y.push_back(i % 4 ? with_exponent(rng, 110 + rng() % 36) : rng());
    kCases[2].x.push_back(i % 5 ? with_exponent(rng, 110 + rng() % 36) : rng());
  }
  const std::uint32_t zeros[] = {0u, kSignBit, 0x00000001u, 0x807FFFFFu};
  for (const std::uint32_t z : zeros) {
    for (const std::uint32_t other : {ps2f::kOne, 0xBF800000u, 0x3A140000u, 0xC2C80000u, 0u, kSignBit, 0x00400000u}) {
      kCases[3].y.insert(kCases[3].y.end(), {z, other});
      kCases[3].x.insert(kCases[3].x.end(), {other, z});
    }
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_atan2f_batch(c.y, c.x);
  }
}

TEST(Atan2fBatch, TailsOfEveryLengthAndOtherRoundingDirectionsGiveTheSameBits) {
  std::mt19937 rng(1732);
  std::vector<std::uint32_t> y, x;
  for (int i = 0; i < 21; ++i) {
    y.push_back(i % 7 == 3 ? 0u : with_exponent(rng, 120 + rng() % 16));
    x.push_back(i % 5 == 2 ? with_exponent(rng, 200) : with_exponent(rng, 120 + rng() % 16));
  }
  for (std::size_t n = 0; n <= y.size(); ++n) {
    SCOPED_TRACE(n);
    expect_atan2f_batch({y.begin(), y.begin() + std::ptrdiff_t(n)}, {x.begin(), x.begin() + std::ptrdiff_t(n)});
  }
  const unsigned saved = _MM_GET_ROUNDING_MODE();
  for (unsigned mode : {_MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
    _MM_SET_ROUNDING_MODE(mode);
    expect_atan2f_batch(y, x);
    _MM_SET_ROUNDING_MODE(saved);
    ASSERT_FALSE(testing::Test::HasFatalFailure()) << mode;
  }
}

// The wider lanes set the host's rounding and denormal handling for their own chains: the
// caller's come back however it had set them, and every result is still the scalar's.
TEST(TurnsBatch, TheCallersFloatSettingsComeBack) {
  constexpr unsigned kFlags = 0x3Fu;
  std::mt19937 rng(4242);
  std::vector<std::uint32_t> angles, y, x;
  for (int i = 0; i < 71; ++i) {
    angles.push_back(i % 9 == 4 ? rng() : (rng() & 0xBFFFFFFFu) % 0x40800000u | (rng() & kSignBit));
    y.push_back(with_exponent(rng, 110 + rng() % 36));
    x.push_back(i % 11 == 5 ? rng() : with_exponent(rng, 110 + rng() % 36));
  }
  const unsigned saved = _mm_getcsr();
  struct Case {
    const char* name;
    unsigned csr;
  } kCases[] = {
      {"the default", saved},
      {"rounding down, denormal results flushed", (saved & ~0x6000u) | 0x2000u | 0x8000u},
      {"rounding toward zero, denormal operands read as zeros", (saved & ~0x6000u) | 0x6000u | 0x0040u},
      {"rounding up", (saved & ~0x6000u) | 0x4000u},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    _mm_setcsr(c.csr);
    std::vector<ps2f::SinCos> turns(angles.size());
    ps2f::sin_cos_batch(angles, turns);
    std::vector<std::uint32_t> tangents(y.size());
    libm::atan2f_batch(y, x, tangents);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after & ~kFlags, c.csr & ~kFlags);
    for (std::size_t i = 0; i < angles.size(); ++i) {
      ASSERT_EQ(turns[i], ps2f::sin_cos(angles[i])) << std::hex << angles[i];
      ASSERT_EQ(tangents[i], libm::atan2f(y[i], x[i])) << std::hex << y[i] << " " << x[i];
    }
  }
}

TEST(SinCosBatchDeathTest, SpansOfDifferentLengthsStop) {
  const std::uint32_t two[2] = {0, 0};
  ps2f::SinCos one[1];
  EXPECT_DEATH(ps2f::sin_cos_batch(two, one), "sin_cos_batch was given spans of different lengths");
  EXPECT_DEATH(ps2f::sin_cos_batch_pairs(two, one), "sin_cos_batch was given spans of different lengths");
  std::uint32_t out[1];
  EXPECT_DEATH(libm::atan2f_batch(two, two, out), "atan2f_batch was given spans of different lengths");
}

}  // namespace
}  // namespace tovel

// The inline fast paths against the console's defining 128-bit procedures, and against
// the host FPU run in the console's rounding (toward zero, denormals flushed) wherever
// both are in the normal range.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "host_modes.h"
#include "ps2f_wide.h"
#include "tovel/data/ps2f.h"

namespace tovel::ps2f {
namespace {

using U128 = unsigned __int128;
using I128 = __int128;

std::uint32_t ex(std::uint32_t a) { return (a >> 23) & 0xFF; }
std::uint32_t man(std::uint32_t a) { return (a & 0x7FFFFF) | 0x800000; }
std::uint32_t sgn(std::uint32_t a) { return a & 0x80000000u; }

// The procedures as the console's arithmetic is defined, written for clarity only.
std::uint32_t add_ref(std::uint32_t a, std::uint32_t b) {
  if (ex(b) == 0) return ex(a) != 0 ? a : (a & b & 0x80000000u);
  if (ex(a) == 0) return b;
  const int ea = static_cast<int>(ex(a)), eb = static_cast<int>(ex(b));
  const int gap = ea > eb ? ea - eb : eb - ea;
  if (gap > 64) {
    const std::uint32_t big = ea > eb ? a : b;
    return sgn(a) != sgn(b) ? big - 1 : big;
  }
  const int emin = ea < eb ? ea : eb;
  const I128 va = static_cast<I128>(U128{man(a)} << (ea - emin)) * (sgn(a) ? -1 : 1);
  const I128 vb = static_cast<I128>(U128{man(b)} << (eb - emin)) * (sgn(b) ? -1 : 1);
  const I128 sum = va + vb;
  if (sum == 0) return 0;
  return wide::pack(sum < 0 ? 0x80000000u : 0, static_cast<U128>(sum < 0 ? -sum : sum),
                    emin - 150);
}

std::uint32_t mul_ref(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t s = sgn(a ^ b);
  if (ex(a) == 0 || ex(b) == 0) return s;
  return wide::pack(s, U128{man(a)} * man(b), static_cast<int>(ex(a) + ex(b)) - 300);
}

std::uint32_t div_ref(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t s = sgn(a ^ b);
  if (ex(b) == 0) return s | 0x7FFFFFFF;
  if (ex(a) == 0) return s;
  return wide::pack(s, (U128{man(a)} << 60) / man(b), static_cast<int>(ex(a)) - static_cast<int>(ex(b)) - 60);
}

std::uint32_t sqrt_ref(std::uint32_t a) {
  if (ex(a) == 0) return 0;
  const int e2 = static_cast<int>(ex(a) & 0xFE);
  return wide::pack(0, wide::isqrt(U128{man(a)} << (60 + (ex(a) & 1))), (e2 - 210) / 2);
}

std::int32_t to_i32_ref(std::uint32_t a) {
  if (ex(a) == 0) return 0;
  const int e = static_cast<int>(ex(a));
  U128 mag = 0;
  if (e >= 87 && e < 150) mag = U128{man(a)} >> (150 - e);
  if (e >= 150) mag = e > 190 ? (U128{1} << 100) : (U128{man(a)} << (e - 150));
  if (!sgn(a)) return mag > 0x7FFFFFFF ? INT32_MAX : static_cast<std::int32_t>(mag);
  if (mag > 0x80000000u) return INT32_MIN;
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(mag));
}

// Patterns the console's edge rules are about: zeros, denormal patterns, exponent 255,
// the extremes, and neighbours of 1.0 that put gaps of 24, 25, 63, 64 and 65 in reach.
std::vector<std::uint32_t> edge_patterns() {
  std::vector<std::uint32_t> out;
  const std::uint32_t bodies[] = {0x00000000, 0x00000001, 0x007FFFFF, 0x00800000, 0x00800001,
                                  0x3F800000, 0x3F800001, 0x3FFFFFFF, 0x3F7FFFFF, 0x7F000000,
                                  0x7F7FFFFF, 0x7F800000, 0x7FFFFFFF, 0x40400000, 0x5F800000};
  for (std::uint32_t b : bodies) {
    out.push_back(b);
    out.push_back(b | 0x80000000u);
  }
  for (int gap : {23, 24, 25, 26, 39, 40, 62, 63, 64, 65, 66}) {
    for (std::uint32_t frac : {0u, 1u, 0x7FFFFFu, 0x400000u}) {
      const std::uint32_t p = (static_cast<std::uint32_t>(127 - gap) << 23) | frac;
      out.push_back(p);
      out.push_back(p | 0x80000000u);
    }
  }
  return out;
}

TEST(Ps2fReference, EdgePairsMatchTheDefiningProcedures) {
  const auto edges = edge_patterns();
  for (std::uint32_t a : edges) {
    EXPECT_EQ(sqrt(a), sqrt_ref(a)) << std::hex << a;
    EXPECT_EQ(to_i32(a), to_i32_ref(a)) << std::hex << a;
    EXPECT_EQ(sqrt(a) & 0x80000000u, 0u) << std::hex << a;
    for (std::uint32_t b : edges) {
      SCOPED_TRACE(testing::Message() << std::hex << a << " " << b);
      EXPECT_EQ(add(a, b), add_ref(a, b));
      EXPECT_EQ(add(a, b), add(b, a));
      EXPECT_EQ(sub(a, b), add_ref(a, b ^ 0x80000000u));
      EXPECT_EQ(mul(a, b), mul_ref(a, b));
      EXPECT_EQ(mul(a, b), mul(b, a));
      EXPECT_EQ(div(a, b), div_ref(a, b));
    }
  }
}

TEST(Ps2fReference, RandomPairsMatchTheDefiningProcedures) {
  std::mt19937 rng(20240601);
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t a = rng();
    // Keep b's exponent near a's half of the time so that the exact sum path is busy.
    std::uint32_t b = rng();
    if (i & 1) b = (b & 0x807FFFFFu) | ((((a >> 23) & 0xFF) + (rng() % 140) - 70) & 0xFF) << 23;
    SCOPED_TRACE(testing::Message() << std::hex << a << " " << b);
    ASSERT_EQ(add(a, b), add_ref(a, b));
    ASSERT_EQ(add(a, b), add(b, a));
    ASSERT_EQ(mul(a, b), mul_ref(a, b));
    ASSERT_EQ(div(a, b), div_ref(a, b));
    ASSERT_EQ(sqrt(a), sqrt_ref(a));
    ASSERT_EQ(to_i32(a), to_i32_ref(a));
  }
}

TEST(Ps2fReference, AlgebraicRules) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t x = rng();
    if (ex(x) != 0) {
      ASSERT_EQ(sub(x, x), 0u) << std::hex << x;
    }
    // A zero-exponent divisor never looks at the dividend's magnitude.
    const std::uint32_t z = rng() & 0x807FFFFFu;
    ASSERT_EQ(div(x, z), sgn(x ^ z) | 0x7FFFFFFF);
  }
  EXPECT_EQ(sub(0x80000000, 0x00000000), 0x80000000u);
  EXPECT_EQ(sub(0x00000000, 0x00000000), 0x00000000u);
}

TEST(Ps2fReference, IntegerConversionsRoundTripUpTo2To24) {
  for (std::int32_t i = -(1 << 24); i <= (1 << 24); i += (i > -300 && i < 300) ? 1 : 997) {
    const std::uint32_t f = from_i32(i);
    ASSERT_EQ(to_i32(f), i);
    if (i != 0) {
      const auto mag = static_cast<std::uint32_t>(i < 0 ? -static_cast<std::int64_t>(i) : i);
      ASSERT_EQ(f, wide::pack(i < 0 ? 0x80000000u : 0, mag, 0)) << i;
    }
  }
  for (std::int32_t i : {1 << 24, (1 << 24) + 1, -(1 << 24) - 1, INT32_MAX, INT32_MIN + 1}) {
    float host = 0;
    const std::uint32_t f = from_i32(i);
    std::memcpy(&host, &f, 4);
    EXPECT_LE(std::abs(static_cast<double>(host)), std::abs(static_cast<double>(i))) << i;
  }
}

TEST(Ps2fReference, ToIntegerSaturatesAndTruncates) {
  struct Case {
    std::uint32_t a;
    std::int32_t want;
  } kCases[] = {
      {0x4EFFFFFF, 2147483520}, {0x4F000000, INT32_MAX},  {0xCF000000, INT32_MIN},
      {0xCEFFFFFF, -2147483520}, {0x7FFFFFFF, INT32_MAX}, {0xFFFFFFFF, INT32_MIN},
      {0x3F7FFFFF, 0},          {0xBF7FFFFF, 0},         {0x007FFFFF, 0},
      {0x3FFFFFFF, 1},          {0x80000001, 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(to_i32(c.a), c.want) << std::hex << c.a;
}

TEST(Ps2fReference, ComparisonsTreatEveryZeroExponentAsZero) {
  const std::uint32_t zeros[] = {0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00400000};
  for (std::uint32_t a : zeros) {
    for (std::uint32_t b : zeros) {
      EXPECT_FALSE(lt(a, b));
      EXPECT_TRUE(le(a, b));
    }
    EXPECT_TRUE(lt(a, 0x00800000));
    EXPECT_TRUE(lt(0x80800000, a));
  }
  // Ascending order, exponent 255 included as ordinary large numbers.
  const std::uint32_t ladder[] = {0xFFFFFFFF, 0xFF800000, 0xBF800000, 0x80800000, 0x00000000,
                                  0x00800000, 0x3F800000, 0x7F7FFFFF, 0x7F800000, 0x7FFFFFFF};
  for (std::size_t i = 0; i + 1 < std::size(ladder); ++i) {
    EXPECT_TRUE(lt(ladder[i], ladder[i + 1])) << i;
    EXPECT_FALSE(le(ladder[i + 1], ladder[i])) << i;
  }
}

// Puts the host FPU into the console's rounding for the scope: toward zero, with
// denormal inputs and outputs flushed.
class ConsoleRounding {
 public:
  ConsoleRounding() : saved_round_(std::fegetround()), saved_csr_(_mm_getcsr()) {
    std::fesetround(FE_TOWARDZERO);
    _mm_setcsr((_mm_getcsr() & ~_MM_ROUND_MASK) | _MM_ROUND_TOWARD_ZERO | 0x8040u);
  }
  ~ConsoleRounding() {
    _mm_setcsr(saved_csr_);
    std::fesetround(saved_round_);
  }
  ConsoleRounding(const ConsoleRounding&) = delete;
  ConsoleRounding& operator=(const ConsoleRounding&) = delete;

 private:
  int saved_round_;
  unsigned saved_csr_;
};

std::uint32_t bits(__m128 v) { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(v))); }
__m128 host(std::uint32_t a) { return _mm_castsi128_ps(_mm_cvtsi32_si128(static_cast<int>(a))); }
bool normal(std::uint32_t a) { return ex(a) != 0 && ex(a) != 255; }

TEST(Ps2fReference, AgreesWithTheHostInTheNormalRange) {
  struct Counts {
    const char* name;
    int compared = 0;
  } counts[5] = {{"add"}, {"sub"}, {"mul"}, {"div"}, {"sqrt"}};
  std::mt19937 rng(1234567);
  const int kPairs = 300000;
  {
    ConsoleRounding mode;
    for (int i = 0; i < kPairs; ++i) {
      const std::uint32_t a = rng();
      std::uint32_t b = rng();
      // Half the pairs have close exponents, where cancellation and carries happen.
      if (i & 1) b = (b & 0x807FFFFFu) | ((((a >> 23) & 0xFF) + (rng() % 60) - 30) & 0xFF) << 23;
      if (!normal(a) || !normal(b)) continue;
      const __m128 ha = host(a), hb = host(b);
      const std::uint32_t got[5] = {add(a, b), sub(a, b), mul(a, b), div(a, b), sqrt(a)};
      const std::uint32_t want[5] = {bits(_mm_add_ss(ha, hb)), bits(_mm_sub_ss(ha, hb)),
                                     bits(_mm_mul_ss(ha, hb)), bits(_mm_div_ss(ha, hb)),
                                     bits(_mm_sqrt_ss(_mm_andnot_ps(host(0x80000000u), ha)))};
      for (int k = 0; k < 5; ++k) {
        // Exact cancellation gives +0 on both sides; any other zero or clamp is console-only.
        if (!(normal(want[k]) && normal(got[k])) && !(want[k] == 0 && got[k] == 0)) continue;
        ++counts[k].compared;
        ASSERT_EQ(got[k], want[k]) << counts[k].name << " " << std::hex << a << " " << b;
      }
    }
  }
  for (const auto& c : counts) EXPECT_GT(c.compared, kPairs / 3) << c.name;
}

// add and sub use one host double addition inside; their results must not depend on the
// host's rounding direction or denormal flushing (rounding downward is where an exact
// cancellation turns into a negative zero, flushing where an underflowing sum loses its
// sign if it is read from the wrong place).
TEST(Ps2fReference, SumsIgnoreTheHostRoundingMode) {
  const auto edges = edge_patterns();
  test::in_every_host_mode([&](unsigned round, unsigned flush) {
    bool same = true;
    for (std::uint32_t a : edges) {
      for (std::uint32_t b : edges) {
        same = same && add(a, b) == add_ref(a, b) && sub(a, b) == add_ref(a, b ^ 0x80000000u);
      }
    }
    EXPECT_TRUE(same) << std::hex << "rounding " << round << " flush " << flush;
  });
}

}  // namespace
}  // namespace tovel::ps2f

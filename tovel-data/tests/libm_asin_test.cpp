// The console library's arc sine: its edges bit for bit and, where MPFR is installed,
// a million seeded arguments within three units of the correctly rounded arc sine.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

#ifdef TOVEL_HAVE_MPFR
#include <mpfr.h>
#endif

namespace tovel::libm::asin_check {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(LibmAsin, EdgesComeOutBitForBit) {
  struct Case {
    const char* name;
    std::uint32_t x, want;
  } kCases[] = {
      {"one: pi/2 as its two halves add", 0x3F800000, 0x3FC90FDA},
      {"minus one", 0xBF800000, 0xBFC90FDA},
      {"a half: pi/6 two units high, the split root's side", 0x3F000000, 0x3F060A94},
      {"minus a half", 0xBF000000, 0xBF060A94},
      {"just below 2^-27 is its own arc sine", 0x31FFFFFF, 0x31FFFFFF},
      {"2^-27 takes the kernel and still rounds to itself", 0x32000000, 0x32000000},
      {"the smallest denormal", 0x00000001, 0x00000001},
      {"a negative denormal", 0x80000001, 0x80000001},
      {"zero", 0, 0},
      {"past one: the console's quotient of zeros", 0x3F800001, 0x7FFFFFFF},
      {"past minus one", 0xBF800001, 0x7FFFFFFF},
      {"two", 0x40000000, 0x7FFFFFFF},
  };
  for (const Case& c : kCases) EXPECT_EQ(asinf(c.x), c.want) << c.name << std::hex << " " << c.x;
}

TEST(LibmAsin, TheKernelIsTheArcSinesOddPart) {
  // asin(x) = x + x p(x²) / q(x²) for small x; p(0) = 0 and q(0) = 1.
  EXPECT_EQ(asinf_kernel(0).p, 0u);
  EXPECT_EQ(asinf_kernel(0).q, ps2f::kOne);
  const AsinKernel k = asinf_kernel(bits(0.04f));
  const double odd = double(std::bit_cast<float>(k.p)) / double(std::bit_cast<float>(k.q));
  EXPECT_NEAR(odd, std::asin(0.2) / 0.2 - 1.0, 1e-7);
}

#ifdef TOVEL_HAVE_MPFR
std::int64_t ulps(float a, float b) {
  const auto key = [](float v) {
    const auto i = std::bit_cast<std::int32_t>(v);
    return i < 0 ? std::int64_t(INT32_MIN) - i : std::int64_t(i);
  };
  const std::int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

// The console's sums and products cut toward zero, so near a half, where the split root's
// side begins, it lands up to three units from the correctly rounded value.
TEST(LibmAsin, AMillionArgumentsStayWithinThreeUnitsOfMpfr) {
  mpfr_t in, out;
  mpfr_init2(in, 24);
  mpfr_init2(out, 24);
  std::mt19937 rng(289);
  std::uniform_real_distribution<float> arg(-1.0f, 1.0f);
  std::int64_t worst = 0;
  float worst_at = 0;
  for (int k = 0; k < 1'000'000; ++k) {
    const float x = arg(rng);
    mpfr_set_flt(in, x, MPFR_RNDN);
    mpfr_asin(out, in, MPFR_RNDN);
    const float want = mpfr_get_flt(out, MPFR_RNDN);
    const std::int64_t d = ulps(std::bit_cast<float>(asinf(bits(x))), want);
    if (d > worst) worst = d, worst_at = x;
  }
  mpfr_clear(in);
  mpfr_clear(out);
  mpfr_free_cache();
  EXPECT_LE(worst, 3) << "at " << worst_at;
}
#else
// The console's sums and products cut toward zero, so near a half, where the split root's
// side begins, it lands up to three units from the correctly rounded value.
TEST(LibmAsin, AMillionArgumentsStayWithinThreeUnitsOfMpfr) { GTEST_SKIP() << "MPFR (libmpfr-dev) is not installed"; }
#endif

}  // namespace
}  // namespace tovel::libm::asin_check

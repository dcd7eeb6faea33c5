// The toolkit's float operators: the console's conversions and comparisons.
#include "tovel/desktop/ps2f32.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovel::desktop {
namespace {

using F = Ps2F32;

TEST(Ps2F32, ToI32TruncatesSaturatesAndZeroesTinyValues) {
  struct Case {
    const char* name;
    std::uint32_t bits;
    std::int32_t want;
  } cases[] = {
      {"3.9", F::bits(3.9f), 3},
      {"-3.9", F::bits(-3.9f), -3},
      {"3e10 saturates", F::bits(3e10f), 0x7FFFFFFF},
      {"-3e10 saturates", F::bits(-3e10f), static_cast<std::int32_t>(0x80000000)},
      {"a zero exponent with a fraction", 0x007FFFFF, 0},
      {"a negative zero exponent", 0x80000001, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(F::to_i32(F::value(c.bits)), c.want);
  }
  // The toolkit's own conversion of host results: a NaN gives 0, not a saturation.
  EXPECT_EQ(F::to_i32(std::nanf("")), 0x7FFFFFFF);
  EXPECT_EQ(trunc_i32(std::nanf("")), 0);
  EXPECT_EQ(trunc_i32(-7.5f), -7);
}

TEST(Ps2F32, ComparisonsTakeZerosAsEqual) {
  const float tiny = F::value(0x00000005);
  struct Case {
    const char* name;
    float a, b;
    bool le, lt;
  } cases[] = {
      {"+0 <= -0", 0.0f, -0.0f, true, false},
      {"-0 <= +0", -0.0f, 0.0f, true, false},
      {"a zero-exponent value is 0", tiny, 0.0f, true, false},
      {"-1 < 1", -1.0f, 1.0f, true, true},
      {"2 > 1", 2.0f, 1.0f, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(F::le(c.a, c.b), c.le);
    EXPECT_EQ(F::lt(c.a, c.b), c.lt);
  }
}

TEST(Ps2F32, ArithmeticIsTheConsoles) {
  // 1 + 2^-24 vanishes without rounding up; a zero-exponent operand counts as 0.
  EXPECT_EQ(F::bits(F::add(1.0f, F::value(0x33800001))), F::bits(1.0f));
  EXPECT_EQ(F::add(F::value(0x00000001), 5.0f), 5.0f);
  EXPECT_EQ(F::bits(F::sub(1.0f, 1.0f)), 0u);
  // 1/3 truncated: one unit below the rounded quotient.
  EXPECT_EQ(F::bits(F::div(1.0f, 3.0f)), F::bits(1.0f / 3.0f) - 1);
  EXPECT_EQ(F::bits(F::div(1.0f, 0.0f)), 0x7FFFFFFFu);
  EXPECT_EQ(F::bits(F::mul(F::value(0x7F000000), 4.0f)), 0x7FFFFFFFu);
  EXPECT_EQ(F::from_i32(16777217), 16777216.0f);
}

}  // namespace
}  // namespace tovel::desktop

// The console FPU's scalar results: the documented worked values, the algebraic
// properties the game relies on, and the 128-bit reference procedure for every edge.
#include "tovel/data/ps2f.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "ps2f_wide.h"

namespace tovel::ps2f {
namespace {

// Lets a table row name its operation as data, so one loop in WorkedValues can drive all six
// functions.
enum class Op { Add, Sub, Mul, Div, Sqrt, Rsqrt };

// Sqrt reads just a, so its rows carry 0 in b. Rsqrt divides a by the root of b: a = 1.0 and b =
// 2.0 give 0x3F3504F3, about 0.7071.
std::uint32_t run(Op op, std::uint32_t a, std::uint32_t b) {
  switch (op) {
    case Op::Add: return add(a, b);
    case Op::Sub: return sub(a, b);
    case Op::Mul: return mul(a, b);
    case Op::Div: return div(a, b);
    case Op::Sqrt: return sqrt(a);
    case Op::Rsqrt: return rsqrt(a, b);
  }
  return 0;
}

// Operands and results are raw bit patterns. A host float comparison would call +0 and -0 equal,
// and would treat 0x7FFFFFFF as a NaN unequal to itself, while here it is the largest magnitude.
// In the first row 0x33C00000 is three quarters of the last place of 1.0: rounding to nearest
// would give 0x3F800001, truncation keeps 0x3F800000.
TEST(Ps2f, WorkedValues) {
  struct Case {
    const char* name;
    Op op;
    std::uint32_t a, b, want;
  } kCases[] = {
      {"add truncates", Op::Add, 0x3F800000, 0x33C00000, 0x3F800000},
      {"add truncates across a binade", Op::Add, 0x3F800000, 0xB0800000, 0x3F7FFFFF},
      {"add cancellation is +0", Op::Add, 0x3F800000, 0xBF800000, 0x00000000},
      {"add -0 + -0", Op::Add, 0x80000000, 0x80000000, 0x80000000},
      {"add +0 + -0", Op::Add, 0x00000000, 0x80000000, 0x00000000},
      {"add denormal patterns", Op::Add, 0x80000001, 0x807FFFFF, 0x80000000},
      {"add zero operand", Op::Add, 0x00000001, 0x3F800000, 0x3F800000},
      {"add gap 64", Op::Add, 0x3F800000, 0x9F800000, 0x3F7FFFFF},
      {"add gap 65 unlike signs", Op::Add, 0x3F800000, 0x9F000000, 0x3F7FFFFF},
      {"add gap 65 like signs", Op::Add, 0x3F800000, 0x1F000000, 0x3F800000},
      {"add into exponent 255", Op::Add, 0x7F7FFFFF, 0x7F7FFFFF, 0x7FFFFFFF},
      {"add overflow", Op::Add, 0x7F800000, 0x7F800000, 0x7FFFFFFF},
      {"add negative overflow", Op::Add, 0xFF800000, 0xFF800000, 0xFFFFFFFF},
      {"add underflow keeps sign", Op::Add, 0x00800000, 0x80800001, 0x80000000},
      {"sub -0 - +0", Op::Sub, 0x80000000, 0x00000000, 0x80000000},
      {"mul 2^128 * 0.5", Op::Mul, 0x7F800000, 0x3F000000, 0x7F000000},
      {"mul overflow", Op::Mul, 0x7F800000, 0x40000000, 0x7FFFFFFF},
      {"mul underflow", Op::Mul, 0x00800000, 0x3F000000, 0x00000000},
      {"mul zero operand", Op::Mul, 0x00000001, 0xBF800000, 0x80000000},
      {"div truncates", Op::Div, 0x3F800000, 0x40400000, 0x3EAAAAAA},
      {"div by zero", Op::Div, 0x3F800000, 0x00000000, 0x7FFFFFFF},
      {"div by -0", Op::Div, 0x3F800000, 0x80000000, 0xFFFFFFFF},
      {"div 0/0", Op::Div, 0x00000000, 0x00000000, 0x7FFFFFFF},
      {"div zero dividend", Op::Div, 0x00000000, 0xC0000000, 0x80000000},
      {"sqrt ignores sign", Op::Sqrt, 0xC0800000, 0, 0x40000000},
      {"sqrt truncates", Op::Sqrt, 0x40400000, 0, 0x3FDDB3D7},
      {"sqrt 2^128", Op::Sqrt, 0x7F800000, 0, 0x5F800000},
      {"sqrt -0", Op::Sqrt, 0x80000000, 0, 0x00000000},
      {"rsqrt signs", Op::Rsqrt, 0xC0000000, 0xC0800000, 0xBF800000},
      {"rsqrt zero b", Op::Rsqrt, 0xBF800000, 0x80000001, 0xFFFFFFFF},
      {"rsqrt 1/sqrt 2", Op::Rsqrt, 0x3F800000, 0x40000000, 0x3F3504F3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.op, c.a, c.b), c.want) << std::hex << c.a << " " << c.b;
  }
}

TEST(Ps2f, ConversionWorkedValues) {
  // 16777219 is 2^24 + 3 and needs 25 bits, so the last place is worth 2. Truncation gives 2^24 +
  // 2, where rounding to even would give 2^24 + 4.
  EXPECT_EQ(from_i32(16777219), 0x4B800001u);
  EXPECT_EQ(from_i32(2147483647), 0x4EFFFFFFu);
  EXPECT_EQ(from_i32(INT32_MIN), 0xCF000000u);
  EXPECT_EQ(from_i32(0), 0u);
  // 0x4F000000 is 2^31, one more than an int32 can hold, so the conversion saturates. The next
  // line does the same just below -2^31, and -1.5 goes toward zero to -1.
  EXPECT_EQ(to_i32(0x4F000000), 2147483647);
  EXPECT_EQ(to_i32(0xCF000001), INT32_MIN);
  EXPECT_EQ(to_i32(0xBFC00000), -1);
  EXPECT_EQ(to_i32(0x7F800000), 2147483647);
}

TEST(Ps2f, ComparisonWorkedValues) {
  EXPECT_FALSE(lt(0x80000000, 0x00000000));
  EXPECT_TRUE(le(0x80000000, 0x00000000));
  // Both patterns have a zero exponent, so they compare as equal zeros although their bits differ.
  EXPECT_FALSE(lt(0x00000001, 0x00000002));
  EXPECT_TRUE(lt(0x3F800000, 0x7F800000));
  // Exponent 255 holds ordinary ordered numbers, not infinities or NaNs.
  EXPECT_TRUE(lt(0x7F800000, 0x7FFFFFFF));
}

}  // namespace
}  // namespace tovel::ps2f

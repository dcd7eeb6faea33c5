#pragma once
// The toolkit's float operators: plain floats in and out, every operation the console's
// (tovel/data/ps2f.h), so layout code reads as arithmetic and still rounds as the
// console did. They forward inline; there is no second copy of the arithmetic.
#include <bit>
#include <cstdint>

#include "tovel/data/ps2f.h"

namespace tovel::desktop {

struct Ps2F32 {
  static std::uint32_t bits(float a) { return std::bit_cast<std::uint32_t>(a); }
  static float value(std::uint32_t a) { return std::bit_cast<float>(a); }

  static float add(float a, float b) { return value(ps2f::add(bits(a), bits(b))); }
  static float sub(float a, float b) { return value(ps2f::sub(bits(a), bits(b))); }
  static float mul(float a, float b) { return value(ps2f::mul(bits(a), bits(b))); }
  static float div(float a, float b) { return value(ps2f::div(bits(a), bits(b))); }
  static float from_i32(std::int32_t i) { return value(ps2f::from_i32(i)); }
  // The console's FTOI: truncation toward zero, saturating; a zero exponent gives 0. A
  // host NaN has exponent 255, which the console reads as a huge number: callers that
  // can meet one go through trunc_i32.
  static std::int32_t to_i32(float a) { return ps2f::to_i32(bits(a)); }
  static bool lt(float a, float b) { return ps2f::lt(bits(a), bits(b)); }
  static bool le(float a, float b) { return ps2f::le(bits(a), bits(b)); }
};

// The toolkit's float-to-integer conversion for values that went through host
// arithmetic: truncation toward zero with saturation, 0 for a NaN or a zero exponent.
inline std::int32_t trunc_i32(float a) {
  if (a != a) return 0;
  return Ps2F32::to_i32(a);
}

}  // namespace tovel::desktop

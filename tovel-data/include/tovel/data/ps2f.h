#pragma once
// Console-exact single-precision arithmetic. The console's FPU is not IEEE 754: it has
// no infinities, NaNs or denormals, it truncates instead of rounding, and it clamps
// overflow to the largest magnitude. Ported game logic and the EE emulator compute every
// float through these functions so that they agree with the console bit for bit.
//
// A value is the raw 32-bit pattern of a single (sign, 8-bit biased exponent, 23-bit
// fraction). A zero exponent reads as zero whatever the fraction holds; exponent 255 is
// an ordinary binade (0x7F800000 is 2^128). Every pattern is a valid input and every
// operation is a pure integer function: no host rounding mode, no global state.
//
// The hot operations are defined inline here because they sit under every float
// operation of the game and the emulator.
#include <bit>
#include <cstdint>

namespace tovel::ps2f {

namespace detail {

inline constexpr std::uint32_t kSign = 0x80000000u;
inline constexpr std::uint32_t kMagnitude = 0x7FFFFFFFu;

constexpr std::uint32_t exponent(std::uint32_t a) { return (a >> 23) & 0xFFu; }
constexpr std::uint32_t significand(std::uint32_t a) { return (a & 0x7FFFFFu) | 0x800000u; }

// Packs sign | biased exponent | significand, clamping the exponent: 256 and above give
// the largest magnitude, 0 and below a zero of the same sign. `sig` holds exactly 24
// significant bits (bit 23 set).
constexpr std::uint32_t pack(std::uint32_t sign, int exp, std::uint32_t sig) {
  if (exp >= 256) return sign | kMagnitude;
  if (exp <= 0) return sign;
  return sign | (static_cast<std::uint32_t>(exp) << 23) | (sig & 0x7FFFFFu);
}

// Sum of two operands that both have non-zero exponents. Selects are written as masks so
// that the compiler keeps them free of data-dependent branches, which would mispredict on
// every other game float.
constexpr std::uint32_t add_numbers(std::uint32_t a, std::uint32_t b) {
  // Order by magnitude so that the difference of unlike signs is never negative.
  const std::uint32_t swap = 0u - static_cast<std::uint32_t>((a & kMagnitude) < (b & kMagnitude));
  const std::uint32_t hi = a ^ ((a ^ b) & swap);
  const std::uint32_t lo = b ^ ((a ^ b) & swap);
  const std::uint32_t ea = exponent(hi);
  const std::uint32_t gap = ea - exponent(lo);
  const std::uint32_t unlike = (a ^ b) >> 31;
  if (gap > 24) {
    // The smaller operand is below half a unit of the larger one: the truncated sum is
    // the larger operand, one unit less in magnitude when the signs differ (a significand
    // of 0x800000 borrows into the exponent, which is exactly the pattern minus one).
    return hi - unlike;
  }
  // Both significands fit a 64-bit integer exactly once the larger one is shifted up to
  // the smaller one's exponent (at most 49 bits), so the sum is exact.
  const std::uint64_t x = std::uint64_t{significand(hi)} << gap;
  const std::uint64_t y = significand(lo);
  const std::uint64_t negate = 0 - std::uint64_t{unlike};
  const std::uint64_t sum = x + ((y ^ negate) - negate);
  if (sum == 0) return 0;  // exact cancellation is +0 whatever the signs
  const int lead = std::countl_zero(sum);
  const auto sig = static_cast<std::uint32_t>((sum << lead) >> 40);
  return pack(hi & kSign, static_cast<int>(ea - gap) + 40 - lead, sig);
}

constexpr std::uint32_t mul_numbers(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sign = (a ^ b) & kSign;
  const std::uint64_t n = std::uint64_t{significand(a)} * significand(b);
  const int wide = static_cast<int>(n >> 47);  // the product has 47 or 48 bits
  const auto sig = static_cast<std::uint32_t>(n >> (23 + wide));
  return pack(sign, static_cast<int>(exponent(a) + exponent(b)) - 127 + wide, sig);
}

constexpr std::uint32_t div_numbers(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sign = (a ^ b) & kSign;
  // floor(Ma * 2^24 / Mb) has 24 or 25 bits; halving keeps it the floor of the exact
  // quotient's top 24 bits.
  std::uint64_t q = (std::uint64_t{significand(a)} << 24) / significand(b);
  const int wide = static_cast<int>(q >> 24);
  q >>= wide;
  return pack(sign, static_cast<int>(exponent(a)) - static_cast<int>(exponent(b)) + 126 + wide,
              static_cast<std::uint32_t>(q));
}

// floor(sqrt(x)) for x < 2^48, exact. The double root is only an estimate that the
// integer check below corrects, so the result never depends on the host's rounding mode.
inline std::uint64_t isqrt48(std::uint64_t x) {
  auto r = static_cast<std::uint64_t>(__builtin_sqrt(static_cast<double>(x)));
  if (r * r > x) --r;
  if ((r + 1) * (r + 1) <= x) ++r;
  return r;
}

}  // namespace detail

/// a + b. A zero-exponent operand returns the other unchanged; two zeros give a negative
/// zero only when both signs are set; exact cancellation gives +0.
constexpr std::uint32_t add(std::uint32_t a, std::uint32_t b) {
  const bool za = detail::exponent(a) == 0;
  if (detail::exponent(b) == 0) return za ? (a & b & detail::kSign) : a;
  if (za) return b;
  return detail::add_numbers(a, b);
}

/// a - b, exactly add(a, b with its sign flipped), zero rules included.
constexpr std::uint32_t sub(std::uint32_t a, std::uint32_t b) { return add(a, b ^ detail::kSign); }

/// a × b. A zero-exponent operand gives a zero with the sign of a XOR b.
constexpr std::uint32_t mul(std::uint32_t a, std::uint32_t b) {
  if (detail::exponent(a) == 0 || detail::exponent(b) == 0) return (a ^ b) & detail::kSign;
  return detail::mul_numbers(a, b);
}

/// a / b. A zero-exponent divisor gives the largest magnitude with the sign of a XOR b,
/// whatever a is; a zero-exponent dividend then gives a signed zero.
constexpr std::uint32_t div(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sign = (a ^ b) & detail::kSign;
  if (detail::exponent(b) == 0) return sign | detail::kMagnitude;
  if (detail::exponent(a) == 0) return sign;
  return detail::div_numbers(a, b);
}

/// Square root of |a|, truncated; a zero exponent gives +0. Never negative, never clamps.
inline std::uint32_t sqrt(std::uint32_t a) {
  const std::uint32_t e = detail::exponent(a);
  if (e == 0) return 0;
  const std::uint32_t odd = e & 1;
  // The root of Ma * 2^(24 - odd) is the 24-bit significand of the result.
  const auto sig = static_cast<std::uint32_t>(
      detail::isqrt48(std::uint64_t{detail::significand(a)} << (24 - odd)));
  const std::uint32_t exp = ((e - odd) >> 1) + 63 + odd;
  return (exp << 23) | (sig & 0x7FFFFFu);
}

/// a / sqrt(|b|), the console's RSQRT.S: the result takes a's sign; a zero-exponent b
/// gives a | 0x7FFFFFFF, a zero-exponent a (with b non-zero) a zero with a's sign.
std::uint32_t rsqrt(std::uint32_t a, std::uint32_t b);

/// The integer i as a value: exact up to 2^24 in magnitude, truncated above; 0 gives +0.
constexpr std::uint32_t from_i32(std::int32_t i) {
  if (i == 0) return 0;
  const std::uint32_t sign = static_cast<std::uint32_t>(i) & detail::kSign;
  const std::uint32_t n = sign ? 0u - static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i);
  const int p = 31 - std::countl_zero(n);
  const std::uint32_t sig = p >= 23 ? n >> (p - 23) : n << (23 - p);
  return sign | (static_cast<std::uint32_t>(p + 127) << 23) | (sig & 0x7FFFFFu);
}

/// a truncated toward zero, saturating at 2147483647 and -2147483648; a zero exponent
/// gives 0.
constexpr std::int32_t to_i32(std::uint32_t a) {
  const std::uint32_t e = detail::exponent(a);
  if (e < 127) return 0;  // zero exponent or magnitude below 1
  const bool negative = (a & detail::kSign) != 0;
  if (e >= 158) return negative ? INT32_MIN : INT32_MAX;  // magnitude 2^31 or more
  const std::uint32_t m = detail::significand(a);
  const std::uint32_t mag = e >= 150 ? m << (e - 150) : m >> (150 - e);
  return static_cast<std::int32_t>(negative ? 0u - mag : mag);
}

/// The order key of a value: every zero-exponent pattern is 0, otherwise the magnitude
/// bits with the value's sign. Comparisons order values by it, so no pattern is unordered.
constexpr std::int32_t order_key(std::uint32_t a) {
  if (detail::exponent(a) == 0) return 0;
  const auto mag = static_cast<std::int32_t>(a & detail::kMagnitude);
  return (a & detail::kSign) ? -mag : mag;
}

/// a < b by order key; greater-than is lt with the operands swapped.
constexpr bool lt(std::uint32_t a, std::uint32_t b) { return order_key(a) < order_key(b); }
/// a <= b by order key; greater-or-equal is le with the operands swapped.
constexpr bool le(std::uint32_t a, std::uint32_t b) { return order_key(a) <= order_key(b); }

/// -a: flips the sign bit, no flushing.
constexpr std::uint32_t neg(std::uint32_t a) { return a ^ detail::kSign; }
/// |a|: clears the sign bit, no flushing.
constexpr std::uint32_t abs(std::uint32_t a) { return a & detail::kMagnitude; }

}  // namespace tovel::ps2f

#pragma once
// Console-exact single-precision arithmetic. The console's FPU is not IEEE 754: it has
// no infinities, NaNs or denormals, it truncates instead of rounding, and it clamps
// overflow to the largest magnitude. Ported game logic and the EE emulator compute every
// float through these functions so that they agree with the console bit for bit.
//
// A value is the raw 32-bit pattern of a single (sign, 8-bit biased exponent, 23-bit
// fraction). A zero exponent reads as zero whatever the fraction holds; exponent 255 is
// an ordinary binade (0x7F800000 is 2^128). Every pattern is a valid input and every
// operation is a pure function: no host rounding mode or denormal setting changes a
// result, and there is no global state. They are integer code except for the one host
// double addition inside add, whose result is exact or corrected (see add_numbers).
//
// The hot operations are defined inline here because they sit under every float
// operation of the game and the emulator.
#include <bit>
#include <cstdint>

namespace tovel::ps2f {

// Bit patterns of the constants the game's code loads most.
inline constexpr std::uint32_t kOne = 0x3F800000u;
inline constexpr std::uint32_t k255 = 0x437F0000u;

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

// The pattern of a non-zero-exponent value as a double of the same sign, fraction and
// biased exponent: (-1)^s * M * 2^(E - 1046). Every such double is normal, including the
// ones from exponent 255, so the host adds them like any other numbers. The sign is
// smeared over bits 63..60 by the sign extension and the mask keeps only bit 63.
constexpr std::uint64_t widened(std::uint32_t a) {
  const auto smeared = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(a)));
  return (smeared << 29) & 0x8FFFFFFFFFFFFFFFull;
}

// Sums go through one host double addition of the widened operands, whose result is then
// truncated by dropping bits. This gives the truncated exact sum in every host rounding
// mode, with or without flushing of denormals:
// - With an exponent gap of at most 28 the exact sum has at most 53 significant bits, so
//   the double sum is exact and dropping its low 29 fraction bits truncates it.
// - With a larger gap the smaller operand lies below half a unit of the larger one, so the
//   truncated exact sum is the larger operand, one unit less in magnitude when the signs
//   differ. Any rounding of the double sum stays between the larger operand and its
//   neighbour towards zero, both representable, and lands on one of them: on the
//   neighbour truncation already gives the right pattern; on the larger operand itself
//   (the smaller one absorbed) `absorbed` patches it. Exact sums never equal an operand,
//   so that test only fires for absorbed operands.
// - The double's biased exponent is the result's, so a result below exponent 1 is a
//   denormal or zero double (flushed or not) and one of 256 and more is caught before
//   packing. Exact cancellation can give a negative zero double (rounding downward);
//   the console's is always +0.
constexpr std::uint64_t double_sum(std::uint64_t wa, std::uint64_t wb) {
  return std::bit_cast<std::uint64_t>(std::bit_cast<double>(wa) + std::bit_cast<double>(wb));
}

// The sum when the double sum is one of the widened operands: that operand, one unit less
// in magnitude when the signs differ (a borrowing 0x800000 significand is exactly the
// pattern minus one).
constexpr std::uint32_t absorbed(std::uint32_t a, std::uint32_t b, std::uint64_t wa, std::uint64_t sum) {
  return (sum == wa ? a : b) - ((a ^ b) >> 31);
}

// Sum of two operands that both have non-zero exponents, whatever their range. The clamps
// take the sign of the larger-magnitude operand, which is the sum's.
constexpr std::uint32_t add_numbers(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t wa = widened(a);
  const std::uint64_t wb = widened(b);
  const std::uint64_t sum = double_sum(wa, wb);
  if (sum == wa || sum == wb) return absorbed(a, b, wa, sum);
  const std::uint32_t sign = ((a << 1) >= (b << 1) ? a : b) & kSign;  // by magnitude
  const std::uint64_t magnitude = sum << 1;
  if (magnitude >= (std::uint64_t{256} << 53)) return sign | kMagnitude;
  if (magnitude < (std::uint64_t{1} << 53)) return (a ^ b) == kSign ? 0 : sign;
  return static_cast<std::uint32_t>(sum >> 29) | sign;
}

// Every pair: the zero-exponent rules, then the sum with its clamps. Kept out of line and
// cold so that the inline fast path of add stays a few instructions at every caller.
[[gnu::noinline, gnu::cold]] constexpr std::uint32_t add_general(std::uint32_t a, std::uint32_t b) {
  const bool za = exponent(a) == 0;
  if (exponent(b) == 0) return za ? (a & b & kSign) : a;
  if (za) return b;
  return add_numbers(a, b);
}

// Whether a's exponent lies in 24..254. A sum of two such operands needs no zero rule and
// no clamp: it is at least one unit of the smaller operand or within one unit of the
// larger one, so its exponent is at least 1, and it is below twice the larger one, so its
// exponent is at most 255.
constexpr bool mid_range(std::uint32_t a) { return (a << 1) - (24u << 24) < (231u << 24); }

constexpr std::uint32_t mul_numbers(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sign = (a ^ b) & kSign;
  const std::uint64_t n = std::uint64_t{significand(a)} * significand(b);
  const int wide = static_cast<int>(n >> 47);  // the product has 47 or 48 bits
  const auto sig = static_cast<std::uint32_t>(n >> (23 + wide));
  return pack(sign, static_cast<int>(exponent(a) + exponent(b)) - 127 + wide, sig);
}

// Every pair of mul: the zero-exponent rule, then the product with its clamps; out of line
// for the same reason as add_general.
[[gnu::noinline, gnu::cold]] constexpr std::uint32_t mul_general(std::uint32_t a, std::uint32_t b) {
  if (exponent(a) == 0 || exponent(b) == 0) return (a ^ b) & kSign;
  return mul_numbers(a, b);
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
[[gnu::always_inline]] constexpr std::uint32_t add(std::uint32_t a, std::uint32_t b) {
  // The common case is inline and short: operands in the middle range need no zero rule
  // and no clamp, and the sum's sign is the larger-magnitude operand's, chosen from the
  // operands so that it is ready before the addition is.
  // Zero operands are common in the matrices' unused lanes, so their rules stay inline
  // too; only the clamping ranges go out of line.
  if (!detail::mid_range(a) || !detail::mid_range(b)) [[unlikely]] {
    const bool za = detail::exponent(a) == 0, zb = detail::exponent(b) == 0;
    if (za || zb) return zb ? (za ? a & b & detail::kSign : a) : b;
    return detail::add_general(a, b);
  }
  const std::uint64_t wa = detail::widened(a);
  const std::uint64_t wb = detail::widened(b);
  const std::uint64_t sum = detail::double_sum(wa, wb);
  if (sum == wa || sum == wb) [[unlikely]] return detail::absorbed(a, b, wa, sum);
  if ((a ^ b) == detail::kSign) [[unlikely]] return 0;  // exact cancellation
  return static_cast<std::uint32_t>(sum >> 29) | (((a << 1) >= (b << 1) ? a : b) & detail::kSign);
}

/// a - b, exactly add(a, b with its sign flipped), zero rules included.
[[gnu::always_inline]] constexpr std::uint32_t sub(std::uint32_t a, std::uint32_t b) {
  return add(a, b ^ detail::kSign);
}

/// a × b. A zero-exponent operand gives a zero with the sign of a XOR b.
[[gnu::always_inline]] constexpr std::uint32_t mul(std::uint32_t a, std::uint32_t b) {
  // The common case is inline and short: two non-zero exponents whose product needs no
  // clamp. `e` is the result's biased exponent plus 127; adding the significand, whose bit
  // 23 is set, to the exponent one below puts the hidden bit where the exponent wants it.
  const std::uint32_t ea = detail::exponent(a), eb = detail::exponent(b);
  const std::uint64_t n = std::uint64_t{detail::significand(a)} * detail::significand(b);
  const auto wide = static_cast<std::uint32_t>(n >> 47);  // the product has 47 or 48 bits
  const std::uint32_t e = ea + eb + wide;
  if (ea == 0 || eb == 0) return (a ^ b) & detail::kSign;
  if (e - 128 >= 255) [[unlikely]] return detail::mul_general(a, b);
  return ((a ^ b) & detail::kSign) + ((e - 128) << 23) + static_cast<std::uint32_t>(n >> (23 + wide));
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

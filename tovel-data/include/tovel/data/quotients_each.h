#pragma once
// Quotients and square roots for code that takes many of them a frame (particles fading by
// distance, sprites projected corner by corner). Each gives, bit for bit, what ps2f::div
// and libm::sqrtf_sel give, through the host's own division and root where those agree
// with the console's and through the exact operations elsewhere.
#include <bit>
#include <cstdint>
#include <span>

#include "tovel/data/ps2f.h"

namespace tovel::ps2f {

/// div(a, b), through one host double division. Two non-zero-exponent operands widen to
/// doubles of the same ratio. Where the exact quotient is not on the 24-bit grid it lies at
/// least 2^-24 of a step from every grid point (its divisor has 24 bits), and the double
/// quotient lies within 2^-29 of a step of it in any rounding direction: it never crosses
/// a grid point, so dropping its low 29 bits gives div's truncated quotient. The double's
/// exponent is the quotient's, clamped as div clamps.
[[gnu::always_inline]] inline std::uint32_t quotient(std::uint32_t a, std::uint32_t b) {
  if (detail::exponent(a) == 0 || detail::exponent(b) == 0) [[unlikely]]
    return div(a, b);
  const double q = std::bit_cast<double>(detail::widened(a)) / std::bit_cast<double>(detail::widened(b));
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(q);
  const std::uint32_t sign = (a ^ b) & detail::kSign;
  const int exp = static_cast<int>((bits >> 52) & 0x7FFu) - 1023 + 127;
  if (exp >= 1 && exp <= 255) [[likely]]
    return sign | (static_cast<std::uint32_t>(exp) << 23) | (static_cast<std::uint32_t>(bits >> 29) & 0x7FFFFFu);
  return exp > 255 ? sign | detail::kMagnitude : sign;
}

/// quotient(a[i], b[i]) into out[i] for every i. The spans have one length.
void div_each(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::span<std::uint32_t> out);

}  // namespace tovel::ps2f

namespace tovel::libm {

/// sqrtf_sel(sel, x), through the host's single root wherever sqrtf_sel_each takes it.
std::uint32_t root(std::uint8_t sel, std::uint32_t x);

/// sqrtf_sel(sel, x[i]) into out[i] for every i. For selectors 0 and 1 the library's root
/// rounds to nearest as the host's IEEE single root does, and a 24-bit root is never
/// halfway between two floats; so for positive x of exponents 1 to 254, in the host's
/// default rounding direction, four roots are taken at once by the host. The spans have
/// one length.
void sqrtf_sel_each(std::uint8_t sel, std::span<const std::uint32_t> x, std::span<std::uint32_t> out);

}  // namespace tovel::libm

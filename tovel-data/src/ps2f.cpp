// The console FPU's reciprocal square root, and the wide-integer helpers it needs. The
// hot operations live inline in the header.
#include "tovel/data/ps2f.h"

#include "ps2f_wide.h"

namespace tovel::ps2f {

std::uint32_t rsqrt(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t eb = detail::exponent(b);
  if (eb == 0) return a | detail::kMagnitude;
  const std::uint32_t sign = a & detail::kSign;
  const std::uint32_t ea = detail::exponent(a);
  if (ea == 0) return sign;
  // floor(sqrt(floor(x))) = floor(sqrt(x)), so rooting the integer quotient gives the
  // truncated exact a / sqrt(|b|).
  const std::uint64_t ma = detail::significand(a);
  const unsigned shift = 60 - (eb & 1);
  const unsigned __int128 q = ((unsigned __int128){ma * ma} << shift) / detail::significand(b);
  const unsigned __int128 r = wide::isqrt(q);
  return wide::pack(sign, r, static_cast<int>(ea) - 105 - static_cast<int>((eb & 0xFEu) / 2));
}

}  // namespace tovel::ps2f

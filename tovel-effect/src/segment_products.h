#pragma once
// What the bolts' segment placements share: the segment model's scale and the products
// their matrices are made of, each a console product with its zero-exponent results
// written as +0, as the chains of turns the console ran leave them. Private to the library.
#include <bit>
#include <cstdint>

#include "tovel/data/ps2f.h"

namespace tovel::effect::segments {

// The bolt's segment model is 900 units long.
inline constexpr std::uint32_t kPerUnit = std::bit_cast<std::uint32_t>(0.00111111f);

// v, or +0 where its exponent is zero.
[[gnu::always_inline]] constexpr std::uint32_t clean(std::uint32_t v) { return (v >> 23) & 0xFFu ? v : 0u; }
// -v, or +0 where its exponent is zero.
[[gnu::always_inline]] constexpr std::uint32_t minus(std::uint32_t v) {
  return (v >> 23) & 0xFFu ? v ^ 0x80000000u : 0u;
}
// a × b, or +0 where the product's exponent is zero.
[[gnu::always_inline]] constexpr std::uint32_t times(std::uint32_t a, std::uint32_t b) { return clean(ps2f::mul(a, b)); }

}  // namespace tovel::effect::segments

#pragma once
// What the bolts' segment placements share: the segment model's scale and the products
// their matrices are made of, each a console product with its zero-exponent results
// written as +0, as the chains of turns the console ran leave them. Private to the library.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Room for n sine-cosine pairs that is not cleared first: each is written before it is
// read, and clearing a few hundred of them cost more than the turns of a short bolt.
template <std::size_t N>
union TurnRoom {
  TurnRoom() {}
  ps2f::SinCos at[N];
};

#if defined(__SSE2__)
// The same products two at a time in the host's vector lanes, for factors below 2^65 in
// magnitude and three at most to a product: each is exact in a double before it is cut
// to the console's 24 bits, so no rounding direction changes it, and none reaches the
// console's largest number. A lane holds a console float as a double of its value.
namespace lanes {

using Pair = __m128d;

[[gnu::always_inline]] inline Pair product(Pair a, Pair b) {
  return _mm_and_pd(_mm_mul_pd(a, b), _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(~((1ull << 29) - 1)))));
}
// +0 where the product lies below the console's range, as the console's zero is written.
[[gnu::always_inline]] inline Pair cleaned(Pair p) {
  return _mm_andnot_pd(_mm_cmplt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), p), _mm_set1_pd(0x1p-126)), p);
}
// Cleaned, then negated where `flip` holds -0 and the lane is not zero: the entries' minus.
[[gnu::always_inline]] inline __m128 entries(Pair p, Pair flip) {
  const Pair c = cleaned(p);
  return _mm_cvtpd_ps(_mm_xor_pd(c, _mm_and_pd(_mm_cmpneq_pd(c, _mm_setzero_pd()), flip)));
}
[[gnu::always_inline]] inline Pair splat(std::uint32_t v) { return _mm_set1_pd(double(std::bit_cast<float>(v))); }
// (sin, cos).
[[gnu::always_inline]] inline Pair wide(const ps2f::SinCos& sc) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&sc))));
}
// A matrix's rows 0 to 2 from three pairs of entries (x, y) and the z entries of rows 1
// and 2; w and row 0's z are +0.
[[gnu::always_inline]] inline void store_rows(ps2f::Mat4& m, __m128 row0, __m128 row1, __m128 row2, __m128 z) {
  const __m128 none = _mm_setzero_ps();
  float* out = reinterpret_cast<float*>(&m[0]);
  _mm_storeu_ps(out, _mm_movelh_ps(row0, none));
  _mm_storeu_ps(out + 4, _mm_movelh_ps(row1, _mm_move_ss(none, z)));
  _mm_storeu_ps(out + 8, _mm_movelh_ps(row2, _mm_move_ss(none, _mm_shuffle_ps(z, z, 1))));
}
// The pattern of a pair's low lane.
[[gnu::always_inline]] inline std::uint32_t low(__m128 v) { return std::uint32_t(_mm_cvtsi128_si32(_mm_castps_si128(v))); }
[[gnu::always_inline]] inline std::uint32_t high(__m128 v) {
  return std::uint32_t(_mm_cvtsi128_si32(_mm_castps_si128(_mm_shuffle_ps(v, v, 1))));
}

}  // namespace lanes
#endif

}  // namespace tovel::effect::segments

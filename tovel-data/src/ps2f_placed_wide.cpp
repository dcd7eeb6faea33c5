// Every sprite of a big battle's particles is placed and its four corners projected once
// a frame: whole points to a register, each step lane for lane the pairs' (see
// placed_lanes and projections_wide in ps2f_vec_each.cpp for why each gives the
// console's bits), with the same range checks before anything is written.
#include "ps2f_placed_wide.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "ps2f_quads.h"

#define TOVEL_PLACED_WIDE __attribute__((target("avx2")))

namespace tovel::ps2f::wide {
// Named apart from the moves' lanes, which may share a unit with these.
namespace placed_quads {

using quads::Quad;
using quads::mul;
using quads::sum;
using quads::truncated;

// lanes::add: `inexact` rises unless taking either operand back out of the sum gives the
// other one.
TOVEL_PLACED_WIDE inline Quad add(Quad x, Quad y, Quad& inexact) {
  const Quad s = _mm256_add_pd(x, y);
  inexact = _mm256_or_pd(inexact, _mm256_or_pd(_mm256_cmp_pd(_mm256_sub_pd(s, x), y, _CMP_NEQ_UQ),
                                               _mm256_cmp_pd(_mm256_sub_pd(s, y), x, _CMP_NEQ_UQ)));
  return truncated(s);
}


TOVEL_PLACED_WIDE inline Quad magnitude(Quad x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }

// All ones in the lanes from `low` to below `high` in magnitude.
TOVEL_PLACED_WIDE inline Quad within(Quad x, double low, double high) {
  const Quad a = magnitude(x);
  return _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(low), _CMP_GE_OS), _mm256_cmp_pd(a, _mm256_set1_pd(high), _CMP_LT_OS));
}

// Whether all four lanes are zeros or from `low` to below `high` in magnitude.
TOVEL_PLACED_WIDE inline bool zero_or_within(Quad x, double low, double high) {
  return _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_EQ_OQ), within(x, low, high))) == 0xF;
}

// lanes::outside_console: the lanes neither zero nor within the console's exponents 1 to
// 254.
TOVEL_PLACED_WIDE inline Quad outside_console(Quad x) {
  const Quad a = magnitude(x);
  const Quad tiny = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(0x1p-126), _CMP_LT_OS),
                                  _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_NEQ_UQ));
  return _mm256_or_pd(tiny, _mm256_cmp_pd(a, _mm256_set1_pd(0x1p128), _CMP_GE_OS));
}

TOVEL_PLACED_WIDE inline Quad row(const std::array<double, 16>& a, std::size_t i) { return _mm256_loadu_pd(&a[4 * i]); }

TOVEL_PLACED_WIDE inline void store(Quad x, Vec4& out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&out), _mm_castps_si128(_mm256_cvtpd_ps(x)));
}

TOVEL_PLACED_WIDE bool placed(const PlacedFrame& f, const Vec4& at, Vec4& last, std::span<Vec4> out) {
  // The point's patterns: clean zeros or exponents 24 to 253, as widen_whole takes them.
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&at));
  const __m128i m = _mm_and_si128(a, _mm_set1_epi32(0x7FFFFFFF));
  const __m128i in_range = _mm_or_si128(_mm_cmpeq_epi32(m, _mm_setzero_si128()),
                                        _mm_and_si128(_mm_cmpgt_epi32(m, _mm_set1_epi32((24 << 23) - 1)),
                                                      _mm_cmplt_epi32(m, _mm_set1_epi32(254 << 23))));
  if (_mm_movemask_ps(_mm_castsi128_ps(in_range)) != 0xF) return false;
  // The placed point: x, y and z summed onto the base, the base's w.
  const Quad base = _mm256_loadu_pd(f.wide_base.data());
  const Quad v = _mm256_blend_pd(sum(base, _mm256_cvtps_pd(_mm_castsi128_ps(a))), base, 0x8);
  if (!zero_or_within(v, 0x1p-50, 0x1p63)) return false;
  // Through the matrix, row by row, the exact sums checked.
  const Quad p0 = mul(row(f.wide_m, 0), _mm256_permute4x64_pd(v, 0x00)),
             p1 = mul(row(f.wide_m, 1), _mm256_permute4x64_pd(v, 0x55)),
             p2 = mul(row(f.wide_m, 2), _mm256_permute4x64_pd(v, 0xAA)),
             p3 = mul(row(f.wide_m, 3), _mm256_permute4x64_pd(v, 0xFF));
  Quad inexact = _mm256_setzero_pd();
  Quad t = add(add(add(p0, p1, inexact), p2, inexact), p3, inexact);
  if (_mm256_movemask_pd(inexact) != 0) t = sum(sum(sum(p0, p1), p2), p3);
  if (!zero_or_within(t, 0x1p-103, 0x1p127)) return false;
  // The four corners: each lead plus the product, then divided by its w.
  Quad corner[4];
  inexact = _mm256_setzero_pd();
  for (std::size_t k = 0; k < 4; ++k) corner[k] = add(row(f.wide_lead, k), t, inexact);
  if (_mm256_movemask_pd(inexact) != 0) return false;
  const Quad w = _mm256_permute2f128_pd(_mm256_unpackhi_pd(corner[0], corner[1]),
                                        _mm256_unpackhi_pd(corner[2], corner[3]), 0x31);
  if (_mm256_movemask_pd(within(w, 0x1p-100, 0x1p100)) != 0xF) return false;
  const Quad inverse = truncated(_mm256_div_pd(_mm256_set1_pd(1.0), w));
  const Quad each[4] = {_mm256_permute4x64_pd(inverse, 0x00), _mm256_permute4x64_pd(inverse, 0x55),
                        _mm256_permute4x64_pd(inverse, 0xAA), _mm256_permute4x64_pd(inverse, 0xFF)};
  Quad outside = _mm256_setzero_pd();
  for (std::size_t k = 0; k < 4; ++k) {
    // x, y and z times the inverse, and the inverse itself in w.
    corner[k] = _mm256_blend_pd(mul(corner[k], each[k]), each[k], 0x8);
    outside = _mm256_or_pd(outside, outside_console(corner[k]));
  }
  if (_mm256_movemask_pd(outside) != 0) return false;
  for (std::size_t k = 0; k < f.count; ++k) store(corner[k], out[k]);
  store(t, last);
  return true;
}

}  // namespace placed_quads

bool placed4(const PlacedFrame& f, const Vec4& at, Vec4& last, std::span<Vec4> out) {
  return placed_quads::placed(f, at, last, out);
}

}  // namespace tovel::ps2f::wide

#undef TOVEL_PLACED_WIDE

#else

namespace tovel::ps2f::wide {

bool placed4(const PlacedFrame&, const Vec4&, Vec4&, std::span<Vec4>) { return false; }

}  // namespace tovel::ps2f::wide

#endif

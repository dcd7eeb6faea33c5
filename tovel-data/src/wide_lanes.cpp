// The chains of sin_cos_batch and atan2f_batch in four-lane registers: the same
// operations in the same order, one register holding the doubles of four values. See
// sin_cos_batch.cpp and libm_each.cpp for why each step gives the console's bits.
#include "wide_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace tovel::ps2f::wide {

#if defined(__AVX2__)

namespace {

using Quad = __m256d;

inline Quad splat(std::uint32_t pattern) {
  float f;
  __builtin_memcpy(&f, &pattern, sizeof f);
  return _mm256_set1_pd(double(f));
}

inline Quad truncated(Quad x) {
  return _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(~((1ull << 29) - 1)))));
}
inline Quad mul(Quad x, Quad y) { return truncated(_mm256_mul_pd(x, y)); }
inline Quad quotient(Quad x, Quad y) { return truncated(_mm256_div_pd(x, y)); }
inline Quad magnitude(Quad x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }
inline Quad negated(Quad x) { return _mm256_xor_pd(x, _mm256_set1_pd(-0.0)); }
inline Quad sum_alike(Quad x, Quad y) { return truncated(_mm256_add_pd(x, y)); }
inline Quad nonzero(Quad x) { return _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_NEQ_UQ); }
// All ones in the lanes whose sign bit is set.
inline Quad negative_lanes(Quad x) {
  return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_setzero_si256(), _mm256_castpd_si256(x)));
}
inline Quad select(Quad flags, Quad yes, Quad no) { return _mm256_blendv_pd(no, yes, flags); }
inline Quad flipped(Quad x, Quad flags) { return _mm256_xor_pd(x, _mm256_and_pd(flags, _mm256_set1_pd(-0.0))); }
inline Quad less_unit(Quad truncated_sum, Quad borrow) {
  const __m256i unit = _mm256_and_si256(_mm256_castpd_si256(borrow), _mm256_set1_epi64x(std::int64_t{1} << 29));
  return _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(truncated_sum), unit));
}

// add for any two operands of a chain: one unit less where one vanished into the other
// and their signs differ.
inline Quad sum(Quad x, Quad y) {
  const Quad s = _mm256_add_pd(x, y);
  const Quad absorbed = _mm256_and_pd(_mm256_or_pd(_mm256_cmp_pd(s, x, _CMP_EQ_OQ), _mm256_cmp_pd(s, y, _CMP_EQ_OQ)),
                                      _mm256_and_pd(nonzero(x), nonzero(y)));
  return less_unit(truncated(s), _mm256_and_pd(absorbed, negative_lanes(_mm256_xor_pd(x, y))));
}
inline Quad difference(Quad x, Quad y) { return sum(x, negated(y)); }

// x + y, y of x's opposite sign and smaller, or a zero: one unit less where y vanished.
inline Quad minus_smaller(Quad x, Quad y) {
  const Quad s = _mm256_add_pd(x, y);
  return less_unit(truncated(s), _mm256_and_pd(_mm256_cmp_pd(s, x, _CMP_EQ_OQ), nonzero(y)));
}

// A zero of the product's sign below 2^-126, the console's underflow.
inline Quad flushed(Quad x) {
  const Quad tiny = _mm256_cmp_pd(magnitude(x), _mm256_set1_pd(0x1p-126), _CMP_LT_OQ);
  return select(tiny, _mm256_and_pd(x, _mm256_set1_pd(-0.0)), x);
}

inline Quad widen(__m128i patterns) { return _mm256_cvtps_pd(_mm_castsi128_ps(patterns)); }

template <int Q>
unsigned sin_cos(const std::uint32_t* angles, std::uint32_t* out) {
  constexpr std::uint32_t kHalfPi = 0x3FC90FDB, kOne = 0x3F800000;
  constexpr std::uint32_t kCos1 = 0xBE2AAAA4, kCos2 = 0x3C08873E, kCos3 = 0xB94FB21F, kCos4 = 0x362E9C14;
  Quad x[Q];
  unsigned missed = 0;
  for (int q = 0; q < Q; ++q) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(angles + 4 * q));
    const __m128i ok = _mm_cmplt_epi32(_mm_and_si128(a, _mm_set1_epi32(0x7FFFFFFF)), _mm_set1_epi32(0x40800000));
    // Zero exponents and the angles left to the caller go in as +0.
    const __m128i zero = _mm_cmpeq_epi32(_mm_and_si128(a, _mm_set1_epi32(0x7F800000)), _mm_setzero_si128());
    missed |= (~unsigned(_mm_movemask_ps(_mm_castsi128_ps(ok))) & 0xFu) << (4 * q);
    x[q] = widen(_mm_andnot_si128(zero, _mm_and_si128(a, ok)));
  }
  const Quad half_pi = splat(kHalfPi), one = splat(kOne);
  const Quad c1 = splat(kCos1), c2 = splat(kCos2), c3 = splat(kCos3), c4 = splat(kCos4);
  for (int q = 0; q < Q; ++q) {
    const Quad t = minus_smaller(half_pi, negated(magnitude(x[q])));
    const Quad u = mul(t, t);
    const Quad p0 = mul(mul(c1, t), u);
    const Quad p1 = mul(mul(mul(c2, t), u), u);
    const Quad p2 = flushed(mul(mul(mul(mul(c3, t), u), u), u));
    const Quad p3 = flushed(mul(mul(mul(mul(mul(c4, t), u), u), u), u));
    const Quad cos = sum_alike(minus_smaller(sum_alike(minus_smaller(t, p0), p1), p2), p3);
    const Quad r = truncated(_mm256_sqrt_pd(magnitude(minus_smaller(one, negated(mul(cos, cos))))));
    // The sine takes a negative angle's sign unless it is zero, which stays +0.
    const Quad flip = _mm256_and_pd(_mm256_and_pd(x[q], _mm256_set1_pd(-0.0)), nonzero(r));
    const __m128 s = _mm256_cvtpd_ps(_mm256_xor_pd(r, flip)), c = _mm256_cvtpd_ps(cos);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * q), _mm_castps_si128(_mm_unpacklo_ps(s, c)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * q + 4), _mm_castps_si128(_mm_unpackhi_ps(s, c)));
  }
  return missed;
}

// atanf of quotients from 2^-60 to below 2^30, as atanf's own steps: each lane's interval
// is the last of its bounds it reaches, its constants blended in bound by bound.
inline Quad atanf_lanes(Quad q) {
  constexpr std::uint32_t aT[11] = {0x3EAAAAAB, 0xBE4CCCCD, 0x3E124925, 0xBDE38E38, 0x3DBA2E6E, 0xBD9D8795,
                                    0x3D886B35, 0xBD6EF16B, 0x3D4BDA59, 0xBD15A221, 0x3C8569D7};
  struct Interval {
    double a, b, c, d;
    std::uint32_t hi, lo;
  };
  static constexpr double kBounds[4] = {0.4375, 0.6875, 1.1875, 2.4375};
  static constexpr Interval kIntervals[5] = {
      {1, 0, 1, 0, 0, 0},
      {2, 1, 2, 1, 0x3EED6338u, 0x31AC3769u},
      {1, 1, 1, 1, 0x3F490FDAu, 0x33222168u},
      {1, 1.5, 1, 1.5, 0x3F7B985Eu, 0x33140FB4u},
      {0, 1, 0, 1, 0x3FC90FDAu, 0x33A22168u},
  };
  Quad a = _mm256_set1_pd(kIntervals[0].a), b = _mm256_set1_pd(kIntervals[0].b), c = _mm256_set1_pd(kIntervals[0].c),
       d = _mm256_set1_pd(kIntervals[0].d), hi = splat(kIntervals[0].hi), lo = splat(kIntervals[0].lo);
  for (int k = 0; k < 4; ++k) {
    const Quad past = _mm256_cmp_pd(q, _mm256_set1_pd(kBounds[k]), _CMP_GE_OQ);
    const Interval& next = kIntervals[k + 1];
    a = select(past, _mm256_set1_pd(next.a), a);
    b = select(past, _mm256_set1_pd(next.b), b);
    c = select(past, _mm256_set1_pd(next.c), c);
    d = select(past, _mm256_set1_pd(next.d), d);
    hi = select(past, splat(next.hi), hi);
    lo = select(past, splat(next.lo), lo);
  }
  const Quad x = quotient(sum_alike(mul(a, q), negated(b)), sum_alike(c, mul(d, q)));
  const Quad z = mul(x, x);
  const Quad w = mul(z, z);
  const auto step = [&](std::uint32_t k, Quad inner) { return sum_alike(splat(k), mul(w, inner)); };
  const Quad s1 = mul(z, step(aT[0], step(aT[2], step(aT[4], step(aT[6], step(aT[8], splat(aT[10])))))));
  const Quad s2 = mul(w, step(aT[1], step(aT[3], step(aT[5], step(aT[7], splat(aT[9]))))));
  const Quad r = difference(hi, difference(difference(mul(x, sum(s1, s2)), lo), x));
  // Below 2^-29 atanf returns its argument.
  return select(_mm256_cmp_pd(q, _mm256_set1_pd(0x1p-29), _CMP_LT_OQ), q, r);
}

// The points the chain takes: exponents 70 to 184, y at most 29 binades above x and at
// most 59 below it; the others go in as 1.0 over 1.0 and come back to the caller.
inline __m128i atan2_taken(__m128i y, __m128i x) {
  const auto exponent = [](__m128i v) { return _mm_and_si128(_mm_srli_epi32(v, 23), _mm_set1_epi32(0xFF)); };
  const __m128i ey = exponent(y), ex = exponent(x);
  const auto within = [](__m128i e) {
    return _mm_andnot_si128(_mm_cmplt_epi32(e, _mm_set1_epi32(70)), _mm_cmplt_epi32(e, _mm_set1_epi32(185)));
  };
  const __m128i gap = _mm_sub_epi32(ey, ex);
  const __m128i close = _mm_andnot_si128(_mm_cmpgt_epi32(gap, _mm_set1_epi32(29)),
                                         _mm_cmpgt_epi32(gap, _mm_set1_epi32(-60)));
  return _mm_and_si128(_mm_and_si128(within(ey), within(ex)), close);
}

template <int Q>
unsigned atan2f(const std::uint32_t* y, const std::uint32_t* x, std::uint32_t* out) {
  constexpr std::uint32_t kPi = 0x40490FDA, kPiLo = 0x34222168;
  const __m128i one = _mm_set1_epi32(0x3F800000);
  Quad wy[Q], wx[Q];
  unsigned missed = 0;
  for (int q = 0; q < Q; ++q) {
    const __m128i py = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 4 * q));
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 4 * q));
    const __m128i ok = atan2_taken(py, px);
    missed |= (~unsigned(_mm_movemask_ps(_mm_castsi128_ps(ok))) & 0xFu) << (4 * q);
    wy[q] = widen(_mm_or_si128(_mm_and_si128(ok, py), _mm_andnot_si128(ok, one)));
    wx[q] = widen(_mm_or_si128(_mm_and_si128(ok, px), _mm_andnot_si128(ok, one)));
  }
  for (int q = 0; q < Q; ++q) {
    const Quad z = atanf_lanes(magnitude(quotient(wy[q], wx[q])));
    // pi - (z - pi_lo) on the left half-plane; z on the right; negated below the axis.
    const Quad left = difference(splat(kPi), difference(z, splat(kPiLo)));
    const Quad r = flipped(select(negative_lanes(wx[q]), left, z), negative_lanes(wy[q]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * q), _mm_castps_si128(_mm256_cvtpd_ps(r)));
  }
  return missed;
}

}  // namespace

bool available() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

unsigned sin_cos_quads(const std::uint32_t* angles, std::uint32_t* out, int quads) {
  switch (quads) {
    case 4: return sin_cos<4>(angles, out);
    case 3: return sin_cos<3>(angles, out);
    case 2: return sin_cos<2>(angles, out);
    default: return sin_cos<1>(angles, out);
  }
}

unsigned atan2f_quads(const std::uint32_t* y, const std::uint32_t* x, std::uint32_t* out, int quads) {
  switch (quads) {
    case 4: return atan2f<4>(y, x, out);
    case 3: return atan2f<3>(y, x, out);
    case 2: return atan2f<2>(y, x, out);
    default: return atan2f<1>(y, x, out);
  }
}

#else

bool available() { return false; }
unsigned sin_cos_quads(const std::uint32_t*, std::uint32_t*, int quads) { return (1u << (4 * quads)) - 1; }
unsigned atan2f_quads(const std::uint32_t*, const std::uint32_t*, std::uint32_t*, int quads) {
  return (1u << (4 * quads)) - 1;
}

#endif

}  // namespace tovel::ps2f::wide

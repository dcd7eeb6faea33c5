#pragma once
// Four lanes of console floats worked out together, for the matrix products that every
// animated object and every shadow vertex goes through. A lane is held as a host double
// of exactly the same value: products of two 24-bit significands are exact in a double,
// and sums are exact or land where ps2f::add's analysis says, so truncating a double by
// clearing its low 29 fraction bits gives the console's result. The lanes take no
// branches. A lane that would need a clamp, an input the conversion cannot take, or a sum
// outside the range where add's fast path holds only raises a flag, and the caller then
// works the whole product out again through the scalar operations.
//
// Results never depend on the host's rounding mode or denormal setting: the conversions
// and products are exact and never denormal, sums follow add's argument, and the only
// zero sums (two zero operands, an exact cancellation) are chosen by mask.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovel::ps2f::lanes {

#if defined(__SSE2__)

// Two lanes of doubles, or of flags (all ones where raised).
using Pair = __m128d;

inline Pair constant(std::uint64_t bits) { return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(bits))); }
inline Pair select(Pair mask, Pair yes, Pair no) { return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no)); }

// Flags the console patterns that are no exact double as a float: exponent 255 (the
// host's infinities and NaNs) and zero-exponent patterns with fraction bits (denormals,
// which the console reads as zero). Clean zeros and every other exponent convert exactly.
inline __m128i unconvertible(__m128i a) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i e = _mm_and_si128(a, _mm_set1_epi32(0x7F800000));
  const __m128i top = _mm_cmpeq_epi32(e, _mm_set1_epi32(0x7F800000));
  const __m128i fraction = _mm_cmpeq_epi32(_mm_and_si128(a, _mm_set1_epi32(0x7FFFFF)), zero);
  return _mm_or_si128(top, _mm_andnot_si128(fraction, _mm_cmpeq_epi32(e, zero)));
}

// Four patterns as two pairs of doubles: lanes 0 and 1, then 2 and 3.
struct Wide {
  Pair lo, hi;
};

// One pair from each of four vectors (rows, or a vector's lanes each in both halves).
struct Four {
  Pair a, b, c, d;
};

inline Wide widen(__m128i a, __m128i& slow) {
  slow = _mm_or_si128(slow, unconvertible(a));
  const __m128 f = _mm_castsi128_ps(a);
  return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
}

inline __m128i load(const Vec4& v) {
  return _mm_set_epi32(static_cast<int>(v.w), static_cast<int>(v.z), static_cast<int>(v.y), static_cast<int>(v.x));
}

// Truncated doubles back to patterns: every one below 2^128 is a float exactly, and a
// double zero keeps its sign. The callers flag exponent 255, which a float cannot hold.
inline __m128i narrow(Pair lo, Pair hi) { return _mm_castps_si128(_mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi))); }

inline Pair magnitude(Pair x) { return _mm_and_pd(x, constant(0x7FFFFFFFFFFFFFFFull)); }
inline Pair truncated(Pair x) { return _mm_and_pd(x, constant(~((std::uint64_t{1} << 29) - 1))); }

// The console's smallest and largest magnitudes as limits: 2^-126 and 2^129 bound exponents
// 1 to 255; 2^-103 and 2^128 bound add's fast range, exponents 24 to 254.
inline constexpr std::uint64_t kLeast = std::uint64_t(1023 - 126) << 52, kBeyond = std::uint64_t(1023 + 129) << 52;
inline constexpr std::uint64_t kFastLeast = std::uint64_t(1023 - 103) << 52, kFastBeyond = std::uint64_t(1023 + 128)
                                                                                          << 52;

// mul: a zero times anything is a zero of the XOR sign in every rounding mode, and any
// other product is exact; flags a non-zero product outside exponents 1 to 255.
inline Pair mul(Pair x, Pair y, Pair& slow) {
  const Pair p = _mm_mul_pd(x, y);
  const Pair a = magnitude(p);
  const Pair under = _mm_and_pd(_mm_cmplt_pd(a, constant(kLeast)), _mm_cmpneq_pd(a, _mm_setzero_pd()));
  slow = _mm_or_pd(slow, _mm_or_pd(under, _mm_cmpge_pd(a, constant(kBeyond))));
  return truncated(p);
}

// add of lanes that are zeros or truncated values in the console range, as add's fast path
// and zero rules do it: flags two non-zero lanes outside the fast range; an absorbed
// operand comes back one unit smaller in magnitude when the signs differ; a zero sum is
// the AND of the operands' signs, which is +0 for an exact cancellation and the zero rule
// for two zeros; a zero operand gives the other one, which the double sum already is.
inline Pair add(Pair x, Pair y, Pair& slow) {
  const Pair ax = magnitude(x), ay = magnitude(y);
  const Pair least = _mm_min_pd(ax, ay), most = _mm_max_pd(ax, ay);
  const Pair both = _mm_cmpneq_pd(least, _mm_setzero_pd());
  const Pair outside = _mm_or_pd(_mm_cmplt_pd(least, constant(kFastLeast)), _mm_cmpge_pd(most, constant(kFastBeyond)));
  slow = _mm_or_pd(slow, _mm_and_pd(both, outside));
  const Pair s = _mm_add_pd(x, y);
  const Pair is_x = _mm_cmpeq_pd(s, x);
  const Pair absorbed_mask = _mm_and_pd(both, _mm_or_pd(is_x, _mm_cmpeq_pd(s, y)));
  const __m128i unit = _mm_slli_epi64(_mm_srli_epi64(_mm_castpd_si128(_mm_xor_pd(x, y)), 63), 29);
  const Pair absorbed = _mm_castsi128_pd(_mm_sub_epi64(_mm_castpd_si128(select(is_x, x, y)), unit));
  const Pair r = select(absorbed_mask, absorbed, truncated(s));
  const Pair zero_sum = _mm_cmpeq_pd(s, _mm_setzero_pd());
  return select(zero_sum, _mm_and_pd(_mm_and_pd(x, y), constant(0x8000000000000000ull)), r);
}

// Two lanes of Mat4::apply: `rows` holds those lanes of the four rows, `v` the vector's
// lanes each in both halves.
inline Pair apply_pair(const Four& rows, const Four& v, Pair& slow) {
  const Pair p0 = mul(rows.a, v.a, slow), p1 = mul(rows.b, v.b, slow);
  const Pair p2 = mul(rows.c, v.c, slow), p3 = mul(rows.d, v.d, slow);
  return add(add(add(p0, p1, slow), p2, slow), p3, slow);
}

// The four lanes of Mat4::apply, or false when one of them needs the scalar operations.
inline bool apply(const Mat4& m, const Vec4& v, Vec4& out) {
  __m128i bad = _mm_setzero_si128();
  const Wide r0 = widen(load(m[0]), bad), r1 = widen(load(m[1]), bad);
  const Wide r2 = widen(load(m[2]), bad), r3 = widen(load(m[3]), bad);
  const Wide wv = widen(load(v), bad);
  const Four lanes{_mm_unpacklo_pd(wv.lo, wv.lo), _mm_unpackhi_pd(wv.lo, wv.lo),
                                  _mm_unpacklo_pd(wv.hi, wv.hi), _mm_unpackhi_pd(wv.hi, wv.hi)};
  Pair slow = _mm_setzero_pd();
  const Pair lo = apply_pair({r0.lo, r1.lo, r2.lo, r3.lo}, lanes, slow);
  const Pair hi = apply_pair({r0.hi, r1.hi, r2.hi, r3.hi}, lanes, slow);
  const Pair top = constant(kFastBeyond);
  slow = _mm_or_pd(slow, _mm_or_pd(_mm_cmpge_pd(magnitude(lo), top), _mm_cmpge_pd(magnitude(hi), top)));
  // The input flags are four 32-bit lanes, the others two 64-bit ones.
  if ((_mm_movemask_ps(_mm_castsi128_ps(bad)) | _mm_movemask_pd(slow)) != 0) return false;
  alignas(16) std::uint32_t lanes_out[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes_out), narrow(lo, hi));
  out = Vec4{lanes_out[0], lanes_out[1], lanes_out[2], lanes_out[3]};
  return true;
}

#else

// Hosts without the base vector instructions take the scalar operations.
inline bool apply(const Mat4&, const Vec4&, Vec4&) { return false; }

#endif

}  // namespace tovel::ps2f::lanes

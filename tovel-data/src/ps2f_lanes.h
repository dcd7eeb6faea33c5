#pragma once
// Four lanes of console floats worked out together, for the matrix products that every
// animated object and every shadow vertex goes through. A lane is held as a host double
// of exactly the same value. Products of two 24-bit significands are exact in a double;
// a sum of two such values is exact unless they lie 29 or more binades apart, and an
// exact result truncated by clearing its low 29 fraction bits is the console's. So the
// lanes take no branches and need no rounding of their own: each sum checks that it was
// exact, and the caller works the whole product out again through the scalar operations
// when one was not, or when an input lies outside the range below.
//
// Inputs are zeros or magnitudes from 2^-50 to below 2^63 (exponents 77 to 189). Their
// products then lie from 2^-100 to below 2^126 and every value is a multiple of 2^-123,
// so a sum of four products, and every truncated step towards it, is zero or lies within
// exponents 4 to 254: no clamp is ever needed, and every result is a float. The only
// results that the host's rounding direction could change are the zero sums (two zeros,
// an exact cancellation), whose signs round-to-nearest gives as add's rules do; in any
// other direction the caller takes the scalar operations. Flushing of denormals never
// matters: no value comes near the denormal range.
#include <bit>
#include <cstdint>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace tovel::ps2f::lanes {

// The vector unit library's pi/2 and its cosine polynomial's coefficients, which sin_cos
// and its lanes share.
inline constexpr std::uint32_t kHalfPi = 0x3FC90FDB;
inline constexpr std::uint32_t kCos1 = 0xBE2AAAA4, kCos2 = 0x3C08873E, kCos3 = 0xB94FB21F, kCos4 = 0x362E9C14;

// The angles sin_cos's lanes take: zeros (clean or not) and magnitudes below 4, where
// t = pi/2 - |x| is zero or at least 2^-23 in magnitude (a multiple of the last place of
// the angles near pi/2). The chain's values are then floats inside the console's range
// but for the two highest terms, c3 t^7 and c4 t^9, which fall below 2^-126 for the
// smallest t, where the console's product is a zero of the product's sign; the lanes
// make them so (see flushed). The cosine is then zero or at least 2^-24 and the sine zero
// or at least 2^-12, both at most about 1.
inline bool sin_cos_takes(std::uint32_t x) { return (x & 0x7FFFFFFFu) < 0x40800000u; }

#if defined(__SSE2__)

// Two lanes of doubles, or of flags (all ones where raised).
using Pair = __m128d;

// The zero sums' signs are add's only in the host's default rounding direction. It is told
// by how two sums round, 1 + 0.75 ulp and -1 - 0.75 ulp, which both leave 1 only when
// rounding to nearest: reading the control register instead stalls for tens of cycles,
// and every vector operation asks. The sums sit in the asm so that the compiler neither
// folds them nor keeps one answer across a change of direction.
inline bool rounds_to_nearest() {
  double up = 1.0, down = -1.0;
  asm volatile("addsd %2, %0\n\taddsd %3, %1" : "+x"(up), "+x"(down) : "x"(0x1.8p-53), "x"(-0x1.8p-53));
  return up == 1.0 + 0x1p-52 && down == -1.0 - 0x1p-52;
}

inline Pair truncated(Pair x) {
  return _mm_and_pd(x, _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(~((std::uint64_t{1} << 29) - 1)))));
}

// All ones in the 32-bit lanes whose pattern is a clean zero or has an exponent from
// `lowest` to `highest` (77 to 189 for the products below; other operations have other
// safe ranges); zero-exponent patterns with fraction bits (read as zero by the console,
// but denormals to the host), exponent 255 and the other extremes are left out.
inline __m128i in_range(__m128i a, int lowest = 77, int highest = 189) {
  const __m128i magnitude = _mm_and_si128(a, _mm_set1_epi32(0x7FFFFFFF));
  const __m128i zero = _mm_cmpeq_epi32(magnitude, _mm_setzero_si128());
  const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32((lowest << 23) - 1)),
                                       _mm_cmplt_epi32(magnitude, _mm_set1_epi32((highest + 1) << 23)));
  return _mm_or_si128(zero, inside);
}

// Four patterns as two pairs of doubles: lanes 0 and 1, then 2 and 3. Every pattern in
// range converts exactly, a zero keeping its sign.
struct Wide {
  Pair lo, hi;
};

inline Wide widen(const Vec4& v, __m128i& good, int lowest = 77, int highest = 189) {
  const __m128i a =
      _mm_set_epi32(static_cast<int>(v.w), static_cast<int>(v.z), static_cast<int>(v.y), static_cast<int>(v.x));
  good = _mm_and_si128(good, in_range(a, lowest, highest));
  const __m128 f = _mm_castsi128_ps(a);
  return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
}

// Two pairs of results back to patterns: every one is a float exactly.
inline Vec4 narrow(Pair lo, Pair hi) {
  alignas(16) std::uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_castps_si128(_mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi))));
  return Vec4{lanes[0], lanes[1], lanes[2], lanes[3]};
}

// One pair from each of four vectors (rows, or a vector's lanes each in both halves).
struct Four {
  Pair a, b, c, d;
};

// mul: exact, a zero giving a zero of the XOR sign.
inline Pair mul(Pair x, Pair y) { return truncated(_mm_mul_pd(x, y)); }

// add: raises `inexact` unless the double sum is exact, which it is exactly when taking
// either operand back out of it gives the other one.
inline Pair add(Pair x, Pair y, Pair& inexact) {
  const Pair s = _mm_add_pd(x, y);
  inexact = _mm_or_pd(inexact, _mm_or_pd(_mm_cmpneq_pd(_mm_sub_pd(s, x), y), _mm_cmpneq_pd(_mm_sub_pd(s, y), x)));
  return truncated(s);
}

// Whether every input was in range and every sum exact. The input flags are four 32-bit
// lanes, the sums' two 64-bit ones.
inline bool all_exact(__m128i good, Pair inexact) {
  return _mm_movemask_ps(_mm_castsi128_ps(good)) == 0xF && _mm_movemask_pd(inexact) == 0;
}

// Two lanes of Mat4::apply: `rows` holds those lanes of the four rows, `v` the vector's
// lanes each in both halves.
inline Pair apply_pair(const Four& rows, const Four& v, Pair& inexact) {
  const Pair p0 = mul(rows.a, v.a), p1 = mul(rows.b, v.b), p2 = mul(rows.c, v.c), p3 = mul(rows.d, v.d);
  return add(add(add(p0, p1, inexact), p2, inexact), p3, inexact);
}

// The four lanes of Mat4::apply, or false when they need the scalar operations.
inline bool apply(const Mat4& m, const Vec4& v, Vec4& out) {
  if (!rounds_to_nearest()) return false;
  __m128i good = _mm_set1_epi32(-1);
  const Wide r0 = widen(m[0], good), r1 = widen(m[1], good), r2 = widen(m[2], good), r3 = widen(m[3], good);
  const Wide wv = widen(v, good);
  const Four lanes{_mm_unpacklo_pd(wv.lo, wv.lo), _mm_unpackhi_pd(wv.lo, wv.lo), _mm_unpacklo_pd(wv.hi, wv.hi),
                   _mm_unpackhi_pd(wv.hi, wv.hi)};
  Pair inexact = _mm_setzero_pd();
  const Pair lo = apply_pair({r0.lo, r1.lo, r2.lo, r3.lo}, lanes, inexact);
  const Pair hi = apply_pair({r0.hi, r1.hi, r2.hi, r3.hi}, lanes, inexact);
  if (!all_exact(good, inexact)) return false;
  out = narrow(lo, hi);
  return true;
}

// Mat4::mul's four rows at once: `first` is widened once for all of them, which is most of
// a single apply's work. False when any row needs the scalar operations; the caller then
// works row by row, so a row that could have taken the lanes still gives the same bits.
inline bool product(const Mat4& first, const Mat4& second, Mat4& out) {
  if (!rounds_to_nearest()) return false;
  __m128i good = _mm_set1_epi32(-1);
  const Wide r0 = widen(first[0], good), r1 = widen(first[1], good), r2 = widen(first[2], good),
             r3 = widen(first[3], good);
  const Four rows_lo{r0.lo, r1.lo, r2.lo, r3.lo}, rows_hi{r0.hi, r1.hi, r2.hi, r3.hi};
  Pair inexact = _mm_setzero_pd();
  Pair lo[4], hi[4];
  for (int i = 0; i < 4; ++i) {
    const Wide wv = widen(second[i], good);
    const Four lanes{_mm_unpacklo_pd(wv.lo, wv.lo), _mm_unpackhi_pd(wv.lo, wv.lo), _mm_unpacklo_pd(wv.hi, wv.hi),
                     _mm_unpackhi_pd(wv.hi, wv.hi)};
    lo[i] = apply_pair(rows_lo, lanes, inexact);
    hi[i] = apply_pair(rows_hi, lanes, inexact);
  }
  if (!all_exact(good, inexact)) return false;
  for (int i = 0; i < 4; ++i) out[i] = narrow(lo[i], hi[i]);
  return true;
}

// Two turned lanes of the four rows of a rotation about one axis, one row to a lane: for
// each row, (at_p × its lane p, then its zero terms before lane q) + at_q × its lane q,
// then its zero terms after lane q. `before` and `after` carry those zero terms as the AND
// of their signs (only the sign bits are read); adding a zero of that sign is add's zero
// rule, which round-to-nearest gives.
// The caller has seen the host round to nearest: a rotation asks once for both lanes.
inline bool turned_lanes_at_nearest(const Vec4& col_p, const Vec4& col_q, const Vec4& before, const Vec4& after,
                                    std::uint32_t at_p, std::uint32_t at_q, Vec4& out) {
  __m128i good = _mm_set1_epi32(-1);
  const Wide p = widen(col_p, good), q = widen(col_q, good);
  const Wide k = widen(Vec4{at_p, at_q, 0, 0}, good);
  const auto sign = [](const Vec4& v) {
    return Vec4{v.x & 0x80000000u, v.y & 0x80000000u, v.z & 0x80000000u, v.w & 0x80000000u};
  };
  const Wide b = widen(sign(before), good), a = widen(sign(after), good);
  const Pair kp = _mm_unpacklo_pd(k.lo, k.lo), kq = _mm_unpackhi_pd(k.lo, k.lo);
  Pair inexact = _mm_setzero_pd();
  auto half = [&](Pair lane_p, Pair lane_q, Pair zeros_before, Pair zeros_after) {
    const Pair first = _mm_add_pd(mul(kp, lane_p), zeros_before);
    return _mm_add_pd(add(first, mul(kq, lane_q), inexact), zeros_after);
  };
  const Pair lo = half(p.lo, q.lo, b.lo, a.lo), hi = half(p.hi, q.hi, b.hi, a.hi);
  if (!all_exact(good, inexact)) return false;
  out = narrow(lo, hi);
  return true;
}

inline bool turned_lanes(const Vec4& col_p, const Vec4& col_q, const Vec4& before, const Vec4& after,
                         std::uint32_t at_p, std::uint32_t at_q, Vec4& out) {
  return rounds_to_nearest() && turned_lanes_at_nearest(col_p, col_q, before, after, at_p, at_q, out);
}

// The four polynomial terms of sin_cos, (c1 t) u, ((c2 t) u) u and so on, each lane
// multiplied by u once more than the one before it (and by 1.0, which changes nothing,
// where it is done). The constants lie between 2^-20 and 2^-2, so with |t| from 2^-8 to
// below 2^8, or t zero, every product lies well inside the console's range and is exact
// before truncation: no clamp, no rounding and no denormal can come in. False for any
// other t.
inline bool cos_terms(std::uint32_t t, std::uint32_t u, const std::uint32_t (&c)[4], std::uint32_t (&terms)[4]) {
  const std::uint32_t e = (t >> 23) & 0xFF;
  if ((t & 0x7FFFFFFFu) != 0 && (e < 119 || e > 134)) return false;
  __m128i good = _mm_set1_epi32(-1);
  const Wide k = widen(Vec4{c[0], c[1], c[2], c[3]}, good);
  const Wide tu = widen(Vec4{t, u, kOne, 0}, good);
  const Pair wt = _mm_unpacklo_pd(tu.lo, tu.lo), wu = _mm_unpackhi_pd(tu.lo, tu.lo);
  const Pair one_u = _mm_shuffle_pd(tu.hi, tu.lo, 2);  // (1.0, u)
  Pair lo = mul(mul(k.lo, wt), wu), hi = mul(mul(k.hi, wt), wu);
  lo = mul(lo, one_u);
  hi = mul(mul(mul(hi, wu), wu), one_u);
  if (!all_exact(good, _mm_setzero_pd())) return false;
  const Vec4 out = narrow(lo, hi);
  terms[0] = out.x;
  terms[1] = out.y;
  terms[2] = out.z;
  terms[3] = out.w;
  return true;
}

inline Pair negated(Pair x) { return _mm_xor_pd(x, _mm_set1_pd(-0.0)); }

// Flags the lanes that are neither zero nor within the console's exponents 1 to 254.
inline Pair outside_console(Pair x) {
  const Pair a = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
  const Pair tiny = _mm_and_pd(_mm_cmplt_pd(a, _mm_set1_pd(0x1p-126)), _mm_cmpneq_pd(a, _mm_setzero_pd()));
  return _mm_or_pd(tiny, _mm_cmpge_pd(a, _mm_set1_pd(0x1p128)));
}

// cross2 of the steps from a to b and from b to c, each step a console sub:
// (b.x - a.x)(c.y - b.y) - (c.x - b.x)(b.y - a.y). The steps of inputs in range are
// multiples of 2^-73 below 2^64, so only the two products and their difference need a
// range check besides the exact sums.
inline bool turn(const Vec4& a, const Vec4& b, const Vec4& c, std::uint32_t& out) {
  if (!rounds_to_nearest()) return false;
  __m128i good = _mm_set1_epi32(-1);
  const Wide to = widen(Vec4{b.x, b.y, c.x, c.y}, good), from = widen(Vec4{a.x, a.y, b.x, b.y}, good);
  Pair inexact = _mm_setzero_pd();
  const Pair first = add(to.lo, negated(from.lo), inexact), second = add(to.hi, negated(from.hi), inexact);
  // (first.x, second.x) times (second.y, first.y).
  const Pair m = mul(_mm_unpacklo_pd(first, second), _mm_unpackhi_pd(second, first));
  const Pair d = add(m, negated(_mm_shuffle_pd(m, m, 1)), inexact);  // lane 0: m1 - m2
  inexact = _mm_or_pd(inexact, _mm_or_pd(outside_console(m), outside_console(d)));
  if (!all_exact(good, inexact)) return false;
  out = narrow(d, d).x;
  return true;
}

// Pairs for whole chains of console operations (the arc tangents and sine-cosine pairs of
// many values at once). Here sums are not required to be exact: one whose double sum
// rounded is worked out as add does it. With the operands 28 binades apart or closer the
// double sum is exact and dropping its low bits truncates it; farther apart, the double
// sum lands on the larger operand or between it and its neighbour towards zero, and
// only the first of those, with the signs differing, needs the pattern one less. The
// caller keeps every value of a chain zero or within the console's exponents 1 to 254,
// which is why these take no clamp.

// Two patterns as a pair; each must be zero-clean (no fraction bits under a zero
// exponent) and below exponent 255, which converts exactly.
inline Pair pair_of(std::uint32_t a, std::uint32_t b) {
  const __m128i v = _mm_set_epi32(0, 0, static_cast<int>(b), static_cast<int>(a));
  return _mm_cvtps_pd(_mm_castsi128_ps(v));
}

inline void patterns_of(Pair x, std::uint32_t& a, std::uint32_t& b) {
  const __m128i v = _mm_castps_si128(_mm_cvtpd_ps(x));
  a = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
  b = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 1)));
}

// All ones in the lanes whose sign bit is set.
inline Pair negative_lanes(Pair x) {
  return _mm_castsi128_pd(_mm_shuffle_epi32(_mm_srai_epi32(_mm_castpd_si128(x), 31), 0xF5));
}

// The lanes of `yes` where the flags are raised, of `no` elsewhere.
inline Pair select(Pair flags, Pair yes, Pair no) {
  return _mm_or_pd(_mm_and_pd(flags, yes), _mm_andnot_pd(flags, no));
}

// add for any two operands of a chain, zeros included (their rules are the host's own in
// the default rounding direction).
inline Pair sum(Pair x, Pair y) {
  const Pair s = _mm_add_pd(x, y);
  const Pair zero = _mm_setzero_pd();
  const Pair absorbed = _mm_and_pd(_mm_or_pd(_mm_cmpeq_pd(s, x), _mm_cmpeq_pd(s, y)),
                                   _mm_and_pd(_mm_cmpneq_pd(x, zero), _mm_cmpneq_pd(y, zero)));
  const Pair borrow = _mm_and_pd(absorbed, negative_lanes(_mm_xor_pd(x, y)));
  const __m128i unit = _mm_and_si128(_mm_castpd_si128(borrow), _mm_set1_epi64x(std::int64_t{1} << 29));
  return _mm_castsi128_pd(_mm_sub_epi64(_mm_castpd_si128(truncated(s)), unit));
}

// add where the double sum needs no borrow: operands of one sign (the larger operand is
// already the truncated sum when the smaller is absorbed), or a sum known to be exact
// (operands close together, or one of them a zero, which leaves the other unchanged).
inline Pair sum_alike(Pair x, Pair y) { return truncated(_mm_add_pd(x, y)); }

inline Pair difference(Pair x, Pair y) { return sum(x, negated(y)); }

// div for non-zero divisors. A quotient that is not a whole number of its last place lies
// more than 2^-24 of that place away from one, far beyond the double's rounding, so
// truncating the double quotient gives the exact one's truncation.
inline Pair quotient(Pair x, Pair y) { return truncated(_mm_div_pd(x, y)); }

// sqrt: the root of a 24-bit significand is a whole 24-bit number or lies more than 2^-25
// of its last place from one, so the double root truncates to the console's.
inline Pair root(Pair x) { return truncated(_mm_sqrt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), x))); }

inline Pair magnitude(Pair x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }
// All ones in the lanes below the bound.
inline Pair below(Pair x, double bound) { return _mm_cmplt_pd(x, _mm_set1_pd(bound)); }
// All ones in the lanes that are zeros of either sign.
inline Pair zeros(Pair x) { return _mm_cmpeq_pd(x, _mm_setzero_pd()); }
// x with its sign flipped in the lanes where the flags are raised.
inline Pair flipped(Pair x, Pair flags) { return _mm_xor_pd(x, _mm_and_pd(flags, _mm_set1_pd(-0.0))); }
inline Pair both(Pair a, Pair b) { return _mm_and_pd(a, b); }
inline Pair but_not(Pair a, Pair b) { return _mm_andnot_pd(b, a); }
// The pattern in both lanes; the callers' patterns are constants, so this folds to a load.
inline Pair constant(const Pair&, std::uint32_t pattern) {
  return _mm_set1_pd(static_cast<double>(std::bit_cast<float>(pattern)));
}

// N pairs side by side. The chains above are long and each step waits for the one before,
// so a group of independent pairs, every operation done for all of them before the next,
// keeps the host's units busy where one pair would leave them waiting.
template <int N>
struct Group {
  Pair v[N];
};

template <int N, typename F, typename... G>
Group<N> lifted(F f, const G&... g) {
  Group<N> r;
  for (int i = 0; i < N; ++i) r.v[i] = f(g.v[i]...);
  return r;
}

template <int N>
Group<N> mul(const Group<N>& x, const Group<N>& y) {
  return lifted<N>([](Pair a, Pair b) { return mul(a, b); }, x, y);
}
template <int N>
Group<N> sum(const Group<N>& x, const Group<N>& y) {
  return lifted<N>([](Pair a, Pair b) { return sum(a, b); }, x, y);
}
template <int N>
Group<N> sum_alike(const Group<N>& x, const Group<N>& y) {
  return lifted<N>([](Pair a, Pair b) { return sum_alike(a, b); }, x, y);
}
template <int N>
Group<N> difference(const Group<N>& x, const Group<N>& y) {
  return lifted<N>([](Pair a, Pair b) { return difference(a, b); }, x, y);
}
template <int N>
Group<N> quotient(const Group<N>& x, const Group<N>& y) {
  return lifted<N>([](Pair a, Pair b) { return quotient(a, b); }, x, y);
}
template <int N>
Group<N> flipped(const Group<N>& x, const Group<N>& y) {
  return lifted<N>([](Pair a, Pair b) { return flipped(a, b); }, x, y);
}
template <int N>
Group<N> both(const Group<N>& x, const Group<N>& y) {
  return lifted<N>([](Pair a, Pair b) { return both(a, b); }, x, y);
}
template <int N>
Group<N> but_not(const Group<N>& x, const Group<N>& y) {
  return lifted<N>([](Pair a, Pair b) { return but_not(a, b); }, x, y);
}
template <int N>
Group<N> root(const Group<N>& x) {
  return lifted<N>([](Pair a) { return root(a); }, x);
}
template <int N>
Group<N> magnitude(const Group<N>& x) {
  return lifted<N>([](Pair a) { return magnitude(a); }, x);
}
template <int N>
Group<N> zeros(const Group<N>& x) {
  return lifted<N>([](Pair a) { return zeros(a); }, x);
}
template <int N>
Group<N> negative_lanes(const Group<N>& x) {
  return lifted<N>([](Pair a) { return negative_lanes(a); }, x);
}
template <int N>
Group<N> negated(const Group<N>& x) {
  return lifted<N>([](Pair a) { return negated(a); }, x);
}

// The g-th pair of a group, or the pair itself, for work done pair by pair.
inline Pair& pair_at(Pair& x, int) { return x; }
template <int N>
Pair& pair_at(Group<N>& x, int g) {
  return x.v[g];
}
template <typename F>
void each_pair(Pair x, F f) {
  f(0, x);
}
template <int N, typename F>
void each_pair(const Group<N>& x, F f) {
  for (int g = 0; g < N; ++g) f(g, x.v[g]);
}

template <int N>
Group<N> below(const Group<N>& x, double bound) {
  return lifted<N>([bound](Pair a) { return below(a, bound); }, x);
}
template <int N>
Group<N> select(const Group<N>& flags, const Group<N>& x, const Group<N>& y) {
  return lifted<N>([](Pair f, Pair a, Pair b) { return select(f, a, b); }, flags, x, y);
}
template <int N>
Group<N> constant(const Group<N>&, std::uint32_t pattern) {
  Group<N> r;
  for (int i = 0; i < N; ++i) r.v[i] = constant(r.v[i], pattern);
  return r;
}

// A product's console value where it may fall below the console's range: a magnitude
// under 2^-126 is a zero of its sign. A chain of products whose last factors are below
// 1.0 needs it only at its end: a step that fell below 2^-126 leaves every later step
// there, and the console's zero keeps the sign the host's product keeps.
inline Pair flushed(Pair x) { return select(below(magnitude(x), 0x1p-126), _mm_and_pd(x, _mm_set1_pd(-0.0)), x); }
template <int N>
Group<N> flushed(const Group<N>& x) {
  return lifted<N>([](Pair a) { return flushed(a); }, x);
}

// sin_cos of angles that sin_cos_takes accepts, zero-exponent ones put in as +0, as
// sin_cos's own steps, for a pair or a group. Only the terms of t^7 and t^9 can leave the
// console's range, and only for a t below 2^-8, where u is below 1.0.
template <typename V>
void sin_cos_of(const V& x, V& sin, V& cos) {
  auto splat = [&](std::uint32_t pattern) { return constant(x, pattern); };
  const V t = difference(splat(kHalfPi), magnitude(x));
  const V u = mul(t, t);
  const V p0 = mul(mul(splat(kCos1), t), u);
  const V p1 = mul(mul(mul(splat(kCos2), t), u), u);
  const V p2 = flushed(mul(mul(mul(mul(splat(kCos3), t), u), u), u));
  const V p3 = flushed(mul(mul(mul(mul(mul(splat(kCos4), t), u), u), u), u));
  cos = sum(sum(sum(sum(t, p0), p1), p2), p3);
  const V r = root(difference(splat(kOne), mul(cos, cos)));
  // The sine takes a negative angle's sign unless it is zero, which stays +0.
  sin = flipped(r, but_not(negative_lanes(x), zeros(r)));
}

#else

// Hosts without the base vector instructions take the scalar operations.
inline bool apply(const Mat4&, const Vec4&, Vec4&) { return false; }
inline bool product(const Mat4&, const Mat4&, Mat4&) { return false; }
inline bool rounds_to_nearest() { return false; }
inline bool turned_lanes(const Vec4&, const Vec4&, const Vec4&, const Vec4&, std::uint32_t, std::uint32_t, Vec4&) {
  return false;
}
inline bool turned_lanes_at_nearest(const Vec4&, const Vec4&, const Vec4&, const Vec4&, std::uint32_t, std::uint32_t,
                                    Vec4&) {
  return false;
}
inline bool cos_terms(std::uint32_t, std::uint32_t, const std::uint32_t (&)[4], std::uint32_t (&)[4]) { return false; }
inline bool turn(const Vec4&, const Vec4&, const Vec4&, std::uint32_t&) { return false; }

#endif

}  // namespace tovel::ps2f::lanes

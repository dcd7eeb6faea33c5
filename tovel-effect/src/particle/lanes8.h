#pragma once
// Eight console floats side by side in the host's vector lanes, for the particle frame's
// thousands of sums. A lane holds a console float as the host double of the same value.
// The callers keep every input a clean zero or of an exponent from 90 to 170 (2^-37 to
// below 2^44), so that each value of their chains is a multiple of 2^-120 far inside the
// console's range. Then a product of two 24-bit significands is exact in a double, and
// clearing its low 29 fraction bits truncates it as the console does. A sum is exact
// when its operands lie 28 binades apart or closer, and then clearing those bits
// truncates it; farther apart, the double sum lands on the larger operand or its
// neighbour towards zero, and only the first, with the signs differing, needs the
// pattern one below. A quotient off the 24-bit grid lies more than 2^-24 of a step from
// it, and a 24-bit square root too, far beyond the double's rounding, so truncating the
// double's gives the console's. The zero sums (two zeros, an exact cancellation) take
// add's signs in the host's default rounding direction only, which the callers check
// first. Hosts without the base vector instructions have none of this, and their
// callers take the one-at-a-time path, to the same bits.
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovel::effect::lanes8 {

inline constexpr std::size_t kLanes = 8;
using Column = std::uint32_t[kLanes];

inline constexpr std::uint32_t kLowest = 90, kHighest = 170;
inline constexpr std::uint32_t kNothing = 0x80000000u;  // -0

// Whether the sums 1 + 0.75 ulp and -1 - 0.75 ulp, made at run time, land where only
// rounding to nearest puts them.
inline bool host_rounds_to_nearest() {
  volatile double one = 1.0, nudge = 0x1.8p-53;
  const double up = one + nudge, down = -one - nudge;
  return up == 1.0 + 0x1p-52 && down == -1.0 - 0x1p-52;
}

inline bool pattern_takes(std::uint32_t v) {
  const std::uint32_t m = v & 0x7FFFFFFFu, e = m >> 23;
  return m == 0 || (e >= kLowest && e <= kHighest);
}

#if defined(__SSE2__)

// Eight lanes as four pairs of doubles, or of flags (all ones where raised).
struct L {
  __m128d p[4];
};

template <typename F, typename... A>
inline L each(F f, const A&... a) {
  L r;
  for (int i = 0; i < 4; ++i) r.p[i] = f(a.p[i]...);
  return r;
}

// A column of patterns as lanes, its lanes that the range does not take as +0; `good`
// loses those lanes (bit k for lane k). The column was just written word by word, so it
// is gathered word by word too: a wide load of narrow stores still in flight waits for
// them to reach the cache.
inline L wide(const Column& a, unsigned& good) {
  L r;
  for (int h = 0; h < 2; ++h) {
    const auto word = [&a, h](int i) { return static_cast<int>(a[std::size_t(4 * h + i)]); };
    const __m128i v = _mm_set_epi32(word(3), word(2), word(1), word(0));
    const __m128i m = _mm_and_si128(v, _mm_set1_epi32(0x7FFFFFFF));
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(m, _mm_set1_epi32(int(kLowest << 23) - 1)),
                                         _mm_cmplt_epi32(m, _mm_set1_epi32(int((kHighest + 1) << 23))));
    const __m128i ok = _mm_or_si128(inside, _mm_cmpeq_epi32(m, _mm_setzero_si128()));
    good &= unsigned(_mm_movemask_ps(_mm_castsi128_ps(ok))) << (4 * h) | ~(0xFu << (4 * h));
    const __m128 f = _mm_castsi128_ps(_mm_and_si128(v, ok));
    r.p[2 * h] = _mm_cvtps_pd(f);
    r.p[2 * h + 1] = _mm_cvtps_pd(_mm_movehl_ps(f, f));
  }
  return r;
}

inline void narrow(const L& x, Column& out) {
  for (int h = 0; h < 2; ++h) {
    const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(x.p[2 * h]), _mm_cvtpd_ps(x.p[2 * h + 1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * h), _mm_castps_si128(f));
  }
}

// The lanes' flags as bits, lane k in bit k.
inline unsigned bits(const L& flags) {
  unsigned r = 0;
  for (int i = 0; i < 4; ++i) r |= unsigned(_mm_movemask_pd(flags.p[i])) << (2 * i);
  return r;
}

inline L splat(std::uint32_t pattern) {
  const __m128d v = _mm_set1_pd(double(std::bit_cast<float>(pattern)));
  return {{v, v, v, v}};
}

inline __m128d truncated(__m128d x) {
  return _mm_and_pd(x, _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(~((std::uint64_t{1} << 29) - 1)))));
}

// add for any two operands of the chain.
inline __m128d sum2(__m128d x, __m128d y) {
  const __m128d s = _mm_add_pd(x, y), zero = _mm_setzero_pd();
  const __m128d absorbed = _mm_and_pd(_mm_or_pd(_mm_cmpeq_pd(s, x), _mm_cmpeq_pd(s, y)),
                                      _mm_and_pd(_mm_cmpneq_pd(x, zero), _mm_cmpneq_pd(y, zero)));
  const __m128i differ = _mm_shuffle_epi32(_mm_srai_epi32(_mm_castpd_si128(_mm_xor_pd(x, y)), 31), 0xF5);
  const __m128i unit = _mm_and_si128(_mm_and_si128(_mm_castpd_si128(absorbed), differ),
                                     _mm_set1_epi64x(std::int64_t{1} << 29));
  return _mm_castsi128_pd(_mm_sub_epi64(_mm_castpd_si128(truncated(s)), unit));
}

inline L sum(const L& x, const L& y) { return each(sum2, x, y); }
inline L difference(const L& x, const L& y) {
  return each([](__m128d a, __m128d b) { return sum2(a, _mm_xor_pd(b, _mm_set1_pd(-0.0))); }, x, y);
}
inline L mul(const L& x, const L& y) {
  return each([](__m128d a, __m128d b) { return truncated(_mm_mul_pd(a, b)); }, x, y);
}
inline L below(const L& x, const L& y) { return each([](__m128d a, __m128d b) { return _mm_cmplt_pd(a, b); }, x, y); }
inline L select(const L& flags, const L& yes, const L& no) {
  return each([](__m128d f, __m128d a, __m128d b) { return _mm_or_pd(_mm_and_pd(f, a), _mm_andnot_pd(f, b)); },
              flags, yes, no);
}

inline bool any(const L& flags) {
  return _mm_movemask_pd(_mm_or_pd(_mm_or_pd(flags.p[0], flags.p[1]), _mm_or_pd(flags.p[2], flags.p[3]))) != 0;
}

// add(x, c) and add(c, -x) for a frame's constant c. Against a zero the double sum is
// add's own (x itself, and -0 + +0 giving +0), and adding -0 leaves x as it was.
inline L plus(const L& x, std::uint32_t c) {
  if (c == 0) return each([](__m128d a) { return _mm_add_pd(a, _mm_setzero_pd()); }, x);
  if (c == kNothing) return x;
  return sum(x, splat(c));
}
inline L minus(const L& x, std::uint32_t c) { return plus(x, c ^ 0x80000000u); }
inline L from(std::uint32_t c, const L& x) {
  const L negated = each([](__m128d a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }, x);
  return plus(negated, c);
}

inline __m128d quotient2(__m128d x, __m128d y) { return truncated(_mm_div_pd(x, y)); }
inline L quotient(const L& x, const L& y) { return each(quotient2, x, y); }

#endif

}  // namespace tovel::effect::lanes8

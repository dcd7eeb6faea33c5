// The chain of sin_cos_batch in four-lane registers: the same operations, the same
// borrows, one register holding the doubles of four angles. See sin_cos_batch.cpp for
// why each step gives the console's bits.
#include "sin_cos_wide.h"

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
inline Quad magnitude(Quad x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }
inline Quad negated(Quad x) { return _mm256_xor_pd(x, _mm256_set1_pd(-0.0)); }
inline Quad sum_alike(Quad x, Quad y) { return truncated(_mm256_add_pd(x, y)); }

// x + y, y of x's opposite sign and smaller, or a zero: one unit less where y vanished.
inline Quad minus_smaller(Quad x, Quad y) {
  const Quad s = _mm256_add_pd(x, y);
  const Quad borrow =
      _mm256_and_pd(_mm256_cmp_pd(s, x, _CMP_EQ_OQ), _mm256_cmp_pd(y, _mm256_setzero_pd(), _CMP_NEQ_UQ));
  const __m256i unit = _mm256_and_si256(_mm256_castpd_si256(borrow), _mm256_set1_epi64x(std::int64_t{1} << 29));
  return _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(truncated(s)), unit));
}

// A zero of the product's sign below 2^-126, the console's underflow.
inline Quad flushed(Quad x) {
  const Quad tiny = _mm256_cmp_pd(magnitude(x), _mm256_set1_pd(0x1p-126), _CMP_LT_OQ);
  return _mm256_blendv_pd(x, _mm256_and_pd(x, _mm256_set1_pd(-0.0)), tiny);
}

constexpr int kQuads = 4;

}  // namespace

bool available() { return __builtin_cpu_supports("avx2"); }

unsigned sin_cos16(const std::uint32_t* angles, std::uint32_t* out) {
  constexpr std::uint32_t kHalfPi = 0x3FC90FDB, kOne = 0x3F800000;
  constexpr std::uint32_t kCos1 = 0xBE2AAAA4, kCos2 = 0x3C08873E, kCos3 = 0xB94FB21F, kCos4 = 0x362E9C14;
  Quad x[kQuads];
  unsigned missed = 0;
  for (int q = 0; q < kQuads; ++q) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(angles + 4 * q));
    const __m128i ok = _mm_cmplt_epi32(_mm_and_si128(a, _mm_set1_epi32(0x7FFFFFFF)), _mm_set1_epi32(0x40800000));
    // Zero exponents and the angles left to the caller go in as +0.
    const __m128i zero = _mm_cmpeq_epi32(_mm_and_si128(a, _mm_set1_epi32(0x7F800000)), _mm_setzero_si128());
    missed |= (~unsigned(_mm_movemask_ps(_mm_castsi128_ps(ok))) & 0xFu) << (4 * q);
    x[q] = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_andnot_si128(zero, _mm_and_si128(a, ok))));
  }
  const Quad half_pi = splat(kHalfPi), one = splat(kOne);
  const Quad c1 = splat(kCos1), c2 = splat(kCos2), c3 = splat(kCos3), c4 = splat(kCos4);
  for (int q = 0; q < kQuads; ++q) {
    const Quad t = minus_smaller(half_pi, negated(magnitude(x[q])));
    const Quad u = mul(t, t);
    const Quad p0 = mul(mul(c1, t), u);
    const Quad p1 = mul(mul(mul(c2, t), u), u);
    const Quad p2 = flushed(mul(mul(mul(mul(c3, t), u), u), u));
    const Quad p3 = flushed(mul(mul(mul(mul(mul(c4, t), u), u), u), u));
    const Quad cos = sum_alike(minus_smaller(sum_alike(minus_smaller(t, p0), p1), p2), p3);
    const Quad r = truncated(_mm256_sqrt_pd(magnitude(minus_smaller(one, negated(mul(cos, cos))))));
    // The sine takes a negative angle's sign unless it is zero, which stays +0.
    const Quad flip = _mm256_and_pd(_mm256_and_pd(x[q], _mm256_set1_pd(-0.0)),
                                    _mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_NEQ_UQ));
    const __m128 s = _mm256_cvtpd_ps(_mm256_xor_pd(r, flip)), c = _mm256_cvtpd_ps(cos);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * q), _mm_castps_si128(_mm_unpacklo_ps(s, c)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * q + 4), _mm_castps_si128(_mm_unpackhi_ps(s, c)));
  }
  return missed;
}

#else

bool available() { return false; }
unsigned sin_cos16(const std::uint32_t*, std::uint32_t*) { return 0xFFFFu; }

#endif

}  // namespace tovel::ps2f::wide

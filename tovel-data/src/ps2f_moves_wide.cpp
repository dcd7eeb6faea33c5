// A magic circle's ring moves a hundred particles along their own x axes every frame; four
// at a time, each component of the four in one register, is twice the two-lane pace.
#include "ps2f_moves_wide.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include "ps2f_lanes.h"
#include "ps2f_quads.h"

namespace tovel::ps2f::wide {
namespace {

#define TOVEL_WIDE __attribute__((target("avx2")))

using quads::Quad;
using quads::mul;
using quads::sum;
using quads::truncated;

// lanes::in_range of eight patterns at once: all ones where a pattern is a clean zero or
// has an exponent from 77 to 189.
TOVEL_WIDE inline __m256i in_range(__m256i a) {
  const __m256i magnitude = _mm256_and_si256(a, _mm256_set1_epi32(0x7FFFFFFF));
  const __m256i zero = _mm256_cmpeq_epi32(magnitude, _mm256_setzero_si256());
  const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(magnitude, _mm256_set1_epi32((77 << 23) - 1)),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(190 << 23), magnitude));
  return _mm256_or_si256(zero, inside);
}

// The four vectors' patterns as four columns, x of the four first; `good` loses the lanes
// outside the range.
struct Columns {
  __m128 c[4];
};
TOVEL_WIDE inline Columns columns(const Vec4& a, const Vec4& b, const Vec4& c, const Vec4& d, __m256i& good,
                                  bool checked) {
  __m128i v[4] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(&a)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(&d))};
  if (checked) {
    good = _mm256_and_si256(good, in_range(_mm256_set_m128i(v[1], v[0])));
    good = _mm256_and_si256(good, in_range(_mm256_set_m128i(v[3], v[2])));
  } else {
    // Only the signs count: zeros of those signs.
    for (__m128i& lane : v) lane = _mm_and_si128(lane, _mm_set1_epi32(INT32_MIN));
  }
  __m128 r0 = _mm_castsi128_ps(v[0]), r1 = _mm_castsi128_ps(v[1]), r2 = _mm_castsi128_ps(v[2]),
         r3 = _mm_castsi128_ps(v[3]);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  return {{r0, r1, r2, r3}};
}

// Whether all four matrices are turned identities, as a ring's particles hold: row 3 is
// (+0, +0, +0, 1.0) and row 0's w has a zero exponent. With a w of 1.0 the x, y and z of
// such a move are row 0's product, a zero one as +0 (row 3 adds a +0 to it and the other
// rows only zeros), and w is 1.0.
TOVEL_WIDE inline bool turned_identities(const Mat4* const* m, std::uint32_t w) {
  if (w != kOne) return false;
  const __m128i plain = _mm_set_epi32(static_cast<int>(kOne), 0, 0, 0);
  __m128i same = _mm_set1_epi32(-1);
  std::uint32_t w0 = 0;
  for (int k = 0; k < 4; ++k) {
    same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&(*m[k])[3])), plain));
    w0 |= (*m[k])[0].w;
  }
  return _mm_movemask_epi8(same) == 0xFFFF && (w0 & 0x7F800000u) == 0;
}

// x_moves4 for four turned identities and a w of 1.0: only row 0 and the starts are read.
// Inline, so that a run of groups makes its constants once.
TOVEL_WIDE __attribute__((always_inline)) inline bool turned_x_moves4(const Mat4* const* m, const std::uint32_t* x,
                                                                       const std::uint32_t* lift,
                                                                       const Vec4* const* from, Vec4* const* out) {
  __m256i good = _mm256_set1_epi32(-1);
  const Columns r0 = columns((*m[0])[0], (*m[1])[0], (*m[2])[0], (*m[3])[0], good, true);
  const Columns f = columns(*from[0], *from[1], *from[2], *from[3], good, true);
  const __m128i steps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
  const __m128i lifts = lift ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(lift)) : _mm_setzero_si128();
  good = _mm256_and_si256(good, in_range(_mm256_set_m128i(lifts, steps)));
  if (_mm256_movemask_epi8(good) != -1) return false;
  const Quad wx = _mm256_cvtps_pd(_mm_castsi128_ps(steps));
  const Quad zero = _mm256_setzero_pd();
  __m128 moved[4];
  for (int c = 0; c < 3; ++c) {
    const Quad product = mul(_mm256_cvtps_pd(r0.c[c]), wx);
    const Quad lane = _mm256_and_pd(product, _mm256_cmp_pd(product, zero, _CMP_NEQ_UQ));
    Quad to = sum(_mm256_cvtps_pd(f.c[c]), lane);
    if (c == 2 && lift) to = sum(to, _mm256_cvtps_pd(_mm_castsi128_ps(lifts)));
    moved[c] = _mm256_cvtpd_ps(to);
  }
  moved[3] = _mm256_cvtpd_ps(sum(_mm256_cvtps_pd(f.c[3]), _mm256_set1_pd(1.0)));
  _MM_TRANSPOSE4_PS(moved[0], moved[1], moved[2], moved[3]);
  for (int k = 0; k < 4; ++k) _mm_storeu_ps(reinterpret_cast<float*>(out[k]), moved[k]);
  return true;
}

// x_moves4 once the rounding is known to be to nearest.
TOVEL_WIDE __attribute__((always_inline)) inline bool nearest_x_moves4(const Mat4* const* m, const std::uint32_t* x,
                                                                        std::uint32_t w, const std::uint32_t* lift,
                                                                        const Vec4* const* from, Vec4* const* out) {
  if (turned_identities(m, w)) return turned_x_moves4(m, x, lift, from, out);
  __m256i good = _mm256_set1_epi32(-1);
  const Columns r0 = columns((*m[0])[0], (*m[1])[0], (*m[2])[0], (*m[3])[0], good, true);
  const Columns r3 = columns((*m[0])[3], (*m[1])[3], (*m[2])[3], (*m[3])[3], good, true);
  const Columns f = columns(*from[0], *from[1], *from[2], *from[3], good, true);
  const __m128i steps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
  const __m128i lifts = lift ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(lift)) : _mm_setzero_si128();
  good = _mm256_and_si256(good, in_range(_mm256_set_m128i(lifts, steps)));
  good = _mm256_and_si256(good, in_range(_mm256_set1_epi32(static_cast<int>(w))));
  if (_mm256_movemask_epi8(good) != -1) return false;
  // The sign rows take no check.
  const Columns s1 = columns((*m[0])[1], (*m[1])[1], (*m[2])[1], (*m[3])[1], good, false);
  const Columns s2 = columns((*m[0])[2], (*m[1])[2], (*m[2])[2], (*m[3])[2], good, false);
  const Quad wx = _mm256_cvtps_pd(_mm_castsi128_ps(steps));
  const Quad ww = _mm256_set1_pd(static_cast<double>(std::bit_cast<float>(w)));
  __m128 moved[4];
  for (int c = 0; c < 4; ++c) {
    // The row 0 product, the zero terms of rows 1 and 2 added exactly (only a zero product
    // takes their signs), row 3's product, then the start.
    const Quad turned = _mm256_add_pd(_mm256_add_pd(mul(_mm256_cvtps_pd(r0.c[c]), wx), _mm256_cvtps_pd(s1.c[c])),
                                      _mm256_cvtps_pd(s2.c[c]));
    const Quad lane = sum(turned, mul(_mm256_cvtps_pd(r3.c[c]), ww));
    Quad to = sum(_mm256_cvtps_pd(f.c[c]), lane);
    if (c == 2 && lift) to = sum(to, _mm256_cvtps_pd(_mm_castsi128_ps(lifts)));
    moved[c] = _mm256_cvtpd_ps(to);
  }
  _MM_TRANSPOSE4_PS(moved[0], moved[1], moved[2], moved[3]);
  for (int k = 0; k < 4; ++k) _mm_storeu_ps(reinterpret_cast<float*>(out[k]), moved[k]);
  return true;
}

}  // namespace

TOVEL_WIDE bool x_moves4(const Mat4* const* m, const std::uint32_t* x, std::uint32_t w, const std::uint32_t* lift,
                         const Vec4* const* from, Vec4* const* out) {
  if (!lanes::rounds_to_nearest()) return false;
  return nearest_x_moves4(m, x, w, lift, from, out);
}

TOVEL_WIDE std::size_t x_moves_run(std::size_t i, std::size_t n, const Mat4* const* m, const std::uint32_t* x,
                                   std::uint32_t w, const std::uint32_t* lift, Vec4* const* points) {
  if (!lanes::rounds_to_nearest()) return i;
  for (; i + 4 <= n; i += 4) {
    if (!nearest_x_moves4(m + i, x + i, w, lift ? lift + i : nullptr, points + i, points + i)) return i;
  }
  return i;
}

}  // namespace tovel::ps2f::wide

#else

namespace tovel::ps2f::wide {

bool x_moves4(const Mat4* const*, const std::uint32_t*, std::uint32_t, const std::uint32_t*, const Vec4* const*,
              Vec4* const*) {
  return false;
}

std::size_t x_moves_run(std::size_t i, std::size_t, const Mat4* const*, const std::uint32_t*, std::uint32_t,
                        const std::uint32_t*, Vec4* const*) {
  return i;
}

}  // namespace tovel::ps2f::wide

#endif

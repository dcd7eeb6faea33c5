// The chains of sin_cos_batch and atan2f_batch in eight-lane registers: the same
// operations in the same order, one register holding eight host floats worked toward
// zero. See turns_batch.cpp and libm_each.cpp for the chains themselves.
#include "wide_lanes.h"

#include "tovel/data/toward_zero.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace tovel::ps2f::wide {

#if defined(__AVX2__)

namespace {

// Eight console floats to a register, each as the host float of its pattern, worked with
// the host rounding toward zero, its denormal results flushed and denormal operands read
// as zeros (see toward_zero.h). Within the chains' ranges that is the console's
// arithmetic: a product, a quotient or a root is the exact one truncated to 24 bits, as
// the console's, and so is a sum, the console's borrow where a term vanishes into the
// other included, since the exact sum truncated is one unit less then too. A result
// below 2^-126 is a zero of its sign, and the chains never reach the top binade, where
// the two would part.
using Oct = __m256;

inline Oct splat(std::uint32_t pattern) { return _mm256_castsi256_ps(_mm256_set1_epi32(std::int32_t(pattern))); }
inline Oct magnitude(Oct x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }
inline Oct select(Oct flags, Oct yes, Oct no) { return _mm256_blendv_ps(no, yes, flags); }
// x with its sign flipped where `flags` is all ones.
inline Oct flipped(Oct x, Oct flags) { return _mm256_xor_ps(x, _mm256_and_ps(flags, _mm256_set1_ps(-0.0f))); }
inline Oct negative_lanes(Oct x) {
  return _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_setzero_si256(), _mm256_castps_si256(x)));
}
inline __m256i load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
// Four patterns in the low half, the high half zeros.
inline __m256i load_half(const std::uint32_t* p) {
  return _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline unsigned lanes_of(__m256i flags) { return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(flags))); }

// The sines and cosines of eight angles, `half` when only the low four are wanted; the
// bits of the angles left to the caller.
unsigned sin_cos_oct(const std::uint32_t* angles, std::uint32_t* out, bool half) {
  constexpr std::uint32_t kHalfPi = 0x3FC90FDB, kOne = 0x3F800000;
  constexpr std::uint32_t kCos1 = 0xBE2AAAA4, kCos2 = 0x3C08873E, kCos3 = 0xB94FB21F, kCos4 = 0x362E9C14;
  const __m256i a = half ? load_half(angles) : load(angles);
  const __m256i ok =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(0x40800000), _mm256_and_si256(a, _mm256_set1_epi32(0x7FFFFFFF)));
  // Zero exponents and the angles left to the caller go in as +0.
  const __m256i zero = _mm256_cmpeq_epi32(_mm256_and_si256(a, _mm256_set1_epi32(0x7F800000)), _mm256_setzero_si256());
  const Oct x = _mm256_castsi256_ps(_mm256_andnot_si256(zero, _mm256_and_si256(a, ok)));
  const Oct t = _mm256_sub_ps(splat(kHalfPi), magnitude(x));
  const Oct u = _mm256_mul_ps(t, t);
  const Oct p0 = _mm256_mul_ps(_mm256_mul_ps(splat(kCos1), t), u);
  const Oct p1 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(splat(kCos2), t), u), u);
  const Oct p2 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(splat(kCos3), t), u), u), u);
  const Oct p3 =
      _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(splat(kCos4), t), u), u), u), u);
  const Oct cos = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_add_ps(t, p0), p1), p2), p3);
  const Oct r = _mm256_sqrt_ps(magnitude(_mm256_sub_ps(splat(kOne), _mm256_mul_ps(cos, cos))));
  // The sine takes a negative angle's sign unless it is zero, which stays +0.
  const Oct sin = flipped(r, _mm256_andnot_ps(_mm256_cmp_ps(r, _mm256_setzero_ps(), _CMP_EQ_OQ), negative_lanes(x)));
  const Oct low = _mm256_unpacklo_ps(sin, cos), high = _mm256_unpackhi_ps(sin, cos);
  _mm256_storeu_ps(reinterpret_cast<float*>(out), _mm256_permute2f128_ps(low, high, 0x20));
  if (!half) _mm256_storeu_ps(reinterpret_cast<float*>(out + 8), _mm256_permute2f128_ps(low, high, 0x31));
  return ~lanes_of(ok) & (half ? 0xFu : 0xFFu);
}

// atanf of quotients from 2^-60 to 2^63, as atanf's own steps: each lane's interval is
// the last of its bounds it reaches, its constants blended in bound by bound. From 2^34 on
// atanf answers with its last interval's two parts summed; below that its terms may fall
// out of the console's range, where the flushed host floats drop them just as it did.
inline Oct atanf_lanes(Oct q) {
  constexpr std::uint32_t aT[11] = {0x3EAAAAAB, 0xBE4CCCCD, 0x3E124925, 0xBDE38E38, 0x3DBA2E6E, 0xBD9D8795,
                                    0x3D886B35, 0xBD6EF16B, 0x3D4BDA59, 0xBD15A221, 0x3C8569D7};
  struct Interval {
    float a, b, c, d;
    std::uint32_t hi, lo;
  };
  static constexpr float kBounds[4] = {0.4375f, 0.6875f, 1.1875f, 2.4375f};
  static constexpr Interval kIntervals[5] = {
      {1, 0, 1, 0, 0, 0},
      {2, 1, 2, 1, 0x3EED6338u, 0x31AC3769u},
      {1, 1, 1, 1, 0x3F490FDAu, 0x33222168u},
      {1, 1.5f, 1, 1.5f, 0x3F7B985Eu, 0x33140FB4u},
      {0, 1, 0, 1, 0x3FC90FDAu, 0x33A22168u},
  };
  Oct a = _mm256_set1_ps(kIntervals[0].a), b = _mm256_set1_ps(kIntervals[0].b), c = _mm256_set1_ps(kIntervals[0].c),
      d = _mm256_set1_ps(kIntervals[0].d), hi = splat(kIntervals[0].hi), lo = splat(kIntervals[0].lo);
  for (int k = 0; k < 4; ++k) {
    const Oct past = _mm256_cmp_ps(q, _mm256_set1_ps(kBounds[k]), _CMP_GE_OQ);
    const Interval& next = kIntervals[k + 1];
    a = select(past, _mm256_set1_ps(next.a), a);
    b = select(past, _mm256_set1_ps(next.b), b);
    c = select(past, _mm256_set1_ps(next.c), c);
    d = select(past, _mm256_set1_ps(next.d), d);
    hi = select(past, splat(next.hi), hi);
    lo = select(past, splat(next.lo), lo);
  }
  const Oct x = _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(a, q), b), _mm256_add_ps(c, _mm256_mul_ps(d, q)));
  const Oct z = _mm256_mul_ps(x, x);
  const Oct w = _mm256_mul_ps(z, z);
  const auto step = [&](std::uint32_t k, Oct inner) { return _mm256_add_ps(splat(k), _mm256_mul_ps(w, inner)); };
  const Oct s1 = _mm256_mul_ps(z, step(aT[0], step(aT[2], step(aT[4], step(aT[6], step(aT[8], splat(aT[10])))))));
  const Oct s2 = _mm256_mul_ps(w, step(aT[1], step(aT[3], step(aT[5], step(aT[7], splat(aT[9]))))));
  const Oct r =
      _mm256_sub_ps(hi, _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(x, _mm256_add_ps(s1, s2)), lo), x));
  // Below 2^-29 atanf returns its argument.
  const Oct steep = _mm256_add_ps(splat(kIntervals[4].hi), splat(kIntervals[4].lo));
  return select(_mm256_cmp_ps(q, _mm256_set1_ps(0x1p-29f), _CMP_LT_OQ), q,
                select(_mm256_cmp_ps(q, _mm256_set1_ps(0x1p34f), _CMP_GE_OQ), steep, r));
}

// The points the chain takes: exponents 70 to 184, y at most 62 binades above x and at
// most 59 below it.
inline __m256i atan2_taken(__m256i y, __m256i x) {
  const auto exponent = [](__m256i v) { return _mm256_and_si256(_mm256_srli_epi32(v, 23), _mm256_set1_epi32(0xFF)); };
  const __m256i ey = exponent(y), ex = exponent(x);
  const auto within = [](__m256i e) {
    return _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(70), e),
                               _mm256_cmpgt_epi32(_mm256_set1_epi32(185), e));
  };
  const __m256i gap = _mm256_sub_epi32(ey, ex);
  const __m256i close = _mm256_andnot_si256(_mm256_cmpgt_epi32(gap, _mm256_set1_epi32(62)),
                                            _mm256_cmpgt_epi32(gap, _mm256_set1_epi32(-60)));
  return _mm256_and_si256(_mm256_and_si256(within(ey), within(ex)), close);
}

// atan2f of eight points, `half` when only the low four are wanted. A zero y (any pattern
// of exponent 0) gives itself where x's sign is clear and a half turn of y's sign where it
// is set; then a zero x gives a quarter turn of y's sign. The points the chain does not
// take go in as 1.0 over 1.0 and their bits come back to the caller.
unsigned atan2f_oct(const std::uint32_t* y, const std::uint32_t* x, std::uint32_t* out, bool half) {
  constexpr std::uint32_t kPi = 0x40490FDA, kPiLo = 0x34222168;
  const __m256i one = _mm256_set1_epi32(0x3F800000);
  const __m256i py = half ? load_half(y) : load(y), px = half ? load_half(x) : load(x);
  const __m256i ok = atan2_taken(py, px);
  const Oct wy = _mm256_castsi256_ps(_mm256_blendv_epi8(one, py, ok));
  const Oct wx = _mm256_castsi256_ps(_mm256_blendv_epi8(one, px, ok));
  // A y more than 60 binades above x (by their patterns) turns by the runtime's quarter
  // turn, one place above pi/2, whatever the quotient.
  const __m256i magnitudes = _mm256_set1_epi32(0x7FFFFFFF);
  const __m256i k = _mm256_sub_epi32(_mm256_and_si256(py, magnitudes), _mm256_and_si256(px, magnitudes));
  const Oct upright = _mm256_castsi256_ps(_mm256_cmpgt_epi32(k, _mm256_set1_epi32(0x1E7FFFFF)));
  const Oct z = select(upright, splat(0x3FC90FDC), atanf_lanes(magnitude(_mm256_div_ps(wy, wx))));
  // pi - (z - pi_lo) on the left half-plane; z on the right; negated below the axis.
  const Oct left = _mm256_sub_ps(splat(kPi), _mm256_sub_ps(z, splat(kPiLo)));
  const Oct r = flipped(select(negative_lanes(wx), left, z), negative_lanes(wy));
  const __m256i sign = _mm256_set1_epi32(std::int32_t(0x80000000u)), exponents = _mm256_set1_epi32(0x7F800000);
  const __m256i zero_y = _mm256_cmpeq_epi32(_mm256_and_si256(py, exponents), _mm256_setzero_si256());
  const __m256i zero_x = _mm256_cmpeq_epi32(_mm256_and_si256(px, exponents), _mm256_setzero_si256());
  const __m256i half_turn = _mm256_or_si256(_mm256_and_si256(py, sign), _mm256_set1_epi32(std::int32_t(kPi)));
  const __m256i by_zero_y = _mm256_blendv_epi8(py, half_turn, _mm256_srai_epi32(px, 31));
  const __m256i quarter_turn = _mm256_or_si256(_mm256_and_si256(py, sign), _mm256_set1_epi32(0x3FC90FDB));
  const __m256i zeros = _mm256_blendv_epi8(quarter_turn, by_zero_y, zero_y);
  const __m256i either = _mm256_or_si256(zero_y, zero_x);
  const Oct result = _mm256_blendv_ps(r, _mm256_castsi256_ps(zeros), _mm256_castsi256_ps(either));
  if (half)
    _mm_storeu_ps(reinterpret_cast<float*>(out), _mm256_castps256_ps128(result));
  else
    _mm256_storeu_ps(reinterpret_cast<float*>(out), result);
  return ~lanes_of(_mm256_or_si256(ok, either)) & (half ? 0xFu : 0xFFu);
}

}  // namespace

bool available() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

std::uint64_t sin_cos_quads(const std::uint32_t* angles, std::uint32_t* out, int quads) {
  const ps2f::TowardZero mode;
  std::uint64_t missed = 0;
  for (int q = 0; q < quads; q += 2)
    missed |= std::uint64_t{sin_cos_oct(angles + 4 * q, out + 8 * q, q + 1 == quads)} << (4 * q);
  return missed;
}

std::uint64_t atan2f_quads(const std::uint32_t* y, const std::uint32_t* x, std::uint32_t* out, int quads) {
  const ps2f::TowardZero mode;
  std::uint64_t missed = 0;
  for (int q = 0; q < quads; q += 2)
    missed |= std::uint64_t{atan2f_oct(y + 4 * q, x + 4 * q, out + 4 * q, q + 1 == quads)} << (4 * q);
  return missed;
}

#else

namespace {
std::uint64_t all_missed(int quads) { return quads >= 16 ? ~std::uint64_t{0} : (std::uint64_t{1} << (4 * quads)) - 1; }
}  // namespace

bool available() { return false; }
std::uint64_t sin_cos_quads(const std::uint32_t*, std::uint32_t*, int quads) { return all_missed(quads); }
std::uint64_t atan2f_quads(const std::uint32_t*, const std::uint32_t*, std::uint32_t*, int quads) {
  return all_missed(quads);
}

#endif

}  // namespace tovel::ps2f::wide

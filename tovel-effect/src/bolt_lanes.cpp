// The bolts' vector lanes: the same operations as the console's chains, in the same
// order, four console floats to a register.
#include "bolt_lanes.h"

#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/toward_zero.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tovel::effect::bolt_lanes {

#if defined(__SSE2__)
// segment_matrix for the bolt's own width of 3, in the host's vector lanes: every entry is
// a product of at most three factors, the per-unit scale, the length (a root, below 2^65)
// and the turns' sines and cosines. Only a length of exponent 255 (never a root's) needs
// the scalar chain.
bool segment_matrix_lanes(ps2f::Mat4& m, std::uint32_t length, const ps2f::SinCos& pitch, const ps2f::SinCos& heading,
                          const ps2f::Vec4& at) {
  using namespace segments::lanes;
  if ((length & 0x7F800000u) == 0x7F800000u) return false;
  const Pair h = wide(heading), p = wide(pitch);
  const Pair width = _mm_set1_pd(3.0);
  const Pair stretch = product(splat(segments::kPerUnit), splat(length));
  const Pair across_along = product(p, _mm_unpacklo_pd(width, stretch));  // (sin × 3, cos × stretch)
  const Pair along = _mm_unpackhi_pd(across_along, across_along);
  const Pair across = _mm_unpacklo_pd(across_along, across_along);
  const Pair both = _mm_set1_pd(-0.0), second = _mm_set_pd(-0.0, 0.0), first = _mm_set_pd(0.0, -0.0);
  store_rows(m, entries(product(_mm_shuffle_pd(h, h, 1), width), both),  // (cos, sin) × 3
             entries(product(h, along), second),                         // (sin, cos) × along
             entries(product(h, across), second),                        // (sin, cos) × across
             entries(product(p, _mm_unpacklo_pd(stretch, width)), first));  // (sin × stretch, cos × 3)
  m[3] = {segments::clean(at.x), segments::clean(at.y), segments::clean(at.z), ps2f::kOne};
  return true;
}
#else
bool segment_matrix_lanes(ps2f::Mat4&, std::uint32_t, const ps2f::SinCos&, const ps2f::SinCos&, const ps2f::Vec4&) {
  return false;
}
#endif

#if defined(__SSE2__)
// Four console floats to a register as host floats, worked in ps2f::TowardZero, which
// makes the host's sums and products the console's while no value reaches the top binade.
namespace quads {

using Quad = __m128;

inline Quad bits(std::uint32_t pattern) { return _mm_castsi128_ps(_mm_set1_epi32(std::int32_t(pattern))); }
inline Quad load(const std::uint32_t* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
inline void store(std::uint32_t* p, Quad v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
inline Quad select(Quad flags, Quad yes, Quad no) { return _mm_or_ps(_mm_and_ps(flags, yes), _mm_andnot_ps(flags, no)); }
// Below 2^126 in magnitude: sums of up to four such stay below the top binade.
constexpr bool small(std::uint32_t v) { return ((v >> 23) & 0xFFu) < 253; }

// WrapAxis::toward of four points' sums `sums`, their offsets `offsets`, for one origin.
inline Quad toward(const WrapAxis& axis, Quad sums, Quad offsets, std::uint32_t origin) {
  const bool low = ps2f::lt(origin, axis.mid);
  const Quad past = low ? _mm_cmplt_ps(bits(axis.high_edge), offsets) : _mm_cmplt_ps(offsets, bits(axis.low_edge));
  return select(past, _mm_add_ps(sums, bits(low ? axis.back : axis.width)), sums);
}

}  // namespace quads

// place_points four points to a register, in the ps2f::TowardZero the caller holds;
// false, with nothing written, where a value could reach the top binade. The offsets and
// turns are read two past the last, and those lanes are never kept. The steps between
// the points go to `steps`, taken from the registers rather than read back.
bool place_points_lanes(shape::Bolt& s, const Wrap& wrap, const std::uint32_t* offsets, const ps2f::SinCos* turns,
                        Steps& steps, bool wider) {
  using namespace quads;
  const ps2f::Vec4 start = s.points[0].local, end = s.points[19].local;
  for (const std::uint32_t v : {start.x, start.y, wrap.origin.x, wrap.origin.y, wrap.x.back, wrap.x.width,
                                wrap.x.low_edge, wrap.x.high_edge, wrap.y.back, wrap.y.width, wrap.y.low_edge,
                                wrap.y.high_edge})
    if (!small(v)) return false;
  const Quad none = _mm_setzero_ps(), one = bits(ps2f::kOne);
  const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), far = _mm_set1_epi32(std::int32_t(189u << 23) - 1);
  const auto past = [&](Quad v) { return _mm_cmpgt_epi32(_mm_and_si128(_mm_castps_si128(v), magnitude), far); };
  __m128i out = _mm_or_si128(past(bits(start.x)), past(bits(start.y)));
  Quad last_x = bits(start.x), last_y = bits(start.y);  // the point before each four, in lane 3
  // The four heights of points 4k + 1 to 4k + 4, the last four's two past the inner
  // points zeros.
  const auto heights = [](const std::array<std::uint32_t, kInner>& z, std::size_t g) {
    return g + 4 <= kInner ? load(z.data() + g) : _mm_castsi128_ps(_mm_setr_epi32(std::int32_t(z[g]), std::int32_t(z[g + 1]), 0, 0));
  };
  // The first sixteen points eight at a time where the host has the wider lanes.
  const std::size_t placed = wider && wide_available() ? place_points8_lanes(s, wrap, offsets, turns, steps, last_x, last_y, out) : 0;
  for (std::size_t g = placed; g < 20; g += 4) {
    const Quad first = _mm_loadu_ps(reinterpret_cast<const float*>(turns + g));
    const Quad second = _mm_loadu_ps(reinterpret_cast<const float*>(turns + g + 2));
    const Quad sin = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    const Quad cos = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
    const Quad o = load(offsets + g);
    // Each product through a sum with +0, and then onto the start.
    Quad x = _mm_add_ps(bits(start.x), _mm_add_ps(_mm_mul_ps(o, cos), none));
    Quad y = _mm_add_ps(bits(start.y), _mm_add_ps(_mm_mul_ps(o, sin), none));
    Quad wx = toward(wrap.x, _mm_add_ps(x, bits(wrap.origin.x)), x, wrap.origin.x);
    Quad wy = toward(wrap.y, _mm_add_ps(y, bits(wrap.origin.y)), y, wrap.origin.y);
    {
      // The steps onto these four points; the last four end at the end point, then +0.
      const auto onto = [&](Quad v, std::uint32_t end_lane) {
        return g + 4 <= kInner ? v : _mm_castsi128_ps(_mm_setr_epi32(_mm_cvtsi128_si32(_mm_castps_si128(v)),
                                     _mm_cvtsi128_si32(_mm_castps_si128(_mm_shuffle_ps(v, v, 1))), std::int32_t(end_lane), 0));
      };
      const Quad to_x = onto(x, end.x), to_y = onto(y, end.y);
      const auto before = [](Quad last, Quad v) {
        return _mm_shuffle_ps(_mm_shuffle_ps(last, v, _MM_SHUFFLE(0, 0, 3, 3)), v, _MM_SHUFFLE(2, 1, 2, 0));
      };
      store(steps.dx.data() + g, _mm_sub_ps(to_x, before(last_x, to_x)));
      store(steps.dy.data() + g, _mm_sub_ps(to_y, before(last_y, to_y)));
      out = _mm_or_si128(out, _mm_or_si128(past(to_x), past(to_y)));
      last_x = x;
      last_y = y;
    }
    // Turned to one point a register, each point's world then local lanes.
    Quad lz = heights(s.heights.local, g), lw = one, wz = heights(s.heights.world, g), ww = one;
    _MM_TRANSPOSE4_PS(x, y, lz, lw);
    _MM_TRANSPOSE4_PS(wx, wy, wz, ww);
    const Quad world[4] = {wx, wy, wz, ww}, local[4] = {x, y, lz, lw};
    for (std::size_t k = 0; k < 4 && g + k < kInner; ++k) {
      _mm_storeu_ps(reinterpret_cast<float*>(&s.points[g + k + 1].world), world[k]);
      _mm_storeu_ps(reinterpret_cast<float*>(&s.points[g + k + 1].local), local[k]);
    }
  }
  steps.far = _mm_movemask_epi8(out) != 0;
  return true;
}

// The steps of points placed one by one, four at a time in the ps2f::TowardZero the
// caller holds.
Steps steps_of(const shape::Bolt& s) {
  using namespace quads;
  std::array<std::uint32_t, 24> x, y;
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = k <= kSegments ? s.points[k].local.x : 0;
    y[k] = k <= kSegments ? s.points[k].local.y : 0;
  }
  Steps steps;
  for (std::size_t k = 0; k < x.size(); ++k)
    steps.far |= (x[k] & 0x7FFFFFFFu) >= (189u << 23) || (y[k] & 0x7FFFFFFFu) >= (189u << 23);
  for (std::size_t g = 0; g < 20; g += 4) {
    store(steps.dx.data() + g, _mm_sub_ps(load(x.data() + g + 1), load(x.data() + g)));
    store(steps.dy.data() + g, _mm_sub_ps(load(y.data() + g + 1), load(y.data() + g)));
  }
  return steps;
}

// The headings, the even turns of the list: a quarter turn on each, brought within a half
// turn either way as battle::normalize_angle does, four turns at a time; the pitches
// between them are kept. The list holds whole fours; the caller holds ps2f::TowardZero.
void headings_lanes(std::span<std::uint32_t> turns) {
  using namespace quads;
  constexpr std::uint32_t kHalfTurn = 0x40490FDBu, kTurn = 0x40C90FDBu;
  const Quad even = _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, -1));
  for (std::size_t i = wide_available() ? headings8_lanes(turns) : 0; i < turns.size(); i += 4) {
    const Quad t = load(turns.data() + i);
    const Quad a = _mm_add_ps(t, bits(kQuarterTurn));
    const Quad b = select(_mm_cmplt_ps(bits(kHalfTurn), a), _mm_sub_ps(a, bits(kTurn)), a);
    const Quad c = select(_mm_cmplt_ps(b, bits(kHalfTurn ^ 0x80000000u)), _mm_add_ps(b, bits(kTurn)), b);
    store(turns.data() + i, select(even, c, t));
  }
}

// The randoms' offsets, r × 2^-31 × 100 in floats, and angles, battle_angle of each, two
// or four at a time in the host's rounding as the single conversions take it; both lists
// are written two past the last.
void offsets_and_angles(const std::uint32_t* randoms, std::uint32_t* offsets, std::uint32_t* angles) {
  using namespace quads;
  const __m128d pi = _mm_set1_pd(double(3.1415927f)), scale = _mm_set1_pd(0x1p-31);
  for (std::size_t g = 0; g < 20; g += 4) {
    // Four points' randoms, split into their offsets' and their angles'; past the last
    // point, zeros.
    const Quad a = load(randoms + 2 * g), b = g + 4 < 20 ? load(randoms + 2 * g + 4) : _mm_setzero_ps();
    const __m128i r = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i t = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    store(offsets + g, _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(r), _mm_set1_ps(0x1p-31f)), _mm_set1_ps(100.0f)));
    const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(t), scale), pi));
    const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(t, 8)), scale), pi));
    store(angles + g, _mm_movelh_ps(low, high));
  }
}
#else
bool place_points_lanes(shape::Bolt&, const Wrap&, const std::uint32_t*, const ps2f::SinCos*, Steps&, bool) {
  return false;
}
Steps steps_of(const shape::Bolt&) { return {}; }
void headings_lanes(std::span<std::uint32_t> turns) {
  for (std::size_t i = 0; i < turns.size(); i += 2)
    turns[i] = battle::normalize_angle(ps2f::add(turns[i], kQuarterTurn));
}
void offsets_and_angles(const std::uint32_t* randoms, std::uint32_t* offsets, std::uint32_t* angles) {
  for (std::size_t k = 0; k < kInner; ++k) {
    offsets[k] = std::bit_cast<std::uint32_t>(float(std::int32_t(randoms[2 * k])) * 0x1p-31f * 100.0f);
    angles[k] = battle_angle(randoms[2 * k + 1]);
  }
}
#endif

#if defined(__SSE2__)
// segment_matrix for four segments of the bolt's own width at once, in the
// ps2f::TowardZero the caller holds:
// each entry the same chain of products, cut as the console cut each, and made +0 or
// negated through a sum with +0; false, with nothing written, for a length of exponent
// 255, which the host reads as no number. The start's lanes are cleaned as patterns.
bool segment_matrices_lanes(const Placement* to, const std::uint32_t* lengths, const ps2f::SinCos* turns) {
  using namespace quads;
  const __m128i length = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lengths));
  const __m128i exponents = _mm_set1_epi32(0x7F800000);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(length, exponents), exponents)) != 0) return false;
  // Heading then pitch for each segment: sin and cos of each, then turned to one lane each.
  Quad hs = _mm_loadu_ps(reinterpret_cast<const float*>(turns));
  Quad hc = _mm_loadu_ps(reinterpret_cast<const float*>(turns + 2));
  Quad ps = _mm_loadu_ps(reinterpret_cast<const float*>(turns + 4));
  Quad pc = _mm_loadu_ps(reinterpret_cast<const float*>(turns + 6));
  _MM_TRANSPOSE4_PS(hs, hc, ps, pc);
  const Quad none = _mm_setzero_ps(), three = bits(kSegmentWidth);
  Quad r0x, r0y, r0z = none, r0w = none, r1x, r1y, r1z, r1w = none, r2x, r2y, r2z, r2w = none;
  {
    const auto clean = [&](Quad v) { return _mm_add_ps(v, none); };
    const auto minus = [&](Quad v) { return _mm_add_ps(_mm_xor_ps(v, _mm_set1_ps(-0.0f)), none); };
    const Quad stretch = _mm_mul_ps(bits(segments::kPerUnit), _mm_castsi128_ps(length));
    const Quad along = _mm_mul_ps(pc, stretch), across = _mm_mul_ps(ps, three);
    r0x = minus(_mm_mul_ps(hc, three));
    r0y = minus(_mm_mul_ps(hs, three));
    r1x = clean(_mm_mul_ps(hs, along));
    r1y = minus(_mm_mul_ps(hc, along));
    r1z = minus(_mm_mul_ps(ps, stretch));
    r2x = clean(_mm_mul_ps(hs, across));
    r2y = minus(_mm_mul_ps(hc, across));
    r2z = clean(_mm_mul_ps(pc, three));
  }
  _MM_TRANSPOSE4_PS(r0x, r0y, r0z, r0w);
  _MM_TRANSPOSE4_PS(r1x, r1y, r1z, r1w);
  _MM_TRANSPOSE4_PS(r2x, r2y, r2z, r2w);
  const Quad rows[3][4] = {{r0x, r0y, r0z, r0w}, {r1x, r1y, r1z, r1w}, {r2x, r2y, r2z, r2w}};
  const __m128i one_w = _mm_set_epi32(std::int32_t(ps2f::kOne), 0, 0, 0);
  const __m128i xyz = _mm_set_epi32(0, -1, -1, -1);
  for (int k = 0; k < 4; ++k) {
    float* m = reinterpret_cast<float*>(to[k].m);
    for (int r = 0; r < 3; ++r) _mm_storeu_ps(m + 4 * r, rows[r][k]);
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to[k].from));
    const __m128i number = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(at, exponents), _mm_setzero_si128()), xyz);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m + 12), _mm_or_si128(_mm_and_si128(at, number), one_w));
  }
  return true;
}

// The same eight segments to a register where the host has the wider lanes: segments 0
// to 3 in the low halves and 4 to 7 in the high halves, each half worked as the four
// above, in the same ps2f::TowardZero, which governs the wider lanes too.
namespace octs {

#define TOVEL_BOLT_WIDE __attribute__((target("avx2")))

using Oct = __m256;

TOVEL_BOLT_WIDE inline Oct bits(std::uint32_t pattern) { return _mm256_castsi256_ps(_mm256_set1_epi32(std::int32_t(pattern))); }
// Segment k's four words in the low half and segment k + 4's in the high half.
TOVEL_BOLT_WIDE inline Oct halves(const ps2f::SinCos* turns, int k) {
  return _mm256_set_m128(_mm_loadu_ps(reinterpret_cast<const float*>(turns + 2 * (k + 4))),
                         _mm_loadu_ps(reinterpret_cast<const float*>(turns + 2 * k)));
}
TOVEL_BOLT_WIDE inline Oct select(Oct flags, Oct yes, Oct no) {
  return _mm256_or_ps(_mm256_and_ps(flags, yes), _mm256_andnot_ps(flags, no));
}
// v through a sum with +0, and negated first.
TOVEL_BOLT_WIDE inline Oct clean(Oct v) { return _mm256_add_ps(v, _mm256_setzero_ps()); }
TOVEL_BOLT_WIDE inline Oct minus(Oct v) { return clean(_mm256_xor_ps(v, _mm256_set1_ps(-0.0f))); }
// Lanes whose magnitude lies at or above 2^62.
TOVEL_BOLT_WIDE inline __m256i past(Oct v) {
  return _mm256_cmpgt_epi32(_mm256_and_si256(_mm256_castps_si256(v), _mm256_set1_epi32(0x7FFFFFFF)),
                            _mm256_set1_epi32(std::int32_t(189u << 23) - 1));
}
// WrapAxis::toward of eight points' sums `sums`, their offsets `at`, for one origin.
TOVEL_BOLT_WIDE inline Oct toward(const WrapAxis& axis, Oct sums, Oct at, std::uint32_t origin) {
  const bool low = ps2f::lt(origin, axis.mid);
  const Oct flags =
      low ? _mm256_cmp_ps(bits(axis.high_edge), at, _CMP_LT_OS) : _mm256_cmp_ps(at, bits(axis.low_edge), _CMP_LT_OS);
  return select(flags, _mm256_add_ps(sums, bits(low ? axis.back : axis.width)), sums);
}
// Sine-cosine pairs k to k + 1 in the low half and k + 4 to k + 5 in the high half.
TOVEL_BOLT_WIDE inline Oct pairs(const ps2f::SinCos* turns, std::size_t k) {
  return _mm256_set_m128(_mm_loadu_ps(reinterpret_cast<const float*>(turns + k + 4)),
                         _mm_loadu_ps(reinterpret_cast<const float*>(turns + k)));
}
TOVEL_BOLT_WIDE inline __m128 half(Oct v, std::size_t k) {
  return k < 4 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1);
}

// _MM_TRANSPOSE4_PS in each half.
TOVEL_BOLT_WIDE inline void transpose(Oct& a, Oct& b, Oct& c, Oct& d) {
  const Oct t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d), t2 = _mm256_unpackhi_ps(a, b),
            t3 = _mm256_unpackhi_ps(c, d);
  a = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
  b = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
  c = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
  d = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

}  // namespace octs

bool wide_available() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

TOVEL_BOLT_WIDE bool segment_matrices8_lanes(const Placement* to, const std::uint32_t* lengths, const ps2f::SinCos* turns) {
  using namespace octs;
  const __m256i length = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lengths));
  const __m256i exponents = _mm256_set1_epi32(0x7F800000);
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(length, exponents), exponents)) != 0) return false;
  Oct hs = halves(turns, 0), hc = halves(turns, 1), ps = halves(turns, 2), pc = halves(turns, 3);
  transpose(hs, hc, ps, pc);
  const Oct none = _mm256_setzero_ps(), three = bits(kSegmentWidth);
  Oct r0x, r0y, r0z = none, r0w = none, r1x, r1y, r1z, r1w = none, r2x, r2y, r2z, r2w = none;
  {
    const Oct stretch = _mm256_mul_ps(bits(segments::kPerUnit), _mm256_castsi256_ps(length));
    const Oct along = _mm256_mul_ps(pc, stretch), across = _mm256_mul_ps(ps, three);
    r0x = minus(_mm256_mul_ps(hc, three));
    r0y = minus(_mm256_mul_ps(hs, three));
    r1x = clean(_mm256_mul_ps(hs, along));
    r1y = minus(_mm256_mul_ps(hc, along));
    r1z = minus(_mm256_mul_ps(ps, stretch));
    r2x = clean(_mm256_mul_ps(hs, across));
    r2y = minus(_mm256_mul_ps(hc, across));
    r2z = clean(_mm256_mul_ps(pc, three));
  }
  transpose(r0x, r0y, r0z, r0w);
  transpose(r1x, r1y, r1z, r1w);
  transpose(r2x, r2y, r2z, r2w);
  const Oct rows[3][4] = {{r0x, r0y, r0z, r0w}, {r1x, r1y, r1z, r1w}, {r2x, r2y, r2z, r2w}};
  const __m128i exponent = _mm_set1_epi32(0x7F800000);
  const __m128i one_w = _mm_set_epi32(std::int32_t(ps2f::kOne), 0, 0, 0);
  const __m128i xyz = _mm_set_epi32(0, -1, -1, -1);
  for (int k = 0; k < 8; ++k) {
    float* m = reinterpret_cast<float*>(to[k].m);
    for (int r = 0; r < 3; ++r) {
      _mm_storeu_ps(m + 4 * r, half(rows[r][k % 4], std::size_t(k)));
    }
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to[k].from));
    const __m128i number = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(at, exponent), _mm_setzero_si128()), xyz);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m + 12), _mm_or_si128(_mm_and_si128(at, number), one_w));
  }
  return true;
}

// headings_lanes eight turns to a register, for as many whole eights as the list holds.
TOVEL_BOLT_WIDE std::size_t headings8_lanes(std::span<std::uint32_t> turns) {
  using namespace octs;
  constexpr std::uint32_t kHalfTurn = 0x40490FDBu, kTurn = 0x40C90FDBu;
  const Oct even = _mm256_castsi256_ps(_mm256_set_epi32(0, -1, 0, -1, 0, -1, 0, -1));
  std::size_t i = 0;
  for (; i + 8 <= turns.size(); i += 8) {
    float* at = reinterpret_cast<float*>(turns.data() + i);
    const Oct t = _mm256_loadu_ps(at);
    const Oct a = _mm256_add_ps(t, bits(kQuarterTurn));
    const Oct b = select(_mm256_cmp_ps(bits(kHalfTurn), a, _CMP_LT_OS), _mm256_sub_ps(a, bits(kTurn)), a);
    const Oct c = select(_mm256_cmp_ps(b, bits(kHalfTurn ^ 0x80000000u), _CMP_LT_OS), _mm256_add_ps(b, bits(kTurn)), b);
    _mm256_storeu_ps(at, select(even, c, t));
  }
  return i;
}

// place_points_lanes for the first sixteen inner points, eight to a register: the same
// operations lane for lane. The point before each eight comes from the lane past the
// last of the eight before; the last eight's x and y go back in `last_x` and `last_y`,
// lane 3, and the steps' far flags into `out`, for the fours that follow.
TOVEL_BOLT_WIDE std::size_t place_points8_lanes(shape::Bolt& s, const Wrap& wrap, const std::uint32_t* offsets,
                                                const ps2f::SinCos* turns, Steps& steps, __m128& last_x, __m128& last_y,
                                                __m128i& out) {
  using namespace octs;
  const ps2f::Vec4 start = s.points[0].local;
  const Oct none = _mm256_setzero_ps(), one = bits(ps2f::kOne);
  // The lane past the last of the eight before, then the eight's first seven.
  const __m256i rotate = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  Oct before_x = _mm256_castps128_ps256(last_x), before_y = _mm256_castps128_ps256(last_y);
  const __m256i lane3 = _mm256_setr_epi32(3, 0, 1, 2, 3, 4, 5, 6);
  before_x = _mm256_permutevar8x32_ps(before_x, lane3);
  before_y = _mm256_permutevar8x32_ps(before_y, lane3);
  __m256i far_steps = _mm256_setzero_si256();
  Oct x, y;
  for (std::size_t g = 0; g < 16; g += 8) {
    const Oct lo = pairs(turns, g), hi = pairs(turns, g + 2);
    const Oct sin = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    const Oct cos = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    const Oct o = _mm256_loadu_ps(reinterpret_cast<const float*>(offsets + g));
    // Each product through a sum with +0, and then onto the start.
    x = _mm256_add_ps(bits(start.x), _mm256_add_ps(_mm256_mul_ps(o, cos), none));
    y = _mm256_add_ps(bits(start.y), _mm256_add_ps(_mm256_mul_ps(o, sin), none));
    Oct wx = toward(wrap.x, _mm256_add_ps(x, bits(wrap.origin.x)), x, wrap.origin.x);
    Oct wy = toward(wrap.y, _mm256_add_ps(y, bits(wrap.origin.y)), y, wrap.origin.y);
    // The steps onto these eight points.
    const Oct from_x = _mm256_blend_ps(_mm256_permutevar8x32_ps(x, rotate), before_x, 0x01);
    const Oct from_y = _mm256_blend_ps(_mm256_permutevar8x32_ps(y, rotate), before_y, 0x01);
    _mm256_storeu_ps(reinterpret_cast<float*>(steps.dx.data() + g), _mm256_sub_ps(x, from_x));
    _mm256_storeu_ps(reinterpret_cast<float*>(steps.dy.data() + g), _mm256_sub_ps(y, from_y));
    far_steps = _mm256_or_si256(far_steps, _mm256_or_si256(past(x), past(y)));
    before_x = _mm256_permutevar8x32_ps(x, rotate);
    before_y = _mm256_permutevar8x32_ps(y, rotate);
    // Turned to one point a half, each point's world then local lanes.
    Oct lx = x, ly = y;
    Oct lz = _mm256_loadu_ps(reinterpret_cast<const float*>(s.heights.local.data() + g)), lw = one;
    Oct wz = _mm256_loadu_ps(reinterpret_cast<const float*>(s.heights.world.data() + g)), ww = one;
    transpose(lx, ly, lz, lw);
    transpose(wx, wy, wz, ww);
    const Oct world[4] = {wx, wy, wz, ww}, local[4] = {lx, ly, lz, lw};
    for (std::size_t k = 0; k < 8; ++k) {
      _mm_storeu_ps(reinterpret_cast<float*>(&s.points[g + k + 1].world), half(world[k % 4], k));
      _mm_storeu_ps(reinterpret_cast<float*>(&s.points[g + k + 1].local), half(local[k % 4], k));
    }
  }
  last_x = _mm256_extractf128_ps(x, 1);
  last_y = _mm256_extractf128_ps(y, 1);
  out = _mm_or_si128(out, _mm_or_si128(_mm256_castsi256_si128(far_steps), _mm256_extracti128_si256(far_steps, 1)));
  return 16;
}

#undef TOVEL_BOLT_WIDE

// gather_steps four segments to a register in the ps2f::TowardZero the caller holds,
// twenty steps whatever the bolt draws; false, with nothing written, where a square could
// reach the top binade: every coordinate below 2^62 and every drop's square below 2^126
// keeps them under it.
bool gather_steps_lanes(const shape::Bolt& s, const Steps& steps, std::size_t at, SegmentLists& l) {
  using namespace quads;
  if (steps.far) return false;
  // Each list's four drops from segment g, the last four's one past the last +0.
  const auto fours = [](const std::array<std::uint32_t, kSegments>& v, std::size_t g) {
    return g + 4 <= kSegments ? load(v.data() + g)
                              : _mm_castsi128_ps(_mm_setr_epi32(std::int32_t(v[g]), std::int32_t(v[g + 1]),
                                                                std::int32_t(v[g + 2]), 0));
  };
  {
    const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), top = _mm_set1_epi32(std::int32_t(253u << 23) - 1);
    __m128i out = _mm_setzero_si128();
    for (std::size_t g = 0; g < 20; g += 4)
      out = _mm_or_si128(out, _mm_cmpgt_epi32(_mm_and_si128(_mm_castps_si128(fours(s.heights.drops_squared, g)), magnitude), top));
    if (_mm_movemask_epi8(out) != 0) return false;
  }
  const Quad none = _mm_setzero_ps();
  for (std::size_t g = 0; g < 20; g += 4) {
    const Quad x = load(steps.dx.data() + g), y = load(steps.dy.data() + g);
    const Quad flat = _mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y));
    const Quad d = fours(s.heights.drops, g);
    store(l.dxs.data() + at + g, x);
    store(l.squares.data() + at + g, _mm_add_ps(flat, fours(s.heights.drops_squared, g)));
    store(l.levels.data() + at + g, _mm_add_ps(flat, none));
    store(l.ys.data() + 2 * (at + g), _mm_unpacklo_ps(y, d));
    store(l.ys.data() + 2 * (at + g) + 4, _mm_unpackhi_ps(y, d));
  }
  return true;
}

// The x list from the steps in x and the level distances' roots, each segment's pair in
// turn, four segments at a time.
void pair_runs(SegmentLists& l, std::size_t total) {
  using namespace quads;
  for (std::size_t g = 0; g < total; g += 4) {
    const Quad d = load(l.dxs.data() + g), r = load(l.level_roots.data() + g);
    store(l.xs.data() + 2 * g, _mm_unpacklo_ps(d, r));
    store(l.xs.data() + 2 * g + 4, _mm_unpackhi_ps(d, r));
  }
}
#else
bool wide_available() { return false; }
bool segment_matrices8_lanes(const Placement*, const std::uint32_t*, const ps2f::SinCos*) { return false; }
std::size_t headings8_lanes(std::span<std::uint32_t>) { return 0; }
bool segment_matrices_lanes(const Placement*, const std::uint32_t*, const ps2f::SinCos*) { return false; }
bool gather_steps_lanes(const shape::Bolt&, const Steps&, std::size_t, SegmentLists&) { return false; }
void pair_runs(SegmentLists& l, std::size_t total) {
  for (std::size_t i = 0; i < total; ++i) {
    l.xs[2 * i] = l.dxs[i];
    l.xs[2 * i + 1] = l.level_roots[i];
  }
}
#endif

}  // namespace tovel::effect::bolt_lanes

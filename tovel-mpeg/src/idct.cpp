#include "tovel/mpeg/idct.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovel/data/fatal.h"

namespace tovel::mpeg {
namespace {

// The products and sums wrap as 32-bit two's complement: a crafted block overflows them,
// and the samples must still come out the same on every machine.
struct Line {
  std::uint32_t out[8];
};

inline Line line(std::int32_t x0, std::int32_t x1, std::int32_t x2, std::int32_t x3, std::int32_t x4,
                 std::int32_t x5, std::int32_t x6, std::int32_t x7, std::uint32_t rounding) {
  auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  const std::uint32_t a = 16383u * u(x0), b = 16383u * u(x4);
  const std::uint32_t e0 = a + b + 21407u * u(x2) + 8867u * u(x6) + rounding;
  const std::uint32_t e1 = a - b + 8867u * u(x2) - 21407u * u(x6) + rounding;
  const std::uint32_t e2 = a - b - 8867u * u(x2) + 21407u * u(x6) + rounding;
  const std::uint32_t e3 = a + b - 21407u * u(x2) - 8867u * u(x6) + rounding;
  const std::uint32_t o0 = 22725u * u(x1) + 19266u * u(x3) + 12873u * u(x5) + 4520u * u(x7);
  const std::uint32_t o1 = 19266u * u(x1) - 4520u * u(x3) - 22725u * u(x5) - 12873u * u(x7);
  const std::uint32_t o2 = 12873u * u(x1) - 22725u * u(x3) + 4520u * u(x5) + 19266u * u(x7);
  const std::uint32_t o3 = 4520u * u(x1) - 12873u * u(x3) + 19266u * u(x5) - 22725u * u(x7);
  return {{e0 + o0, e1 + o1, e2 + o2, e3 + o3, e3 - o3, e2 - o2, e1 - o1, e0 - o0}};
}

// An arithmetic shift of the wrapped 32-bit value.
inline std::int32_t shifted(std::uint32_t v, int s) { return static_cast<std::int32_t>(v) >> s; }

inline void check_inside(std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
  if (stride < 8 || plane.size() < 8 || offset > plane.size() - 8 || (plane.size() - offset - 8) / stride < 7)
    fatal("an 8x8 block outside its plane");
}

template <bool kAdd>
void both_passes_plain(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
  check_inside(plane, offset, stride);
  idct_rows(block);
  std::uint8_t* base = plane.data() + offset;
  for (int c = 0; c < 8; ++c) {
    const std::int16_t* x = block.data() + c;
    const Line l = line(x[0], x[8], x[16], x[24], x[32], x[40], x[48], x[56], 0x7FFE0u);
    for (int r = 0; r < 8; ++r) {
      std::int32_t v = shifted(l.out[r], 20);
      std::uint8_t& dst = base[std::size_t(r) * stride + std::size_t(c)];
      if constexpr (kAdd) v += dst;
      dst = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

#if defined(__SSE2__)
// The same arithmetic on eight lanes at once. pmaddwd's 16 x 16-bit products are exact
// and its sums, like every later one, wrap as 32-bit values, so the lanes give the bits
// of the loops above.
struct Pass {
  __m128i v[8];
};

inline __m128i pair(std::int16_t a, std::int16_t b) { return _mm_setr_epi16(a, b, a, b, a, b, a, b); }

// Transposes eight rows of eight 16-bit values.
inline Pass transposed(const Pass& in) {
  const __m128i a0 = _mm_unpacklo_epi16(in.v[0], in.v[1]), a1 = _mm_unpackhi_epi16(in.v[0], in.v[1]);
  const __m128i a2 = _mm_unpacklo_epi16(in.v[2], in.v[3]), a3 = _mm_unpackhi_epi16(in.v[2], in.v[3]);
  const __m128i a4 = _mm_unpacklo_epi16(in.v[4], in.v[5]), a5 = _mm_unpackhi_epi16(in.v[4], in.v[5]);
  const __m128i a6 = _mm_unpacklo_epi16(in.v[6], in.v[7]), a7 = _mm_unpackhi_epi16(in.v[6], in.v[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  return {{_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4), _mm_unpacklo_epi64(b1, b5),
           _mm_unpackhi_epi64(b1, b5), _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
           _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)}};
}

// line() on four lanes: x04 holds the lanes' (x0, x4) pairs, x26 (x2, x6), x13 and x57
// likewise.
struct Wide {
  __m128i out[8];
};

inline Wide wide_line(__m128i x04, __m128i x26, __m128i x13, __m128i x57, __m128i rounding) {
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(x04, pair(16383, 16383)), rounding);
  const __m128i diff = _mm_add_epi32(_mm_madd_epi16(x04, pair(16383, -16383)), rounding);
  const __m128i m0 = _mm_madd_epi16(x26, pair(21407, 8867)), m1 = _mm_madd_epi16(x26, pair(8867, -21407));
  const __m128i e0 = _mm_add_epi32(sum, m0), e3 = _mm_sub_epi32(sum, m0);
  const __m128i e1 = _mm_add_epi32(diff, m1), e2 = _mm_sub_epi32(diff, m1);
  const __m128i o0 = _mm_add_epi32(_mm_madd_epi16(x13, pair(22725, 19266)), _mm_madd_epi16(x57, pair(12873, 4520)));
  const __m128i o1 = _mm_add_epi32(_mm_madd_epi16(x13, pair(19266, -4520)), _mm_madd_epi16(x57, pair(-22725, -12873)));
  const __m128i o2 = _mm_add_epi32(_mm_madd_epi16(x13, pair(12873, -22725)), _mm_madd_epi16(x57, pair(4520, 19266)));
  const __m128i o3 = _mm_add_epi32(_mm_madd_epi16(x13, pair(4520, -12873)), _mm_madd_epi16(x57, pair(19266, -22725)));
  return {{_mm_add_epi32(e0, o0), _mm_add_epi32(e1, o1), _mm_add_epi32(e2, o2), _mm_add_epi32(e3, o3),
           _mm_sub_epi32(e3, o3), _mm_sub_epi32(e2, o2), _mm_sub_epi32(e1, o1), _mm_sub_epi32(e0, o0)}};
}

// One pass over eight lanes, lane j of in.v[k] being input k of transform j. `Narrow`
// turns each output's two halves of 32-bit values back into eight 16-bit ones.
template <class Narrow>
inline Pass wide_pass(const Pass& in, std::int32_t rounding, Narrow narrow) {
  const __m128i r = _mm_set1_epi32(rounding);
  const Wide lo = wide_line(_mm_unpacklo_epi16(in.v[0], in.v[4]), _mm_unpacklo_epi16(in.v[2], in.v[6]),
                            _mm_unpacklo_epi16(in.v[1], in.v[3]), _mm_unpacklo_epi16(in.v[5], in.v[7]), r);
  const Wide hi = wide_line(_mm_unpackhi_epi16(in.v[0], in.v[4]), _mm_unpackhi_epi16(in.v[2], in.v[6]),
                            _mm_unpackhi_epi16(in.v[1], in.v[3]), _mm_unpackhi_epi16(in.v[5], in.v[7]), r);
  Pass out;
  for (int i = 0; i < 8; ++i) out.v[i] = narrow(lo.out[i], hi.out[i]);
  return out;
}

template <bool kAdd>
void both_passes_wide(Block& block, std::uint8_t* base, std::size_t stride) {
  Pass rows;
  for (int r = 0; r < 8; ++r) rows.v[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + 8 * r));
  // Row pass: lane r is row r. Bits 11 to 26 of each sum, sign-extended, are the wrapped
  // 16-bit value of the sum shifted by 11.
  const Pass columns = transposed(rows);
  Pass row_out = wide_pass(columns, 1024, [](__m128i lo, __m128i hi) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 5), 16), _mm_srai_epi32(_mm_slli_epi32(hi, 5), 16));
  });
  // A row whose only coefficient is its first keeps the short form of idct_rows.
  __m128i ac = columns.v[1];
  for (int k = 2; k < 8; ++k) ac = _mm_or_si128(ac, columns.v[k]);
  const __m128i dc_only = _mm_cmpeq_epi16(ac, _mm_setzero_si128());
  const __m128i dc = _mm_slli_epi16(columns.v[0], 3);
  for (int i = 0; i < 8; ++i)
    row_out.v[i] = _mm_or_si128(_mm_and_si128(dc_only, dc), _mm_andnot_si128(dc_only, row_out.v[i]));
  // Column pass: lane c is column c; the sums shifted by 20 fit 16 bits.
  const Pass out = wide_pass(transposed(row_out), 0x7FFE0, [](__m128i lo, __m128i hi) {
    return _mm_packs_epi32(_mm_srai_epi32(lo, 20), _mm_srai_epi32(hi, 20));
  });
  for (int r = 0; r < 8; ++r) {
    auto* dst = reinterpret_cast<__m128i*>(base + std::size_t(r) * stride);
    __m128i v = out.v[r];
    if constexpr (kAdd) v = _mm_add_epi16(v, _mm_unpacklo_epi8(_mm_loadl_epi64(dst), _mm_setzero_si128()));
    _mm_storel_epi64(dst, _mm_packus_epi16(v, v));
  }
}
#endif

template <bool kAdd>
void both_passes(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
#if defined(__SSE2__)
  check_inside(plane, offset, stride);
  both_passes_wide<kAdd>(block, plane.data() + offset, stride);
#else
  both_passes_plain<kAdd>(block, plane, offset, stride);
#endif
}

}  // namespace

void idct_rows(Block& block) {
  for (int r = 0; r < 8; ++r) {
    std::int16_t* x = block.data() + 8 * r;
    if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
      const auto dc = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(x[0]) << 3));
      std::fill(x, x + 8, dc);
      continue;
    }
    const Line l = line(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], 1024u);
    for (int i = 0; i < 8; ++i) x[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(shifted(l.out[i], 11)));
  }
}

void idct_put(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
  both_passes<false>(block, plane, offset, stride);
}

void idct_add(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
  both_passes<true>(block, plane, offset, stride);
}

void idct_put_plain(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
  both_passes_plain<false>(block, plane, offset, stride);
}

void idct_add_plain(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride) {
  both_passes_plain<true>(block, plane, offset, stride);
}

}  // namespace tovel::mpeg

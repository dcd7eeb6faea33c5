// The vector unit library's sine and cosine with every add of its chain cut to what the
// signs of its terms allow. sin_cos_of in the lanes header takes each add as any two
// operands, which costs a dozen host operations; here the terms' signs are known:
// - pi/2 - |x| and 1 - cos² subtract a non-negative number from a positive constant, so
//   the only borrow is where the subtrahend was absorbed (the sum equals the constant);
// - the cosine polynomial t + p0 + p1 + p2 + p3 alternates: p0 and p2 have t's opposite
//   sign and are far smaller than the running sum, so they borrow only where absorbed
//   (the sum equals the running sum); p1 and p3 have t's sign, where the double sum
//   truncated is always add's (sum_alike).
// Every value is the chain's own, so each result is sin_cos's to the bit. Where the host
// has eight-lane registers both this chain and atan2f_each's run in them (wide_lanes.cpp).
#include "tovel/data/turns_batch.h"

#include <algorithm>

#include "ps2f_lanes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "wide_lanes.h"

namespace tovel::ps2f {

#if defined(__SSE2__)

namespace {

using lanes::Pair;

// x + y where y has x's opposite sign and a smaller magnitude, or is a zero: one unit less
// in magnitude where y vanished into x.
inline Pair minus_smaller(Pair x, Pair y) {
  const Pair s = _mm_add_pd(x, y);
  const Pair borrow = _mm_and_pd(_mm_cmpeq_pd(s, x), _mm_cmpneq_pd(y, _mm_setzero_pd()));
  const __m128i unit = _mm_and_si128(_mm_castpd_si128(borrow), _mm_set1_epi64x(std::int64_t{1} << 29));
  return _mm_castsi128_pd(_mm_sub_epi64(_mm_castpd_si128(lanes::truncated(s)), unit));
}

// N pairs of angles (clean zeros or magnitudes below 4) to their sines and cosines, each
// step done for every pair before the next so that the chains run side by side.
template <int N>
void chains(const Pair (&x)[N], Pair (&sin)[N], Pair (&cos)[N]) {
  using lanes::mul;
  const auto k = [](std::uint32_t pattern) { return _mm_set1_pd(double(std::bit_cast<float>(pattern))); };
  const Pair half_pi = k(lanes::kHalfPi), one = k(kOne);
  const Pair c1 = k(lanes::kCos1), c2 = k(lanes::kCos2), c3 = k(lanes::kCos3), c4 = k(lanes::kCos4);
  for (int g = 0; g < N; ++g) {
    const Pair t = minus_smaller(half_pi, lanes::negated(lanes::magnitude(x[g])));
    const Pair u = mul(t, t);
    const Pair p0 = mul(mul(c1, t), u);
    const Pair p1 = mul(mul(mul(c2, t), u), u);
    const Pair p2 = lanes::flushed(mul(mul(mul(mul(c3, t), u), u), u));
    const Pair p3 = lanes::flushed(mul(mul(mul(mul(mul(c4, t), u), u), u), u));
    cos[g] = lanes::sum_alike(minus_smaller(lanes::sum_alike(minus_smaller(t, p0), p1), p2), p3);
    const Pair r = lanes::root(minus_smaller(one, lanes::negated(mul(cos[g], cos[g]))));
    // The sine takes a negative angle's sign unless it is zero, which stays +0.
    sin[g] = lanes::flipped(r, lanes::but_not(lanes::negative_lanes(x[g]), lanes::zeros(r)));
  }
}

// All ones in the 32-bit lanes the chain takes; the others are made +0 in `clean`.
inline __m128i taken(__m128i a, __m128i& clean) {
  const __m128i magnitude = _mm_and_si128(a, _mm_set1_epi32(0x7FFFFFFF));
  const __m128i ok = _mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x40800000));
  // Zero exponents go in as +0: the chain never sees fraction bits under one, and the
  // sine of a zero has no sign.
  const __m128i zero = _mm_cmpeq_epi32(_mm_and_si128(a, _mm_set1_epi32(0x7F800000)), _mm_setzero_si128());
  clean = _mm_andnot_si128(zero, _mm_and_si128(a, ok));
  return ok;
}

// The pairs' sines and cosines interleaved as SinCos records, two records a pair.
inline void store(Pair sin, Pair cos, SinCos* out) {
  const __m128 both = _mm_unpacklo_ps(_mm_cvtpd_ps(sin), _mm_cvtpd_ps(cos));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_castps_si128(both));
}

// N pairs from 2N angles: four at a load, or for a single pair two (the upper two lanes
// then unused).
template <int N>
void run(const std::uint32_t* angles, SinCos* out) {
  static_assert(N == 1 || N % 2 == 0);
  Pair x[N], s[N], c[N];
  unsigned missed = 0;
  for (int h = 0; h < (N + 1) / 2; ++h) {
    const __m128i a = N > 1 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(angles + 4 * h))
                            : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(angles));
    __m128i clean;
    const auto ok = unsigned(_mm_movemask_ps(_mm_castsi128_ps(taken(a, clean))));
    missed |= (~ok & (N > 1 ? 0xFu : 0x3u)) << (4 * h);
    const __m128 f = _mm_castsi128_ps(clean);
    x[N > 1 ? 2 * h : 0] = _mm_cvtps_pd(f);
    if constexpr (N > 1) x[2 * h + 1] = _mm_cvtps_pd(_mm_movehl_ps(f, f));
  }
  chains<N>(x, s, c);
  for (int g = 0; g < N; ++g) store(s[g], c[g], out + 2 * g);
  for (int k = 0; missed != 0; ++k, missed >>= 1)
    if (missed & 1) out[k] = sin_cos(angles[k]);
}

}  // namespace

#endif

namespace {

void batch(std::span<const std::uint32_t> angles, std::span<SinCos> out, bool wider) {
  if (angles.size() != out.size()) fatal("sin_cos_batch was given spans of different lengths");
  std::size_t i = 0;
#if defined(__SSE2__)
  // The wider lanes set the host's rounding for themselves.
  if (wider) {
    static_assert(sizeof(SinCos) == 2 * sizeof(std::uint32_t));
    while (angles.size() - i >= 4) {
      const int quads = int(std::min<std::size_t>(wide::kMostQuads, (angles.size() - i) / 4));
      std::uint64_t missed =
          wide::sin_cos_quads(angles.data() + i, reinterpret_cast<std::uint32_t*>(out.data() + i), quads);
      for (std::size_t k = i; missed != 0; ++k, missed >>= 1)
        if (missed & 1) out[k] = sin_cos(angles[k]);
      i += std::size_t(4 * quads);
    }
  }
  // The zero sums' signs are add's only when the host rounds to nearest.
  if (lanes::rounds_to_nearest()) {
    for (; i + 16 <= angles.size(); i += 16) run<8>(angles.data() + i, out.data() + i);
    for (; i + 8 <= angles.size(); i += 8) run<4>(angles.data() + i, out.data() + i);
    for (; i + 2 <= angles.size(); i += 2) run<1>(angles.data() + i, out.data() + i);
  }
#endif
  for (; i < angles.size(); ++i) out[i] = sin_cos(angles[i]);
}

}  // namespace

void sin_cos_batch(std::span<const std::uint32_t> angles, std::span<SinCos> out) {
  static const bool wider = wide::available();
  batch(angles, out, wider);
}

void sin_cos_batch_pairs(std::span<const std::uint32_t> angles, std::span<SinCos> out) { batch(angles, out, false); }

}  // namespace tovel::ps2f

namespace tovel::libm {

void atan2f_batch(std::span<const std::uint32_t> y, std::span<const std::uint32_t> x, std::span<std::uint32_t> out) {
  if (y.size() != x.size() || out.size() != x.size()) fatal("atan2f_batch was given spans of different lengths");
  std::size_t i = 0;
#if defined(__SSE2__)
  static const bool wider = ps2f::wide::available();
  if (wider) {
    while (x.size() - i >= 4) {
      const int quads = int(std::min<std::size_t>(ps2f::wide::kMostQuads, (x.size() - i) / 4));
      std::uint64_t missed = ps2f::wide::atan2f_quads(y.data() + i, x.data() + i, out.data() + i, quads);
      for (std::size_t k = i; missed != 0; ++k, missed >>= 1)
        if (missed & 1) out[k] = atan2f(y[k], x[k]);
      i += std::size_t(4 * quads);
    }
  }
#endif
  atan2f_each(y.subspan(i), x.subspan(i), out.subspan(i));
}

}  // namespace tovel::libm

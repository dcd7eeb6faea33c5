// The single-precision arc tangent of many points at once: breaths and flocks aim every
// particle with two of them a frame. Two points share the host's vector lanes, each lane
// a double holding a console float exactly, and every operation of atan2f and atanf is
// done there in the library's own order with the console's truncation. Points whose
// chain could leave the lanes' safe range take its operations one at a time.
#include <bit>
#include <cstddef>

#include "libm_ops.h"
#include "ps2f_lanes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::libm {

namespace {

using ops::kOne;

// The arguments the lanes take: exponents 70 to 184 (about 2^-57 to 2^57), y at most 29
// binades above x and at most 59 below it. The quotient then lies from 2^-60 to below
// 2^30, clear of atan2f's shortcuts for far-apart arguments and of atanf's constant for
// huge ones. Its reduced argument is then 0 or at least 2^-30 in magnitude (a whole
// number of 2^-24 over less than 5 in the middle intervals, -1/q above them), so even
// x^4 times the last coefficient stays above 2^-126; below 2^-29, where that would fail,
// atanf returns the quotient itself and the lanes throw the polynomial away.
bool lanes_take(std::uint32_t y, std::uint32_t x) {
  const std::uint32_t ey = (y >> 23) & 0xFF, ex = (x >> 23) & 0xFF;
  const bool in_range = ey - 70 <= 114 && ex - 70 <= 114;
  return in_range && (ey > ex ? ey - ex <= 29 : ex - ey <= 59);
}

#if defined(__SSE2__)

namespace lanes = ps2f::lanes;

// atanf of quotients from 2^-60 to below 2^30, as atanf's own steps, for a pair or a group.
template <typename V>
V atanf_lanes(const V& q) {
  using lanes::difference, lanes::mul, lanes::quotient, lanes::select, lanes::sum, lanes::sum_alike;
  constexpr std::uint32_t aT[11] = {0x3EAAAAAB, 0xBE4CCCCD, 0x3E124925, 0xBDE38E38,
                                    0x3DBA2E6E, 0xBD9D8795, 0x3D886B35, 0xBD6EF16B,
                                    0x3D4BDA59, 0xBD15A221, 0x3C8569D7};
  // Each interval's reduction as (a x - b) / (c + d x) with its own head and tail of the
  // arc tangent: 1, 0, 1, 0 below 0.4375 leave x as it is (x - 0 and x / 1 are exact),
  // and 0, 1, 0, 1 give -1/x. The heads and tails below 0.4375 are 0, which turns
  // hi - ((x s - lo) - x) into x - x s, atanf's small-argument form, bit for bit. Both
  // sums of the reduction are exact or meet a zero: a x and b lie within two binades of
  // each other where neither is zero, and c and d x have one sign.
  struct Interval {
    double a, b, c, d, hi, lo;
  };
  static constexpr double kBounds[4] = {0.4375, 0.6875, 1.1875, 2.4375};
  static constexpr Interval kIntervals[5] = {
      {1, 0, 1, 0, 0, 0},
      {2, 1, 2, 1, std::bit_cast<float>(0x3EED6338u), std::bit_cast<float>(0x31AC3769u)},
      {1, 1, 1, 1, std::bit_cast<float>(0x3F490FDAu), std::bit_cast<float>(0x33222168u)},
      {1, 1.5, 1, 1.5, std::bit_cast<float>(0x3F7B985Eu), std::bit_cast<float>(0x33140FB4u)},
      {0, 1, 0, 1, std::bit_cast<float>(0x3FC90FDAu), std::bit_cast<float>(0x33A22168u)},
  };
  auto splat = [&](std::uint32_t pattern) { return lanes::constant(q, pattern); };
  // Each lane's interval is the number of bounds at or below it, the constants then read
  // from the table lane by lane.
  V a{}, b{}, c{}, d{}, hi{}, lo{};
  lanes::each_pair(q, [&](int g, lanes::Pair qg) {
    __m128i count = _mm_setzero_si128();
    for (double bound : kBounds) {
      count = _mm_sub_epi64(count, _mm_castpd_si128(_mm_cmpge_pd(qg, _mm_set1_pd(bound))));
    }
    const auto first = static_cast<std::size_t>(_mm_cvtsi128_si32(count));
    const auto second = static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(count, count)));
    const Interval &k0 = kIntervals[first], &k1 = kIntervals[second];
    lanes::pair_at(a, g) = _mm_set_pd(k1.a, k0.a);
    lanes::pair_at(b, g) = _mm_set_pd(k1.b, k0.b);
    lanes::pair_at(c, g) = _mm_set_pd(k1.c, k0.c);
    lanes::pair_at(d, g) = _mm_set_pd(k1.d, k0.d);
    lanes::pair_at(hi, g) = _mm_set_pd(k1.hi, k0.hi);
    lanes::pair_at(lo, g) = _mm_set_pd(k1.lo, k0.lo);
  });
  const V x = quotient(sum_alike(mul(a, q), lanes::negated(b)), sum_alike(c, mul(d, q)));
  const V z = mul(x, x);
  const V w = mul(z, z);
  // Within each sum every coefficient has one sign and w is never negative, so only the
  // sums of the two series and the ones after them need add's borrow. step(k, inner) is
  // k + w inner.
  auto step = [&](std::uint32_t k, const V& inner) { return sum_alike(splat(k), mul(w, inner)); };
  const V s1 = mul(z, step(aT[0], step(aT[2], step(aT[4], step(aT[6], step(aT[8], splat(aT[10])))))));
  const V s2 = mul(w, step(aT[1], step(aT[3], step(aT[5], step(aT[7], splat(aT[9]))))));
  const V r = difference(hi, difference(difference(mul(x, sum(s1, s2)), lo), x));
  // Below 2^-29 atanf returns its argument.
  return select(lanes::below(q, 0x1p-29), q, r);
}

// atan2f of points that lanes_take accepts, as atan2f's own steps.
template <typename V>
V atan2f_lanes(const V& y, const V& x) {
  constexpr std::uint32_t kPi = 0x40490FDA, kPiLo = 0x34222168;
  const V z = atanf_lanes(lanes::magnitude(lanes::quotient(y, x)));
  // pi - (z - pi_lo) on the left half-plane; (z - pi_lo) - pi, the same value negated,
  // below it; z or -z on the right.
  const V left = lanes::difference(lanes::constant(z, kPi), lanes::difference(z, lanes::constant(z, kPiLo)));
  return lanes::flipped(lanes::select(lanes::negative_lanes(x), left, z), lanes::negative_lanes(y));
}

// Pairs go four at a time, so eight points' chains run side by side.
constexpr int kGroup = 4;

#endif

}  // namespace

std::uint32_t atan2f(std::uint32_t y, std::uint32_t x) {
#if defined(__SSE2__)
  // A lone point takes the lanes too, in both halves of a pair: the same bits with the
  // chain's products and sums at a few cycles each rather than a dozen, which a foe's
  // frame meets at every heading it aims.
  if (lanes_take(y, x) && ps2f::lanes::rounds_to_nearest()) {
    std::uint32_t a = 0, b = 0;
    lanes::patterns_of(atan2f_lanes(lanes::pair_of(y, y), lanes::pair_of(x, x)), a, b);
    return a;
  }
#endif
  return atan2f_steps(y, x);
}

void atan2f_each(std::span<const std::uint32_t> y, std::span<const std::uint32_t> x, std::span<std::uint32_t> out) {
  if (y.size() != x.size() || out.size() != x.size()) fatal("atan2f_each was given spans of different lengths");
  std::size_t i = 0;
#if defined(__SSE2__)
  if (ps2f::lanes::rounds_to_nearest()) {
    constexpr std::size_t kPoints = 2 * kGroup;
    for (; i + kPoints <= x.size(); i += kPoints) {
      // A point the lanes cannot take runs there as 1.0 over 1.0, is thrown away and goes
      // to atan2f instead.
      bool taken[kPoints];
      std::uint32_t py[kPoints], px[kPoints];
      for (std::size_t k = 0; k < kPoints; ++k) {
        taken[k] = lanes_take(y[i + k], x[i + k]);
        py[k] = taken[k] ? y[i + k] : kOne;
        px[k] = taken[k] ? x[i + k] : kOne;
      }
      lanes::Group<kGroup> gy, gx;
      for (std::size_t g = 0; g < kGroup; ++g) {
        gy.v[g] = lanes::pair_of(py[2 * g], py[2 * g + 1]);
        gx.v[g] = lanes::pair_of(px[2 * g], px[2 * g + 1]);
      }
      const lanes::Group<kGroup> r = atan2f_lanes(gy, gx);
      std::uint32_t got[kPoints];
      for (std::size_t g = 0; g < kGroup; ++g) lanes::patterns_of(r.v[g], got[2 * g], got[2 * g + 1]);
      for (std::size_t k = 0; k < kPoints; ++k) out[i + k] = taken[k] ? got[k] : atan2f_steps(y[i + k], x[i + k]);
    }
    for (; i + 2 <= x.size(); i += 2) {
      const bool first = lanes_take(y[i], x[i]), second = lanes_take(y[i + 1], x[i + 1]);
      const lanes::Pair py = lanes::pair_of(first ? y[i] : kOne, second ? y[i + 1] : kOne);
      const lanes::Pair px = lanes::pair_of(first ? x[i] : kOne, second ? x[i + 1] : kOne);
      std::uint32_t a = 0, b = 0;
      lanes::patterns_of(atan2f_lanes(py, px), a, b);
      out[i] = first ? a : atan2f_steps(y[i], x[i]);
      out[i + 1] = second ? b : atan2f_steps(y[i + 1], x[i + 1]);
    }
  }
#endif
  for (; i < x.size(); ++i) out[i] = atan2f(y[i], x[i]);
}

}  // namespace tovel::libm

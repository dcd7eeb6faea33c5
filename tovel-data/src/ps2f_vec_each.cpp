// Many turns, products and sums at once: a breath turns and moves each of its 64
// particles every frame. The lanes hold console floats as host doubles exactly (see
// ps2f_lanes.h); sums go through the chain form that is right for any two operands, so an
// element leaves the lanes only when an input lies outside the range that keeps every
// value of its chain inside the console's, and the single operation then does it.
#include "tovel/data/ps2f_vec_each.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "ps2f_lanes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::ps2f {

namespace {

constexpr bool zero_exponent(std::uint32_t x) { return ((x >> 23) & 0xFF) == 0; }

// The rotations never hold a zero of either sign, nor a dirty one.
constexpr std::uint32_t clean(std::uint32_t x) { return zero_exponent(x) ? 0 : x; }

void check_lengths(std::size_t a, std::size_t b, std::size_t out, const char* what) {
  if (a != b || out != a) fatal(what);
}

// The sine-cosine pairs of many angles. A zero-exponent angle (the second angle of every
// level aim) has the pair of +0, worked out once; the others go through sin_cos_each.
void pairs_of(std::span<const std::uint32_t> angles, std::span<SinCos> out) {
  static const SinCos zero = sin_cos(0);
  constexpr std::size_t kMost = 3 * 64;
  std::array<std::uint32_t, kMost> listed;
  std::array<SinCos, kMost> got;
  std::array<std::size_t, kMost> where;
  for (std::size_t first = 0; first < angles.size(); first += kMost) {
    const std::size_t n = std::min(kMost, angles.size() - first);
    std::size_t m = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint32_t a = angles[first + k];
      if (zero_exponent(a)) {
        out[first + k] = zero;
      } else {
        listed[m] = a;
        where[m++] = first + k;
      }
    }
    sin_cos_each(std::span(listed).first(m), std::span(got).first(m));
    for (std::size_t k = 0; k < m; ++k) out[where[k]] = got[k];
  }
}

}  // namespace

#if defined(__SSE2__)

namespace {

// Eight matrices' entries side by side, one pair to two matrices.
constexpr int kTurnPairs = 4;
constexpr std::size_t kTurnsAtOnce = 2 * kTurnPairs;
using TurnGroup = lanes::Group<kTurnPairs>;

// The sines and cosines a turn takes into the lanes: zeros and magnitudes from 2^-30 to
// below 2^30 (exponents 97 to 156). An entry is a product of at most three of them,
// truncated, or the sum of two such products: every non-zero value of the chain is then a
// multiple of 2^-113 below 2^91, far inside the console's range, so no clamp or flush
// comes in. Real sines and cosines are zero or at least 2^-12 and at most about 1.
constexpr bool turn_takes(std::uint32_t x) { return x == 0 || ((x >> 23) & 0xFF) - 97u <= 59u; }

// The nine entries of the identity turned about z, then y, then x, that are not 0 or 1.0:
// rotate_zyx's products and sums with its zero rules, where every term that meets a zero
// leaves a lane that ends flushed to +0, so a zero's sign inside the chain never shows.
struct Turn {
  TurnGroup e00, e01, e02, e10, e11, e12, e20, e21, e22;
};

Turn turn_lanes(const TurnGroup& cx, const TurnGroup& sx, const TurnGroup& cy, const TurnGroup& sy, const TurnGroup& cz,
                const TurnGroup& sz) {
  using lanes::mul, lanes::sum;
  const TurnGroup nsx = lanes::negated(sx), nsy = lanes::negated(sy), nsz = lanes::negated(sz);
  const TurnGroup b02 = mul(nsy, cz), b12 = mul(nsy, nsz);
  return {mul(cy, cz),  sum(mul(cx, sz), mul(nsx, b02)), sum(mul(sx, sz), mul(cx, b02)),
          mul(cy, nsz), sum(mul(cx, cz), mul(nsx, b12)), sum(mul(sx, cz), mul(cx, b12)),
          sy,           mul(nsx, cy),                    mul(cx, cy)};
}

// The eight matrices' patterns of one entry, every zero as +0.
void entry_patterns(const TurnGroup& e, std::array<std::uint32_t, kTurnsAtOnce>& out) {
  const TurnGroup cleaned = lanes::but_not(e, lanes::zeros(e));
  for (int g = 0; g < kTurnPairs; ++g) lanes::patterns_of(cleaned.v[g], out[2 * g], out[2 * g + 1]);
}

// Up to eight turns from their pairs; an element the lanes cannot take is left to the
// caller, with its flag down.
void turns_of(std::span<const SinCos> pairs, std::span<Mat4> out, std::array<bool, kTurnsAtOnce>& taken) {
  const std::size_t n = out.size();
  std::array<std::array<std::uint32_t, kTurnsAtOnce>, 6> v{};  // cx sx cy sy cz sz
  for (std::size_t k = 0; k < kTurnsAtOnce; ++k) {
    taken[k] = false;
    if (k >= n) continue;
    const std::array<std::uint32_t, 6> own = {clean(pairs[3 * k].cos),     clean(pairs[3 * k].sin),
                                              clean(pairs[3 * k + 1].cos), clean(pairs[3 * k + 1].sin),
                                              clean(pairs[3 * k + 2].cos), clean(pairs[3 * k + 2].sin)};
    bool all = true;
    for (std::uint32_t x : own) all = all && turn_takes(x);
    if (!all) continue;
    taken[k] = true;
    for (std::size_t q = 0; q < 6; ++q) v[q][k] = own[q];
  }
  std::array<TurnGroup, 6> g;
  for (std::size_t q = 0; q < 6; ++q) {
    for (int h = 0; h < kTurnPairs; ++h) g[q].v[h] = lanes::pair_of(v[q][2 * h], v[q][2 * h + 1]);
  }
  const Turn t = turn_lanes(g[0], g[1], g[2], g[3], g[4], g[5]);
  std::array<std::array<std::uint32_t, kTurnsAtOnce>, 9> e;
  const TurnGroup* entries[9] = {&t.e00, &t.e01, &t.e02, &t.e10, &t.e11, &t.e12, &t.e20, &t.e21, &t.e22};
  for (std::size_t q = 0; q < 9; ++q) entry_patterns(*entries[q], e[q]);
  for (std::size_t k = 0; k < n; ++k) {
    if (!taken[k]) continue;
    Mat4& m = out[k];
    m[0] = {e[0][k], e[1][k], e[2][k], 0};
    m[1] = {e[3][k], e[4][k], e[5][k], 0};
    m[2] = {e[6][k], e[7][k], e[8][k], 0};
    m[3] = {0, 0, 0, kOne};
  }
}

// Mat4::apply in the lanes for any entries of exponents 77 to 189 (or zeros): the
// products then lie from 2^-100 to below 2^126 and are truncated to multiples of 2^-123,
// so every partial sum is zero or at least 2^-123 and below 2^128, and the chain needs no
// clamp and no flush whatever the sums cancel or absorb.
bool apply_lanes(const Mat4& m, const Vec4& v, Vec4& out) {
  using lanes::mul, lanes::sum;
  __m128i good = _mm_set1_epi32(-1);
  const lanes::Wide r0 = lanes::widen(m[0], good), r1 = lanes::widen(m[1], good), r2 = lanes::widen(m[2], good),
                    r3 = lanes::widen(m[3], good), wv = lanes::widen(v, good);
  if (_mm_movemask_ps(_mm_castsi128_ps(good)) != 0xF) return false;
  const lanes::Pair a = _mm_unpacklo_pd(wv.lo, wv.lo), b = _mm_unpackhi_pd(wv.lo, wv.lo),
                    c = _mm_unpacklo_pd(wv.hi, wv.hi), d = _mm_unpackhi_pd(wv.hi, wv.hi);
  const lanes::Pair lo = sum(sum(sum(mul(r0.lo, a), mul(r1.lo, b)), mul(r2.lo, c)), mul(r3.lo, d));
  const lanes::Pair hi = sum(sum(sum(mul(r0.hi, a), mul(r1.hi, b)), mul(r2.hi, c)), mul(r3.hi, d));
  out = lanes::narrow(lo, hi);
  return true;
}

// The sum of two vectors in the lanes for lanes of exponents 24 to 253 (or zeros): the sum
// of two is then zero or a multiple of 2^-126 below 2^128.
bool sum_lanes(const Vec4& a, const Vec4& b, bool negate_b, Vec4& out) {
  __m128i good = _mm_set1_epi32(-1);
  const lanes::Wide x = lanes::widen(a, good, 24, 253), y = lanes::widen(b, good, 24, 253);
  if (_mm_movemask_ps(_mm_castsi128_ps(good)) != 0xF) return false;
  if (negate_b) {
    out = lanes::narrow(lanes::difference(x.lo, y.lo), lanes::difference(x.hi, y.hi));
  } else {
    out = lanes::narrow(lanes::sum(x.lo, y.lo), lanes::sum(x.hi, y.hi));
  }
  return true;
}

}  // namespace

#endif

void rotations_each(std::span<const Vec4> angles, std::span<Mat4> out) {
  check_lengths(angles.size(), out.size(), out.size(), "rotations_each was given spans of different lengths");
  constexpr std::size_t kChunk = 64;
  std::array<std::uint32_t, 3 * kChunk> flat;
  std::array<SinCos, 3 * kChunk> pairs;
  for (std::size_t first = 0; first < angles.size(); first += kChunk) {
    const std::size_t n = std::min(kChunk, angles.size() - first);
    std::array<bool, kChunk> done{};
#if defined(__SSE2__)
    if (lanes::rounds_to_nearest()) {
      // rotate_zyx turns about z first, but the pairs are kept in x, y, z order.
      for (std::size_t k = 0; k < n; ++k) {
        const Vec4& a = angles[first + k];
        flat[3 * k] = a.x;
        flat[3 * k + 1] = a.y;
        flat[3 * k + 2] = a.z;
      }
      pairs_of(std::span(flat).first(3 * n), std::span(pairs).first(3 * n));
      for (std::size_t k = 0; k < n; k += kTurnsAtOnce) {
        const std::size_t m = std::min(kTurnsAtOnce, n - k);
        std::array<bool, kTurnsAtOnce> taken;
        turns_of(std::span(pairs).subspan(3 * k, 3 * m), out.subspan(first + k, m), taken);
        for (std::size_t h = 0; h < m; ++h) done[k + h] = taken[h];
      }
    }
#endif
    for (std::size_t k = 0; k < n; ++k) {
      if (!done[k]) out[first + k] = Mat4::rotate_zyx(Mat4::identity(), angles[first + k]);
    }
  }
}

void apply_each(std::span<const Mat4> m, std::span<const Vec4> v, std::span<Vec4> out) {
  check_lengths(m.size(), v.size(), out.size(), "apply_each was given spans of different lengths");
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    for (std::size_t i = 0; i < m.size(); ++i) {
      if (!apply_lanes(m[i], v[i], out[i])) out[i] = Mat4::apply(m[i], v[i]);
    }
    return;
  }
#endif
  for (std::size_t i = 0; i < m.size(); ++i) out[i] = Mat4::apply(m[i], v[i]);
}

void add_each(std::span<const Vec4> a, std::span<const Vec4> b, std::span<Vec4> out) {
  check_lengths(a.size(), b.size(), out.size(), "add_each was given spans of different lengths");
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sum_lanes(a[i], b[i], false, out[i])) out[i] = Vec4::add(a[i], b[i]);
    }
    return;
  }
#endif
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = Vec4::add(a[i], b[i]);
}

void sub_each(std::span<const Vec4> a, std::span<const Vec4> b, std::span<Vec4> out) {
  check_lengths(a.size(), b.size(), out.size(), "sub_each was given spans of different lengths");
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sum_lanes(a[i], b[i], true, out[i])) out[i] = Vec4::sub(a[i], b[i]);
    }
    return;
  }
#endif
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = Vec4::sub(a[i], b[i]);
}

}  // namespace tovel::ps2f

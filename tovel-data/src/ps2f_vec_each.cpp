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

void check_lengths(std::size_t a, std::size_t b, std::size_t out, const char* what) {
  if (a != b || out != a) fatal(what);
}

}  // namespace

#if defined(__SSE2__)

namespace {

// Eight matrices' entries side by side, one pair to two matrices.
constexpr int kTurnPairs = 4;
constexpr std::size_t kTurnsAtOnce = 2 * kTurnPairs;
using TurnGroup = lanes::Group<kTurnPairs>;

// The nine entries of the identity turned about z, then y, then x, that are not 0 or 1.0:
// rotate_zyx's products and sums with its zero rules, where every term that meets a zero
// leaves a lane that ends flushed to +0, so a zero's sign inside the chain never shows.
// The sines and cosines come from angles the sine-cosine lanes take and do not refuse: each
// is zero or from 2^-12 to about 1, so an entry, a product of at most three of them,
// truncated, or the sum of two such products, is zero or a multiple of 2^-59 below 4, far
// inside the console's range: no clamp or flush comes in.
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

// Up to eight turns straight from their angles; an element the lanes cannot take is left
// to the caller, with its flag down.
void turns_of(std::span<const Vec4> angles, std::span<Mat4> out, std::array<bool, kTurnsAtOnce>& taken) {
  const std::size_t n = out.size();
  // An angle runs in the lanes as itself, a zero-exponent one as +0 (sin_cos gives a zero
  // of either kind the pair of +0); an element the lanes cannot take runs as three zeros
  // and is thrown away.
  std::array<std::array<std::uint32_t, kTurnsAtOnce>, 3> a;
  bool level = true;
  for (std::size_t k = 0; k < kTurnsAtOnce; ++k) {
    const Vec4 v = k < n ? angles[k] : Vec4{};
    taken[k] = k < n && lanes::sin_cos_takes(v.x) && lanes::sin_cos_takes(v.y) && lanes::sin_cos_takes(v.z);
    for (int q = 0; q < 3; ++q) a[static_cast<std::size_t>(q)][k] = taken[k] && !zero_exponent(v[q]) ? v[q] : 0u;
    level = level && a[1][k] == 0;
  }
  std::array<TurnGroup, 3> g;
  for (std::size_t q = 0; q < 3; ++q) {
    for (int h = 0; h < kTurnPairs; ++h) g[q].v[h] = lanes::pair_of(a[q][2 * h], a[q][2 * h + 1]);
  }
  TurnGroup sx, cx, sy, cy, sz, cz, rx, ry, rz;
  lanes::sin_cos_of(g[0], sx, cx, rx);
  lanes::sin_cos_of(g[2], sz, cz, rz);
  if (level) {
    // Every aimed particle's second angle is level: its pair is the one of +0.
    static const SinCos zero = sin_cos(0);
    sy = lanes::constant(sy, zero.sin);
    cy = lanes::constant(cy, zero.cos);
    for (__m128d& flags : ry.v) flags = _mm_setzero_pd();
  } else {
    lanes::sin_cos_of(g[1], sy, cy, ry);
  }
  for (int h = 0; h < kTurnPairs; ++h) {
    const int refusals = _mm_movemask_pd(_mm_or_pd(_mm_or_pd(rx.v[h], ry.v[h]), rz.v[h]));
    for (int b = 0; b < 2; ++b) {
      if ((refusals >> b) & 1) taken[static_cast<std::size_t>(2 * h + b)] = false;
    }
  }
  const Turn t = turn_lanes(cx, sx, cy, sy, cz, sz);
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
// clamp and no flush whatever the sums cancel or absorb. Most sums are exact, and the
// exact form is the shorter one; the chain is done again with sums that may absorb when
// one was not.
bool apply_lanes(const Mat4& m, const Vec4& v, Vec4& out) {
  using lanes::add, lanes::mul, lanes::sum;
  __m128i good = _mm_set1_epi32(-1);
  const lanes::Wide r0 = lanes::widen(m[0], good), r1 = lanes::widen(m[1], good), r2 = lanes::widen(m[2], good),
                    r3 = lanes::widen(m[3], good), wv = lanes::widen(v, good);
  if (_mm_movemask_ps(_mm_castsi128_ps(good)) != 0xF) return false;
  const lanes::Pair a = _mm_unpacklo_pd(wv.lo, wv.lo), b = _mm_unpackhi_pd(wv.lo, wv.lo),
                    c = _mm_unpacklo_pd(wv.hi, wv.hi), d = _mm_unpackhi_pd(wv.hi, wv.hi);
  const lanes::Pair p0 = mul(r0.lo, a), p1 = mul(r1.lo, b), p2 = mul(r2.lo, c), p3 = mul(r3.lo, d);
  const lanes::Pair q0 = mul(r0.hi, a), q1 = mul(r1.hi, b), q2 = mul(r2.hi, c), q3 = mul(r3.hi, d);
  lanes::Pair inexact = _mm_setzero_pd();
  const lanes::Pair lo = add(add(add(p0, p1, inexact), p2, inexact), p3, inexact);
  const lanes::Pair hi = add(add(add(q0, q1, inexact), q2, inexact), q3, inexact);
  if (_mm_movemask_pd(inexact) == 0) [[likely]] {
    out = lanes::narrow(lo, hi);
  } else {
    out = lanes::narrow(sum(sum(sum(p0, p1), p2), p3), sum(sum(sum(q0, q1), q2), q3));
  }
  return true;
}

// The sum of two vectors in the lanes for lanes of exponents 24 to 253 (or zeros): the sum
// of two is then zero or a multiple of 2^-126 below 2^128.
bool sum_lanes(const Vec4& a, const Vec4& b, bool difference, Vec4& out) {
  __m128i good = _mm_set1_epi32(-1);
  const lanes::Wide x = lanes::widen(a, good, 24, 253), y = lanes::widen(b, good, 24, 253);
  if (_mm_movemask_ps(_mm_castsi128_ps(good)) != 0xF) return false;
  if (difference) {
    out = lanes::narrow(lanes::difference(x.lo, y.lo), lanes::difference(x.hi, y.hi));
  } else {
    out = lanes::narrow(lanes::sum(x.lo, y.lo), lanes::sum(x.hi, y.hi));
  }
  return true;
}

// sqrt(a² + b²) for eight pairs of exponents 77 to 189 (or zeros): the squares lie from
// 2^-100 to below 2^126, truncated to multiples of 2^-123, and are never negative, so
// their sum needs no borrow, clamp or flush, and the root truncates exactly.
void lengths_lanes(const std::uint32_t (&a)[kTurnsAtOnce], const std::uint32_t (&b)[kTurnsAtOnce],
                   std::uint32_t (&out)[kTurnsAtOnce]) {
  TurnGroup x, y;
  for (int h = 0; h < kTurnPairs; ++h) {
    x.v[h] = lanes::pair_of(a[2 * h], a[2 * h + 1]);
    y.v[h] = lanes::pair_of(b[2 * h], b[2 * h + 1]);
  }
  const TurnGroup r = lanes::root(lanes::sum_alike(lanes::mul(x, x), lanes::mul(y, y)));
  for (int h = 0; h < kTurnPairs; ++h) lanes::patterns_of(r.v[h], out[2 * h], out[2 * h + 1]);
}

bool length_takes(std::uint32_t x) { return (x & 0x7FFFFFFFu) == 0 || ((x >> 23) & 0xFF) - 77u <= 112u; }

}  // namespace

#endif

void rotations_each(std::span<const Vec4> angles, std::span<Mat4> out) {
  check_lengths(angles.size(), out.size(), out.size(), "rotations_each was given spans of different lengths");
  std::size_t i = 0;
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    for (; i < angles.size(); i += kTurnsAtOnce) {
      const std::size_t m = std::min(kTurnsAtOnce, angles.size() - i);
      std::array<bool, kTurnsAtOnce> taken;
      turns_of(angles.subspan(i, m), out.subspan(i, m), taken);
      for (std::size_t k = 0; k < m; ++k) {
        if (!taken[k]) out[i + k] = Mat4::rotate_zyx(Mat4::identity(), angles[i + k]);
      }
    }
  }
#endif
  for (; i < angles.size(); ++i) out[i] = Mat4::rotate_zyx(Mat4::identity(), angles[i]);
}

void apply_each(std::span<const Mat4> m, std::span<const Vec4> v, std::span<Vec4> out) {
  check_lengths(m.size(), v.size(), out.size(), "apply_each was given spans of different lengths");
#if defined(__SSE2__)
  const bool nearest = lanes::rounds_to_nearest();
#endif
  for (std::size_t i = 0; i < m.size(); ++i) {
#if defined(__SSE2__)
    if (nearest && apply_lanes(m[i], v[i], out[i])) continue;
#endif
    out[i] = Mat4::apply(m[i], v[i]);
  }
}

namespace {

// add_each and sub_each.
void sums_each(std::span<const Vec4> a, std::span<const Vec4> b, std::span<Vec4> out, bool difference) {
#if defined(__SSE2__)
  const bool nearest = lanes::rounds_to_nearest();
#endif
  for (std::size_t i = 0; i < a.size(); ++i) {
#if defined(__SSE2__)
    if (nearest && sum_lanes(a[i], b[i], difference, out[i])) continue;
#endif
    out[i] = difference ? Vec4::sub(a[i], b[i]) : Vec4::add(a[i], b[i]);
  }
}

}  // namespace

void add_each(std::span<const Vec4> a, std::span<const Vec4> b, std::span<Vec4> out) {
  check_lengths(a.size(), b.size(), out.size(), "add_each was given spans of different lengths");
  sums_each(a, b, out, false);
}

void sub_each(std::span<const Vec4> a, std::span<const Vec4> b, std::span<Vec4> out) {
  check_lengths(a.size(), b.size(), out.size(), "sub_each was given spans of different lengths");
  sums_each(a, b, out, true);
}

namespace {

std::uint32_t length(std::uint32_t a, std::uint32_t b) { return sqrt(add(mul(a, a), mul(b, b))); }

}  // namespace

void lengths_each(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::span<std::uint32_t> out) {
  check_lengths(a.size(), b.size(), out.size(), "lengths_each was given spans of different lengths");
  std::size_t i = 0;
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    for (; i + kTurnsAtOnce <= a.size(); i += kTurnsAtOnce) {
      // A pair the lanes cannot take runs there as two zeros and is worked out again.
      bool taken[kTurnsAtOnce];
      std::uint32_t x[kTurnsAtOnce], y[kTurnsAtOnce], got[kTurnsAtOnce];
      for (std::size_t k = 0; k < kTurnsAtOnce; ++k) {
        taken[k] = length_takes(a[i + k]) && length_takes(b[i + k]);
        x[k] = taken[k] ? a[i + k] : 0u;
        y[k] = taken[k] ? b[i + k] : 0u;
      }
      lengths_lanes(x, y, got);
      for (std::size_t k = 0; k < kTurnsAtOnce; ++k) out[i + k] = taken[k] ? got[k] : length(a[i + k], b[i + k]);
    }
  }
#endif
  for (; i < a.size(); ++i) out[i] = length(a[i], b[i]);
}

}  // namespace tovel::ps2f

// Many turns, products and sums at once: a breath turns and moves each of its 64
// particles every frame. The lanes hold console floats as host doubles exactly (see
// ps2f_lanes.h); sums go through the chain form that is right for any two operands, so an
// element leaves the lanes only when an input lies outside the range that keeps every
// value of its chain inside the console's, and the single operation then does it.
#include "tovel/data/ps2f_vec_each.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

#include "ps2f_lanes.h"
#include "ps2f_moves_wide.h"
#include "ps2f_placed_wide.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/quotients_each.h"

namespace tovel::ps2f {

namespace {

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
// The sines and cosines come from angles the sine-cosine lanes take: each is zero or from
// 2^-24 to about 1, so an entry, a product of at most three of them, truncated, or the sum
// of two such products, is zero or a multiple of 2^-95 below 4, far inside the console's
// range: no clamp or flush comes in.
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

// Up to eight turns' entries straight from their angles, every zero as +0 (as rotate_zyx
// writes its zeros); an element the lanes cannot take has its flag down and its entries
// are thrown away.
Turn turn_entries(std::span<const Vec4> angles, std::array<bool, kTurnsAtOnce>& taken) {
  const std::size_t n = angles.size();
  // An angle runs in the lanes as itself, a zero-exponent one as +0 (sin_cos gives a zero
  // of either kind the pair of +0); an element the lanes cannot take runs as three zeros.
  // Two elements' angles go in at once: the x of both, then y and z.
  const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), exponent = _mm_set1_epi32(0x7F800000);
  std::array<TurnGroup, 3> g;
  int levels = 0x3;
  for (int h = 0; h < kTurnPairs; ++h) {
    __m128i v[2];
    for (int b = 0; b < 2; ++b) {
      const auto k = static_cast<std::size_t>(2 * h + b);
      v[b] = _mm_setzero_si128();
      taken[k] = false;
      if (k >= n) continue;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&angles[k]));
      // sin_cos_takes in x, y and z; w is not an angle.
      const __m128i takes = _mm_cmplt_epi32(_mm_and_si128(a, magnitude), _mm_set1_epi32(0x40800000));
      if ((_mm_movemask_ps(_mm_castsi128_ps(takes)) & 0x7) != 0x7) continue;
      taken[k] = true;
      v[b] = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(a, exponent), _mm_setzero_si128()), a);
    }
    const __m128 xy = _mm_castsi128_ps(_mm_unpacklo_epi32(v[0], v[1]));
    const __m128 zw = _mm_castsi128_ps(_mm_unpackhi_epi32(v[0], v[1]));
    g[0].v[h] = _mm_cvtps_pd(xy);
    g[1].v[h] = _mm_cvtps_pd(_mm_movehl_ps(xy, xy));
    g[2].v[h] = _mm_cvtps_pd(zw);
    levels &= _mm_movemask_pd(lanes::zeros(g[1].v[h]));
  }
  const bool level = levels == 0x3;
  TurnGroup sx, cx, sy, cy, sz, cz;
  lanes::sin_cos_of(g[0], sx, cx);
  lanes::sin_cos_of(g[2], sz, cz);
  // Every aimed particle's second angle is level: its pair is the one of +0, which is
  // (+0, 1.0). Then a product by the cosine is its other factor, a product by the sine a
  // zero, a sum with such a zero its other operand, and the turn's entries the first and
  // third angles' pairs and their products, every zero made +0 below as in the full turn.
  static const SinCos zero = sin_cos(0);
  const bool upright = level && zero.sin == 0 && zero.cos == kOne;
  if (level) {
    sy = lanes::constant(sy, zero.sin);
    cy = lanes::constant(cy, zero.cos);
  } else {
    lanes::sin_cos_of(g[1], sy, cy);
  }
  using lanes::mul;
  Turn t = upright ? Turn{cz, mul(cx, sz), mul(sx, sz), lanes::negated(sz), mul(cx, cz), mul(sx, cz), sy,
                          lanes::negated(sx), cx}
                   : turn_lanes(cx, sx, cy, sy, cz, sz);
  for (TurnGroup* e : {&t.e00, &t.e01, &t.e02, &t.e10, &t.e11, &t.e12, &t.e20, &t.e21, &t.e22}) {
    *e = lanes::but_not(*e, lanes::zeros(*e));
  }
  return t;
}

// Up to eight turns straight from their angles; an element the lanes cannot take is left
// to the caller, with its flag down.
void turns_of(std::span<const Vec4> angles, std::span<Mat4> out, std::array<bool, kTurnsAtOnce>& taken) {
  const Turn t = turn_entries(angles, taken);
  std::array<std::array<std::uint32_t, kTurnsAtOnce>, 9> e;
  const TurnGroup* entries[9] = {&t.e00, &t.e01, &t.e02, &t.e10, &t.e11, &t.e12, &t.e20, &t.e21, &t.e22};
  for (std::size_t q = 0; q < 9; ++q) {
    for (int h = 0; h < kTurnPairs; ++h) lanes::patterns_of(entries[q]->v[h], e[q][2 * h], e[q][2 * h + 1]);
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (!taken[k]) continue;
    Mat4& m = out[k];
    m[0] = {e[0][k], e[1][k], e[2][k], 0};
    m[1] = {e[3][k], e[4][k], e[5][k], 0};
    m[2] = {e[6][k], e[7][k], e[8][k], 0};
    m[3] = {0, 0, 0, kOne};
  }
}

// A vector's four patterns, loaded whole, as two pairs of doubles (see lanes::widen).
lanes::Wide widen_whole(const Vec4& v, __m128i& good, int lowest, int highest) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v));
  good = _mm_and_si128(good, lanes::in_range(a, lowest, highest));
  const __m128 f = _mm_castsi128_ps(a);
  return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
}

void store_whole(lanes::Pair lo, lanes::Pair hi, Vec4& out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&out), _mm_castps_si128(_mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi))));
}

// The velocities and starts the moves take: a velocity lane is zero or of exponent 83 to
// 249, a start lane zero or of exponent 24 to 253. With the turn's entries zero or
// multiples of 2^-59 below 4, every product is then zero or a multiple of 2^-126 from
// 2^-103 to below 2^125, so every partial sum of three, and the moved point (below
// 0.75 x 2^127 + 2^127), is zero or a multiple of 2^-126 below 2^128: a float of exponent
// 1 to 254 exactly, with no clamp and no flush whatever the sums cancel or absorb.
constexpr int kSlowest = 83, kFastest = 249, kNearest = 24, kFarthest = 253;

// One lane of eight moves: from + (((a va + b vb) + c vc) + the fourth row's term), that
// term +0 times the vector's w, which leaves any sum but a zero as it was and a zero as
// add's zero rules make it, so it needs no check. `add` is the checked exact sum or the
// chain's.
template <typename Add>
lanes::Pair moved_lane(Add add, lanes::Pair from, lanes::Pair a, lanes::Pair va, lanes::Pair b, lanes::Pair vb,
                       lanes::Pair c, lanes::Pair vc, lanes::Pair last) {
  using lanes::mul;
  return add(from, _mm_add_pd(add(add(mul(a, va), mul(b, vb)), mul(c, vc)), last));
}

// Up to eight moves, from[k] + apply(turn(angles[k]), velocities[k]), with the turns'
// entries kept in the lanes; an element the lanes cannot take is left to the caller, with
// its flag down.
void moves_of(std::span<const Vec4> angles, std::span<const Vec4> velocities, std::span<const Vec4> from,
              std::span<Vec4> out, std::array<bool, kTurnsAtOnce>& taken) {
  const std::size_t n = out.size();
  const Turn t = turn_entries(angles, taken);
  const lanes::Pair sign = _mm_set1_pd(-0.0);
  for (int h = 0; h < kTurnPairs; ++h) {
    // Two elements' lanes side by side: x of both, then y, z and w. An element the lanes
    // cannot take runs as zeros.
    lanes::Wide v[2], f[2];
    for (int b = 0; b < 2; ++b) {
      const auto k = static_cast<std::size_t>(2 * h + b);
      v[b] = f[b] = {_mm_setzero_pd(), _mm_setzero_pd()};
      if (k >= n || !taken[k]) continue;
      __m128i good = _mm_set1_epi32(-1);
      const lanes::Wide wv = widen_whole(velocities[k], good, kSlowest, kFastest);
      const lanes::Wide wf = widen_whole(from[k], good, kNearest, kFarthest);
      if (_mm_movemask_ps(_mm_castsi128_ps(good)) != 0xF) {
        taken[k] = false;
      } else {
        v[b] = wv;
        f[b] = wf;
      }
    }
    const lanes::Pair vx = _mm_unpacklo_pd(v[0].lo, v[1].lo), vy = _mm_unpackhi_pd(v[0].lo, v[1].lo),
                      vz = _mm_unpacklo_pd(v[0].hi, v[1].hi), vw = _mm_unpackhi_pd(v[0].hi, v[1].hi);
    const lanes::Pair fx = _mm_unpacklo_pd(f[0].lo, f[1].lo), fy = _mm_unpackhi_pd(f[0].lo, f[1].lo),
                      fz = _mm_unpacklo_pd(f[0].hi, f[1].hi), fw = _mm_unpackhi_pd(f[0].hi, f[1].hi);
    // The fourth row's terms in x, y and z, and the zero column's products in w.
    const lanes::Pair last = _mm_and_pd(vw, sign);
    const lanes::Pair w_turned = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_and_pd(vx, sign), _mm_and_pd(vy, sign)),
                                                       _mm_and_pd(vz, sign)), vw);
    auto lanes_of = [&](auto add) {
      return lanes::Group<4>{{
          moved_lane(add, fx, t.e00.v[h], vx, t.e10.v[h], vy, t.e20.v[h], vz, last),
          moved_lane(add, fy, t.e01.v[h], vx, t.e11.v[h], vy, t.e21.v[h], vz, last),
          moved_lane(add, fz, t.e02.v[h], vx, t.e12.v[h], vy, t.e22.v[h], vz, last), add(fw, w_turned)}};
    };
    lanes::Pair inexact = _mm_setzero_pd();
    lanes::Group<4> r = lanes_of([&](lanes::Pair x, lanes::Pair y) { return lanes::add(x, y, inexact); });
    if (_mm_movemask_pd(inexact) != 0) [[unlikely]] {
      r = lanes_of([](lanes::Pair x, lanes::Pair y) { return lanes::sum(x, y); });
    }
    for (int b = 0; b < 2; ++b) {
      const auto k = static_cast<std::size_t>(2 * h + b);
      if (k >= n || !taken[k]) continue;
      if (b == 0) {
        store_whole(_mm_unpacklo_pd(r.v[0], r.v[1]), _mm_unpacklo_pd(r.v[2], r.v[3]), out[k]);
      } else {
        store_whole(_mm_unpackhi_pd(r.v[0], r.v[1]), _mm_unpackhi_pd(r.v[2], r.v[3]), out[k]);
      }
    }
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

// All ones in the lanes that are zeros or lie from `low` to below `high` in magnitude.
lanes::Pair zero_or_within(lanes::Pair x, double low, double high) {
  const lanes::Pair a = lanes::magnitude(x);
  return _mm_or_pd(lanes::zeros(x), _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(low)), lanes::below(a, high)));
}

// The divides of up to four points lead[k] + tail in the lanes, the leads' and the tail's
// lanes already widened, or false. Sums of lanes of exponents 24 to 253 (or zeros) are
// zero or multiples of 2^-126 below 2^128 (see sum_lanes); a divisor from 2^-100 to below
// 2^100 gives a quotient in the same span, never clamped; and a product is the console's
// wherever it is a zero or lies inside the console's range, which is checked.
bool projections_wide(const lanes::Wide (&l)[4], std::size_t n, const lanes::Wide& t, std::span<Vec4> out) {
  lanes::Pair lo[4], hi[4];
  lanes::Pair inexact = _mm_setzero_pd();
  for (std::size_t k = 0; k < 4; ++k) {
    lo[k] = lanes::add(l[k].lo, t.lo, inexact);
    hi[k] = lanes::add(l[k].hi, t.hi, inexact);
  }
  if (_mm_movemask_pd(inexact) != 0) return false;
  const lanes::Pair w01 = _mm_unpackhi_pd(hi[0], hi[1]), w23 = _mm_unpackhi_pd(hi[2], hi[3]);
  const lanes::Pair a01 = lanes::magnitude(w01), a23 = lanes::magnitude(w23);
  auto divisor = [](lanes::Pair a) {
    return _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(0x1p-100)), lanes::below(a, 0x1p100))) == 0x3;
  };
  if (!divisor(a01) || !divisor(a23)) return false;
  const lanes::Pair one = _mm_set1_pd(1.0);
  const lanes::Pair inv[2] = {lanes::quotient(one, w01), lanes::quotient(one, w23)};
  lanes::Pair outside = _mm_setzero_pd();
  for (std::size_t k = 0; k < 4; ++k) {
    const lanes::Pair i = inv[k / 2];
    const lanes::Pair f = k % 2 == 0 ? _mm_unpacklo_pd(i, i) : _mm_unpackhi_pd(i, i);
    lo[k] = lanes::mul(lo[k], f);
    // z times the inverse, and the inverse itself in w.
    hi[k] = _mm_shuffle_pd(lanes::mul(hi[k], f), f, 0x2);
    outside = _mm_or_pd(outside, _mm_or_pd(lanes::outside_console(lo[k]), lanes::outside_console(hi[k])));
  }
  if (_mm_movemask_pd(outside) != 0) return false;
  for (std::size_t k = 0; k < n; ++k) store_whole(lo[k], hi[k], out[k]);
  return true;
}

// The four leads the divides take (the first again past the last), widened, with `good`
// losing the lanes out of their range.
void widen_leads(std::span<const Vec4> lead, __m128i& good, lanes::Wide (&l)[4]) {
  for (std::size_t k = 0; k < 4; ++k) l[k] = widen_whole(lead[k < lead.size() ? k : 0], good, kNearest, kFarthest);
}

bool projections_from(std::span<const Vec4> lead, const lanes::Wide& t, std::span<Vec4> out) {
  __m128i good = _mm_set1_epi32(-1);
  lanes::Wide l[4];
  widen_leads(lead, good, l);
  return _mm_movemask_ps(_mm_castsi128_ps(good)) == 0xF && projections_wide(l, lead.size(), t, out);
}

bool projections_lanes(std::span<const Vec4> lead, const Vec4& tail, std::span<Vec4> out) {
  __m128i good = _mm_set1_epi32(-1);
  const lanes::Wide t = widen_whole(tail, good, kNearest, kFarthest);
  return _mm_movemask_ps(_mm_castsi128_ps(good)) == 0xF && projections_from(lead, t, out);
}

lanes::Wide wide_at(const std::array<double, 16>& a, std::size_t i) {
  return {_mm_load_pd(&a[4 * i]), _mm_load_pd(&a[4 * i + 2])};
}

void store_wide(const lanes::Wide& w, std::array<double, 16>& a, std::size_t i) {
  _mm_store_pd(&a[4 * i], w.lo);
  _mm_store_pd(&a[4 * i + 2], w.hi);
}

// The placed point base + at (x, y and z; base's w) through m and the divides after, in
// the lanes without leaving them between the steps, or false; the frame's m, base and
// leads were widened when it was made. Each step's values are checked to lie where the
// next step's lanes take them: the point where Mat4::apply's lanes take a vector
// (exponents 77 to 189, see apply_lanes), the product where the divides take their tail
// (24 to 253); the product's lanes are zeros of one sign or numbers, as the console's mul
// by 1.0 leaves them.
bool placed_lanes(const PlacedFrame& f, const Vec4& at, Vec4& last, std::span<Vec4> out) {
  using lanes::add, lanes::mul, lanes::sum;
  __m128i good = _mm_set1_epi32(-1);
  const lanes::Wide a = widen_whole(at, good, kNearest, kFarthest);
  if (_mm_movemask_ps(_mm_castsi128_ps(good)) != 0xF) return false;
  const lanes::Wide b{_mm_load_pd(&f.wide_base[0]), _mm_load_pd(&f.wide_base[2])};
  const lanes::Wide r0 = wide_at(f.wide_m, 0), r1 = wide_at(f.wide_m, 1), r2 = wide_at(f.wide_m, 2),
                    r3 = wide_at(f.wide_m, 3);
  const lanes::Pair xy = sum(b.lo, a.lo), zw = _mm_move_sd(b.hi, sum(b.hi, a.hi));
  if (_mm_movemask_pd(_mm_and_pd(zero_or_within(xy, 0x1p-50, 0x1p63), zero_or_within(zw, 0x1p-50, 0x1p63))) != 0x3)
    return false;
  const lanes::Pair vx = _mm_unpacklo_pd(xy, xy), vy = _mm_unpackhi_pd(xy, xy), vz = _mm_unpacklo_pd(zw, zw),
                    vw = _mm_unpackhi_pd(zw, zw);
  const lanes::Pair p0 = mul(r0.lo, vx), p1 = mul(r1.lo, vy), p2 = mul(r2.lo, vz), p3 = mul(r3.lo, vw);
  const lanes::Pair q0 = mul(r0.hi, vx), q1 = mul(r1.hi, vy), q2 = mul(r2.hi, vz), q3 = mul(r3.hi, vw);
  lanes::Pair inexact = _mm_setzero_pd();
  lanes::Wide t{add(add(add(p0, p1, inexact), p2, inexact), p3, inexact),
                add(add(add(q0, q1, inexact), q2, inexact), q3, inexact)};
  if (_mm_movemask_pd(inexact) != 0) t = {sum(sum(sum(p0, p1), p2), p3), sum(sum(sum(q0, q1), q2), q3)};
  if (_mm_movemask_pd(_mm_and_pd(zero_or_within(t.lo, 0x1p-103, 0x1p127), zero_or_within(t.hi, 0x1p-103, 0x1p127))) !=
      0x3)
    return false;
  const lanes::Wide l[4] = {wide_at(f.wide_lead, 0), wide_at(f.wide_lead, 1), wide_at(f.wide_lead, 2),
                            wide_at(f.wide_lead, 3)};
  if (!projections_wide(l, f.count, t, out)) return false;
  store_whole(t.lo, t.hi, last);
  return true;
}

bool length_takes(std::uint32_t x) { return (x & 0x7FFFFFFFu) == 0 || ((x >> 23) & 0xFF) - 77u <= 112u; }


// f(first, count) over the elements eight at a time, the last group shorter.
template <typename F>
void by_eights(std::size_t n, F f) {
  for (std::size_t i = 0; i < n; i += kTurnsAtOnce) f(i, std::min(kTurnsAtOnce, n - i));
}

}  // namespace

#endif

void rotations_each(std::span<const Vec4> angles, std::span<Mat4> out) {
  check_lengths(angles.size(), out.size(), out.size(), "rotations_each was given spans of different lengths");
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    by_eights(angles.size(), [&](std::size_t i, std::size_t m) {
      std::array<bool, kTurnsAtOnce> taken;
      turns_of(angles.subspan(i, m), out.subspan(i, m), taken);
      for (std::size_t k = 0; k < m; ++k) {
        if (!taken[k]) out[i + k] = Mat4::rotate_zyx(Mat4::identity(), angles[i + k]);
      }
    });
    return;
  }
#endif
  for (std::size_t i = 0; i < angles.size(); ++i) out[i] = Mat4::rotate_zyx(Mat4::identity(), angles[i]);
}

namespace {

Vec4 move(const Vec4& angles, const Vec4& velocity, const Vec4& from) {
  return Vec4::add(from, Mat4::apply(Mat4::rotate_zyx(Mat4::identity(), angles), velocity));
}

}  // namespace

void moves_each(std::span<const Vec4> angles, std::span<const Vec4> velocities, std::span<const Vec4> from,
                std::span<Vec4> out) {
  check_lengths(angles.size(), velocities.size(), out.size(), "moves_each was given spans of different lengths");
  check_lengths(angles.size(), from.size(), out.size(), "moves_each was given spans of different lengths");
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    by_eights(angles.size(), [&](std::size_t i, std::size_t m) {
      std::array<bool, kTurnsAtOnce> taken;
      moves_of(angles.subspan(i, m), velocities.subspan(i, m), from.subspan(i, m), out.subspan(i, m), taken);
      for (std::size_t k = 0; k < m; ++k) {
        if (!taken[k]) out[i + k] = move(angles[i + k], velocities[i + k], from[i + k]);
      }
    });
    return;
  }
#endif
  for (std::size_t i = 0; i < angles.size(); ++i) out[i] = move(angles[i], velocities[i], from[i]);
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

Vec4 x_move(const Mat4& m, std::uint32_t x, std::uint32_t w, std::uint32_t lift, bool lifted, const Vec4& from) {
  Vec4 out = Vec4::add(from, Mat4::apply(m, {x, 0, 0, w}));
  if (lifted) out.z = add(out.z, lift);
  return out;
}

#if defined(__SSE2__)

// A sign alone as a pair of zeros: the product of a row's lane with a +0 input lane is
// the zero of that lane's sign, whatever the pattern.
lanes::Wide zero_signs(const Vec4& v) {
  const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&v)), _mm_set1_epi32(INT32_MIN));
  const __m128 f = _mm_castsi128_ps(a);
  return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
}

// One x move in the lanes when its inputs lie in the products' range (see ps2f_lanes.h):
// the row 0 product, the zero terms of rows 1 and 2 added exactly, then row 3's product
// and the start summed as add does any two operands. Every value stays zero or a multiple
// of 2^-123 below 2^127, so no clamp or flush comes in.
// The lift rides in the z lane beside a -0 in the w lane, which add leaves every w as it was.
bool x_move_lanes(const Mat4& m, lanes::Pair x, lanes::Pair w, lanes::Pair lift, const Vec4& from, Vec4& out) {
  __m128i good = _mm_set1_epi32(-1);
  const lanes::Wide r0 = widen_whole(m[0], good, 77, 189), r3 = widen_whole(m[3], good, 77, 189);
  const lanes::Wide f = widen_whole(from, good, 77, 189);
  if (_mm_movemask_ps(_mm_castsi128_ps(good)) != 0xF) return false;
  const lanes::Wide s1 = zero_signs(m[1]), s2 = zero_signs(m[2]);
  auto half = [&](lanes::Pair row0, lanes::Pair sign1, lanes::Pair sign2, lanes::Pair row3, lanes::Pair start) {
    const lanes::Pair turned = _mm_add_pd(_mm_add_pd(lanes::mul(row0, x), sign1), sign2);
    return lanes::sum(start, lanes::sum(turned, lanes::mul(row3, w)));
  };
  out = lanes::narrow(half(r0.lo, s1.lo, s2.lo, r3.lo, f.lo), lanes::sum(half(r0.hi, s1.hi, s2.hi, r3.hi, f.hi), lift));
  return true;
}

#endif

}  // namespace

namespace {

// The x moves of n points, the i-th turned by *mat(i), from *from(i) to *to(i) (which
// may be the same point); every input of a point is read before its output is written.
// Points moved in place whose turns and places come as lists of pointers also give the
// lists, so whole runs of groups go through the wide lanes in one call.
template <typename MatAt, typename FromAt, typename ToAt>
void x_moves_by(std::size_t n, MatAt mat, std::span<const std::uint32_t> x, std::uint32_t w,
                std::span<const std::uint32_t> lift, FromAt from, ToAt to, const Mat4* const* listed_turns = nullptr,
                Vec4* const* listed_points = nullptr) {
  const bool lifted = !lift.empty();
  const auto lift_of = [&](std::size_t i) { return lifted ? lift[i] : 0u; };
#if defined(__SSE2__)
  const auto taken = [](std::uint32_t v) {
    const std::uint32_t e = (v >> 23) & 0xFF;
    return (v & 0x7FFFFFFFu) == 0 || (e >= 77 && e <= 189);
  };
  if (lanes::rounds_to_nearest() && taken(w)) {
    const lanes::Pair wide_w = lanes::constant(lanes::Pair{}, w);
    auto one = [&](std::size_t i) {
      // Without a lift the z lane takes a -0, which changes nothing.
      const std::uint32_t up = lifted ? lift[i] : 0x80000000u;
      if (taken(x[i]) && taken(up) &&
          x_move_lanes(*mat(i), lanes::constant(lanes::Pair{}, x[i]), wide_w, lanes::pair_of(up, 0x80000000u),
                       *from(i), *to(i))) {
        return;
      }
      *to(i) = x_move(*mat(i), x[i], w, lift_of(i), lifted, *from(i));
    };
    std::size_t i = 0;
    // Four at a time where the host has the wide lanes; four of which one cannot take
    // the lanes go one by one.
    if (wide::available() && listed_turns != nullptr) {
      while (i + 4 <= n) {
        i = wide::x_moves_run(i, n, listed_turns, x.data(), w, lifted ? lift.data() : nullptr, listed_points);
        if (i + 4 > n) break;
        for (std::size_t k = i; k < i + 4; ++k) one(k);
        i += 4;
      }
    } else if (wide::available()) {
      for (; i + 4 <= n; i += 4) {
        const Mat4* const m4[] = {mat(i), mat(i + 1), mat(i + 2), mat(i + 3)};
        const Vec4* const from4[] = {from(i), from(i + 1), from(i + 2), from(i + 3)};
        Vec4* const to4[] = {to(i), to(i + 1), to(i + 2), to(i + 3)};
        if (wide::x_moves4(m4, &x[i], w, lifted ? &lift[i] : nullptr, from4, to4)) continue;
        for (std::size_t k = i; k < i + 4; ++k) one(k);
      }
    }
    for (; i < n; ++i) one(i);
    return;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) *to(i) = x_move(*mat(i), x[i], w, lift_of(i), lifted, *from(i));
}

}  // namespace

void x_moves_each(std::span<const Mat4> m, std::span<const std::uint32_t> x, std::uint32_t w,
                  std::span<const std::uint32_t> lift, std::span<const Vec4> from, std::span<Vec4> out) {
  check_lengths(m.size(), x.size(), out.size(), "x_moves_each was given spans of different lengths");
  check_lengths(m.size(), from.size(), out.size(), "x_moves_each was given spans of different lengths");
  if (!lift.empty()) {
    check_lengths(m.size(), lift.size(), out.size(), "x_moves_each was given spans of different lengths");
  }
  const auto turn = [&](std::size_t i) { return &m[i]; };
  const auto start = [&](std::size_t i) { return &from[i]; };
  const auto end = [&](std::size_t i) { return &out[i]; };
  x_moves_by(m.size(), turn, x, w, lift, start, end);
}

void x_moves_at(std::span<const Mat4* const> m, std::span<const std::uint32_t> x, std::uint32_t w,
                std::span<const std::uint32_t> lift, std::span<Vec4* const> points) {
  check_lengths(m.size(), x.size(), points.size(), "x_moves_at was given spans of different lengths");
  if (!lift.empty()) {
    check_lengths(m.size(), lift.size(), points.size(), "x_moves_at was given spans of different lengths");
  }
  const auto turn = [&](std::size_t i) { return m[i]; };
  const auto point = [&](std::size_t i) { return points[i]; };
  x_moves_by(m.size(), turn, x, w, lift, point, point, m.data(), points.data());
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

Vec4 projection(const Vec4& lead, const Vec4& tail) {
  const std::uint32_t inv = quotient(kOne, add(lead.w, tail.w));
  return {mul(add(lead.x, tail.x), inv), mul(add(lead.y, tail.y), inv), mul(add(lead.z, tail.z), inv), inv};
}

}  // namespace

PlacedFrame placed_frame(const Mat4& m, const Vec4& base, std::span<const Vec4> lead) {
  if (lead.size() > 4) fatal("placed_projections was given more than four points");
  PlacedFrame f;
  f.m = m;
  f.base = base;
  f.count = lead.size();
  std::copy(lead.begin(), lead.end(), f.lead.begin());
#if defined(__SSE2__)
  if (lead.empty()) return f;
  __m128i good = _mm_set1_epi32(-1);
  const lanes::Wide b = widen_whole(base, good, kNearest, kFarthest);
  _mm_store_pd(&f.wide_base[0], b.lo);
  _mm_store_pd(&f.wide_base[2], b.hi);
  for (std::size_t r = 0; r < 4; ++r) store_wide(widen_whole(m[int(r)], good, 77, 189), f.wide_m, r);
  lanes::Wide l[4];
  widen_leads(lead, good, l);
  for (std::size_t k = 0; k < 4; ++k) store_wide(l[k], f.wide_lead, k);
  f.lanes = _mm_movemask_ps(_mm_castsi128_ps(good)) == 0xF;
#endif
  return f;
}

Vec4 placed_projections(const PlacedFrame& f, const Vec4& at, std::span<Vec4> out, bool wider) {
  check_lengths(f.count, out.size(), out.size(), "placed_projections was given spans of different lengths");
  Vec4 last;
#if defined(__SSE2__)
  static const bool has_wide = wide::available();
  if (f.lanes && lanes::rounds_to_nearest() &&
      (wider && has_wide ? wide::placed4(f, at, last, out) : placed_lanes(f, at, last, out)))
    return last;
#else
  (void)wider;
#endif
  last = Mat4::apply(f.m, {add(f.base.x, at.x), add(f.base.y, at.y), add(f.base.z, at.z), f.base.w});
  const auto clean = [](std::uint32_t v) { return mul(v, kOne); };
  const Vec4 tail{clean(last.x), clean(last.y), clean(last.z), clean(last.w)};
  for (std::size_t k = 0; k < f.count; ++k) out[k] = projection(f.lead[k], tail);
  return last;
}

Vec4 placed_projections(const Mat4& m, const Vec4& base, const Vec4& at, std::span<const Vec4> lead,
                        std::span<Vec4> out) {
  check_lengths(lead.size(), out.size(), out.size(), "placed_projections was given spans of different lengths");
  return placed_projections(placed_frame(m, base, lead), at, out);
}

void projections_each(std::span<const Vec4> lead, const Vec4& tail, std::span<Vec4> out) {
  check_lengths(lead.size(), out.size(), out.size(), "projections_each was given spans of different lengths");
  std::size_t i = 0;
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    for (; i < lead.size(); i += 4) {
      const std::size_t m = std::min<std::size_t>(4, lead.size() - i);
      if (projections_lanes(lead.subspan(i, m), tail, out.subspan(i, m))) continue;
      for (std::size_t k = i; k < i + m; ++k) out[k] = projection(lead[k], tail);
    }
  }
#endif
  for (; i < lead.size(); ++i) out[i] = projection(lead[i], tail);
}

namespace {

std::uint32_t length(std::uint32_t a, std::uint32_t b) { return sqrt(add(mul(a, a), mul(b, b))); }

void path_step(std::span<const std::uint32_t> x, std::span<const std::uint32_t> y, std::span<const std::uint32_t> lift,
               const PathSteps& out, std::size_t i) {
  out.dx[i] = sub(x[i + 1], x[i]);
  out.dy[i] = sub(y[i + 1], y[i]);
  out.level[i] = add(mul(out.dx[i], out.dx[i]), mul(out.dy[i], out.dy[i]));
  out.square[i] = add(out.level[i], lift[i]);
}

#if defined(__SSE2__)
// A point's lane the difference takes: a zero, or a magnitude from 2^-50 below 2^62. A
// difference of two of them is then exact in a double before it is cut.
bool step_takes(std::uint32_t v) {
  const std::uint32_t m = v & 0x7FFFFFFFu;
  return m == 0 || (m >= (77u << 23) && m < (189u << 23));
}
// A lift the sums take: a zero or a normal number below 2^125, so no sum reaches the
// console's largest number.
bool lift_takes(std::uint32_t v) {
  const std::uint32_t m = v & 0x7FFFFFFFu;
  return m == 0 || (m >= (1u << 23) && m < (252u << 23));
}

// Steps i and i + 1 in the lanes, or false where one of them needs the single chain: a
// difference that came out below 2^-50 (the console may flush it) or at 2^62 and above
// (its square may pass the console's range).
bool path_steps_lanes(std::span<const std::uint32_t> x, std::span<const std::uint32_t> y,
                      std::span<const std::uint32_t> lift, const PathSteps& out, std::size_t i) {
  for (std::size_t k = i; k < i + 3; ++k)
    if (!step_takes(x[k]) || !step_takes(y[k])) return false;
  if (!lift_takes(lift[i]) || !lift_takes(lift[i + 1])) return false;
  using namespace lanes;
  const Pair dx = difference(pair_of(x[i + 1], x[i + 2]), pair_of(x[i], x[i + 1]));
  const Pair dy = difference(pair_of(y[i + 1], y[i + 2]), pair_of(y[i], y[i + 1]));
  const auto fits = [](Pair d) {
    const Pair m = magnitude(d);
    const Pair ok = _mm_and_pd(_mm_cmplt_pd(m, _mm_set1_pd(0x1p62)),
                               _mm_or_pd(_mm_cmpge_pd(m, _mm_set1_pd(0x1p-50)), zeros(m)));
    return _mm_movemask_pd(ok) == 3;
  };
  if (!fits(dx) || !fits(dy)) return false;
  // The two squares are of one sign, where the truncated double sum is add's; a lift may
  // have either.
  const Pair level = sum_alike(mul(dx, dx), mul(dy, dy));
  const Pair square = sum(level, pair_of(lift[i], lift[i + 1]));
  patterns_of(dx, out.dx[i], out.dx[i + 1]);
  patterns_of(dy, out.dy[i], out.dy[i + 1]);
  patterns_of(level, out.level[i], out.level[i + 1]);
  patterns_of(square, out.square[i], out.square[i + 1]);
  return true;
}
#endif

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

void path_steps_each(std::span<const std::uint32_t> x, std::span<const std::uint32_t> y,
                     std::span<const std::uint32_t> lift, const PathSteps& out) {
  const std::size_t n = lift.size();
  if (x.size() != n + 1 || y.size() != n + 1 || out.dx.size() != n || out.dy.size() != n || out.level.size() != n ||
      out.square.size() != n)
    fatal("path_steps_each was given spans of the wrong lengths");
  std::size_t i = 0;
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    for (; i + 2 <= n; i += 2)
      if (!path_steps_lanes(x, y, lift, out, i)) {
        path_step(x, y, lift, out, i);
        path_step(x, y, lift, out, i + 1);
      }
  }
#endif
  for (; i < n; ++i) path_step(x, y, lift, out, i);
}

}  // namespace tovel::ps2f

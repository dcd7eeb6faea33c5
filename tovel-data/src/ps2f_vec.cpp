#include "tovel/data/ps2f_vec.h"

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

#include "ps2f_lanes.h"

namespace tovel::ps2f {
namespace {

// A zero-exponent lane becomes +0; the matrices only ever hold clean zeros.
constexpr std::uint32_t flush(std::uint32_t x) { return ((x >> 23) & 0xFF) ? x : 0; }
constexpr std::uint32_t neg0(std::uint32_t x) { return ((x >> 23) & 0xFF) ? x ^ 0x80000000u : 0; }

Mat4 diag(const Vec4& s) {
  Mat4 m;
  m[0].x = s.x;
  m[1].y = s.y;
  m[2].z = s.z;
  m[3].w = kOne;
  return m;
}

}  // namespace

Vec4 Vec4::add(const Vec4& a, const Vec4& b) {
  return {ps2f::add(a.x, b.x), ps2f::add(a.y, b.y), ps2f::add(a.z, b.z), ps2f::add(a.w, b.w)};
}
Vec4 Vec4::sub(const Vec4& a, const Vec4& b) {
  return {ps2f::sub(a.x, b.x), ps2f::sub(a.y, b.y), ps2f::sub(a.z, b.z), ps2f::sub(a.w, b.w)};
}
Vec4 Vec4::mul(const Vec4& a, const Vec4& b) {
  return {ps2f::mul(a.x, b.x), ps2f::mul(a.y, b.y), ps2f::mul(a.z, b.z), ps2f::mul(a.w, b.w)};
}
Vec4 Vec4::scale(const Vec4& v, std::uint32_t s) {
  return {ps2f::mul(v.x, s), ps2f::mul(v.y, s), ps2f::mul(v.z, s), ps2f::mul(v.w, s)};
}
Vec4 Vec4::scale_xyz(const Vec4& v, std::uint32_t s) {
  return {ps2f::mul(v.x, s), ps2f::mul(v.y, s), ps2f::mul(v.z, s), v.w};
}
std::uint32_t Vec4::dot3(const Vec4& a, const Vec4& b) {
  return ps2f::add(ps2f::add(ps2f::mul(a.x, b.x), ps2f::mul(a.y, b.y)), ps2f::mul(a.z, b.z));
}
Vec4 Vec4::cross(const Vec4& a, const Vec4& b) {
  return {ps2f::sub(ps2f::mul(a.y, b.z), ps2f::mul(a.z, b.y)),
          ps2f::sub(ps2f::mul(a.z, b.x), ps2f::mul(a.x, b.z)),
          ps2f::sub(ps2f::mul(a.x, b.y), ps2f::mul(a.y, b.x)), 0};
}
Vec4 Vec4::normalize3(const Vec4& v) {
  const std::uint32_t k = ps2f::div(kOne, ps2f::sqrt(dot3(v, v)));
  return {ps2f::mul(v.x, k), ps2f::mul(v.y, k), ps2f::mul(v.z, k), 0};
}

Mat4 Mat4::identity() { return diag(Vec4{kOne, kOne, kOne, kOne}); }

Vec4 Mat4::apply(const Mat4& m, const Vec4& v) {
  // The animation and light readers build every key's matrices through here, and the
  // shadow volumes every vertex: the four lanes go together, and only a product that
  // needs a clamp or leaves add's fast range is worked out again lane by lane.
  Vec4 out;
  if (lanes::apply(m, v, out)) [[likely]] return out;
  auto lane = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return ps2f::add(ps2f::add(ps2f::add(ps2f::mul(a, v.x), ps2f::mul(b, v.y)), ps2f::mul(c, v.z)),
                     ps2f::mul(d, v.w));
  };
  const Vec4 &r0 = m[0], &r1 = m[1], &r2 = m[2], &r3 = m[3];
  return {lane(r0.x, r1.x, r2.x, r3.x), lane(r0.y, r1.y, r2.y, r3.y), lane(r0.z, r1.z, r2.z, r3.z),
          lane(r0.w, r1.w, r2.w, r3.w)};
}

Mat4 Mat4::mul(const Mat4& first, const Mat4& second) {
  Mat4 out;
  if (lanes::product(first, second, out)) [[likely]] return out;
  for (int i = 0; i < 4; ++i) out[i] = apply(first, second[i]);
  return out;
}

Mat4 Mat4::copy(const Mat4& m) { return m; }

Mat4 Mat4::copy_rows(const Mat4& m) {
  Mat4 out;
  for (int i = 0; i < 4; ++i) out[i] = m[i];
  return out;
}

// The rotations are mul(rx(angle), m) and its kin, every row a full product with the
// rotation; the animation player builds three for every object every frame. Most of a
// rotation's entries are +0 or 1.0, whose products are known without multiplying: 1.0 × a
// is a, and 0 × a a zero of a's sign. A zero term then changes a lane only while the lane
// is still zero (add's rule for two zeros), so the rows below keep only the cos and sin
// terms and that rule, and give the full products' bits.
namespace {

// add(r, the zero mul(+0, a) gives).
constexpr std::uint32_t plus_zero_of(std::uint32_t r, std::uint32_t a) {
  return ((r >> 23) & 0xFF) ? r : (r & a & 0x80000000u);
}

// A lane whose entries are 1.0 in one row, the one that meets the vector's lane vk, and
// +0 in the others.
constexpr std::uint32_t unit_lane(const Vec4& v, std::uint32_t vk) {
  return ((vk >> 23) & 0xFF) ? vk : (v.x & v.y & v.z & v.w & 0x80000000u);
}

// A rotation about one axis turns lanes p and q (p < q) of each row: lane p takes
// entries pp and qp from rows p and q, lane q entries pq and qq, and every other entry
// of the rotation is +0 but the 1.0 of the lanes it leaves alone.
struct Rotation {
  int p, q;
  std::uint32_t pp, qp, pq, qq;
};

// The entries from sin_cos of the angle, a zero exponent as +0: (c, ns, s, c) about x
// and z, (c, s, ns, c) about y.
[[gnu::always_inline]] inline Rotation rotation(int p, int q, const SinCos& sc, bool about_y) {
  const std::uint32_t c = flush(sc.cos), s = flush(sc.sin), ns = neg0(sc.sin);
  return about_y ? Rotation{p, q, c, s, ns, c} : Rotation{p, q, c, ns, s, c};
}

// Inlined into each axis so that the lane numbers are constants there. The two turned
// lanes of all four rows go through the vector lanes together when they can.
[[gnu::always_inline]] inline Mat4 rotated(const Mat4& m, const Rotation& r) {
  Mat4 out;
  Vec4 col_p, col_q, before, after;
  for (int i = 0; i < 4; ++i) {
    const Vec4& v = m[i];
    // The zero terms of the rows before q and after it, as the AND of the signs they
    // carry (all ones for none).
    before[i] = after[i] = ~0u;
    for (int k = 0; k < 4; ++k) {
      if (k == r.p || k == r.q) continue;
      (k < r.q ? before[i] : after[i]) &= v[k];
    }
    col_p[i] = v[r.p];
    col_q[i] = v[r.q];
    for (int k = 0; k < 4; ++k) out[i][k] = unit_lane(v, v[k]);
  }
  Vec4 lane_p, lane_q;
  if (!lanes::rounds_to_nearest() || !lanes::turned_lanes_at_nearest(col_p, col_q, before, after, r.pp, r.qp, lane_p) ||
      !lanes::turned_lanes_at_nearest(col_p, col_q, before, after, r.pq, r.qq, lane_q)) [[unlikely]] {
    auto lane = [&](int i, std::uint32_t at_p, std::uint32_t at_q) {
      const std::uint32_t first = plus_zero_of(ps2f::mul(at_p, col_p[i]), before[i]);
      return plus_zero_of(ps2f::add(first, ps2f::mul(at_q, col_q[i])), after[i]);
    };
    for (int i = 0; i < 4; ++i) {
      lane_p[i] = lane(i, r.pp, r.qp);
      lane_q[i] = lane(i, r.pq, r.qq);
    }
  }
  for (int i = 0; i < 4; ++i) {
    out[i][r.p] = lane_p[i];
    out[i][r.q] = lane_q[i];
  }
  return out;
}

}  // namespace

Mat4 Mat4::rotate_x(const Mat4& m, std::uint32_t angle) { return rotated(m, rotation(1, 2, sin_cos(angle), false)); }
Mat4 Mat4::rotate_y(const Mat4& m, std::uint32_t angle) { return rotated(m, rotation(0, 2, sin_cos(angle), true)); }
Mat4 Mat4::rotate_z(const Mat4& m, std::uint32_t angle) { return rotated(m, rotation(0, 1, sin_cos(angle), false)); }
Mat4 Mat4::rotate_x_by(const Mat4& m, const SinCos& sc) { return rotated(m, rotation(1, 2, sc, false)); }
Mat4 Mat4::rotate_y_by(const Mat4& m, const SinCos& sc) { return rotated(m, rotation(0, 2, sc, true)); }
Mat4 Mat4::rotate_z_by(const Mat4& m, const SinCos& sc) { return rotated(m, rotation(0, 1, sc, false)); }

Mat4 Mat4::rotate_z_quarter(const Mat4& m, bool back) {
  // Every product is by 1.0, -1.0 or +0 and so exact, and adding a zero to a number
  // gives the number; only a lane left zero needs the sums' rule, the AND of the signs
  // of the zeros summed into it.
  constexpr std::uint32_t kSign = 0x80000000u;
  auto number = [](std::uint32_t x) { return ((x >> 23) & 0xFF) != 0; };
  Mat4 out;
  for (int i = 0; i < 4; ++i) {
    const Vec4& v = m[i];
    const std::uint32_t all = v.x & v.y & v.z & v.w & kSign;
    if (back) {
      out[i].x = number(v.y) ? v.y : all;
      out[i].y = number(v.x) ? v.x ^ kSign : ~v.x & v.y & v.z & v.w & kSign;
    } else {
      out[i].x = number(v.y) ? v.y ^ kSign : v.x & ~v.y & v.z & v.w & kSign;
      out[i].y = number(v.x) ? v.x : all;
    }
    out[i].z = number(v.z) ? v.z : all;
    out[i].w = number(v.w) ? v.w : all;
  }
  return out;
}

Mat4 Mat4::rotate_zyx(const Mat4& m, const Vec4& angles) {
  return rotate_x(rotate_y(rotate_z(m, angles.z), angles.y), angles.x);
}

Mat4 Mat4::translate(const Mat4& m, const Vec4& t) {
  Mat4 out = m;
  out[3].x = ps2f::add(m[3].x, t.x);
  out[3].y = ps2f::add(m[3].y, t.y);
  out[3].z = ps2f::add(m[3].z, t.z);
  return out;
}

Mat4 Mat4::from_translation(const Vec4& t) {
  Mat4 out = identity();
  out[3] = Vec4{flush(t.x), flush(t.y), flush(t.z), kOne};
  return out;
}

Mat4 Mat4::from_rotation_translation(const Vec4& t, const Vec4& r) {
  return translate(rotate_zyx(identity(), r), t);
}

Mat4 Mat4::from_srt_xyz(const Vec4& t, const Vec4& r, const Vec4& s) {
  return from_srt_xyz_by(t, {sin_cos(r.x), sin_cos(r.y), sin_cos(r.z)}, s);
}

// Rows 0 to 2 of diag(s) hold one lane each and a +0 w, and row 3 is (+0, +0, +0, 1.0).
// Every turn then leaves row 3 alone and gives each turned lane of the other rows as
// flush(pp × v[p] + qp × v[q]): the zero terms that rotated() adds carry a +0 from the w
// lane or from a lane not yet reached, so a zero lane comes out +0 whatever the signs of
// its products. Only the products of a lane that is not known to be zero are made.
namespace {

#if defined(__SSE2__)
// The three rows of from_srt_xyz_by in the host's vector lanes, two entries to a pair:
// with sines and cosines from 2^-23 to below 4 and scales from 2^-23 to below 2^24 (or
// clean zeros) every product is exact in a double and lies well inside the console's
// range, so truncating it is mul; a zero's sign is dropped at the end by adding +0, which
// is flush at nearest. False, for the scalar operations, when an input lies outside or
// one of the four sums was not exact.
bool srt_rows_in_lanes(const std::array<SinCos, 3>& turns, const Vec4& s, Mat4& out) {
  using lanes::Pair;
  if (!lanes::rounds_to_nearest()) return false;
  __m128i good = _mm_and_si128(
      _mm_and_si128(lanes::in_range(_mm_set_epi32(int(turns[1].cos), int(turns[1].sin), int(turns[0].cos),
                                                  int(turns[0].sin)),
                                    104, 128),
                    lanes::in_range(_mm_set_epi32(0, 0, int(turns[2].cos), int(turns[2].sin)), 104, 128)),
      lanes::in_range(_mm_set_epi32(0, int(s.z), int(s.y), int(s.x)), 104, 150));
  if (_mm_movemask_ps(_mm_castsi128_ps(good)) != 0xF) return false;
  const auto both = [](std::uint32_t a) { return lanes::pair_of(a, a); };
  const std::uint32_t nsx = turns[0].sin ^ 0x80000000u, nsy = turns[1].sin ^ 0x80000000u,
                      nsz = turns[2].sin ^ 0x80000000u;
  const std::uint32_t cx = turns[0].cos, sx = turns[0].sin, cy = turns[1].cos, sy = turns[1].sin,
                      cz = turns[2].cos, sz = turns[2].sin;
  // After the turns about x and y: (x0, z0) of row 0, (y1, z1) and (y2, z2) of rows 1, 2.
  const Pair xz0 = lanes::mul(lanes::pair_of(cy, nsy), both(s.x));
  const Pair yz1 = lanes::mul(lanes::pair_of(cx, sx), both(s.y));
  const Pair yz2 = lanes::mul(lanes::pair_of(nsx, cx), both(s.z));
  const Pair czsz = lanes::pair_of(cz, sz), sycy = lanes::pair_of(sy, cy), nszcz = lanes::pair_of(nsz, cz);
  const Pair row0 = lanes::mul(czsz, _mm_unpacklo_pd(xz0, xz0));
  const Pair xz1 = lanes::mul(sycy, _mm_unpackhi_pd(yz1, yz1)), xz2 = lanes::mul(sycy, _mm_unpackhi_pd(yz2, yz2));
  Pair inexact = _mm_setzero_pd();
  const Pair row1 = lanes::add(lanes::mul(czsz, _mm_unpacklo_pd(xz1, xz1)),
                               lanes::mul(nszcz, _mm_unpacklo_pd(yz1, yz1)), inexact);
  const Pair row2 = lanes::add(lanes::mul(czsz, _mm_unpacklo_pd(xz2, xz2)),
                               lanes::mul(nszcz, _mm_unpacklo_pd(yz2, yz2)), inexact);
  if (_mm_movemask_pd(inexact) != 0) return false;
  const Pair plus0 = _mm_setzero_pd();
  std::uint32_t a = 0, b = 0;
  lanes::patterns_of(_mm_add_pd(row0, plus0), a, b);
  out[0] = Vec4{a, b, 0, 0};
  lanes::patterns_of(_mm_add_pd(row1, plus0), out[1].x, out[1].y);
  lanes::patterns_of(_mm_add_pd(row2, plus0), out[2].x, out[2].y);
  lanes::patterns_of(_mm_add_pd(_mm_unpackhi_pd(xz0, xz1), plus0), out[0].z, out[1].z);
  lanes::patterns_of(_mm_add_pd(_mm_unpackhi_pd(xz2, xz2), plus0), out[2].z, b);
  return true;
}
#else
bool srt_rows_in_lanes(const std::array<SinCos, 3>&, const Vec4&, Mat4&) { return false; }
#endif

}  // namespace

Mat4 Mat4::from_srt_xyz_by(const Vec4& t, const std::array<SinCos, 3>& turns, const Vec4& s) {
  Mat4 out;
  out[3] = Vec4{flush(t.x), flush(t.y), flush(t.z), kOne};
  if (srt_rows_in_lanes(turns, s, out)) [[likely]] return out;
  const std::uint32_t cx = flush(turns[0].cos), sx = flush(turns[0].sin), nsx = neg0(turns[0].sin);
  const std::uint32_t cy = flush(turns[1].cos), sy = flush(turns[1].sin), nsy = neg0(turns[1].sin);
  const std::uint32_t cz = flush(turns[2].cos), sz = flush(turns[2].sin), nsz = neg0(turns[2].sin);
  auto one = [](std::uint32_t k, std::uint32_t v) { return flush(ps2f::mul(k, v)); };
  auto two = [](std::uint32_t kp, std::uint32_t p, std::uint32_t kq, std::uint32_t q) {
    return flush(ps2f::add(ps2f::mul(kp, p), ps2f::mul(kq, q)));
  };
  // Row 0 is (s.x, 0, 0) and the turn about x leaves it so.
  const std::uint32_t x0 = one(cy, s.x);
  out[0] = Vec4{one(cz, x0), one(sz, x0), one(nsy, s.x), 0};
  // Rows 1 and 2 are (0, y, z) after the turn about x, and (x, y, z) after the one about y.
  auto yz_row = [&](std::uint32_t y, std::uint32_t z) {
    const std::uint32_t x = one(sy, z);
    return Vec4{two(cz, x, nsz, y), two(sz, x, cz, y), one(cy, z), 0};
  };
  out[1] = yz_row(one(cx, s.y), one(sx, s.y));
  out[2] = yz_row(one(nsx, s.z), one(cx, s.z));
  return out;
}

Mat4 Mat4::from_rt_xyz(const Vec4& t, const Vec4& r) {
  return from_srt_xyz(t, r, Vec4{kOne, kOne, kOne, kOne});
}

Mat4 Mat4::from_srt_zyx(const Vec4& t, const Vec4& r, const Vec4& s) {
  return translate(rotate_zyx(diag(s), r), t);
}

Mat4 Mat4::inverse_rigid(const Mat4& m) {
  Mat4 out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = m[j][i];
    out[i].w = 0;
  }
  const Vec4& t = m[3];
  for (int i = 0; i < 3; ++i) {
    out[3][i] = neg0(ps2f::add(ps2f::add(ps2f::mul(t.x, m[i][0]), ps2f::mul(t.y, m[i][1])),
                               ps2f::mul(t.z, m[i][2])));
  }
  out[3].w = m[3].w;
  return out;
}

SinCos sin_cos(std::uint32_t x) {
  using lanes::kCos1, lanes::kCos2, lanes::kCos3, lanes::kCos4, lanes::kHalfPi;
  const std::uint32_t t = ps2f::sub(kHalfPi, ps2f::abs(x));
  const std::uint32_t u = ps2f::mul(t, t);
  // The four terms go through the vector lanes together when t allows it.
  std::uint32_t p[4];
  if (!lanes::cos_terms(t, u, {kCos1, kCos2, kCos3, kCos4}, p)) [[unlikely]] {
    p[0] = ps2f::mul(ps2f::mul(kCos1, t), u);
    p[1] = ps2f::mul(ps2f::mul(ps2f::mul(kCos2, t), u), u);
    p[2] = ps2f::mul(ps2f::mul(ps2f::mul(ps2f::mul(kCos3, t), u), u), u);
    p[3] = ps2f::mul(ps2f::mul(ps2f::mul(ps2f::mul(ps2f::mul(kCos4, t), u), u), u), u);
  }
  const std::uint32_t cos = ps2f::add(ps2f::add(ps2f::add(ps2f::add(t, p[0]), p[1]), p[2]), p[3]);
  const std::uint32_t r = ps2f::sqrt(ps2f::sub(kOne, ps2f::mul(cos, cos)));
  const bool negative = ((x >> 23) & 0xFF) != 0 && (x & 0x80000000u) != 0;
  return {negative ? neg0(r) : flush(r), cos};
}

#if defined(__SSE2__)

namespace {

// Pairs go four at a time, so eight angles' chains run side by side.
constexpr int kGroup = 4;

}  // namespace

#endif

void sin_cos_each(std::span<const std::uint32_t> angles, std::span<SinCos> out) {
  if (angles.size() != out.size()) fatal("sin_cos_each was given spans of different lengths");
  std::size_t i = 0;
#if defined(__SSE2__)
  if (lanes::rounds_to_nearest()) {
    constexpr std::size_t kAngles = 2 * kGroup;
    for (; i + kAngles <= angles.size(); i += kAngles) {
      // An angle the lanes cannot take runs there as +0, as does a zero-exponent one (the
      // lanes are never told fraction bits under a zero exponent, and sin_cos gives no sign
      // to the sine of a zero). The first is thrown away and goes to sin_cos instead.
      bool taken[kAngles];
      std::uint32_t a[kAngles];
      for (std::size_t k = 0; k < kAngles; ++k) {
        const std::uint32_t x = angles[i + k];
        taken[k] = lanes::sin_cos_takes(x);
        a[k] = taken[k] && ((x >> 23) & 0xFF) != 0 ? x : 0u;
      }
      lanes::Group<kGroup> x, s, c;
      for (std::size_t g = 0; g < kGroup; ++g) x.v[g] = lanes::pair_of(a[2 * g], a[2 * g + 1]);
      lanes::sin_cos_of(x, s, c);
      for (std::size_t g = 0; g < kGroup; ++g) {
        for (std::size_t h = 0; h < 2; ++h) {
          const std::size_t k = 2 * g + h;
          if (!taken[k]) {
            out[i + k] = sin_cos(angles[i + k]);
            continue;
          }
          std::uint32_t lo = 0, hi = 0;
          lanes::patterns_of(s.v[g], lo, hi);
          out[i + k].sin = h ? hi : lo;
          lanes::patterns_of(c.v[g], lo, hi);
          out[i + k].cos = h ? hi : lo;
        }
      }
    }
  }
#endif
  for (; i < angles.size(); ++i) out[i] = sin_cos(angles[i]);
}

}  // namespace tovel::ps2f

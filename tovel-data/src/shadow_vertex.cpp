// The shadow program's facing list and vertex projections. The lanes follow the rules of
// ps2f_lanes.h: every input in range, every product exact in a double and truncated like
// the console's, every sum checked for exactness; a pair or vertex that falls outside
// them is worked out again through the scalar operations, so the results never differ.
#include "tovel/data/shadow_vertex.h"

#include <bit>
#include <cmath>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"

#include "ps2f_lanes.h"

namespace tovel::shadow {
namespace {

bool vertex_in_guard(const ps2f::Vec4& lower, const ps2f::Vec4& upper, const ps2f::Vec4& p) {
  return ps2f::le(lower.x, p.x) && ps2f::le(p.x, upper.x) && ps2f::le(lower.y, p.y) && ps2f::le(p.y, upper.y) &&
         ps2f::le(lower.w, p.w) && ps2f::le(p.w, upper.w);
}

#if defined(__SSE2__)
using ps2f::lanes::Pair;

// Flags the lanes that are neither zero nor of a magnitude from `low` to `high`.
inline Pair vertex_lanes_outside(Pair x, double low, double high) {
  const Pair a = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
  const Pair small = _mm_and_pd(_mm_cmplt_pd(a, _mm_set1_pd(low)), _mm_cmpneq_pd(a, _mm_setzero_pd()));
  return _mm_or_pd(small, _mm_cmpgt_pd(a, _mm_set1_pd(high)));
}

// Whether every lane of four patterns is a zero or has an exponent from `low` to `high`.
inline bool vertex_bits_within(__m128i bits, std::uint32_t low, std::uint32_t high) {
  const __m128i m = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
  const __m128i zero = _mm_cmpeq_epi32(m, _mm_setzero_si128());
  const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(m, _mm_set1_epi32(int(low << 23) - 1)),
                                       _mm_cmplt_epi32(m, _mm_set1_epi32(int((high + 1) << 23))));
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(zero, inside))) == 0xF;
}

// One bit a lane, set where the pattern's exponent lies below `high`.
inline int vertex_bits_below(__m128i bits, std::uint32_t high) {
  const __m128i m = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(m, _mm_set1_epi32(int(high << 23)))));
}

// A guard bound's x, y and w as host doubles of the same value: an exponent from 1 to
// 254 is a host float's, a zero exponent reads as zero (as the comparisons' order keys
// take it). Exponent 255 has no host float, so such a guard keeps the scalar test.
bool widen_guard(const ps2f::Vec4& g, double (&out)[4]) {
  const std::uint32_t lanes[4] = {g.x, g.y, g.z, g.w};
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t e = (lanes[i] >> 23) & 0xFF;
    if (e == 255) return false;
    out[i] = e == 0 ? 0.0 : double(std::bit_cast<float>(lanes[i]));
  }
  return true;
}

// from_i32 is exact, and a product with a lane in range stays exact, up to 2^24.
bool small_normal(const std::array<std::int32_t, 3>& n) {
  auto small = [](std::int32_t v) { return std::uint32_t(v) + (1u << 24) <= (1u << 25); };
  return small(n[0]) && small(n[1]) && small(n[2]);
}

#endif

}  // namespace

std::uint32_t facing_of(const ps2f::Vec4& d, const std::array<std::int32_t, 3>& plane) {
  const std::uint32_t nx = ps2f::from_i32(plane[0]), ny = ps2f::from_i32(plane[1]), nz = ps2f::from_i32(plane[2]);
  const std::uint32_t v =
      ps2f::add(ps2f::add(ps2f::mul(d.x, nx), ps2f::mul(d.z, nz)), ps2f::add(0, ps2f::mul(d.y, ny)));
  return (v & 0x80000000u) ? 0x80u : 0u;
}

void facings(const ps2f::Vec4& d, std::span<const std::array<std::int32_t, 3>> planes, std::span<std::uint32_t> out) {
  if (out.size() < planes.size()) fatal("a facing list is shorter than its planes");
  std::size_t i = 0;
#if defined(__SSE2__)
  namespace lanes = ps2f::lanes;
  __m128i good = _mm_set1_epi32(-1);
  const lanes::Wide w = lanes::widen(ps2f::Vec4{d.x, d.y, d.z, 0}, good);
  if (lanes::rounds_to_nearest() && _mm_movemask_ps(_mm_castsi128_ps(good)) == 0xF) {
    const Pair dx = _mm_unpacklo_pd(w.lo, w.lo), dy = _mm_unpackhi_pd(w.lo, w.lo), dz = _mm_unpacklo_pd(w.hi, w.hi);
    for (; i + 1 < planes.size(); i += 2) {
      const auto& a = planes[i];
      const auto& b = planes[i + 1];
      if (small_normal(a) && small_normal(b)) {
        const Pair nx = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, b[0], a[0]));
        const Pair ny = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, b[1], a[1]));
        const Pair nz = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, b[2], a[2]));
        Pair inexact = _mm_setzero_pd();
        const Pair xz = lanes::add(lanes::mul(dx, nx), lanes::mul(dz, nz), inexact);
        // add(0, y) is y, or +0 for either zero, as the host's +0 + y gives it.
        const Pair y = _mm_add_pd(_mm_setzero_pd(), lanes::mul(dy, ny));
        const Pair v = lanes::add(xz, y, inexact);
        if (_mm_movemask_pd(inexact) == 0) [[likely]] {
          const int signs = _mm_movemask_pd(v);
          out[i] = (signs & 1) ? 0x80u : 0u;
          out[i + 1] = (signs & 2) ? 0x80u : 0u;
          continue;
        }
      }
      out[i] = facing_of(d, a);
      out[i + 1] = facing_of(d, b);
    }
  }
#endif
  for (; i < planes.size(); ++i) out[i] = facing_of(d, planes[i]);
}

ShadowProjector::ShadowProjector(const ps2f::Mat4& matrix, const ps2f::Vec4& offset, const ps2f::Vec4& guard_lower,
                                 const ps2f::Vec4& guard_upper)
    : matrix_(matrix), offset_(offset), lower_(guard_lower), upper_(guard_upper) {
#if defined(__SSE2__)
  namespace lanes = ps2f::lanes;
  if (!lanes::rounds_to_nearest()) return;
  __m128i good = _mm_set1_epi32(-1);
  for (int r = 0; r < 4; ++r) {
    const lanes::Wide w = lanes::widen(matrix[r], good);
    _mm_store_pd(&rows_[r][0], w.lo);
    _mm_store_pd(&rows_[r][2], w.hi);
  }
  lanes_ = _mm_movemask_ps(_mm_castsi128_ps(good)) == 0xF;
  __m128i offset_good = _mm_set1_epi32(-1);
  const lanes::Wide o = lanes::widen(offset, offset_good);
  _mm_store_pd(&offset_wide_[0], o.lo);
  _mm_store_pd(&offset_wide_[2], o.hi);
  offset_lanes_ = _mm_movemask_ps(_mm_castsi128_ps(offset_good)) == 0xF;
  guard_lanes_ = widen_guard(guard_lower, lower_wide_) && widen_guard(guard_upper, upper_wide_);
#endif
}

ShadowVertex ShadowProjector::project(const std::array<std::int16_t, 3>& p, bool moved) const {
#if defined(__SSE2__)
  namespace lanes = ps2f::lanes;
  if (lanes_ && (offset_lanes_ || !moved)) {
    // itof12 of a 16-bit coordinate is exact: n / 4096, 0 giving +0.
    const Pair unit = _mm_set1_pd(0x1p-12);
    Pair lo = _mm_mul_pd(_mm_cvtepi32_pd(_mm_set_epi32(0, 0, p[1], p[0])), unit);
    Pair hi = _mm_set_pd(1.0, double(p[2]) * 0x1p-12);
    Pair inexact = _mm_setzero_pd();
    const Pair r3_lo = _mm_load_pd(&rows_[3][0]), r3_hi = _mm_load_pd(&rows_[3][2]);
    // Row 3 times w: w is 1 for a point as it is, which leaves the row as it was.
    Pair w_lo = r3_lo, w_hi = r3_hi;
    if (moved) {
      // The extruded point must itself be a lane input of the product below.
      lo = lanes::add(lo, _mm_load_pd(&offset_wide_[0]), inexact);
      hi = lanes::add(hi, _mm_load_pd(&offset_wide_[2]), inexact);
      inexact = _mm_or_pd(inexact, _mm_or_pd(vertex_lanes_outside(lo, 0x1p-50, 0x1p62),
                                             vertex_lanes_outside(hi, 0x1p-50, 0x1p62)));
      const Pair w = _mm_unpackhi_pd(hi, hi);
      w_lo = lanes::mul(r3_lo, w);
      w_hi = lanes::mul(r3_hi, w);
    }
    const Pair x = _mm_unpacklo_pd(lo, lo), y = _mm_unpackhi_pd(lo, lo), z = _mm_unpacklo_pd(hi, hi);
    auto half = [&](int c, Pair last) {
      const Pair p0 = lanes::mul(_mm_load_pd(&rows_[0][c]), x), p1 = lanes::mul(_mm_load_pd(&rows_[1][c]), y);
      const Pair p2 = lanes::mul(_mm_load_pd(&rows_[2][c]), z);
      return lanes::add(lanes::add(lanes::add(p0, p1, inexact), p2, inexact), last, inexact);
    };
    const Pair q_lo = half(0, w_lo), q_hi = half(2, w_hi);
    if (_mm_movemask_pd(inexact) == 0) [[likely]] {
      ShadowVertex out;
      out.q = lanes::narrow(q_lo, q_hi);
      // From 2^-60 to 2^60 the reciprocal of w and every product with it stay far inside
      // the console's exponents, so nothing clamps; w must not be a zero.
      const __m128i q_bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&out.q));
      if (vertex_bits_within(q_bits, 127 - 60, 127 + 60) && (out.q.w & 0x7FFFFFFFu) != 0) [[likely]] {
        // The rounded double reciprocal lies within half a double unit of the exact one,
        // far closer than any 24-bit step it could cross: truncating it is the console's div.
        const Pair qw = _mm_unpackhi_pd(q_hi, q_hi);
        const Pair r = lanes::truncated(_mm_div_pd(_mm_set1_pd(1.0), qw));
        const Pair d_lo = lanes::mul(q_lo, r);
        const Pair d_hi = _mm_move_sd(q_hi, lanes::mul(q_hi, r));  // d.z, then w as it was
        out.d = lanes::narrow(d_lo, d_hi);
        if (guard_lanes_) {
          const Pair xy = _mm_and_pd(_mm_cmple_pd(_mm_load_pd(&lower_wide_[0]), d_lo),
                                     _mm_cmple_pd(d_lo, _mm_load_pd(&upper_wide_[0])));
          const Pair zw = _mm_and_pd(_mm_cmple_pd(_mm_load_pd(&lower_wide_[2]), d_hi),
                                     _mm_cmple_pd(d_hi, _mm_load_pd(&upper_wide_[2])));
          out.inside = _mm_movemask_pd(xy) == 3 && (_mm_movemask_pd(zw) & 2) != 0;
        } else {
          out.inside = vertex_in_guard(lower_, upper_, out.d);
        }
        // Below 2^27, x 16 stays below 2^31, where the host's truncating conversion is
        // ftoi4; and from 2^-50, x and y are lane inputs of turns_negative.
        const __m128i d_bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&out.d));
        const int small = vertex_bits_below(d_bits, 127 + 27);
        const Pair sixteen = _mm_set1_pd(16.0);
        if ((small & 7) == 7) [[likely]] {
          alignas(16) std::int32_t f[4];
          _mm_store_si128(reinterpret_cast<__m128i*>(f),
                          _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_mul_pd(d_lo, sixteen)),
                                             _mm_cvttpd_epi32(_mm_mul_pd(d_hi, sixteen))));
          out.fixed = {f[0], f[1], f[2]};
        } else {
          out.fixed = {ftoi4(out.d.x), ftoi4(out.d.y), ftoi4(out.d.z)};
        }
        out.wide = (small & 3) == 3 && vertex_bits_within(_mm_unpacklo_epi64(d_bits, d_bits), 127 - 50, 127 + 27);
        _mm_storeu_pd(out.xy.data(), d_lo);
        return out;
      }
    }
  }
#endif
  return project_plain(p, moved);
}

bool turns_negative(const ShadowVertex& a, const ShadowVertex& b, const ShadowVertex& c) {
#if defined(__SSE2__)
  // Only the sign is asked for. The difference of the two truncated products is negative
  // exactly when the first is the smaller, once neither is so small that the difference
  // could clamp to a zero: the steps must still be the console's subs, so they are
  // checked for exactness, but the difference itself need not be worked out.
  namespace lanes = ps2f::lanes;
  if (a.wide && b.wide && c.wide) {
    const Pair pa = _mm_loadu_pd(a.xy.data()), pb = _mm_loadu_pd(b.xy.data()), pc = _mm_loadu_pd(c.xy.data());
    Pair inexact = _mm_setzero_pd();
    const Pair first = lanes::add(pb, lanes::negated(pa), inexact), second = lanes::add(pc, lanes::negated(pb), inexact);
    // (first.x, second.x) times (second.y, first.y).
    const Pair m = lanes::mul(_mm_unpacklo_pd(first, second), _mm_unpackhi_pd(second, first));
    inexact = _mm_or_pd(inexact, vertex_lanes_outside(m, 0x1p-100, 0x1p126));
    if (_mm_movemask_pd(inexact) == 0) [[likely]]
      return _mm_comilt_sd(m, _mm_unpackhi_pd(m, m)) != 0;
  }
#endif
  return ps2f::lt(turn(a.d, b.d, c.d), 0);
}

ShadowVertex ShadowProjector::project_plain(const std::array<std::int16_t, 3>& p, bool moved) const {
  const ps2f::Vec4 object{itof12(p[0]), itof12(p[1]), itof12(p[2]), ps2f::kOne};
  ShadowVertex out;
  out.q = ps2f::Mat4::apply(matrix_, moved ? ps2f::Vec4::add(object, offset_) : object);
  out.d = perspective_divide(out.q);
  out.inside = vertex_in_guard(lower_, upper_, out.d);
  out.fixed = {ftoi4(out.d.x), ftoi4(out.d.y), ftoi4(out.d.z)};
  return out;
}

}  // namespace tovel::shadow

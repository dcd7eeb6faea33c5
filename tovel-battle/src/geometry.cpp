#include "tovel/battle/geometry.h"

#include <algorithm>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kGeoPi = 0x40490FDBu;
constexpr std::uint32_t kGeoHalfPi = 0x3FC90FDBu;
constexpr std::uint32_t kGeoTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kGeoUnits = 0x47000000u;  // 32768.0
constexpr std::uint32_t kGeoTwo = 0x40000000u;

std::uint32_t geo_wrap_lane(std::uint32_t d, std::uint32_t lo, std::uint32_t hi, bool& moved) {
  const std::uint32_t width = ps2f::sub(hi, lo);
  const std::uint32_t centre = ps2f::div(ps2f::add(lo, hi), kGeoTwo);
  const std::uint32_t low_half = ps2f::sub(lo, centre), high_half = ps2f::sub(hi, centre);
  if (ps2f::lt(d, low_half)) {
    moved = true;
    return ps2f::add(d, width);
  }
  if (ps2f::lt(high_half, d)) {
    moved = true;
    return ps2f::sub(d, width);
  }
  return d;
}

std::uint32_t geo_into_lane(std::uint32_t p, std::uint32_t o, std::uint32_t lo, std::uint32_t hi, bool& moved) {
  const std::uint32_t width = ps2f::sub(hi, lo);
  const std::uint32_t centre = ps2f::div(ps2f::add(lo, hi), kGeoTwo);
  const std::uint32_t low_half = ps2f::sub(lo, centre), high_half = ps2f::sub(hi, centre);
  const std::uint32_t sum = ps2f::add(p, o);
  if (ps2f::lt(p, centre)) {
    if (!ps2f::lt(high_half, o)) return sum;
    moved = true;
    return ps2f::sub(sum, width);
  }
  if (!ps2f::lt(o, low_half)) return sum;
  moved = true;
  return ps2f::add(sum, width);
}

std::uint32_t geo_bearing(const ps2f::Vec4& p, const ps2f::Vec4& q) {
  return libm::atan2f(ps2f::sub(q.y, p.y), ps2f::sub(q.x, p.x));
}

}  // namespace

Wrapped wrap_offset(const WrapBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& q) {
  Wrapped out;
  out.offset.x = geo_wrap_lane(ps2f::sub(q.x, p.x), bounds.x0, bounds.x1, out.wrapped);
  out.offset.y = geo_wrap_lane(ps2f::sub(q.y, p.y), bounds.y0, bounds.y1, out.wrapped);
  out.offset.z = q.z;
  out.offset.w = ps2f::kOne;
  return out;
}

Wrapped wrap_into(const WrapBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& o) {
  Wrapped out;
  out.offset.x = geo_into_lane(p.x, o.x, bounds.x0, bounds.x1, out.wrapped);
  out.offset.y = geo_into_lane(p.y, o.y, bounds.y0, bounds.y1, out.wrapped);
  out.offset.z = o.z;
  out.offset.w = ps2f::kOne;
  return out;
}

Wrapped wrap_near(const WrapBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& q) {
  return wrap_into(bounds, p, wrap_offset(bounds, p, q).offset);
}

std::uint32_t distance_2d(std::uint8_t sqrt_sel, const ps2f::Vec4& p, const ps2f::Vec4& q) {
  const std::uint32_t dx = ps2f::sub(q.x, p.x), dy = ps2f::sub(q.y, p.y);
  // The console added a zero z term; it changes no bit but is kept in the order.
  return libm::sqrtf_sel(sqrt_sel, ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(0, 0)));
}

std::uint32_t heading(const ps2f::Vec4& p, const ps2f::Vec4& q) {
  const std::uint32_t h = ps2f::add(geo_bearing(p, q), kGeoHalfPi);
  if (ps2f::lt(kGeoPi, h)) return ps2f::sub(h, kGeoTwoPi);
  if (ps2f::lt(h, ps2f::neg(kGeoPi))) return ps2f::add(h, kGeoTwoPi);
  return h;
}

std::int32_t radians_to_units(std::uint32_t radians) { return ps2f::to_i32(ps2f::div(ps2f::mul(radians, kGeoUnits), kGeoPi)); }

std::uint32_t angle_to_radians(std::int32_t angle) { return ps2f::div(ps2f::mul(ps2f::from_i32(angle), kGeoPi), kGeoUnits); }

bool within_arc(const ps2f::Vec4& x, const ps2f::Vec4& p, const ps2f::Vec4& q, std::uint16_t a) {
  const std::uint32_t to_x = static_cast<std::uint32_t>(radians_to_units(geo_bearing(p, x)));
  const std::uint32_t to_q = static_cast<std::uint32_t>(radians_to_units(geo_bearing(p, q)));
  const std::uint16_t g = static_cast<std::uint16_t>(a + to_x - to_q);
  return g > 0 && std::uint32_t(g) < 2u * a;
}

std::uint32_t turn_toward(std::uint32_t angle, std::uint32_t target, std::uint32_t divisor) {
  const std::uint32_t from = static_cast<std::uint32_t>(radians_to_units(angle)) & 0xFFFFu;
  const std::uint32_t to = static_cast<std::uint32_t>(radians_to_units(target)) & 0xFFFFu;
  const std::uint32_t d = (to - from) & 0xFFFFu;
  if (d == 0) return angle;
  const bool positive = d <= 32768u;
  std::int64_t step = std::int64_t(positive ? d : 65536u - d) * 16;
  if (divisor >= 1 && divisor <= 65535) step = std::max<std::int64_t>(step / divisor, 1);
  step = std::min<std::int64_t>(step, 0x6000);
  const std::int32_t turned = static_cast<std::int32_t>(from) + static_cast<std::int32_t>(positive ? step : -step);
  return angle_to_radians(turned);
}

std::uint32_t approach_factor(std::uint8_t sqrt_sel, const ps2f::Vec4& p, const ps2f::Vec4& q, std::uint16_t b,
                              std::uint32_t c, std::uint32_t d, std::uint32_t far_limit, std::uint32_t fade_length,
                              bool& flag) {
  const std::uint32_t dx = ps2f::sub(q.x, p.x), dy = ps2f::sub(q.y, p.y), dz = ps2f::sub(q.z, p.z);
  const std::uint32_t h = libm::sqrtf_sel(
      sqrt_sel, ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz)));
  constexpr std::uint32_t k8192 = 0x46000000u;
  const std::uint32_t l = ps2f::div(ps2f::sub(k8192, ps2f::from_i32(b)), k8192);
  std::uint32_t t = ps2f::add(ps2f::mul(c, l), ps2f::mul(d, ps2f::sub(ps2f::kOne, l)));
  constexpr std::uint32_t k180 = 0x43340000u;
  if (ps2f::lt(t, k180)) t = k180;  // also every zero or negative t
  const std::uint32_t near = ps2f::mul(0x3F4CCCCDu, t);  // 0.8 t
  const std::uint32_t far = ps2f::mul(0x3FA00000u, t);   // 1.25 t
  if (!flag && ps2f::lt(h, far)) {
    flag = true;
    if (ps2f::le(h, near)) return 0;
    return ps2f::div(ps2f::sub(h, near), ps2f::sub(far, near));
  }
  flag = false;
  if (!ps2f::lt(0, far_limit) || ps2f::le(h, far_limit)) return ps2f::kOne;
  const std::uint32_t over = ps2f::sub(h, far_limit);
  if (ps2f::lt(fade_length, over)) return 0;
  return ps2f::div(ps2f::sub(fade_length, over), fade_length);
}

}  // namespace tovel::battle

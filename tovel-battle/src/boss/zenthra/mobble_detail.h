#pragma once
// What the Mobbles' frame and acts share: points raised, turned and on their curves, and
// the spin kept within a turn.
#include <array>
#include <cstdint>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::zenthra::mobble_detail {

inline ps2f::Vec4 raised(const ps2f::Vec4& p, std::uint32_t by) { return {p.x, p.y, ps2f::add(p.z, by), p.w}; }

// The vector turned about z by the angle.
inline ps2f::Vec4 turned_z(const ps2f::Vec4& v, std::uint32_t angle) {
  return ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle), v);
}

// The angle less the step, brought back within -pi to pi.
inline std::uint32_t spin(std::uint32_t angle, std::uint32_t by) {
  constexpr std::uint32_t kTwoPi = 0x40C90FDBu;
  const std::uint32_t a = ps2f::sub(angle, by);
  if (ps2f::lt(boss_detail::kPiBits, a)) return ps2f::sub(a, kTwoPi);
  if (ps2f::lt(a, ps2f::neg(boss_detail::kPiBits))) return ps2f::add(a, kTwoPi);
  return a;
}

// The curve through the four points at t, axis by axis, with w 1.0.
inline ps2f::Vec4 curve_at(std::uint32_t t, const std::array<ps2f::Vec4, 4>& p) {
  return {catmull_rom(t, p[0].x, p[1].x, p[2].x, p[3].x), catmull_rom(t, p[0].y, p[1].y, p[2].y, p[3].y),
          catmull_rom(t, p[0].z, p[1].z, p[2].z, p[3].z), ps2f::kOne};
}

// A path's segment: 1 (P0, P0, P1, P2), 2 (P0 .. P3), 3 (P1, P2, P3, P3).
inline std::array<ps2f::Vec4, 4> segment_of(const std::array<ps2f::Vec4, 4>& p, std::int32_t segment) {
  switch (segment) {
    case 1: return {p[0], p[0], p[1], p[2]};
    case 2: return {p[0], p[1], p[2], p[3]};
    default: return {p[1], p[2], p[3], p[3]};
  }
}

}  // namespace tovel::battle::zenthra::mobble_detail

/*
 * Supplies fixed answers for world queries (a ray distance of -1.0, zeros for camera and route
 * steps, the origin for route points) and the point mapping of a box world. keep_near_each chains
 * near_point and wrap_point, and BoxWrap answers both from its box and reference.
 */
#include "tovel/battle/battle_world.h"

#include <span>

#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace {
constexpr std::uint32_t kMinusOne = 0xBF800000u;
constexpr ps2f::Vec4 kOrigin{0, 0, 0, ps2f::kOne};
}  // namespace

// Rewrites the points in place. The order matters: in BoxWrap near_point yields an offset, and
// wrap_point takes one.
void BattleWorld::keep_near_each(std::span<ps2f::Vec4> points) const {
  for (ps2f::Vec4& point : points) point = wrap_point(near_point(point));
}

std::uint32_t BattleWorld::ray_distance(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) { return kMinusOne; }

std::uint32_t BattleWorld::camera_approach(const ps2f::Vec4&, std::uint32_t, std::uint32_t, std::uint32_t,
                                           std::uint32_t) {
  return 0;
}

std::uint8_t MemberWorld::route_step(RouteStep&, std::uint16_t&, const ps2f::Vec4&, const ps2f::Vec4&) { return 0; }
ps2f::Vec4 MemberWorld::route_point(std::uint16_t) const { return kOrigin; }
ps2f::Vec4 MemberWorld::route_node(std::int32_t) const { return kOrigin; }

ps2f::Vec4 BoxWrap::near_point(const ps2f::Vec4& point) const { return wrap_offset(box_, reference_, point).offset; }
ps2f::Vec4 BoxWrap::wrap_point(const ps2f::Vec4& offset) const { return wrap_into(box_, reference_, offset).offset; }

}  // namespace tovel::battle

#include "tovel/world/chara/angle.h"

#include "tovel/data/ps2f.h"

namespace tovel::chara {
std::int32_t world_radians_to_angle(std::uint32_t radians) {
  const std::uint32_t units = ps2f::div(ps2f::mul(ps2f::add(radians, kPi), kHalfTurnUnits), kPi);
  return ps2f::to_i32(ps2f::sub(units, kHalfTurnUnits));
}

std::uint32_t world_angle_to_radians(std::int32_t angle) {
  return ps2f::div(ps2f::mul(ps2f::from_i32(angle), kPi), kHalfTurnUnits);
}

}  // namespace tovel::chara

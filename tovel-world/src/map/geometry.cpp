#include "tovel/world/map/geometry.h"

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::map {
namespace {

constexpr std::uint32_t kMinusOne = 0xBF800000u;

bool exponent_zero(std::uint32_t v) { return ps2f::detail::exponent(v) == 0; }

std::uint32_t negated_dot(const ps2f::Vec4& a, const ps2f::Vec4& b) { return ps2f::sub(0, ps2f::Vec4::dot3(a, b)); }

}  // namespace

ps2f::Vec4 orbit_offset(const ps2f::Vec4& base, std::uint32_t pitch, std::uint32_t yaw, std::uint32_t distance) {
  const std::uint32_t v = ps2f::mul(distance, libm::sinf(pitch));
  const std::uint32_t h = ps2f::mul(distance, libm::cosf(pitch));
  const auto turned = static_cast<std::uint16_t>(static_cast<std::uint32_t>(chara::world_radians_to_angle(yaw)) ^ 0x8000u);
  const std::uint32_t g =
      ps2f::div(ps2f::mul(chara::kPi, ps2f::from_i32(static_cast<std::int16_t>(turned))), chara::kHalfTurnUnits);
  const ps2f::Vec4 offset{ps2f::mul(h, libm::sinf(g)), ps2f::mul(ps2f::mul(kMinusOne, h), libm::cosf(g)), v, 0};
  return ps2f::Vec4::add(base, offset);
}

ps2f::Mat4 look_at_matrix(const ps2f::Vec4& eye, const ps2f::Vec4& target) {
  const ps2f::Vec4 f = ps2f::Vec4::sub(target, eye);
  const ps2f::Vec4 up = (!exponent_zero(f.x) || !exponent_zero(f.y)) ? ps2f::Vec4{0, 0, kMinusOne, 0} : ps2f::Vec4{ps2f::kOne, 0, 0, 0};
  const ps2f::Vec4 side = ps2f::Vec4::normalize3(ps2f::Vec4::cross(up, f));
  const ps2f::Vec4 fwd = ps2f::Vec4::normalize3(f);
  const ps2f::Vec4 up2 = ps2f::Vec4::cross(fwd, side);
  ps2f::Mat4 m;
  m[0] = {side.x, up2.x, fwd.x, 0};
  m[1] = {side.y, up2.y, fwd.y, 0};
  m[2] = {side.z, up2.z, fwd.z, 0};
  m[3] = {negated_dot(side, eye), negated_dot(up2, eye), negated_dot(fwd, eye), ps2f::kOne};
  return m;
}

}  // namespace tovel::map

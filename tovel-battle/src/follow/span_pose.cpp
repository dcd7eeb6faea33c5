#include "tovel/battle/follow/span_pose.h"

#include "tovel/battle/battle_world.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::follow {

SpanPose span_pose(const BattleWorld& world, std::uint8_t volume, const ps2f::Vec4& start, const ps2f::Vec4& end,
                   std::uint32_t length) {
  constexpr std::uint32_t kMinusHalfPi = 0xBFC90FDBu;  // -1.5707964
  // 1. The two images on the wrapping field.
  const ps2f::Vec4 a = world.near_point(start);
  const ps2f::Vec4 b = world.near_point(end);
  // 2. Pitch and yaw.
  const std::uint32_t d = distance_2d(volume, a, b);
  const std::uint32_t pitch = libm::atan2f(ps2f::sub(a.z, b.z), d);
  const std::uint32_t yaw = heading(a, b);
  // 3. The turn: pitch about y, then yaw about z, then a quarter turn back about z.
  ps2f::Mat4 m = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), pitch);
  m = ps2f::Mat4::rotate_z(m, yaw);
  m = ps2f::Mat4::rotate_z(m, kMinusHalfPi);
  // 4. The placement.
  return {start, start, end, ps2f::Mat4::apply(m, {length, 0, 0, ps2f::kOne})};
}

}  // namespace tovel::battle::follow

#pragma once
// The wrap and camera geometry the area maps share with the world: keeping a point next
// to the viewer on a world that repeats in x and y, where an orbiting follow camera's eye
// sits, the view matrix of an eye looking at a point, and the walk that keeps the eye out
// of the ground. Console floats, computed in the console's order so the picture lines up
// with the console's.
#include <cstdint>
#include <functional>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::map {

// base + (h sin g, -h cos g, d sin pitch, 0) with h = d cos pitch and g the yaw turned
// half round through the 16-bit angle form: the eye sits behind the facing direction.
ps2f::Vec4 orbit_offset(const ps2f::Vec4& base, std::uint32_t pitch, std::uint32_t yaw, std::uint32_t distance);

// Rows (side.x, up.x, fwd.x, 0), (side.y, ...), (side.z, ...), (-side.eye, -up.eye,
// -fwd.eye, 1). Looking straight down takes (1, 0, 0) as the reference up.
ps2f::Mat4 look_at_matrix(const ps2f::Vec4& eye, const ps2f::Vec4& target);

// {x0, y0, x1, y1}: the rectangle whose width and height the world repeats with.
using Box = battle::FieldBounds;

// pos - ref, x and y moved by one width (height) when beyond half of it; z is pos's own
// height, w 1.0. One correction only: 2.5 widths stay 1.5 out.
ps2f::Vec4 wrap_into_box(const ps2f::Vec4& pos, const ps2f::Vec4& ref, const Box& box);
// base + offset, moved back by a width where base lies on one side of the centre and the
// offset reaches past half the width toward the other; z is the offset's, w 1.0.
ps2f::Vec4 wrap_place_offset(const ps2f::Vec4& offset, const ps2f::Vec4& base, const Box& box);

// What the eye walk reads of the follow camera.
struct FollowAngles {
  std::uint16_t yaw = 0;
  // Radians.
  std::uint32_t pitch = 0;
};
// The ground height under a point's x and y (0.0 without a ground provider).
using GroundQuery = std::function<std::uint32_t(const ps2f::Vec4& point)>;

// The eye moved up out of the ground: samples rise from the target with the camera's
// pitch, one ground half-cell apart along the yaw (quarter cells when the eye is nearer
// than one), and the first that sits within 50 units of the ground ends the walk there;
// else the eye itself is checked.
ps2f::Vec4 clear_eye_over_ground(std::uint8_t sqrt_sel, const ps2f::Vec4& target, const ps2f::Vec4& eye,
                                 const FollowAngles& follow, const GroundQuery& ground);

// An unsigned count as a console float: above 2^31 it is halved (its low bit kept),
// converted and doubled.
std::uint32_t float_from_u32(std::uint32_t n);

}  // namespace tovel::map

#pragma once
// The camera geometry the area maps share with the world: where an orbiting follow
// camera's eye sits, and the view matrix of an eye looking at a point. Console floats,
// computed in the console's order so the picture lines up with the console's.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::map {

// base + (h sin g, -h cos g, d sin pitch, 0) with h = d cos pitch and g the yaw turned
// half round through the 16-bit angle form: the eye sits behind the facing direction.
ps2f::Vec4 orbit_offset(const ps2f::Vec4& base, std::uint32_t pitch, std::uint32_t yaw, std::uint32_t distance);

// Rows (side.x, up.x, fwd.x, 0), (side.y, ...), (side.z, ...), (-side.eye, -up.eye,
// -fwd.eye, 1). Looking straight down takes (1, 0, 0) as the reference up.
ps2f::Mat4 look_at_matrix(const ps2f::Vec4& eye, const ps2f::Vec4& target);

}  // namespace tovel::map

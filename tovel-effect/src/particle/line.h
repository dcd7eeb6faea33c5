#pragma once
// What the particle modules share: the frame of a generator's line toward its target
// (the ring about the line and the spiral force field), 16-bit angles in radians and the
// console's zero test.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::particle {

inline bool zero_exponent(std::uint32_t v) { return ((v >> 23) & 0xFFu) == 0; }
// A 16-bit angle, wrapped, in radians.
inline std::uint32_t radians(std::int32_t angle) { return chara::world_angle_to_radians(std::int16_t(angle)); }

// The identity turned about x by -atan2(u.z, u.x² + u.y²), then about z by
// atan2(u.x, -u.y): the rotation that stands the y axis along the unit direction u.
ps2f::Mat4 line_matrix(const ps2f::Vec4& u);

}  // namespace tovel::effect::particle

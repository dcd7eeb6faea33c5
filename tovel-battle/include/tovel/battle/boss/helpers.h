#pragma once
// Small conversions the boss fights share: angles brought back into a turn, colours to
// bytes, scaled vectors and a weapon's trail points.
#include <array>
#include <cstdint>
#include <span>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// a - 2 pi when a is above pi; a + 2 pi when a is below -pi.
std::uint32_t wrap_angle_down(std::uint32_t a);
std::uint32_t wrap_angle_up(std::uint32_t a);
// Three floats in 0..1 to bytes: each times 255.0, truncated and held to 0..255.
std::array<std::uint8_t, 3> colour_to_bytes(const std::array<std::uint32_t, 3>& rgb);
ps2f::Vec4 vec4_times_30(const ps2f::Vec4& v);
ps2f::Vec4 vec4_times_0_8(const ps2f::Vec4& v);
// Point `point` (0 to 3) of the four records the indices name, in their order; a point
// or an index past the table stops the program.
using TrailRecord = std::array<ps2f::Vec4, 4>;
std::array<ps2f::Vec4, 4> weapon_points(std::span<const TrailRecord> table, const std::array<std::size_t, 4>& indices,
                                        std::size_t point);

}  // namespace tovel::battle

#pragma once
// The battle core's small geometry of a field that wraps at its bounds: headings between
// points, turning toward a heading, whether a point lies in an arc, how near the camera
// lets a character come, and offsets taken the short way round. Console floats (bit
// patterns) throughout, computed in the console's order.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// Min x, min y, max x, max y.
struct WrapBounds {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Wrapped {
  ps2f::Vec4 offset;
  bool wrapped = false;
};

// q - p, x and y moved by a width when beyond half of it; z is q's, w 1.0.
Wrapped wrap_offset(const WrapBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& q);

// p + o with z from o and w 1.0, brought back by a width where p lies on one side of
// the centre and o reaches past half the width toward the other.
Wrapped wrap_into(const WrapBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& o);
// q brought next to p: wrap_into(p, wrap_offset(p, q)).
Wrapped wrap_near(const WrapBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& q);
// The planar distance from p to q, the square root the selector chooses.
std::uint32_t distance_2d(std::uint8_t sqrt_sel, const ps2f::Vec4& p, const ps2f::Vec4& q);

// atan2(q.y - p.y, q.x - p.x) + pi/2 in radians, brought into -pi..pi by one turn.
std::uint32_t heading(const ps2f::Vec4& p, const ps2f::Vec4& q);

// Radians to the 16-bit angle form (32768 a half turn), truncated and saturated.
std::int32_t radians_to_units(std::uint32_t radians);
// angle * pi / 32768.
std::uint32_t angle_to_radians(std::int32_t angle);

// Whether x lies strictly within +-a (16-bit) of the direction from p to q.
bool within_arc(const ps2f::Vec4& x, const ps2f::Vec4& p, const ps2f::Vec4& q, std::uint16_t a);

// One turning step from `angle` toward `target` (radians), the step divided by
// `divisor` when it is 1 to 65535 and kept to 0x6000 units.
std::uint32_t turn_toward(std::uint32_t angle, std::uint32_t target, std::uint32_t divisor);

// How far a character may close in on the camera: 0 to 1. `flag` is the hysteresis bit
// the caller keeps between frames.
std::uint32_t approach_factor(std::uint8_t sqrt_sel, const ps2f::Vec4& p, const ps2f::Vec4& q, std::uint16_t b,
                              std::uint32_t c, std::uint32_t d, std::uint32_t far_limit, std::uint32_t fade_length,
                              bool& flag);

}  // namespace tovel::battle

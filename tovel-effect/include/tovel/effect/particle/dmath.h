#pragma once
// The spin of circling particles: a rotation quaternion from an axis and an angle, its
// matrix, and the double-precision sine and cosine the console's C library gave the half
// angle. Single-precision values are console float bits.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::effect::particle::dmath {

// x = n pi/2 + y0 + y1.
struct Reduced {
  std::int32_t n = 0;
  double y0 = 0, y1 = 0;
};

// The library's reduction: exact to about 2^20 pi/2; above that one rounded division by
// pi/2, so huge arguments land where the console's did rather than where they should.
Reduced rem_pio2(double x);
double sin(double x);
double cos(double x);

// A zero-exponent half angle turns by nothing: the vector part is a zero of its sign.
ps2f::Vec4 quat_from_axis_angle(const ps2f::Vec4& axis, std::uint32_t angle);
// The rotation of q; a quaternion of no length gives the identity rotation.
ps2f::Mat4 quat_matrix(const ps2f::Vec4& q);

}  // namespace tovel::effect::particle::dmath

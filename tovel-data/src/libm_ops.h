#pragma once
// Short names for the console float operations inside the maths library, whose nested
// polynomials would not fit on a line with qualified names, and its shared constants.
#include <cstdint>

#include "tovel/data/ps2f.h"

namespace tovel::libm::ops {

using ps2f::add;
using ps2f::div;
using ps2f::mul;
using ps2f::sub;

inline constexpr std::uint32_t kMag = 0x7FFFFFFF;
inline constexpr std::uint32_t kOne = 0x3F800000;
inline constexpr std::uint32_t kHalf = 0x3F000000;
inline constexpr std::uint32_t kTwo = 0x40000000;

}  // namespace tovel::libm::ops

namespace tovel::libm {
// atan2f in the console floats one operation at a time, for the points the vector lanes
// do not take.
std::uint32_t atan2f_steps(std::uint32_t y, std::uint32_t x);
}  // namespace tovel::libm

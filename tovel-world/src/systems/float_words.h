#pragma once
// The float constants and draw conversions the ambient kinds share: a float as the word
// the console keeps it in, and a draw of the area's generator taken as a float.
#include <bit>
#include <cstdint>

#include "tovel/data/ps2f.h"

namespace tovel::systems {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
// An unsigned draw (already reduced) as a float.
inline std::uint32_t draw_float(std::uint32_t r) { return ps2f::from_i32(static_cast<std::int32_t>(r)); }

}  // namespace tovel::systems

#pragma once
// The world's two angle forms: 16-bit units (32768 is a half turn) as the console kept
// facings and camera angles, and radians for the maths. Console floats throughout.
#include <cstdint>

namespace tovel::chara {

// The console's float pi.
inline constexpr std::uint32_t kPi = 0x40490FDBu;
// 32768.0, the half turn in 16-bit units.
inline constexpr std::uint32_t kHalfTurnUnits = 0x47000000u;

// ((r + pi) * 32768 / pi) - 32768, truncated toward zero (saturating).
std::int32_t world_radians_to_angle(std::uint32_t radians);
// angle * pi / 32768.
std::uint32_t world_angle_to_radians(std::int32_t angle);

}  // namespace tovel::chara

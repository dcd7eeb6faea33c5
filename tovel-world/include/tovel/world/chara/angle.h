#pragma once
// The world's two angle forms: 16-bit units (32768 is a half turn) as the console kept
// facings and camera angles, and radians for the maths; the pulse of the maps' blinking
// marks and the three points the start camera looks from. Console floats throughout.
#include <array>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::chara {

// The console's float pi.
inline constexpr std::uint32_t kPi = 0x40490FDBu;
// 32768.0, the half turn in 16-bit units.
inline constexpr std::uint32_t kHalfTurnUnits = 0x47000000u;

// ((32768 (pi + r)) / pi) - 32768, truncated toward zero (saturating), its low 16 bits:
// angles past a half turn come round the circle (pi gives -32768).
std::int16_t world_radians_to_angle(std::uint32_t radians);
// (pi * angle) / 32768, the product truncated before the quotient. A 16-bit angle comes
// in sign-extended; the drift's wider counts convert as they are.
std::uint32_t world_angle_to_radians(std::int32_t angle);

// Steps the phase by pi/10 (wrapping past pi) and answers min(80 + trunc(64 cos), 128):
// the alpha of a mark that blinks every 20 frames.
std::int32_t advance_spin(std::uint32_t& phase);

// The three points a start camera looks from around an entry point: for mode 2 three
// offsets behind the point turned by the facing (radians), else fixed offsets.
std::array<ps2f::Vec4, 3> start_camera(std::int32_t mode, const ps2f::Vec4& point, std::uint32_t facing);

}  // namespace tovel::chara

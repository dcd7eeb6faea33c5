#pragma once
// What the ride's movement and motion share: float constants and the small steps both
// the stick movement and the charge take.
#include <bit>
#include <cstdint>

#include "tovel/battle/ride_step.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::ride::detail {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

inline constexpr std::uint32_t kClear = 0xBF800000u;  // -1.0: a line test that met nothing
inline constexpr std::uint32_t kGroundMode = 0x20000001u;
inline constexpr std::uint32_t kLineMode = 0x40000001u;
inline constexpr std::uint32_t kLookAhead = 0x42C80000u;  // 100.0
inline constexpr std::uint32_t kDustSpeed = 0x41200000u;  // 10.0
inline constexpr std::uint32_t kSettle = 0x3E000000u;     // 0.125
inline constexpr std::uint32_t kFollow = f32(0.08f);
inline constexpr std::uint32_t kFullFactor = 0x3FA66666u;  // 1.3
inline constexpr std::uint32_t kAllLegs = 15;

inline bool full(const RideTables& kind) { return kind.volume != 0; }
// The full ride ridden outside the rider's mode: the rider's own limits and clips apply.
inline bool full_outside_mode(const MoggleRide& ride, const RiderInput& input) {
  return ride.full_ride != 0 && input.settings.mode == 0;
}

// sqrt(x² + y²) at the version's precision.
std::uint32_t planar_length(const RideTables& kind, const ps2f::Vec4& v);
// speed × (sin heading, -cos heading), z 0, w 1.0.
ps2f::Vec4 along(std::uint32_t speed, std::uint32_t heading);
// Each planar lane moves toward the target by the factor of the difference.
void smooth_toward(ps2f::Vec4& smooth, const ps2f::Vec4& target, std::uint32_t factor);
// Standing: the smoothed velocity settles, and dust rises every fourth frame while it is
// still fast.
void settle(const RideTables& kind, MoggleRide& ride, RideHost& host, std::uint32_t factor);

}  // namespace tovel::battle::ride::detail

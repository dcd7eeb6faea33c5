#pragma once
// What the enemy motion's sources share: float constants written as the floats they are,
// the body's height as the row keeps it, the race without a group, and easing a value.
#include <bit>
#include <cstdint>

#include "tovel/battle/chara.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::enemy_motion::detail {

constexpr std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

inline constexpr std::uint32_t kPi = 0x40490FDBu;
inline constexpr std::int32_t kNoRace = 22;

// The row keeps the body's height as a float in its head's word 24.
inline std::uint32_t body_height(const Chara& c) { return static_cast<std::uint32_t>(c.head().word24); }

// value += (target - value) x rate.
inline void ease_value(std::uint32_t& value, std::uint32_t target, std::uint32_t rate) {
  value = ps2f::add(value, ps2f::mul(ps2f::sub(target, value), rate));
}

}  // namespace tovel::battle::enemy_motion::detail

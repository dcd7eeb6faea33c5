#pragma once
// How the group's columns become the records' fields: float bits, 4-bit codes, flags.
#include <bit>
#include <cstdint>

#include "tovel/data/effect_tables.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::effect::particle::columns {

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline std::uint8_t nibble(std::int32_t column) { return std::uint8_t(column & 0xFF) & 0x0Fu; }
inline std::uint8_t flag(std::uint8_t column) { return column != 0 ? 1 : 0; }
inline ps2f::Vec4 point(const Floats4& p) { return {bits(p[0]), bits(p[1]), bits(p[2]), bits(p[3])}; }

}  // namespace tovel::effect::particle::columns

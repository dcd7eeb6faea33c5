#pragma once
// What the summon's opening and its creatures share: angles in the 16-bit unit, the flat
// rotation of their sprays, and generators of the world's rows placed at a point.
// Private to the library.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "kind_common.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::summons::parts {

inline std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }
inline std::uint32_t angle(std::int32_t units) {
  return chara::world_angle_to_radians(std::int16_t(units & 0xFFFF));
}
inline std::uint32_t turned(std::uint32_t radians, std::int32_t units) {
  return angle(chara::world_radians_to_angle(radians) + units);
}
// Sprays leave the ground straight up, a quarter turn back about x.
inline ps2f::Vec4 flat_rotation() { return {angle(0xC000), 0, 0, ps2f::kOne}; }

// A row the table lacks starts nothing.
inline void generator_at(EffectCx& cx, std::size_t row, const ps2f::Vec4& at) {
  auto g = kinds::row_generator_if(cx, row);
  if (!g) return;
  g->position = at;
  cx.particles.add_generator(*g);
}

}  // namespace tovel::effect::summons::parts

#pragma once
// Angles the boss effects turn by small steps, brought back into (-π, π].
#include <cstdint>

#include "tovel/data/ps2f.h"

namespace tovel::effect::boss {

// One 2π either way is enough: no step is larger than a turn.
inline std::uint32_t into_half_turn(std::uint32_t a) {
  constexpr std::uint32_t kPi = 0x40490FDBu, kTwoPi = 0x40C90FDBu;
  if (ps2f::lt(kPi, a)) return ps2f::sub(a, kTwoPi);
  if (ps2f::le(a, ps2f::neg(kPi))) return ps2f::add(a, kTwoPi);
  return a;
}

}  // namespace tovel::effect::boss

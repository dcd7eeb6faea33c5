#pragma once
// Shock waves: a heavy blow throws the debris of its element out of a point on the
// ground, shakes the screen and places five rings (ids 79, 80 and 81) that grow, turn
// and fade; id 113 is a separate ring of the same family. Floats are console float bits.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::debris {
// The whole group at a point by the blow's element word; the last ring's slot.
StartResult start_group(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, std::uint32_t word);
}  // namespace tovel::effect::debris

namespace tovel::effect::shockwave {

inline constexpr std::uint32_t kSound = 35;

bool step_79(Elements& pool, EffectCx& cx, std::size_t i);
bool step_80(Elements& pool, EffectCx& cx, std::size_t i);
bool step_81(Elements& pool, EffectCx& cx, std::size_t i);
bool step_113(Elements& pool, EffectCx& cx, std::size_t i);

// "debris::start_group" reads the point and the word.
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tovel::effect::shockwave

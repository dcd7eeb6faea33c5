#pragma once
// The races' own motion steps and the state routines they are made of.
#include <cstdint>

#include "tovel/battle/enemy_motion/events.h"

namespace tovel::battle::enemy_motion::races {

// Whether the race has a step of its own here; the others take the default step.
bool has_own_step(std::int32_t race);
// The race's step for this frame; the caller flushes after it.
void own_step(FoeMotionCx& cx, Slot slot, std::int32_t race, std::int32_t roam_bound);

}  // namespace tovel::battle::enemy_motion::races

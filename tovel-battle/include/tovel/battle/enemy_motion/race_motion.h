#pragma once
// A foe's motion for its race and AI state: which clip it wants and how its course,
// facing and speed change this frame. Races without a step of their own (and the default
// races) take the standard clips and each state's fallback motion.
#include "tovel/battle/enemy_motion/events.h"

namespace tovel::battle::enemy_motion {

// The clip of each state on its first frame, the attack's frame count and the flinch.
void standard_clips(EnemyState& s, Rand& rand);
// The clip follows the speed while the foe walks.
void standard_tail(EnemyState& s);
// The standard clips, the fallback motion at 1.5 and the standard tail.
void default_motion(FoeMotionCx& cx, Slot slot, std::int32_t roam_bound);
// One frame of the foe's race motion; a row without a race only flushes the queue. Every
// race's step ends with a flush.
void race_motion(FoeMotionCx& cx, Slot slot, std::int32_t roam_bound);

}  // namespace tovel::battle::enemy_motion

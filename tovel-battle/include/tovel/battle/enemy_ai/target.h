#pragma once
// Whom a foe is after, and the numbers the think steps compare: the gap to the target, the
// heading toward it, the approach factor, and the distance and heading to the foe's home.
#include <cstdint>

#include "tovel/battle/enemy_ai/shared.h"

namespace tovel::battle::enemy_ai {

// Chooses the foe's target by mode (0 nearest, 1 least HP, 2 lowest level, any other the
// first member in range) among the first six party members, a confused foe among its
// fellows first; then the nearest of the player and the party. Whether a target is held.
bool choose_target(EnemyCx& cx, Slot slot, EnemyState& s, std::int32_t mode);
// choose_target with the foe row's own mode.
bool retarget(EnemyCx& cx, Slot slot, EnemyState& s);
// Keeps the position wrapped, the home's heading and gap, and the target's heading, gap
// and approach factor; drops a target that went down or left the lists.
void track_target(EnemyCx& cx, Slot slot, EnemyState& s);
// The approach factor from the gap and the row's keep range (nothing without one).
void approach_factor(bool hold, const Tables& tables, EnemyState& s);
// The target dropped: no target, facing the rest heading.
void drop_target(EnemyState& s);

// The entry points as enemy motion and world combat call them, the state taken out.
bool update(EnemyCx& cx, Slot slot);
void track(EnemyCx& cx, Slot slot);

}  // namespace tovel::battle::enemy_ai

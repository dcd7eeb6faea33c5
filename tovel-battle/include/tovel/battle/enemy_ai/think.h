#pragma once
// The foe's ten-state machine: 0 decide, 1 close in, 2 wander, 3 chase, 4 return home,
// 5 pause, 6 attack, 7 flinch, 8 dying, 9 slain. Two think steps drive it (the ordinary one
// and the leashed one of the tiered foes), and the step after them drops lost targets,
// handles confusion, hits and death.
#include <cstdint>

#include "tovel/battle/enemy_ai/shared.h"

namespace tovel::battle::enemy_ai {

// The state a request becomes: an attack when an action is chosen, else a chase or a
// rethink; closing in unless the foe should attack at once.
void request_state(EnemyCx& cx, Slot slot, EnemyState& s, std::uint16_t requested);
void think(EnemyCx& cx, Slot slot, EnemyState& s);
void think_leashed(EnemyCx& cx, Slot slot, EnemyState& s);
void post_step(EnemyCx& cx, Slot slot, EnemyState& s);
// Takes the foe out of its scene list (request 3).
void leave_scene(EnemyCx& cx, Slot slot);

// The entry points, the state taken out.
void request_state(EnemyCx& cx, Slot slot, std::uint16_t requested);
void think(EnemyCx& cx, Slot slot);
void think_leashed(EnemyCx& cx, Slot slot);
void post_step(EnemyCx& cx, Slot slot);
// The gap after choosing the nearest target (as from a standing start), before the
// row's own choice is made again.
std::uint32_t reacquire(EnemyCx& cx, Slot slot);

}  // namespace tovel::battle::enemy_ai

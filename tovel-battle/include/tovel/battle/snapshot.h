#pragma once
// The attacker a hit is resolved with. The hit changes the defender in place while it
// reads the attacker, and both are slots of the same scene, so the attacker is read from
// a copy: the whole slot, its foe record and, for a boss, the whole body with every
// nested system. A part whose values its owner holds gets a copy of them, so the copy
// reads alone, without the scene.
#include "tovel/battle/chara.h"

namespace tovel::battle {

struct Scene;

Chara snapshot(const Scene& scene, Slot slot);

}  // namespace tovel::battle

#pragma once
// A new foe: its slot's character and its AI state, built together from its spawn record
// and its row.
#include <cstdint>

#include "tovel/battle/chara.h"
#include "tovel/battle/enemy_ai/shared.h"

namespace tovel::battle::enemy_ai {

struct Spawned {
  Chara chara;
  EnemyState state;
};

// The foe of the spawn record's row: its state as `EnemyState::at_spawn` leaves it, its
// row's group, a character of the row standing at the spawn position (its unwrapped
// position through `ground`), the first cooldown of 32 to 95 frames, a marked row's
// flags, the candidates of the skill-list flags and a second draw kept for the spawn
// code. Two draws in all; a row past the table stops with "a foe row past the table".
Spawned spawn(const Tables& tables, const FoeSpawn& spawn, std::uint64_t skill_flags, std::int16_t value,
              const WrapField& ground, Rand& rand);
// The same foe made into a slot's character and state, keeping the buffers they hold
// (Chara::renew_foe): a foe that comes back allocates nothing.
void spawn_into(Chara& chara, EnemyState& state, const Tables& tables, const FoeSpawn& spawn,
                std::uint64_t skill_flags, std::int16_t value, const WrapField& ground, Rand& rand);

}  // namespace tovel::battle::enemy_ai

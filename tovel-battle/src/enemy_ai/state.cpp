#include "tovel/battle/enemy_ai/state.h"

#include "tovel/battle/enemy_ai/action.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::enemy_ai {

void spawn_into(Chara& c, EnemyState& s, const Tables& tables, const FoeSpawn& spawn, std::uint64_t skill_flags,
                std::int16_t value, const WrapField& ground, Rand& rand) {
  const FoeAi& ai = foe_ai(tables, spawn.row);
  const EnemyEntry& entry = tables.enemies[static_cast<std::size_t>(spawn.row)];
  // 1. The record as the spawn leaves it.
  s = EnemyState::at_spawn(spawn);
  // 2. The row's group and its place in it; a row past every group stays in group 0.
  std::int32_t total = 0;
  for (std::size_t g = 0; g < tables.race_sizes.size(); ++g) {
    const std::int32_t size = tables.race_sizes[g];
    if (spawn.row < total + size) {
      s.group = static_cast<std::int32_t>(g);
      s.group_member = spawn.row - total;
      break;
    }
    total += size;
  }
  // 3. The character of the row where the spawn puts it.
  c.renew_foe(entry.row);
  c.action_target = -1;
  c.pos = spawn.position;
  c.center = ground.wrap_offset(spawn.position);
  // 4. Foes do not all strike at once: the first attack waits 32 to 95 frames.
  s.cooldown = static_cast<std::int16_t>((rand.next_u32() & 63u) + 32u);
  // 5. A marked row stands for another one and is not present itself.
  if (ai.marker == 64 && ai.override_row >= 0) {
    s.marked_row = 1;
    s.presence = 0;
    if (ai.part_link != 0xFFFF) s.extra_part = 1;
  }
  // 6. The action candidates, the spawn code's value and its draw.
  fill_candidates(tables, s, skill_flags);
  s.spawn_value = value;
  s.spawn_draw = static_cast<std::uint16_t>(rand.next_u32());
}

Spawned spawn(const Tables& tables, const FoeSpawn& spawn, std::uint64_t skill_flags, std::int16_t value,
              const WrapField& ground, Rand& rand) {
  Spawned made;
  spawn_into(made.chara, made.state, tables, spawn, skill_flags, value, ground, rand);
  return made;
}

}  // namespace tovel::battle::enemy_ai

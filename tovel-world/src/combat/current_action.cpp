/*
 * Looks up a slot's current action in the borrowed flow, passing 0 as the motion word; without
 * shared tables it answers 0.
 */
#include "tovel/battle/flow.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {

std::uint32_t CombatOps::current_action(const WorldState& world, battle::Slot slot) const {
  const CombatState& combat = world.combat;
  if (!combat.shared) return 0;
  return combat.flow.borrow()->current_action(combat.shared->tables, combat.scene, slot, 0);
}

}  // namespace tovel::world

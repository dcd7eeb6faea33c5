#include "tovel/world/combat/member_sync.h"

#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {

namespace {

// What both re-syncs share: the write, and the follow record refreshed for a member.
void resync(WorldState& world, battle::Slot slot) {
  write_member_sync(world, slot);
  if (world.combat.player_slot != slot) combat_ops(world.combat).follow_find(world, slot);
}

}  // namespace

// The record carries no body yet, so the state, look and motion edits of the re-syncs
// have nothing to change until the snapshot of the slot is filled in.
void write_member_sync(WorldState& world, battle::Slot slot) {
  CombatState& combat = world.combat;
  CombatOps& ops = combat_ops(combat);
  const auto member = combat.members.find(slot);
  const std::uint8_t flag = member == combat.members.end() ? 1 : member->second.flag;
  const SyncRecord record = ops.chara_sync_record(world, slot, flag);
  const std::uint8_t answer = ops.sync_chara_to_scene(world, record);
  if (const auto it = combat.members.find(slot); it != combat.members.end()) it->second.flag = answer;
}

void set_member_state(WorldState& world, battle::Slot slot, std::uint16_t) { resync(world, slot); }

void sync_member_state(WorldState& world, battle::Slot slot, std::int32_t, bool) { resync(world, slot); }

}  // namespace tovel::world

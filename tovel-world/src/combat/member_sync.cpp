#include "tovel/world/combat/member_sync.h"

#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {

namespace {

// What both re-syncs share: the held flag (1 without a member record) into the sync
// record, the write, its answer kept as the flag and the follow record refreshed.
// The record carries no body yet, so the state, look and motion edits have nothing to
// change until the snapshot of the slot is filled in.
void resync(WorldState& world, battle::Slot slot) {
  CombatState& combat = world.combat;
  CombatOps& ops = combat_ops(combat);
  const auto member = combat.members.find(slot);
  const std::uint8_t flag = member == combat.members.end() ? 1 : member->second.flag;
  const SyncRecord record = ops.chara_sync_record(world, slot, flag);
  const std::uint8_t answer = ops.sync_chara_to_scene(world, record);
  if (const auto it = combat.members.find(slot); it != combat.members.end()) it->second.flag = answer;
  if (combat.player_slot != slot) ops.follow_find(world, slot);
}

}  // namespace

void set_member_state(WorldState& world, battle::Slot slot, std::uint16_t) { resync(world, slot); }

void sync_member_state(WorldState& world, battle::Slot slot, std::int32_t, bool) { resync(world, slot); }

}  // namespace tovel::world

#include "tovel/world/combat/member_sync.h"

#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/hit.h"
#include "tovel/world/world.h"

namespace tovel::world {

namespace {

// A turn restarted by the stage runs 64 steps.
constexpr std::int16_t kTurnSteps = 64;
// The acts of a member knocked about (9 to 11), the neutral act, the withdrawal and the
// appearance, and the walk and run a withdrawal plays out of.
constexpr std::int16_t kNeutralAct = 2, kWalkAct = 4, kWithdrawAct = 12, kAppearAct = 13;
constexpr std::uint16_t kOutState = 4, kRevivingState = 5;
// The mode a revived member of mode 0 comes back in.
constexpr std::int8_t kRevivedMode = -2;

bool knocked_about(std::int16_t act) { return act >= 9 && act <= 11; }

// The volume goes into the meshes under the record's id with the state bytes it then
// holds; without meshes it stays unregistered.
void register_volume(SyncRecord& r, hit::HitSet* hits) {
  if (r.volume.registered != 0 || !hits) return;
  r.volume.registered = 1;
  chara::HitEntry e = volume_entry(r.volume, r.volume_id, 0, r.turn_flag);
  hits->add_body(e);
}

// The turn aims afresh at the follow facing.
void restart_turn(battle::TurnBlock& turn, const SyncRecord& r) {
  turn.turning = 1;
  turn.target_angle = chara::world_radians_to_angle(r.follow_head.z);
  turn.steps = kTurnSteps;
  turn.counter = 0;
}

// What both re-syncs share: the write, and the follow record refreshed for a member.
void resync(WorldState& world, const SyncRecord& record) {
  write_member_sync(world, record);
  const auto slot = static_cast<battle::Slot>(record.slot);
  if (world.combat.player_slot != slot) combat_ops(world.combat).follow_find(world, slot);
}

}  // namespace

chara::HitEntry volume_entry(const battle::HitVolume& v, std::uint32_t id, std::uint8_t active, std::uint8_t second) {
  chara::HitEntry e;
  e.position = v.a;
  e.push = v.b;
  e.radius = v.words[3];
  e.centre_height = v.words[4];
  e.mesh_mask = v.words[1];
  e.body_mask = v.words[0];
  e.class_bits = v.words[2];
  e.result_attributes = v.ground;
  e.id = static_cast<std::int32_t>(id);
  e.registered = active;
  e.flag = second;
  return e;
}

void stand_sync(SyncRecord& r, bool stand, hit::HitSet* hits) {
  if (stand) {
    if (r.state != 0) {
      r.state = 0;
      r.fade = ps2f::kOne;
      r.act_flags[5] = 0;
      register_volume(r, hits);
    }
    if (knocked_about(r.act)) {
      r.act = kNeutralAct;
      r.act_playing = -1;
    }
  }
  if (r.turn) restart_turn(*r.turn, r);
}

void withdraw_sync(SyncRecord& r, hit::HitSet* hits) {
  // A fade with a zero exponent is no fade at all.
  if (r.act_flags[0] != 0 && (r.fade & 0x7F800000u) != 0) {
    r.act_playing = r.state != kOutState && (r.act == kNeutralAct || r.act == kWalkAct) ? kWithdrawAct : -1;
    r.act = kWithdrawAct;
    r.clip_end = 0;
    r.follow_values[0] = 0;
    r.act_flags[2] = 0;
    if (r.volume.registered == 1) {
      r.volume.registered = 0;
      if (hits) {
        chara::HitEntry e = volume_entry(r.volume, r.volume_id, 1, r.turn_flag);
        hits->remove_body(e);
      }
    }
  }
  if (!r.turn || r.turn->turning == 0) r.listed = 0;
}

void appear_sync(SyncRecord& r) {
  r.act = kAppearAct;
  r.act_playing = kAppearAct;
  r.follow_values[0] = 0;
}

void state_sync(SyncRecord& r, std::uint16_t value) {
  if (!r.turn) return;
  r.turn->counter = static_cast<std::int16_t>(value);
  r.turn->turning = 1;
  if (value == kRevivingState && r.mode == 0) r.mode = kRevivedMode;
  if (value == 0) r.turn->target_angle = chara::world_radians_to_angle(r.follow_head.z);
}

SyncRecord member_sync_record(WorldState& world, battle::Slot slot) {
  CombatState& combat = world.combat;
  const auto member = combat.members.find(slot);
  const std::uint8_t flag = member == combat.members.end() ? 1 : member->second.flag;
  return combat_ops(combat).chara_sync_record(world, slot, flag);
}

void write_member_sync(WorldState& world, const SyncRecord& record) {
  CombatState& combat = world.combat;
  const std::uint8_t answer = combat_ops(combat).sync_chara_to_scene(world, record);
  if (const auto it = combat.members.find(record.slot); it != combat.members.end()) it->second.flag = answer;
}

void set_member_state(WorldState& world, battle::Slot slot, std::uint16_t value) {
  SyncRecord record = member_sync_record(world, slot);
  state_sync(record, value);
  resync(world, record);
}

void sync_member_state(WorldState& world, battle::Slot slot, std::int32_t stand, bool held) {
  SyncRecord record = member_sync_record(world, slot);
  // The world's commands reach no meshes: the volume is registered by the next re-sync
  // that has them.
  stand_sync(record, stand == 1 && !held, nullptr);
  resync(world, record);
}

}  // namespace tovel::world

// Status conditions, the party's stored conditions and the foes' condition clear, put on
// the battle from outside the frame steps.
#include "tovel/world/combat/status.h"

#include <utility>
#include <vector>

#include "tovel/battle/affect.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/enemy_motion/step.h"
#include "tovel/data/bytes.h"
#include "tovel/world/camera.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/member_step.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"
#include "tovel/data/fatal.h"

namespace tovel::world {
namespace {

// The status block's sixteen 16-bit values in the slot's order.
std::array<std::int16_t*, 16> status_block_fields(battle::Chara& c) {
  // This order is the layout of the stored block, so moving an entry would load saved values into
  // the wrong fields. Value 2 is the first guard and value 13 the poison timer.
  return {reinterpret_cast<std::int16_t*>(&c.state), reinterpret_cast<std::int16_t*>(&c.event_mark),
          &c.guard[0], &c.guard[1], &c.guard[2], &c.guard[3], &c.guard[4],
          &c.sp_regen_timer, &c.sp_drain_timer, &c.cond_a_timer, &c.cond_b_timer, &c.cond_c_timer,
          &c.hp_regen_timer, &c.poison_timer, &c.cond_d_timer, &c.speed_timer};
}

// The i-th 16-bit value of a block whose size the caller's array fixes.
template <std::size_t N>
std::int16_t status_half_at(const std::array<std::uint8_t, N>& bytes, std::size_t i) {
  static_assert(N % 2 == 0);
  // Value i takes bytes 2i and 2i + 1. In a 32-byte block, i = 15 reads bytes 30 and 31, and i =
  // 16 stops here.
  if (2 * i + 1 >= N) tovel::fatal("a status block read past its end");
  return static_cast<std::int16_t>(le::u16(bytes.data() + 2 * i));
}

void apply_stored_state(battle::Chara& c, const battle::SavedChara& o) {
  const auto fields = status_block_fields(c);
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = status_half_at(o.block, i);
  c.speed = o.speed;
  c.look = o.look;
  // One 64-bit value carries two fields: 0x0000000500000003 gives party bits 3 and lifetime 5.
  c.party_bits = static_cast<std::uint32_t>(o.value);
  c.lifetime = static_cast<std::uint32_t>(o.value >> 32);
  // Only a character with a member record has these modifiers. The stored conditions hold sixteen
  // modifiers first and their sixteen timers after, so timer 0 is value 16, from bytes 32 and 33.
  if (battle::Param* p = c.member()) {
    for (std::size_t i = 0; i < 16; ++i) {
      p->mods[i] = status_half_at(o.conditions, i);
      p->mod_timers[i] = status_half_at(o.conditions, 16 + i);
    }
  }
}

}  // namespace

// Moves the camera's state out and leaves a reset one behind for the condition code to work on.
// The fields are set again after the move because a moved-from object can't be counted on to hold
// defaults. Pair it with give_camera_state, or the camera stays reset.
CameraState take_camera_state(FollowCamera& record) {
  CameraState taken{std::move(record.battle_camera), std::move(record.camera)};
  record.battle_camera = {};
  for (battle::CameraShake::Slot& s : record.battle_camera.slots) s.priority = -1;
  record.battle_camera.rotation = {};
  record.battle_camera.turning_slot = 0;
  record.camera.presets = {};
  record.camera.selector = 1;
  record.camera.sqrt_selector = 0;
  return taken;
}

// Overwrites whatever the record holds by now, so changes made to the lent camera in between are
// dropped.
void give_camera_state(FollowCamera& record, CameraState state) {
  record.battle_camera = std::move(state.shake);
  record.camera = std::move(state.camera);
}

// Runs one condition against the scene with the camera and the second generator swapped out. The
// result comes back as notes, which are passed on after both are restored.
void apply_status_effect(CombatState& combat, FollowCamera& camera, const StatusRequest& request, const Bounds& box,
                         WorldNotes& notes) {
  // 1. The shared data for the call, and the party as it stands.
  const std::shared_ptr<const combat::CombatSetup> shared = combat.shared;
  // The skill tables come from the shared setup, so without one the request is dropped before
  // anything is changed.
  if (!shared) return;
  // A copy, so the condition code reads the party as it stood at the start even if the scene
  // changes during the call.
  const battle::Party party = combat.party;
  // 2. Each slot's running action as the player's act asks it, read once up front: the
  // condition code must not reach into the running actions.
  const std::uint32_t player_act =
      combat.player_slot ? static_cast<std::uint32_t>(combat.scene.at(*combat.player_slot).motion) : 0u;
  const std::vector<std::uint32_t> actions = current_action_list(combat, player_act);
  // 4. The fight's second generator waits aside; the condition sees an unseeded one.
  Mt19937 kept = std::exchange(combat.mt, Mt19937{});
  // 5. The camera is the condition's for the call.
  CameraState lent = take_camera_state(camera);
  // 6, 7. The condition.
  battle::AffectEnv env;
  // A slot past the end of the list counts as having action 0. The lambda refers to the local
  // list, so the environment must not be kept beyond this call.
  env.current_action = [&actions](battle::Slot s) { return s < actions.size() ? actions[s] : 0u; };
  env.party = &party;
  // The first request value packs two 16-bit numbers, low half first: 0x00050064 gives 100 and
  // then 5. Of the second value only the low 16 bits are used.
  const battle::EffectPayload payload{static_cast<std::int16_t>(request.value[0]),
                                      static_cast<std::int16_t>(request.value[0] >> 16),
                                      static_cast<std::uint16_t>(request.value[1])};
  battle::Notes out;
  battle::affect::inflict(shared->tables.skills, combat.scene, env, request.target, request.source,
                          static_cast<std::uint16_t>(request.condition), payload, combat.world_random, out);
  // 8, 9. Both lent states go back as they were.
  give_camera_state(camera, std::move(lent));
  combat.mt = std::move(kept);
  // 10.
  for (const battle::BattleNote& n : out) notes.handle(n, box, 0);
}

// Every paired character is settled, but a stored state is written first only when apply is set
// and the pair's id has an override. Negative ids and ids past the overrides are therefore just
// settled.
void set_party_params(CombatState& combat, bool apply, const PartyOverrides& overrides, const Bounds& box,
                      std::uint8_t note_flag, WorldNotes& notes) {
  battle::Notes out;
  for (const SceneEntry& pair : combat.pairs) {
    battle::Chara& c = combat.scene.at(pair.slot);
    if (apply && pair.id >= 0 && static_cast<std::size_t>(pair.id) < overrides.size()) {
      if (const auto& o = overrides[static_cast<std::size_t>(pair.id)]) apply_stored_state(c, *o);
    }
    battle::settle_state(c, battle::Who::chara(pair.slot), out);
  }
  // Notes are passed on after the loop, when all characters have their new state.
  for (const battle::BattleNote& n : out) notes.handle(n, box, note_flag);
}

// Clears the conditions of the foes in the foe chain that are present, active and not gone, then
// queues the look event for those that have a look.
void refresh_party_entries(CombatState& combat) {
  battle::FoeMotionCx cx;
  cx.scene = &combat.scene;
  for (const battle::Slot slot : combat.entry_chains.walk(battle::EntryChains::kFoes)) {
    if (slot >= combat.enemy_states.size()) continue;
    const battle::EnemyState& s = combat.enemy_states[slot];
    if (!s.present() || s.active == 0 || s.gone != 0) continue;
    battle::enemy_motion::clear_conditions(cx, slot);
    // Kind 2 is the one queue_look_clear reacts to, so this single made-up change is enough to
    // trigger it.
    const ConditionChange cleared{.kind = 2};
    queue_look_clear(combat.looks, combat.events, slot, std::span(&cleared, 1));
  }
}

void CombatOps::apply_status_effect(WorldState& world, battle::Slot target, std::optional<battle::Slot> source,
                                    std::uint32_t kind, std::array<std::int32_t, 2> value, AreaCommon&,
                                    const Bounds& bounds) {
  with_world_notes(world, [&](WorldNotes& notes) {
    // The world:: qualifier is needed: the bare name would find this member function and not the
    // free one.
    world::apply_status_effect(world.combat, world.camera, {target, source, kind, value}, bounds, notes);
  });
}

void CombatOps::refresh_party_entries(WorldState& world) { world::refresh_party_entries(world.combat); }

void CombatOps::set_party_params(WorldState& world, bool restore) {
  with_world_notes(world, [&](WorldNotes& notes) {
    // With restore false the stored states are ignored and the characters are only settled.
    world::set_party_params(world.combat, restore, world.combat.chara_states, world.wrap_bounds(), 0, notes);
  });
}

}  // namespace tovel::world

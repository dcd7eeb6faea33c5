/*
 * Hands each frame's combat events to the effect host and plays the notes of a pending run.
 * `state.events` is the queue and `state.handed_over` the mark in it: `begin_hand_over` runs the
 * dust, trail, weapon and breath steps over the entries from the mark and shows the host that
 * tail, and `end_hand_over` moves the mark on. `flush_combat_events` keeps that order around the
 * host's call. `combat_step_events` stands apart: it runs one frame of the pending run and sends
 * its notes through `with_world_notes`.
 */
#include <algorithm>

#include <fmt/core.h>

#include "frame_parts.h"
#include "tovel/battle/evparty/pending.h"
#include "tovel/data/fatal.h"
#include "tovel/world/combat/bridges.h"
#include "tovel/world/combat/breath.h"
#include "tovel/world/combat/dust_weapons.h"
#include "tovel/world/combat/fight_hooks.h"
#include "tovel/world/combat/foe_step.h"
#include "tovel/world/combat/foe_trails.h"
#include "tovel/world/combat/play_hooks.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/hit.h"
#include "tovel/world/world.h"

namespace tovel::world {

namespace frame_parts {

WorldView frame_view(WorldState& world, const CombatContext& context) {
  WorldView view = bridge_view(world);
  view.context = &context;
  view.hits = world.area ? world.area->hit_set() : nullptr;
  view.place_kind = context.place.kind;
  return view;
}

void check_in_scene(const CombatState& state, battle::Slot slot) {
  // Valid slots run from 0 to slot_count() - 1, so in a scene of 8 slots, slot 8 is already fatal.
  if (slot >= state.scene.slot_count()) {
    tovel::fatal(fmt::format("index out of bounds: the len is {} but the index is {}", state.scene.slot_count(), slot));
  }
}

void check_event_index(const CombatState& state, std::size_t index) {
  // An index equal to the size passes, because it names an empty tail: with 5 events, 5 is
  // accepted and 6 is fatal.
  if (index > state.events.size()) {
    tovel::fatal(fmt::format("range start index {} out of range for slice of length {}", index, state.events.size()));
  }
}

std::array<std::uint32_t, 4> box_words(const battle::FieldBounds& box) { return {box.x0, box.y0, box.x1, box.y1}; }

CombatView begin_hand_over(WorldState& world, const CombatContext& context) {
  CombatState& state = world.combat;
  // An area host that emptied the queue since leaves the mark past its end.
  const std::size_t from = std::min<std::size_t>(state.handed_over, state.events.size());
  const battle::FieldBounds box = wrap_box(world.wrap_bounds());
  dust_step(state, from);
  foe_trail_step(state, from);
  if (state.player_slot) {
    check_in_scene(state, *state.player_slot);
    // The frame's own camera comes first, and the world's camera serves when the context has none.
    const battle::Camera* camera = context.camera ? &context.camera->camera : &world.camera.camera;
    weapon_step(state, from, WeaponView{camera, box, state.scene.at(*state.player_slot).pos});
    // The battle context is built only when the entries from the mark hold breath work.
    if (breath_work_in(state, from)) {
      with_battle_cx(state, frame_view(world, context), [&](CombatCx& cx) { combat_breath_step(state, from, cx); });
    }
  }
  CombatView view = quiet_view(world, context);
  // The span is taken after the steps above, so whatever they add to the queue is in it and no
  // growth during them can leave it dangling. It points into `state.events` and holds only until
  // that vector next grows.
  view.events = std::span<const CombatEvent>(state.events).subspan(from);
  return view;
}

CombatView quiet_view(const WorldState& world, const CombatContext& context) {
  return CombatView{.player = world.combat.player_slot,
                    .events = {},
                    .bounds = box_words(wrap_box(world.wrap_bounds())),
                    .place_kind = context.place.kind};
}

// The mark goes to the queue's present end, not to the end the view had, so entries added during
// the host's call count as handed over too.
void end_hand_over(CombatState& state) { state.handed_over = state.events.size(); }

}  // namespace frame_parts

std::vector<PlayerNote> FightHooks::member_frame(CombatCx&, battle::Slot) { return {}; }

FightHooks& fight_hooks(const CombatState& state) {
  // One object serves every state without a fight of its own, and being static it outlives the
  // reference returned here.
  static PlayFightHooks play;
  return state.fight ? *state.fight : play;
}

using frame_parts::begin_hand_over;
using frame_parts::end_hand_over;

void combat_step_events(WorldState& world, AreaCommon&, const Bounds&) {
  CombatState& state = world.combat;
  // 1. Nothing to run: the step leaves everything as it was.
  if (!state.pending_run || !state.shared) return;
  // 2. to 4. One frame of the run, with every slot's current action.
  const std::shared_ptr<const combat::CombatSetup> shared = state.shared;
  const std::vector<std::uint32_t> actions = current_actions(state);
  const battle::evparty::RunCx run{.actions = actions, .party = state.party, .volume = shared->volume};
  // The run only collects its notes; they are handled once it has returned, in the order they were
  // made and through one handler.
  battle::Notes notes;
  battle::evparty::run_pending(state.pending_run, shared->tables, state.scene, state.entry_chains, state.enemy_states,
                               state.player_slot, run, state.world_random, notes);
  // 5. Its notes, with the flag 0.
  if (notes.empty()) return;
  with_world_notes(world, [&](WorldNotes& handler) {
    for (const battle::BattleNote& n : notes) handler.handle(n, world.wrap_bounds(), 0);
  });
}

void HandledNotes::handle(const battle::BattleNote& note, const Bounds&, std::uint8_t) { handle_note(*cx_, note, *ai_); }

// The handler passed to `call` lives on the stack here and points at the context and AI settings
// made for this one call, so `call` must not keep it.
void with_world_notes(WorldState& world, const std::function<void(WorldNotes&)>& call) {
  CombatContext context;
  context.save = &world.save_record.save;
  context.place = world.place;
  context.party_free = 1;
  const battle::enemy_ai::AiSettings ai = foe_ai_settings(world.combat, context);
  with_battle_cx(world.combat, frame_parts::frame_view(world, context), [&](CombatCx& cx) {
    HandledNotes handler(cx, ai);
    call(handler);
  });
}

void flush_combat_events(WorldState& world, const CombatContext& context, EffectHostView& host, CombatPhase phase) {
  const CombatView view = begin_hand_over(world, context);
  host.combat_phase(phase, view);
  end_hand_over(world.combat);
}

void combat_step_late(WorldState& world, const CombatContext& context, EffectHostView& host) {
  // 1. Without a player the frame handed over all it had.
  if (!world.combat.player_slot) return;
  // 2. to 7. The entries since the mark: dust, weapons, then the effect host.
  flush_combat_events(world, context, host, CombatPhase::FrameEnd);
}

}  // namespace tovel::world

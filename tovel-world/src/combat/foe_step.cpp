#include "tovel/world/combat/foe_step.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/enemy_ai/target.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/gimmick.h"
#include "tovel/world/combat/bridges.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The gimmick requests the effect host starts from, and their values in the order its
// table reads them: the sprung trap's scatter flag and kind (24; its height rides in the
// place), the burst's table value (25), the slot the point is about (27, 28 and the
// water's look, 38) and the splash's size, reach, bursts, count and kind (42). The others
// start from their place alone. The symbol's rising light (36, 37) is left out: its start
// reads a second place that no gimmick request carries.
constexpr std::uint8_t kEffectRequests[] = {22, 23, 24, 25, 26, 27, 28, 35, 38, 42};

std::vector<std::uint32_t> gimmick_values(const battle::GimmickRequest& r) {
  const auto slot = static_cast<std::uint32_t>(r.slot.value_or(0));
  switch (r.kind) {
    case 24: return {r.words[1], r.words[2]};
    case 25: return {r.words[0]};
    case 27:
    case 28:
    case 38: return {slot};
    case 42: return {r.words[0], r.words[1], r.words[2], r.words[3], static_cast<std::uint32_t>(r.value)};
    default: return {};
  }
}

// The frame's effect requests of the gimmicks go to the combat events as entry reports,
// their values beside the report; the list itself stays as the gimmicks left it.
void queue_gimmick_effects(CombatState& state, const battle::GimmickArea& gimmicks) {
  for (const battle::GimmickRequest& r : gimmicks.requests) {
    if (std::ranges::find(kEffectRequests, r.kind) == std::end(kEffectRequests)) continue;
    const battle::Slot slot = r.slot.value_or(0);
    state.events.push_back(CombatEvent{
        .tag = 3,
        .slot = slot,
        .words = gimmick_values(r),
        .entry = battle::EntryEvent{.slot = slot, .kind = r.kind, .position = r.position, .value = r.value}});
  }
}

}  // namespace

battle::enemy_ai::AiSettings foe_ai_settings(const CombatState& state, const CombatContext& context) {
  return {.player = state.player_slot,
          .cooldown_bonus = 0,
          .hold = static_cast<std::uint8_t>(context.party_free == 0 ? 1 : 0),
          .keep_timer = state.ride.ready};
}

battle::enemy_ai::MotionAi& foe_ai(CombatState& state, const battle::enemy_ai::AiSettings& settings) {
  if (!state.foe_ai) state.foe_ai = std::make_shared<battle::enemy_ai::MotionAi>();
  state.foe_ai->settings = settings;
  return *state.foe_ai;
}

void rethink_foes(CombatState& state, CombatCx& cx, const battle::enemy_ai::AiSettings& settings,
                  std::span<const battle::Slot> slots) {
  if (slots.empty() || !state.shared) return;
  const battle::enemy_ai::WorldField field(&cx);
  for (const battle::Slot slot : slots) {
    if (slot >= state.enemy_states.size() || !state.enemy_states[slot].present()) continue;
    battle::EnemyCx ecx{.player = settings.player,
                        .field = &field,
                        .cooldown_bonus = settings.cooldown_bonus,
                        .hold = settings.hold,
                        .keep_timer = settings.keep_timer,
                        .requests = {},
                        .tables = &state.shared->tables,
                        .scene = &state.scene,
                        .states = &state.enemy_states,
                        .rand = &state.world_random};
    battle::enemy_ai::update(ecx, slot);
    // A kind-2 request is the foe's conditions cleared, as the condition upkeep reports it.
    std::vector<ConditionChange> changes;
    for (const battle::MotionRequest& r : ecx.requests) {
      if (r.kind == battle::MotionRequest::kCleared) changes.push_back({.kind = 2});
    }
    queue_look_clear(state.looks, state.events, slot, changes);
  }
}

void step_foes(WorldState& world, const CombatContext& context) {
  CombatState& state = world.combat;
  if (!state.player_slot) return;
  battle::enemy_ai::MotionAi& ai = foe_ai(state, foe_ai_settings(state, context));
  WorldView view = bridge_view(world);
  view.context = &context;
  with_entry_cx(state, view, [&](battle::EntryCx& entry, CombatCx& cx) {
    // 1. The foes the frame collected re-think.
    const std::vector<battle::Slot> collected = cx.rethink_slots;
    rethink_foes(state, cx, ai.settings, collected);
    // 2. The foes of this step, for the next.
    keep_step_foes(state);
    // 3. Foes, circles and objects take their frame.
    step_entry_chains(state, entry, ai);
  });
  // 4. A foe's body is drawn where its slot stands, turned as its state faces.
  state.entry_chains.each(battle::EntryChains::kFoes, [&](battle::Slot slot) {
    const auto it = state.members.find(slot);
    if (it == state.members.end() || slot >= state.scene.slot_count()) return;
    it->second.position = state.scene.at(slot).pos;
    if (slot < state.enemy_states.size() && state.enemy_states[slot].present()) {
      const battle::EnemyState& e = state.enemy_states[slot];
      it->second.rotation = {e.tilt[0], e.tilt[1], e.heading, 0};
    }
  });
}

void keep_step_foes(CombatState& state) {
  state.last_foes.clear();
  state.entry_chains.each(battle::EntryChains::kFoes, [&](battle::Slot slot) { state.last_foes.push_back(slot); });
  state.snapshots.clear();
}

void step_entry_chains(CombatState& state, battle::EntryCx& entry, battle::enemy_ai::MotionAi& ai) {
  // An entry context without tables is an area without a fight set up.
  if (entry.tables == nullptr || !state.shared) return;
  battle::DefaultEntryObject inner;
  const combat::CombatSetup& setup = *state.shared;
  if (!state.gimmicks_area) state.gimmicks_area = std::make_shared<battle::GimmickArea>();
  battle::GimmickArea& gimmicks = *state.gimmicks_area;
  gimmicks.requests.clear();
  // A held party holds the temporary boxes' count too.
  gimmicks.hold = ai.settings.hold != 0;
  battle::BattleEntryObject hooks(inner,
                                  battle::enemy_motion::FoeFrame{
                                      .ai = &ai,
                                      .clips = &setup.foe_clips,
                                      .paces = setup.foe_paces.empty() ? nullptr : &setup.foe_paces,
                                      .spares = &state.foe_spares,
                                  },
                                  gimmicks.stepper(), gimmicks.builder());
  // A trapped box lets its foe out through the same entry object.
  gimmicks.hooks = &hooks;
  state.entry_chains.step(entry, hooks);
  gimmicks.hooks = nullptr;
  queue_gimmick_effects(state, gimmicks);
}

}  // namespace tovel::world

// The two small steps world core runs for the player outside the frame steps: the tick
// of the erosion his drains leave on him, and the drain's side effect.
#include "frame_parts.h"
#include "tovel/battle/drain.h"
#include "tovel/world/combat/fight_hooks.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The drain's draws as a replayed drain had them: the two stored values first, then the
// fight's own generator.
class ReplayedDraws final : public Rand {
 public:
  ReplayedDraws(std::array<std::uint32_t, 2> stored, Lcg64& rest) : stored_(stored), rest_(&rest) {}
  std::uint32_t next_u32() override { return used_ < stored_.size() ? stored_[used_++] : rest_->next(); }

 private:
  std::array<std::uint32_t, 2> stored_;
  std::size_t used_ = 0;
  Lcg64* rest_;
};

}  // namespace

void combat_erosion_tick(WorldState& world, std::int32_t value) {
  CombatState& state = world.combat;
  if (!state.player_slot || !state.shared) return;
  const battle::Slot player = *state.player_slot;
  frame_parts::check_in_scene(state, player);
  fight_hooks(state).erosion_tick(state.shared->tables, state.scene, player, value);
  state.events.push_back(CombatEvent{.tag = 18, .slot = player});
}

battle::SideEffect combat_drain_step(WorldState& world, SaveData& save) {
  CombatState& state = world.combat;
  // 1. Without a player there is no drain to run.
  if (!state.player_slot || !state.shared) return {};
  const battle::Slot player = *state.player_slot;
  frame_parts::check_in_scene(state, player);
  // 2. and 3. The request taken; a replayed one draws its stored values first.
  const bool replayed = (std::exchange(state.drain_request, 0) & 1u) != 0;
  ReplayedDraws replay(state.drain_values, state.world_random);
  Rand& draws = replayed ? static_cast<Rand&>(replay) : static_cast<Rand&>(state.world_random);
  // 4. and 5. The drain on a copy of the party, then an event for each of its entries.
  const std::shared_ptr<const combat::CombatSetup> shared = state.shared;
  const battle::Party party = state.party;
  battle::SideEffect effect = battle::drain::side_effect(shared->tables, state.scene, party, player, save, draws);
  for (const battle::ErosionEntry& e : effect.entries) {
    state.events.push_back(
        CombatEvent{.tag = 17, .state = static_cast<std::uint8_t>(e.kind), .look = e.value, .slot = e.slot});
  }
  return effect;
}

}  // namespace tovel::world

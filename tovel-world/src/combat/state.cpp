/*
 * Creates the combat state and answers questions about who stands in which slot. Scene ids are
 * turned into battle slots through the state's pairs, and the party and player lookups read the
 * same scene, chains and maps. Lookups report absence through an empty optional, a null member or
 * a shorter list.
 */
#include "tovel/world/combat.h"

namespace tovel::world {

BossFight::BossFight() = default;
BossFight::BossFight(BossFight&&) noexcept = default;
BossFight& BossFight::operator=(BossFight&&) noexcept = default;
BossFight::~BossFight() = default;

CombatState::CombatState() = default;
CombatState::CombatState(CombatState&&) = default;
CombatState& CombatState::operator=(CombatState&&) = default;
CombatState::~CombatState() = default;

CombatState CombatState::make(std::shared_ptr<const combat::CombatSetup> shared, std::uint64_t seed) {
  CombatState state;
  state.shared = std::move(shared);
  // A null setup is allowed and leaves the member motion at its default. The state's own pointer
  // is read because the parameter has been moved from.
  if (state.shared) state.member_motion = state.shared->member_motion;
  state.world_random.state = seed;
  return state;
}

std::optional<battle::Slot> scene_slot_of(const CombatState& state, std::int32_t id) {
  for (const SceneEntry& e : state.pairs) {
    if (e.id == id) return e.slot;
  }
  return std::nullopt;
}

PartySlots PartySlots::from_ids(const CombatState& state, const std::array<std::int32_t, 5>& ids) {
  PartySlots out;
  out.party = state.party;
  out.ids = ids;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Negative ids mark unused places, whose slot stays empty, as does that of an id without a
    // pair.
    if (ids[i] >= 0) out.slots[i] = scene_slot_of(state, ids[i]);
  }
  return out;
}

std::vector<battle::Slot> active_party_slots(const CombatState& state) {
  std::vector<battle::Slot> out = battle::party_chain(state.entry_chains, 0);
  const BossEncounter& boss = state.boss_fight;
  // The boss joins the end of the list only while it has an id, bit 0 of its finished flags is
  // clear and the scene still holds its slot.
  if (boss.id != -1 && (boss.finished & 1) == 0 && state.scene.contains(boss.slot)) out.push_back(boss.slot);
  return out;
}

std::optional<PlayerRecords> player_records(CombatState& state) {
  if (!state.player_slot || *state.player_slot >= state.scene.slot_count()) return std::nullopt;
  const battle::Slot slot = *state.player_slot;
  const auto follow = state.party_ai.follow_ais.find(slot);
  if (follow == state.party_ai.follow_ais.end()) return std::nullopt;
  const auto member = state.members.find(slot);
  // The pointers lead into the combat state, so they must not outlive it. The member pointer may
  // be null, and the last field tells whether the scene contains the slot.
  return PlayerRecords{&state.scene.at(slot), &follow->second, slot,
                       member == state.members.end() ? nullptr : &member->second, state.scene.contains(slot)};
}

void queue_look_clear(const std::map<battle::Slot, std::uint32_t>& looks, std::vector<CombatEvent>& events,
                      battle::Slot slot, std::span<const ConditionChange> changes) {
  for (const ConditionChange& change : changes) {
    // The first change of kind 2 decides and ends the loop, so one call queues at most one event,
    // however many such changes there are.
    if (change.kind != 2) continue;
    if (looks.contains(slot)) events.push_back({.tag = 10, .state = 2, .look = -1, .slot = slot});
    return;
  }
}

}  // namespace tovel::world

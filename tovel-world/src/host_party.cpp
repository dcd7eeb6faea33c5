// The world's answers to its hosts about the party and the player between two steps: the
// party's chain condition, the camera's timed shake, the drain skill and the player's
// erosion, the player's action list, the party display and the members' host values,
// and the talk lookup run ahead of the update.
#include "tovel/world/host_services.h"

#include "tovel/world/combat/frame.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The parameter flag that keeps an event waiting while a member of chain 2 carries it.
constexpr std::uint32_t kHostPartyWaitFlag = 0x10;
// The step's running phase: only there, and past its first frame, does the update run.
constexpr std::uint32_t kHostPartyRunning = 2;

}  // namespace

bool WorldState::chain_unflagged() const {
  if (!party_idle()) return false;
  for (const battle::Slot slot : battle::party_chain(combat.entry_chains, 2)) {
    const auto ai = combat.party_ai.member_ais.find(slot);
    if (ai == combat.party_ai.member_ais.end() || ai->second.active == 0 || ai->second.hold != 0) continue;
    // A chain slot past the scene is a broken invariant of world combat.
    if ((combat.scene.at(slot).head().flags & kHostPartyWaitFlag) != 0) return false;
  }
  return true;
}

void WorldState::start_timed_action(std::int32_t priority, std::int32_t strength, std::int32_t time,
                                    std::int32_t mode) {
  host_services->camera_effect_request(camera.battle_camera, {priority, strength, time, mode}, combat.world_random);
}

DrainAnswer WorldState::player_drain(std::int32_t target, std::int32_t value) {
  if (!combat.player_slot || target < 0 || static_cast<std::uint64_t>(target) >= combat.scene.slot_count()) return {};
  const auto slot = static_cast<battle::Slot>(target);
  const DrainAnswer answer = host_services->drain_step(*this, *combat.player_slot, slot, value);
  if (answer.not_boss != 0) combat.scene.delist(slot);
  return answer;
}

battle::SideEffect WorldState::drain_side_effect() {
  if (!combat.player_slot) return no_side_effect();
  return host_services->drain_side_effect(*this, *combat.player_slot);
}

void WorldState::player_erosion_tick() {
  // The tick itself reads nothing of the request's value.
  combat_erosion_tick(*this, 0);
}

std::vector<std::int32_t> WorldState::player_actions(std::int32_t first, std::int32_t second) {
  if (!combat.player_slot) return {};
  return host_services->player_action_list(*this, *combat.player_slot, {first, second});
}

PartyDisplay WorldState::party_display() {
  PartyDisplay display;
  {
    CastGuard guard(cast);
    guard.cast().display_list(display.markers);
  }
  for (const std::size_t group : {std::size_t{1}, std::size_t{2}}) {
    for (const battle::Slot slot : battle::party_chain(combat.entry_chains, group)) {
      // The two values the host shows are the head's level and experience.
      const battle::CharaHead& head = combat.scene.at(slot).head();
      display.members.push_back({head.char_id, {head.level, head.exp}, head.flags});
    }
  }
  return display;
}

void WorldState::set_member_values(std::span<const std::int32_t> values) {
  const std::vector<battle::Slot> members = battle::party_chain(combat.entry_chains, 1);
  for (std::size_t i = 0; i < members.size() && i < values.size(); ++i) {
    if (const auto ai = combat.party_ai.member_ais.find(members[i]); ai != combat.party_ai.member_ais.end())
      ai->second.host_value = values[i];
  }
}

void WorldState::host_talk_step(const FrameInput& input) {
  if (step_phase != kHostPartyRunning || step_count == 0 || flags.skip_entry_step != 0) return;
  {
    CastGuard guard(cast);
    talk_lookup(input.pad.held, input.cycle, guard.cast());
  }
  flags.talk_done = 1;
}

void WorldState::input_hook(const PadFrame& pad) { host_talk_step(FrameInput{.pad = pad}); }

}  // namespace tovel::world

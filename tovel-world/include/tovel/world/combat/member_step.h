#pragma once
// One party member's call of the character step: the member's battle frame run with the
// area's combat state, the frame's motion object and stage, the frame record and the
// world's switches. The notes it gives back are the note handler's to apply, in order.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/battle/fellow_frame.h"
#include "tovel/world/combat.h"

namespace tovel::world {

class WorldState;

// What the character step hands each member's call.
struct MemberStepFrame {
  battle::FrameInfo frame;
  // Every slot's current action as the character step read it for this member; empty:
  // the call reads them itself.
  std::span<const std::uint32_t> actions;
  std::array<std::uint32_t, 3> switches{};
  std::uint8_t ai_off = 0;
  std::uint8_t action_byte = 0;
};

// Each scene slot's running action as the query asks it, read under a shared borrow of
// the running actions: battle code asks for them while it changes the scene.
std::vector<std::uint32_t> current_action_list(const CombatState& combat, std::uint32_t query);

// `fellow::update` for the member in `slot` (the act machine runs inside it); none of
// the member's notes is applied here. A state without shared combat data steps nothing.
battle::fellow::MemberNotes step_member(CombatState& combat, battle::fellow::MemberMotion& motion,
                                        battle::Stage& stage, battle::Slot slot, const MemberStepFrame& frame,
                                        battle::fellow::Decision* decision = nullptr);

// The party character's battle record read again from the save image into its scene
// slot, as a breeder's item leaves it there: its maxima taken, HP and SP kept within them.
// An id without a slot, a slot past the scene or one without a party record does nothing.
void reload_member(WorldState& world, std::int32_t id);

}  // namespace tovel::world

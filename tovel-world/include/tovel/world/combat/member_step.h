#pragma once
// One party member's call of the character step: the member's battle frame run with the
// area's combat state, the frame's motion object and stage, the frame record and the
// world's switches. The notes it gives back are the note handler's to apply, in order.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/battle/fellow_frame.h"
#include "tovel/world/combat.h"

namespace tovel::world {

// What the character step hands each member's call.
struct MemberStepFrame {
  battle::FrameInfo frame;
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

}  // namespace tovel::world

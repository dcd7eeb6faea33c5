// A party member's call of the character step.
#include "tovel/world/combat/member_step.h"

#include <algorithm>
#include <vector>

#include "tovel/world/world.h"

namespace tovel::world {

// The result is indexed by slot and has one entry per scene slot; without the shared data they all
// stay 0.
std::vector<std::uint32_t> current_action_list(const CombatState& combat, std::uint32_t query) {
  std::vector<std::uint32_t> actions(combat.scene.slot_count(), 0);
  if (!combat.shared) return actions;
  // One borrow of the flow serves the whole loop and ends with the function.
  const auto flow = combat.flow.borrow();
  for (battle::Slot s = 0; s < actions.size(); ++s)
    actions[s] = flow->current_action(combat.shared->tables, combat.scene, s, query);
  return actions;
}

battle::fellow::MemberNotes step_member(CombatState& combat, battle::fellow::MemberMotion& motion,
                                        battle::Stage& stage, battle::Slot slot, const MemberStepFrame& frame,
                                        battle::fellow::Decision* decision) {
  battle::fellow::MemberNotes notes;
  if (!combat.shared) return notes;
  const combat::CombatSetup& shared = *combat.shared;
  std::vector<std::uint32_t> own;
  // An empty list from the frame means the actions are read now, with query 0. `own` has to live
  // as long as the call below, because `actions` may be a view of it.
  if (frame.actions.empty()) own = current_action_list(combat, 0);
  const std::span<const std::uint32_t> actions = frame.actions.empty() ? std::span<const std::uint32_t>(own) : frame.actions;
  battle::fellow::FellowCx cx{.notes = notes,
                              .tables = shared.tables,
                              .data = shared.member_motions,
                              .scene = combat.scene,
                              .party = combat.party,
                              .party_ai = combat.party_ai,
                              .switches = frame.switches,
                              .ai_off = frame.ai_off,
                              .frame = frame.frame,
                              .rand = combat.world_random,
                              .motion = motion,
                              .stage = stage,
                              .current_action = [&actions](battle::Slot s) { return s < actions.size() ? actions[s] : 0u; },
                              .action_byte = frame.action_byte,
                              .decision = decision};
  // The step adds to `notes` through the context, so they are returned only after it has run.
  battle::fellow::update(cx, slot);
  return notes;
}

void reload_member(WorldState& world, std::int32_t id) {
  // The last party id is itself allowed.
  if (id < 0 || static_cast<std::size_t>(id) > battle::Param::kLastPc) return;
  CombatState& combat = world.combat;
  const std::optional<battle::Slot> slot = scene_slot_of(combat, id);
  if (!slot || *slot >= combat.scene.slot_count()) return;
  battle::Chara& c = combat.scene.at(*slot);
  // A character in the slot without member parameters is left alone.
  battle::Param* p = c.member();
  if (p == nullptr) return;
  *p = battle::Param::load(world.save_record.save, static_cast<std::size_t>(id));
  // The character keeps its own copies of the maxima, so they must follow the reload before the
  // clamps below use them.
  c.max_hp = p->max_hp;
  c.max_sp = p->max_sp;
  // Current values are only ever lowered: 300 against a new maximum of 250 becomes 250, while 100
  // stays 100.
  c.hp = std::min(c.hp, c.max_hp);
  c.sp = std::min(c.sp, c.max_sp);
}

}  // namespace tovel::world

#pragma once
// A foe's six action candidates: filled at spawn from its row's skill slots, re-checked
// (skill, target, reach, cost) whenever the think steps want an attack, a priority
// candidate taken first, the others drawn by weight; then started and paid for.
#include <cstdint>
#include <optional>

#include "tovel/battle/enemy_ai/shared.h"

namespace tovel::battle {
struct SkillRow;
struct Scene;
}

namespace tovel::battle::enemy_ai {

// The skill a reference names: a table row, or an inline skill of the foe's own row (lists
// 0, 1, 4 and 5 are its four skills). None for an empty reference or a bad index.
const SkillRow* resolve_skill(const Tables& tables, std::int32_t row, const SkillRef& ref);

// One switch per byte of `flags` (bit 0 of each): the row's inline skills 1 and 2, its
// table skills 1 and 2, its inline skills 3 and 4, each only when the row has it.
void fill_candidates(const Tables& tables, EnemyState& s, std::uint64_t flags);
// Equal weights, less for a few fixed skills and more for others, summing to 1.
void weigh_candidates(EnemyState& s);
// Re-checks every candidate; how many are enabled.
std::int32_t check_candidates(EnemyCx& cx, Slot slot, EnemyState& s);
bool choose_action(EnemyCx& cx, Slot slot, EnemyState& s);
void select_candidate(EnemyState& s, std::size_t index);
// The battle item code's search over the foes for a support skill: the first listed foe
// standing within reach of the slot (the slot itself counts) whose battle parameter by
// the code is not 0.
std::optional<Slot> item_foe_search(const Scene& scene, std::uint8_t volume, Slot slot, std::uint32_t reach,
                                    std::int32_t code);
// Whom a support skill helps or hurts: the weakest fellow (0x40000), a fellow the item
// search finds (0x10000) or a member open to a condition (0x20000).
std::optional<Slot> support_target(EnemyCx& cx, Slot slot, std::uint32_t own_health, std::int32_t skill_id,
                                   std::uint32_t reach, std::uint32_t flags);

// What starting the current action gave: outcome 4 (an own skill, `value` 1 when paid),
// the action target's tag (kinds 2 and 3, `value` its slot), or 2 (nothing); then the
// action's skill id.
struct TakenAction {
  std::uint64_t outcome = 2;
  std::uint64_t value = 0;
  std::int32_t action_value = 0;
  bool operator==(const TakenAction&) const = default;
};
TakenAction take_action(EnemyCx& cx, Slot slot);
// The action's target and skill while the action can still reach it; else the target's
// slot word and no skill.
struct CheckedAction {
  Slot target = 0;
  SkillRef skill;
  bool operator==(const CheckedAction&) const = default;
};
CheckedAction check_action(EnemyCx& cx, Slot slot);
// The entry point of choose_action, the state taken out.
bool choose_action(EnemyCx& cx, Slot slot);

}  // namespace tovel::battle::enemy_ai

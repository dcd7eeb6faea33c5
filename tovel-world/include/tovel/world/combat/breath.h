#pragma once
// Breaths in the field: world combat keeps the breaths alive in the area under the
// character that breathes and a breath id, starts one when an entry event asks for it,
// drops a character's breaths when it leaves the fight, aims and steps them when the
// combat events say so, and collects what they produce for the effect host. The step
// looks only at the events that were there when it began.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/breath.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/combat.h"

namespace tovel::world {

// The posted commands that step (kind 22) and aim (kind 23) a breath.
inline constexpr std::uint16_t kBreathStep = 22, kBreathAim = 23;

// An aim's parameters: the parameter table (0 "elBrParam", 1 "ehkBrParam", anything else
// none) and row, whether the breath blows, its strength and its frame.
struct BreathAim {
  std::uint32_t table = 0;
  std::uint32_t row = 0;
  std::uint8_t on = 0;
  std::uint32_t strength = 0;
  std::uint16_t frame = 0;
};

// The combat events that ask for a step and an aim. The posted command carries the
// breath id in its 64-bit word, the aim's table, row, strength and flag in its four
// words and the frame in its value.
CombatEvent breath_step_event(battle::Slot slot, std::uint64_t id);
CombatEvent breath_aim_event(battle::Slot slot, std::uint64_t id, const BreathAim& aim);

// A breath's questions of the field, through the frame's battle world.
class FieldBreathHost final : public battle::BreathHost {
 public:
  explicit FieldBreathHost(battle::BattleWorld& world) : world_(&world) {}
  std::uint32_t ray(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask) override {
    return world_->ray_distance(from, to, mask, false);
  }
  std::uint32_t ground(const ps2f::Vec4& point, std::uint32_t mask) override {
    return world_->ground_height(point, mask);
  }
  ps2f::Vec4 image(const ps2f::Vec4& point) override { return world_->near_point(point); }
  ps2f::Vec4 wrap(const ps2f::Vec4& point) override { return world_->wrap_point(point); }

 private:
  battle::BattleWorld* world_;
};

// Steps, aims, starts and removes breaths as the events from `first` on ask, up to the
// count the queue had on entry; `world` answers the breaths' ground, ray and wrap
// questions.
void combat_breath_step(CombatState& state, std::size_t first, battle::BattleWorld& world);
// Whether the events from `first` on give the breath step anything to do.
bool breath_work_in(const CombatState& state, std::size_t first);
// The breath of the info table's row under (slot, id), replacing one kept there; an
// unknown table or a row past it gives a breath that shows nothing.
void start_breath(CombatState& state, battle::Slot slot, std::uint64_t id, std::string_view table, std::size_t row);

// The world matrix of the named node of the slot's model, at its pose; none without a
// member record or such a node.
std::optional<ps2f::Mat4> node_matrix_of(const CombatState& state, battle::Slot slot, std::string_view node);

// The name kept for the thread's life: equal names give the same stored copy.
std::string_view intern_name(std::string_view name);

}  // namespace tovel::world

#include "tovel/world/combat/routines.h"

namespace tovel::world {

bool BattleRoutines::evparty(battle::BattleWorld&, EvpartyCall&, const PcCommand&) { return false; }
void BattleRoutines::walk_queued(battle::BattleWorld&, EvpartyCall&, std::array<std::uint16_t, 3>,
                                 const ps2f::Vec4&) {}
std::uint32_t BattleRoutines::line_for_event(battle::AiWorld&, Rand&, battle::Slot, const battle::ChatEvent&) {
  return 0;
}
std::optional<std::array<std::uint8_t, 16>> BattleRoutines::event_line(battle::AiWorld&, battle::Slot) {
  return std::nullopt;
}
void BattleRoutines::give_order(battle::AiWorld&, Rand&, battle::Slot, std::int32_t, const std::array<std::int32_t, 3>&,
                                std::span<const battle::Slot>) {}

BattleRoutines& battle_routines(const CombatState& combat) {
  static BattleRoutines stand_ins;
  return combat.routines ? *combat.routines : stand_ins;
}

}  // namespace tovel::world

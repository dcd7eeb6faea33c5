#include "tovel/world/combat/routines.h"

#include "tovel/battle/party_chat/events.h"
#include "tovel/battle/party_chat/lines.h"
#include "tovel/world/combat/chat_bridge.h"

namespace tovel::world {

bool BattleRoutines::evparty(battle::BattleWorld&, EvpartyCall&, const PcCommand&) { return false; }
void BattleRoutines::walk_queued(battle::BattleWorld&, EvpartyCall&, std::array<std::uint16_t, 3>,
                                 const ps2f::Vec4&) {}
std::uint32_t BattleRoutines::line_for_event(battle::AiCtx& ctx, battle::Slot slot, const battle::ChatEvent& event) {
  const std::optional<ChatCall> call = decode_chat_event(event);
  if (!call) return 0;
  // Notes name their speaker in the words; the field menu and the AI's request name it
  // beside them.
  const battle::Slot member = call->speaker.value_or(slot);
  // Party chat stops on a member without an AI record; world combat asks only for those.
  if (!ctx.party_ai.member_ais.contains(member)) return 0;
  if (call->greeting) {
    battle::party_chat::look_at(ctx, member, call->look_target);
    return 0;
  }
  return battle::party_chat::line_for_event(ctx, member, call->event);
}
std::optional<battle::Bytes> BattleRoutines::take_line(battle::AiCtx& ctx, battle::Slot slot) {
  if (!ctx.party_ai.member_ais.contains(slot)) return std::nullopt;
  return battle::party_chat::take_line(ctx, slot);
}
void BattleRoutines::give_order(battle::AiWorld&, Rand&, battle::Slot, std::int32_t, const std::array<std::int32_t, 3>&,
                                std::span<const battle::Slot>) {}

BattleRoutines& battle_routines(const CombatState& combat) {
  static BattleRoutines stand_ins;
  return combat.routines ? *combat.routines : stand_ins;
}

}  // namespace tovel::world

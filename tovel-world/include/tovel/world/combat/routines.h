#pragma once
// The battle routines world combat's bridges call: the event-party routines behind the
// `pc` commands and the queued party walks, a member's chat line and a party-AI order.
// Each is handed the battle context built for its call and nothing of the world beyond
// it. The event-party orders, party chat and the party-AI orders are the battle
// library's own; the queued walks answer as a routine that found nobody (no events)
// until theirs is ported.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/evparty/party_event.h"
#include "tovel/battle/party_ai/queries.h"
#include "tovel/data/mt19937.h"
#include "tovel/world/combat.h"
#include "tovel/world/pc_bridge.h"

namespace tovel::world {

// What an event-party routine gets beside the battle world: the caller's five characters
// resolved to their slots, its event points and where markers come from, the place
// kind, and the list it appends the battle events it raises to; the combat state whose
// scene, party AI and chains the routines change, and the world's own markers (a
// town's) and people (kinds 3 and 4), none where the caller has no lookup for them.
struct EvpartyCall {
  PartySlots slots;
  std::span<const PlacementRecord> markers;
  PcPlaceData place = PcPlaceData::MarkerTable;
  std::int32_t town_kind = 0;
  std::vector<EventPartyNote> events;
  CombatState* combat = nullptr;
  battle::evparty::MarkerSource marker_source;
  battle::evparty::CharacterSource character_source;
};

class BattleRoutines {
 public:
  virtual ~BattleRoutines() = default;
  // The routine of the command's kind (Command, the walks, the puts, Face, Turn); its
  // done flag. Kinds the battle library does not carry out answer not done.
  virtual bool evparty(battle::BattleWorld& world, EvpartyCall& call, const PcCommand& command);
  // One queued party walk: the three values of its word and the player's position.
  virtual void walk_queued(battle::BattleWorld& world, EvpartyCall& call, std::array<std::uint16_t, 3> values,
                           const ps2f::Vec4& player);
  // What the member in `slot` says for the world's chat event (the greeting turns it to
  // whom greeted it), and party chat's answer: 0 unless a sighted foe made it speak.
  virtual std::uint32_t line_for_event(battle::AiCtx& ctx, battle::Slot slot, const battle::ChatEvent& event);
  // The member's line not handed out yet, once; none when it has none.
  virtual std::optional<battle::Bytes> take_line(battle::AiCtx& ctx, battle::Slot slot);
  // An order of the field menu to the member in `slot`, with the party's group-0 chain;
  // the menu's values are the target's presence (1 present), the target's slot and the
  // skill to cast.
  virtual void give_order(battle::AiCtx& ctx, battle::Slot slot, std::int32_t order,
                          const std::array<std::int32_t, 3>& values, std::span<const battle::Slot> chain);
};

// The combat state's routines, or the stand-ins when none are installed.
BattleRoutines& battle_routines(const CombatState& combat);

}  // namespace tovel::world

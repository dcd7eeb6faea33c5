/*
 * Lets the world call the battle routines from outside the combat step, for event scripts, party
 * walks and the field menu's chat and orders. Each entry point lends the routines a combat context
 * through with_battle_cx, over a view built from the world, and hands back plain results. The
 * script and walk calls share one call record, whose notes are read after the routine returns; the
 * menu requests first check that the slot has a party AI record.
 */
#include "tovel/world/combat/bridges.h"

#include "tovel/world/camera.h"
#include "tovel/world/combat/chat_bridge.h"
#include "tovel/world/combat/routines.h"
#include "tovel/world/world.h"

namespace tovel::world {

namespace {

// The field menu's chat request: value 0 asks for the member's word on the fight, 1 to
// 10 for its word on an equipment change, reason 7 flagged.
constexpr std::int64_t kFightChat = 36, kEquipChat = 10;
constexpr std::int32_t kMaxChatValue = 10, kFlaggedReason = 7;
// The menu hands no call mode of its own; mode 0 is the one in which members speak.
constexpr std::int32_t kMenuCallMode = 0;

// Turns the ids into party slots. The record points into the world's combat state and borrows the
// markers, so both must outlive it.
EvpartyCall evparty_call(WorldState& world, const std::array<std::int32_t, 5>& ids,
                         std::span<const PlacementRecord> markers, PcPlaceData place) {
  EvpartyCall call{PartySlots::from_ids(world.combat, ids), markers, place, world.place.kind, {}};
  call.combat = &world.combat;
  return call;
}

// Whether the field menu's request names a member the party AI keeps a record of.
bool ai_member(const WorldState& world, battle::Slot slot) {
  // The bounds test also protects the callers' later use of the slot, such as scene.at in
  // party_chat_request.
  return slot < world.combat.scene.slot_count() && world.combat.party_ai.member_ais.contains(slot);
}

}  // namespace

// The view holds pointers into the world and owns none of them, so it must not outlive it.
WorldView bridge_view(WorldState& world) {
  WorldView view;
  view.camera = &world.camera.camera;
  view.player_camera = &world.camera.camera;
  view.shake = &world.camera.battle_camera;
  view.world = &world;
  view.bounds = wrap_box(world.wrap_bounds());
  view.place_kind = world.place.kind;
  view.save = &world.save_record.save;
  return view;
}

EventPartyAnswer run_event_party(WorldState& world, const PcCommand& command, const EventPartyCall& call) {
  EvpartyCall ev = evparty_call(world, call.ids, call.points, call.place);
  BattleRoutines& routines = battle_routines(world.combat);
  const bool done = with_battle_cx(world.combat, bridge_view(world),
                                   [&](CombatCx& cx) { return routines.evparty(cx, ev, command); });
  // The call record lives outside the lambda, so its events can be moved out once the context is
  // gone.
  return {done, std::move(ev.events)};
}

std::vector<ActionNote> run_party_walk(WorldState& world, const PartyOrder& order) {
  // A walk has no markers of its own, so the span is empty.
  EvpartyCall ev = evparty_call(world, order.ids, {}, PcPlaceData::MarkerTable);
  BattleRoutines& routines = battle_routines(world.combat);
  with_battle_cx(world.combat, bridge_view(world), [&](CombatCx& cx) {
    routines.walk_queued(cx, ev, {order.selector, order.value, order.mode}, order.reference);
  });
  std::vector<ActionNote> notes;
  notes.reserve(ev.events.size());
  for (const EventPartyNote& e : ev.events) notes.push_back({e.kind, e.id, e.slot});
  return notes;
}

// Returns 0 when refused: no AI record, a zero character id, or a value outside 0 to 10. Value 0
// sends event 36, 3 sends event 10, and 7 sends event 10 with words[0] set to 1.
std::uint32_t WorldState::party_chat_request(battle::Slot slot, std::int32_t value) {
  if (!ai_member(*this, slot) || combat.scene.at(slot).head().char_id == 0) return 0;
  if (value < 0 || value > kMaxChatValue) return 0;
  battle::ChatEvent event;
  event.event = value == 0 ? kFightChat : kEquipChat;
  if (value == kFlaggedReason) event.words[0] = 1;
  BattleRoutines& routines = battle_routines(combat);
  return with_battle_cx(combat, bridge_view(*this), [&](CombatCx& cx) {
    PartyCall call(cx, kMenuCallMode);
    return routines.line_for_event(call.ctx(), slot, event);
  });
}

void WorldState::party_order_request(battle::Slot slot, std::int32_t order, const std::array<std::int32_t, 3>& values) {
  if (!ai_member(*this, slot)) return;
  BattleRoutines& routines = battle_routines(combat);
  with_battle_cx(combat, bridge_view(*this), [&](CombatCx& cx) {
    PartyCall call(cx, kMenuCallMode);
    routines.give_order(call.ctx(), slot, order, values, call.ctx().seen_foes);
  });
}

}  // namespace tovel::world

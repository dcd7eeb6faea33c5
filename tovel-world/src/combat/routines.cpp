/*
 * Passes script orders, party chat and AI orders on to the battle library, working on the fight's
 * state. A script order gets a context built for that one call over the scene, the party AI and a
 * converted marker table; the notes it raises are then copied to the caller's list. The chat calls
 * first make sure that the member has an AI record, and answer with 0 or nothing when it has none.
 * battle_routines chooses which set of routines a fight uses.
 */
#include "tovel/world/combat/routines.h"

#include "tovel/battle/party_ai/orders.h"
#include "tovel/battle/party_chat/events.h"
#include "tovel/battle/party_chat/lines.h"
#include "tovel/world/combat/chat_bridge.h"
#include "tovel/world/world.h"

namespace tovel::world {

namespace {

namespace ev = battle::evparty;

// The event points as the battle's marker table: the same 28 bytes, the heading's float
// bits in the angle word and the two relative flags in the last.
std::vector<battle::Marker> table_markers(std::span<const PlacementRecord> records) {
  std::vector<battle::Marker> out;
  out.reserve(records.size());
  for (const PlacementRecord& r : records) {
    battle::Marker m;
    m.position = r.position;
    m.id = r.id;
    m.heading = static_cast<std::uint32_t>(r.angle);
    // Low half to x, high half to y: a word of 0x00020001 gives relative_x 1 and relative_y 2.
    m.relative_x = static_cast<std::int16_t>(static_cast<std::uint32_t>(r.word) & 0xFFFFu);
    m.relative_y = static_cast<std::int16_t>(static_cast<std::uint32_t>(r.word) >> 16);
    out.push_back(m);
  }
  return out;
}

// How many fields count depends on the kind: WalkChar reads four, WalkMarker one, and only WalkPos
// looks at the run flag. A kind not listed changes nothing and returns false.
bool run_order(ev::PartyEventCx& cx, const PcCommand& c) {
  const auto& f = c.fields;
  switch (c.kind) {
    case PcKind::WalkPos: return ev::walk_pos(cx, c.pc, f[0], f[1], f[2], c.run);
    case PcKind::WalkDir: return ev::walk_dir(cx, c.pc, f[0], f[1]);
    case PcKind::WalkMarker: return ev::walk_marker(cx, c.pc, f[0]);
    case PcKind::WalkChar: return ev::walk_char(cx, c.pc, f[0], f[1], f[2], f[3]);
    case PcKind::Command: return ev::command(cx, c.pc, f[0]);
    case PcKind::PutMarker: return ev::put_marker(cx, c.pc, f[0]);
    case PcKind::PartyPutMarker: return ev::party_put_marker(cx, c.pc, f[0]);
    case PcKind::PartyPut: return ev::party_put(cx, c.pc, f[0], f[1], f[2]);
    case PcKind::Put: return ev::set_position(cx, c.pc, f[0], f[1], f[2]);
    case PcKind::Turn: return ev::turn(cx, c.pc, f[0], f[1]);
    case PcKind::Face: return ev::face(cx, c.pc, f[0], f[1], f[2]);
    default: return false;
  }
}

}  // namespace

bool BattleRoutines::evparty(battle::BattleWorld& world, EvpartyCall& call, const PcCommand& command) {
  if (call.combat == nullptr) return false;
  CombatState& combat = *call.combat;
  // The markers and the event list are locals that the context works on, so both have to be
  // declared before it and outlive the order.
  const std::vector<battle::Marker> markers = table_markers(call.markers);
  std::vector<battle::EntryEvent> events;
  ev::PartyEventCx cx{
      .scene = combat.scene,
      .party_ai = combat.party_ai,
      .slots = call.slots,
      .chains = combat.entry_chains,
      .world = world,
      .markers = markers,
      .marker_mode = call.town_kind,
      .marker_source = call.marker_source,
      .character_source = call.character_source,
      .events = events,
  };
  // The notes are passed on whatever the result, so an order that returns false can still report
  // events.
  const bool done = run_order(cx, command);
  // A waiting script names its character by slot or by id: the note carries both.
  for (const battle::EntryEvent& e : events) {
    call.events.push_back({e.kind, combat.scene.at(e.slot).head().char_id, std::uint64_t{e.slot}});
  }
  return done;
}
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
  // A greeting only turns the member's look to its target; the 0 returned is the same as for an
  // event that can't be decoded.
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
void BattleRoutines::give_order(battle::AiCtx& ctx, battle::Slot slot, std::int32_t order,
                                const std::array<std::int32_t, 3>& values, std::span<const battle::Slot>) {
  // The first value says whether a target is given and the second names its slot: {1, 3, 5} orders
  // against slot 3 with value 5, while {0, 3, 5} or {1, -1, 5} has no target. The third is cut to
  // 16 bits.
  const std::optional<battle::Slot> target =
      values[0] == 1 && values[1] >= 0 ? std::optional<battle::Slot>(static_cast<battle::Slot>(values[1])) : std::nullopt;
  battle::party_ai::give_order(ctx, slot, order, target, static_cast<std::int16_t>(values[2]));
}

// Without routines of its own a fight gets the function's static object, which is shared by all
// such fights and lives until the program ends, so the reference stays valid.
BattleRoutines& battle_routines(const CombatState& combat) {
  static BattleRoutines stand_ins;
  return combat.routines ? *combat.routines : stand_ins;
}

}  // namespace tovel::world

#include "tovel/world/combat/chat_bridge.h"

#include "tovel/battle/party.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/world.h"

namespace tovel::world {

namespace {

namespace party_chat = battle::party_chat;
using party_chat::ChatKind;

// The world's codes sit this far above the party-chat kinds.
constexpr std::int64_t kCodeOffset = 2;
constexpr std::int64_t kGreeting = -1;

std::int32_t low(std::uint64_t w) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(w)); }
std::int32_t high(std::uint64_t w) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(w >> 32)); }
ChatKind kind_of(std::int64_t code) { return static_cast<ChatKind>(code - kCodeOffset); }

const battle::Tables& no_tables() {
  static const battle::Tables empty;
  return empty;
}

}  // namespace

SaveData& save_of(CombatCx& cx, std::optional<SaveData>& scratch) {
  if (cx.world) return cx.world->save_record.save;
  scratch = cx.save ? *cx.save : SaveData::zeroed();
  return *scratch;
}

std::optional<ChatCall> decode_chat_event(const battle::ChatEvent& e) {
  const auto& w = e.words;
  if (e.event == kGreeting) {
    // Greeting {on, by}: the greeted member turns to the one who greeted it.
    ChatCall call{.greeting = true, .speaker = w[2]};
    if (w[0] != 0) call.look_target = w[1];
    return call;
  }
  if (e.event == 0 || e.event == 1) {
    // AffectMessages {on, by}: the receiver speaks, thanking its supporter; the words
    // keep the supporter last and the receiver first, a slot only under code 1.
    ChatCall call{.event = party_chat::ChatEvent::effect_received(w[3], static_cast<std::uint32_t>(low(w[1])),
                                                      static_cast<std::uint32_t>(high(w[1])),
                                                      static_cast<std::uint16_t>(w[2]))};
    if (e.event == 1) call.speaker = w[0];
    return call;
  }
  if (e.event < kCodeOffset || e.event >= kCodeOffset + static_cast<std::int64_t>(battle::party_chat::kChatKinds)) {
    return std::nullopt;
  }
  const ChatKind kind = kind_of(e.event);
  ChatCall call{.event = party_chat::ChatEvent::of(kind)};
  switch (kind) {
    case ChatKind::EquipRefused:
      call.event.value = low(w[0]);
      break;
    case ChatKind::AttributeCritical:
    case ChatKind::ResurrectPlz:
      call.speaker = w[3];
      break;
    case ChatKind::AttackHit:
      // ChatAttack {ai, on}: the attacker speaks about whom it hit; the words keep the
      // one hit last and the attacker, when it is a slot, in the second.
      call.event = party_chat::ChatEvent::attack_hit(true, w[3], low(w[2]), high(w[2]));
      if (w[0] != 0) call.speaker = w[1];
      break;
    case ChatKind::Damaged:
      call.event = party_chat::ChatEvent::damaged(low(w[0]), static_cast<std::int16_t>(static_cast<std::uint16_t>(w[0] >> 32)));
      call.speaker = w[3];
      break;
    default:
      break;
  }
  return call;
}

battle::AreaInfo area_info(const CombatCx& cx, std::int32_t call_mode) {
  battle::AreaInfo area;
  area.leader = cx.player_slot;
  area.call_mode = call_mode;
  area.area_kind = cx.town_kind;
  area.bounds = cx.bounds;
  return area;
}

PartyCall::PartyCall(CombatCx& cx, std::int32_t call_mode)
    : area_(area_info(cx, call_mode)),
      seen_(battle::party_chain(cx.state->entry_chains, 0)),
      ctx_{cx.state->shared ? cx.state->shared->tables : no_tables(),
           cx.state->scene,
           cx.state->party,
           save_of(cx, scratch_),
           cx.state->party_ai,
           area_,
           seen_,
           cx.state->world_random,
           cx} {}

}  // namespace tovel::world

#pragma once
// What a party member says when something happens to it or around it: for one member
// and one event, whether it speaks, which line with which names, and which requests
// follow. World combat raises the events from battle notes, from equipment changes and
// from the party AI's world requests.
#include <cstdint>
#include <optional>

#include "tovel/battle/party_chat/lines.h"

namespace tovel::battle::party_chat {

enum class ChatKind : std::uint8_t {
  ConditionRed = 0, GhostDeny, NothingDeny, ShortOfSp, NoBattleModeDeny, Accept, DisableOcarinaDeny, NoOcarinaDeny,
  EquipRefused, OrderAccepted, Victory, UseOcarina, HealStart, CureStart, ResurrectStart, LevelDown, LevelUp,
  OtherLevelUp, OtherDown, GhostCondition, QuitMogglesu, TrapBox, TreasureBox, OtherPresent, TreatmentPlz, WaitPlz,
  WalkingTalk, IdleTick, HealPlz, FoeSighted, Reencounter, TownLine, EnteredField, Arrival, EquipOk,
  AttributeCritical, AttackHit, SpecialLine, Damaged, ResurrectPlz, EffectReceived, ConditionInflicted, ElementGuard,
  ElementFollow,
};
inline constexpr std::size_t kChatKinds = 44;

// One chat event: its kind and the fields its kind carries (the rest stay zero).
//   EquipRefused reason, OrderAccepted order, ConditionInflicted code, Element* element:
//     `value`.
//   OtherLevelUp, OtherDown, FoeSighted: `slot` (who or the foe).
//   OtherPresent: `flag` (present), `slot` (who).
//   TownLine: `value` (the line's index), `value2` (the shop kind).
//   AttackHit: `flag` (whether `slot` is given), `slot` (whom), `value` (damage),
//     `value2` (skill).
//   SpecialLine: `value` (argument), `value2` (row).
//   Damaged: `value` (damage), `value2` (HP, 16 bits).
//   EffectReceived: `slot` (by), `value` (kind), `value2` (amount), `hp` (16 bits).
struct ChatEvent {
  ChatKind kind = ChatKind::ConditionRed;
  std::optional<Slot> slot;
  bool flag = false;
  std::int32_t value = 0;
  std::int32_t value2 = 0;
  std::uint16_t hp = 0;
  bool operator==(const ChatEvent&) const = default;

  static ChatEvent of(ChatKind kind) { return {kind}; }
  static ChatEvent with_value(ChatKind kind, std::int32_t value) { return {kind, {}, false, value}; }
  static ChatEvent about(ChatKind kind, std::optional<Slot> who) { return {kind, who}; }
  static ChatEvent other_present(bool present, Slot who) { return {ChatKind::OtherPresent, who, present}; }
  static ChatEvent town_line(std::int32_t index, std::uint8_t kind) {
    return {ChatKind::TownLine, {}, false, index, kind};
  }
  static ChatEvent attack_hit(bool on_slot, Slot on, std::int32_t damage, std::int32_t skill) {
    return {ChatKind::AttackHit, on, on_slot, damage, skill};
  }
  static ChatEvent special_line(std::uint32_t argument, std::uint8_t row) {
    return {ChatKind::SpecialLine, {}, false, static_cast<std::int32_t>(argument), row};
  }
  static ChatEvent damaged(std::int32_t damage, std::int16_t hp) {
    return {ChatKind::Damaged, {}, false, damage, hp};
  }
  static ChatEvent effect_received(std::optional<Slot> by, std::uint32_t kind, std::uint32_t amount,
                                   std::uint16_t hp) {
    return {ChatKind::EffectReceived, by, false, static_cast<std::int32_t>(kind), static_cast<std::int32_t>(amount), hp};
  }
};

// The event's name as the chat code calls it ("AttackHit").
const char* chat_kind_name(ChatKind kind);

// What the member says, if anything, for the event; 0 unless a sighted foe answers what
// it made the member say (1 timid, 2 bull, 3 dash, 4 element, 5 crowd, 6 condition).
std::uint8_t line_for_event(AiCtx& ctx, Slot member, const ChatEvent& event);

}  // namespace tovel::battle::party_chat

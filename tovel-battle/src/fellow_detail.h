#pragma once
// What the member's frame step, its notes and its act machine share.
#include <cstdint>
#include <optional>

#include "tovel/battle/fellow_frame.h"

namespace tovel::battle::fellow {

// Acts the machine names.
inline constexpr std::int16_t kIdle = 0, kIdleTurn = 1, kStand = 2, kIdleLook = 3, kStandBack = 4, kRun = 5,
                              kWalk = 6, kDown = 10, kVanish = 12, kAppear = 13, kGone = 14, kAttack = 15,
                              kAttackFollow = 16, kFirstSkill = 17, kLastSkill = 21;
// Act flags bits.
inline constexpr std::uint32_t kActing = 1u << 1, kActStarting = 1u << 2, kLeftParty = 1u << 10,
                               kActFresh = 1u << 11, kLeaveRequest = 1u << 12, kActStartBits = kActStarting | kActFresh;

inline MemberAi* member_ai(PartyAi& party_ai, Slot slot) {
  const auto it = party_ai.member_ais.find(slot);
  return it == party_ai.member_ais.end() ? nullptr : &it->second;
}
inline bool first_flag(PartyAi& party_ai, Slot slot) {
  const MemberAi* ai = member_ai(party_ai, slot);
  return ai != nullptr && ai->first_flag != 0;
}
// The slot's member id, -1 without a member record.
inline std::int16_t member_id(PartyAi& party_ai, Slot slot) {
  const MemberAi* ai = member_ai(party_ai, slot);
  return ai == nullptr ? std::int16_t{-1} : static_cast<std::int16_t>(ai->id);
}
inline MemberNote own_note(std::uint8_t kind, Slot slot) {
  MemberNote n;
  n.kind = kind;
  n.slot = slot;
  return n;
}
// The party AI's message kinds carry their code in the low half.
constexpr std::uint32_t message_kind(std::uint32_t code) { return 0x10000u | code; }

// The stage's type-0 command for the slot: its running order is called off.
void stage_stop(FellowCx& cx, Slot slot);
// The gap from the member to the target: their distance less both radii, 100000.0 for
// an unlisted target.
std::uint32_t member_gap(FellowCx& cx, Slot slot, Slot target);
// The reach of the row the member's AI chose; 0 out of range or without a member record.
std::uint32_t member_reach(FellowCx& cx, Slot slot);

}  // namespace tovel::battle::fellow

#pragma once
// How world combat hands its party-chat calls to the battle library's party chat: the
// area record and the call context the party AI sees, and what the world's four-word
// chat event means as a party-chat event.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/party_ai/queries.h"
#include "tovel/battle/party_chat/events.h"
#include "tovel/data/savedata.h"

namespace tovel::world {

class CombatCx;

// A world chat event read as party chat reads it: the event for `party_chat::line_for_event`
// or, for the greeting, the one the member turns to (`look_at`); and the member the
// words name as speaking, when they name one.
struct ChatCall {
  bool greeting = false;
  battle::party_chat::ChatEvent event;
  std::optional<battle::Slot> look_target;
  std::optional<battle::Slot> speaker;
  bool operator==(const ChatCall&) const = default;
};

// The party-chat kinds sit two above the world's codes, which keep 0 and 1 for an effect
// received (1 when its receiver is a slot) and -1 for the greeting. Codes the world
// gives no words for carry their kind alone. None for -2 and codes past the kinds.
std::optional<ChatCall> decode_chat_event(const battle::ChatEvent& event);

// What riv everi says of the area to a party call: the player as leader, the caller's
// value as call mode, the place kind as area kind and the wrap box as bounds.
battle::AreaInfo area_info(const CombatCx& cx, std::int32_t call_mode);

// The save image a party call reads and writes: the world's own, or without a world a
// scratch copy of the frame's (a zeroed one without either), which dies with `scratch`.
SaveData& save_of(CombatCx& cx, std::optional<SaveData>& scratch);

// The party context of one call over the battle context: the shared tables (empty ones
// when the area has none), the scene, the party, the save image, the party AI, the area
// record, the group-0 chain as the foes seen, the combat random state and the context
// as AI world. Without a world to write to, the call writes a scratch copy of the save
// image, so what it changes there is dropped with it.
class PartyCall {
 public:
  PartyCall(CombatCx& cx, std::int32_t call_mode);
  PartyCall(const PartyCall&) = delete;
  PartyCall& operator=(const PartyCall&) = delete;

  battle::AiCtx& ctx() { return ctx_; }

 private:
  battle::AreaInfo area_;
  std::vector<battle::Slot> seen_;
  std::optional<SaveData> scratch_;
  battle::AiCtx ctx_;
};

}  // namespace tovel::world

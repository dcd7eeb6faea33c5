#pragma once
// What a member does with the messages the board delivered to it: answers requests yes or
// no, changes its follow record or mode, says or acts out a line, uses what another member
// asked of it, or reminds itself later.
#include <cstdint>
#include <optional>

#include "tovel/battle/party_ai/member_cx.h"

namespace tovel::battle::party_ai {

// The answers to a request: yes and no.
inline constexpr std::uint32_t kYes = 0x10002, kNo = 0x10003;

// Reads the member's whole inbox, oldest first; 0.
std::int32_t read_inbox(MemberCx& cx, Slot key);
// The key of the first of the five member places whose member has the id.
std::optional<Slot> key_of_id(const PartyAi& party_ai, std::int16_t id);

}  // namespace tovel::battle::party_ai

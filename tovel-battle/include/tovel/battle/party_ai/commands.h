#pragma once
// What a member does with the command in force at the start of its mode step: joining the
// leader's target, coming back, casting at or engaging the ordered target, guarding,
// using the party item for all, or a skill on the ordered target.
#include <cstdint>
#include <optional>

#include "tovel/battle/party_ai/member_cx.h"

namespace tovel::battle::party_ai {

// Carries out the member's command when it is to be carried out or running; 1 when a
// command's kind had something to do, 0 otherwise.
std::int32_t run_command(MemberCx& cx, Slot key);
// Supersedes the slot's starting action (event 0 with action 0) when one is starting.
void cancel_start(AiCtx& ctx, Slot slot);
// The member's ordered target: its first in the first volume, its second later.
std::optional<Slot> order_target(const Tables& tables, const PartyAi& party_ai, Slot key);

}  // namespace tovel::battle::party_ai

#pragma once
// The once-a-frame decision of a party member the battle runs on its own: it measures its
// gap to the leader and its heading to its target, reads its messages, works out whether
// it is down or up again, runs the step of its mode and tells its host its frame is over.
#include <cstdint>

#include "tovel/battle/party_ai/member_cx.h"
#include "tovel/battle/party_ai/orders.h"
#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle::party_ai {

// One decision of the member under `key`: -1 when it has no mode this frame, the host's
// answer when the host turns or steps it itself, else 0. A key without an AI record stops
// the process.
// Its inbox, its commands and its passes ask `logic` what the rules alone do not settle;
// without one they take the party AI's own answers.
std::int32_t decide(AiCtx& ctx, const PartyOrders& orders, Slot key);
std::int32_t decide(AiCtx& ctx, const PartyOrders& orders, Slot key, RequestLogic& logic);

// The step of the member's mode (Follow, Chase, Engage, Guard, Cast, Gather, Down), after
// its command in force, its own request waiting and its cure and buff passes; far from the
// leader some of them only keep the member in touch.
std::int32_t run_mode(AiCtx& ctx, const PartyOrders& orders, Slot key, bool far_mode);
std::int32_t run_mode(AiCtx& ctx, const PartyOrders& orders, Slot key, bool far_mode, RequestLogic& logic);

}  // namespace tovel::battle::party_ai

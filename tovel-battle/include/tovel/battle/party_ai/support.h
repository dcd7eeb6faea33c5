#pragma once
// A member's support turn: healing a hurt member with its own skill or an item, or
// handing the job to a partner better placed to do it.
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/battle/party_ai/orders.h"
#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle::party_ai {

// Families of the heal requests: by skill, and by item with the item's code.
inline constexpr std::uint32_t kHealBySkill = 0x20000;
inline constexpr std::uint32_t kHealByItem = 0x80000;

// A heal of `missing` points for `target` with the member's best heal skill: posted to a
// partner (found for a heal it cannot match, and then on bit 3 of a draw) or to itself.
// Answers whether it posted and whether to itself; nothing without a heal skill.
std::pair<bool, bool> plan_heal(AiCtx& ctx, Slot member, Slot target, std::int32_t missing);

// The same with the heal item that fits `missing`; 1 when something was posted.
std::int32_t plan_item_heal(AiCtx& ctx, Slot member, Slot target, std::int32_t missing);

// The heal the member plans for the most hurt of the party (only itself while it stays
// back) below `percent` of their maximum (a console float) with no heal asked for them:
// the skill first when it prefers skills, else the item. Answers 1 when something was
// posted, and the member found.
std::pair<std::int32_t, std::optional<Slot>> heal_check(AiCtx& ctx, const PartyOrders& orders, Slot member,
                                                        std::uint32_t percent, bool prefer_skill);

}  // namespace tovel::battle::party_ai

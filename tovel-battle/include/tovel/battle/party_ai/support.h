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

// Families of the cure requests: by skill 178 or 179, and by an item casting one.
inline constexpr std::uint32_t kCureBySkill178 = 0x30000, kCureBySkill179 = 0x40000;
inline constexpr std::uint32_t kCureByItem178 = 0x90000, kCureByItem179 = 0xA0000;

// A cure of `target` with skill 178 or 179: the member's own skill or an item casting it,
// the item first in danger. The item's job may go to a partner (always when the partner
// would cast it, else on bit 3 of a draw), unless the member holds back and `heed_hold`
// is set or the area runs the party by call. 1 when the member took the job itself.
std::int32_t support_with(AiCtx& ctx, Slot member, Slot target, std::int32_t skill, bool heed_hold, bool danger);

// The condition of `target` worth a cure (the code limit, 0 any) cured through
// `support_with` unless somebody already asked for it; a member holding back cures only
// itself. 1 when the member took the job.
std::int32_t heal_target(AiCtx& ctx, Slot member, Slot target, std::int32_t limit);

// A cure for each of the other standing members (never the member's own character) in
// party order, as `heal_target` gives it; nothing while the member holds back. 1 once
// one was taken on.
std::int32_t heal_turn(AiCtx& ctx, Slot member, std::int32_t limit);

// A cure for the first of the other standing members with one of two condition timers
// running: code 159 cures either with skill 179, any other code timer `a` with 178 and
// timer `b` with 179. Nothing while the member holds back.
std::int32_t cure_turn(AiCtx& ctx, Slot member, std::int16_t Chara::* a, std::int32_t code, std::int16_t Chara::* b,
                       bool danger);

// A cure of poison (178), and with `both` of the drain (179), for the party's most hurt
// member nobody asked to cure; only the member itself while it holds back.
std::int32_t drain_cure_turn(AiCtx& ctx, Slot member, bool both, bool danger);

// Families of the revive requests: by skill 180, and by a revive item.
inline constexpr std::uint32_t kReviveBySkill = 0x50000, kReviveByItem = 0xB0000;

// The first fallen member of the party (never the member's own character) nobody asked
// to revive, revived with skill 180 or a revive item; the item's job may go to a partner
// as a cure's does. 1 when the member took the job. The support orders pass the party's
// danger, which a revive does not weigh.
std::int32_t revive_turn(AiCtx& ctx, Slot member, bool danger);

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

// The family a member's own use of a skill is asked under: heals, cures and revival by
// their skill's family, any other skill as a skill request.
std::uint32_t skill_family(std::int32_t skill);

// The skill used by the member on `target`, or asked of another member: one that knows the
// skill and can pay takes it on; with `ask`, unless it stays back or the orders keep each
// member to itself, a partner that casts it gets the job when the party asks nobody else
// and bit 3 of a draw is set. Whether the member took it on itself, and the skill. A
// member that cannot use the skill asks for the one standing in for it, which no rule of
// the party's gives yet: it answers that nothing was taken on.
std::pair<bool, std::int32_t> use_or_ask(AiCtx& ctx, const PartyOrders& orders, Slot member, std::int32_t skill,
                                         bool ask, Slot target);

// The party's member count less the fallen of its present slots.
std::int32_t standing_count(const AiCtx& ctx);
// -1 when the member itself is down or afflicted; 1 when it stands alone or all the
// others but one at most are down, afflicted or low on hit points; else 0.
std::int32_t party_in_danger(const AiCtx& ctx, Slot member);

// The party's support orders, tried in order until one acts: order A where the area runs
// the party by call, else order B. 1 when a step acted.
std::int32_t support_order(AiCtx& ctx, const PartyOrders& orders, Slot member, bool danger);

// A member's support turn: when its permits and clock allow and it stands free, a
// request waiting for it answers (false, its category << 16); otherwise the support
// orders run, and a party that needs nothing more takes the member's permits back.
// Answers whether a step acted.
std::pair<bool, std::uint32_t> support_turn(AiCtx& ctx, const PartyOrders& orders, Slot member);

}  // namespace tovel::battle::party_ai

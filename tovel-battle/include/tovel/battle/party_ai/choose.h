#pragma once
// What a member uses when it may do more than a plain attack: the attack skill or attack
// item that hurts most for what it costs, a skill asked for on the nearest fitting target,
// and an item taken out of its inventory. The lists are the save image's own, so what the
// player taught and gave a member is what its AI uses, and an item used is gone there.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle::party_ai {

// The families of a member's own skill request: the skill itself, or an item casting it.
inline constexpr std::uint32_t kSkillRequest = 0x60000, kItemSkillRequest = 0x70000;
// The request kinds these send riv everi: start a skill (0 ends a running plain attack),
// use an item, approach a target, and a party-chat event.
inline constexpr std::uint16_t kStartSkill = 0, kUseItem = 1, kApproach = 2, kChatEvent = 17;
// The chat event of an item used.
inline constexpr std::uint64_t kItemUsedEvent = 39;

// A request of the given kind to riv everi about the actor and a target: the value, a
// target flag and the target in the first two words.
std::uint32_t world_event(AiCtx& ctx, std::uint16_t kind, Slot actor, std::optional<Slot> target,
                          std::uint16_t value = 0);
// Riv everi's start of a skill by the actor on the target, the skill in `value`.
std::uint32_t start_skill(AiCtx& ctx, Slot actor, std::int32_t skill, std::optional<Slot> target);
// Riv everi walks the actor up to the target.
std::uint32_t approach(AiCtx& ctx, Slot actor, std::optional<Slot> target);

// A place of the ranking: what it would deal, what it costs (0 an item), the skill and the
// item code (-1 none).
struct RankPlace {
  std::int32_t damage = 0;
  std::int32_t cost = 99999;
  std::int32_t skill = -1;
  std::int32_t item = -1;
  bool operator==(const RankPlace&) const = default;
};
using Ranking = std::array<RankPlace, 4>;
// What a skill's place weighs besides damage and cost: the later volumes' rule for two
// that deal nothing, whether a cure is wanted now, whether the member spares a target it
// already finishes, and the target's hit points after the blows just reported.
struct RankRules {
  bool later = false;
  bool urgent = false;
  bool finish_applies = false;
  std::int32_t predicted = 0;
};
// The first place a skill of damage `d` and cost `c` takes; none when it takes none.
std::optional<std::size_t> skill_place(const Ranking& places, std::int32_t d, std::int32_t c, const RankRules& rules);
// Puts the candidate in place k, the places from k on moving one down (the last drops).
void rank_at(Ranking& places, std::size_t k, const RankPlace& p);

// The ranked choice for `member` against `target`: -1 nothing worth it, 1 a skill, 2 an
// item; the skill id or item code in the party AI's `choice`. Takes one draw for the
// chance of a lower pick and one more when it comes.
std::int32_t choose_skill(AiCtx& ctx, Slot member, Slot target);

// The skill on the target at once: 1 started, -1 without the points or out of reach, 0
// not allowed now (afflicted, or its follow record is not free).
std::int32_t use_skill_now(AiCtx& ctx, Slot member, std::int32_t skill, Slot target);

// A support or requested skill cast on the given target: 1 started, -1 busy or out of
// reach (riv everi is asked to walk it there), 0 refused; a target that cannot take it
// ends the member's action.
std::int32_t cast_on(AiCtx& ctx, Slot member, std::int32_t skill, bool given, std::optional<Slot> target);

// The member's request of the skill on the nearest fitting target (foes or party), by its
// own skill or by an item casting it, posted to itself unless a like request is pending
// or was delivered lately. Mode 0 posts, 1 only finds, 2 (later volumes) weighs the
// skill's cost against the member's maximum points. Whether it asked (or found), and the
// target.
std::pair<bool, std::optional<Slot>> request_skill(AiCtx& ctx, Slot member, std::int32_t skill, bool foes,
                                                   std::int32_t mode);

// The item used by the member on the target: 1 used as an attack, 0 used for support or
// refused (a refusal ends the member's action), -1 blocked for now.
std::int32_t use_item(AiCtx& ctx, Slot member, std::uint32_t code, bool really, std::optional<Slot> target);

}  // namespace tovel::battle::party_ai

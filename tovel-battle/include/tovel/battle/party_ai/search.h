#pragma once
// Whom a party member can reach: the nearest foe to attack, the nearest ally for a
// support skill, whether the line to somebody is free of walls, how many stand around
// it. Only the skill search's candidate list changes.
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle::party_ai {

// Target masks: the party members, all foes, everybody but the player character.
inline constexpr std::uint32_t kMaskParty = 6;
inline constexpr std::uint32_t kMaskFoes = 0xE0;
inline constexpr std::uint32_t kMaskAllButPlayer = 230;

// A foe that counts as a boss: flag 0x80, or flag 0x40 with its slot not made active.
bool boss_like(const Chara& c);
bool any_boss_like(const Scene& scene);
// The target range of a member's AI row (0.0 without a row).
std::uint32_t target_range(const Tables& tables, std::size_t ai_class);
// The mask as the member's conditions turn it: a confused member's sides swap, a berserk
// one goes for everybody but the player.
std::uint32_t adjust_mask(const Chara& member, std::uint32_t mask);
// The planar distance between the two slots' centres (console floats).
std::uint32_t slot_distance(const Tables& tables, const Chara& a, const Chara& b);

// Outside dungeons always; inside, riv everi's segment test at eye height finds nothing.
bool in_sight(AiCtx& ctx, Slot from, Slot to);
// The distance (-1.0 when nothing qualified) and the nearest target.
std::pair<std::uint32_t, std::optional<Slot>> nearest_target(AiCtx& ctx, Slot member, std::uint32_t mask,
                                                             bool ignore_range);
std::pair<bool, std::optional<Slot>> pick_target(AiCtx& ctx, Slot member, std::uint32_t mask, bool ignore_range);
std::pair<bool, std::optional<Slot>> nearest_for_skill(AiCtx& ctx, Slot member, std::int32_t skill, bool foes);
std::int32_t count_in_radius(AiCtx& ctx, Slot member, std::uint32_t mask, std::uint32_t radius);

}  // namespace tovel::battle::party_ai

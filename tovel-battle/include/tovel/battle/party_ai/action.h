#pragma once
// What a member does with the target its decision chose: keep or drop it, stay near the
// leader, walk up to it, and attack it plainly or with the skill or item ranked best; and
// the small changes the rest of the party AI asks for (mode, order, dropping the action)
// with the level watch that tells the others of a level change.
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle::party_ai {

// The board's kinds: a mode change (with the mode in the low word), a level down or up, a
// member too far from its leader and a damage report.
inline constexpr std::uint32_t kModeChanged = 0xC0000, kLevelDown = 0x10009, kLevelUp = 0x1000A,
                               kTooFar = 0x10013, kDamageDealt = 0x10008;
// Riv everi's requests of the walk up to a target: closing in, a point to walk to, and the
// player's character acting on it.
inline constexpr std::uint16_t kCloseIn = 7, kWalkToPoint = 8, kPlayerActs = 9;

// A new mode: the board hears of it unless `silent` (and only from a registered member);
// the old mode is kept, mode 1 marks the turn quiet and mode 3 restarts its engagement.
void set_mode(AiCtx& ctx, Slot member, std::int32_t mode, bool silent);
void set_order(AiCtx& ctx, Slot member, std::int16_t order);
// The order in force, only while the member's follow record lets it change at once.
void set_order_now(AiCtx& ctx, Slot member, std::int16_t order);
std::uint8_t permits_of(const AiCtx& ctx, Slot member);

// -1 the member's level went down, 1 up (the others are told), 0 unchanged or nobody told;
// and the level, which the member remembers in every case.
std::pair<std::int32_t, std::int16_t> watch_level(AiCtx& ctx, Slot member);
// Ends the member's running plain attack; its skill as it was.
std::int16_t stop_attack(AiCtx& ctx, Slot member);
// Drops the member's request (keeping order 5 when asked), its target and its engagement.
void cancel_action(AiCtx& ctx, Slot member, bool keep_order_5);

// The member's turn on the target its decision chose.
void act_on_target(AiCtx& ctx, Slot member, Slot target);
// 1 acted or busy, 0 not now, -1 out of reach or nothing usable.
std::int32_t attack_turn(AiCtx& ctx, Slot member, Slot target);

}  // namespace tovel::battle::party_ai

#pragma once
// A member's target choice and the rules that keep it near its leader: it picks, keeps or
// drops its target by its tactic and moves between Follow, Chase and Engage; it runs back
// when it strays, regroups, tests the line to its leader and tells the party when it is
// too far. The mode numbers are the volume's (see `MemberMode`).
#include <cstdint>
#include <optional>

#include "tovel/battle/party_ai/orders.h"
#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle::party_ai {

// A member's modes, the same in every volume; the first volume has no Guard, so its later
// modes are numbered one lower.
enum class MemberMode : std::uint8_t { Follow, Chase, Engage, Guard, Cast, Gather, Down };
// The volume's number of the mode; Guard in the first volume is -1 (no mode has it).
std::int32_t mode_number(std::uint8_t volume, MemberMode mode);
// The mode a number names in the volume; none for 0 and numbers no mode has.
std::optional<MemberMode> mode_of(std::uint8_t volume, std::int32_t number);
bool in_mode(const AiCtx& ctx, const MemberAi& ai, MemberMode mode);

// The events the member's frame hands its host: walk up to a target (2), chase it (3),
// stay with the leader (4), keep close (5), a sight check passed (6), close in (7), a
// point to walk to (8), turn (11), the host's own turns (12, 13), the frame is over (14),
// a ray (16) and a move (17).
inline constexpr std::uint16_t kEventApproach = 2, kEventChase = 3, kEventStay = 4, kEventKeepClose = 5,
                               kEventSight = 6, kEventCloseIn = 7, kEventWalkTo = 8, kEventTurn = 11,
                               kEventHostTurn = 12, kEventHostStep = 13, kEventFrameOver = 14, kEventRay = 16,
                               kEventMove = 17;
// The move that says the member engages (with whether a target goes with it).
inline constexpr std::uint64_t kMoveEngage = 31;
// The board's kinds of a member far from its leader and of its follow chatter.
inline constexpr std::uint32_t kFarFromLeader = 0x10013, kChatter = 0x10014;

// Hands the host an event of the member's slot; its answer.
std::uint32_t send_event(AiCtx& ctx, std::uint16_t kind, Slot slot, std::optional<Slot> target = std::nullopt);
// The same with a point in the event's vector.
std::uint32_t send_point(AiCtx& ctx, std::uint16_t kind, Slot slot, const ps2f::Vec4& point);

// Whether the target choice asked for a new mode.
bool choose_target(AiCtx& ctx, const PartyOrders& orders, Slot member);
void set_target(PartyAi& party_ai, Slot member, std::optional<Slot> target);
void offer_target(AiCtx& ctx, Slot member, std::optional<Slot> target);
void take_target(PartyAi& party_ai, Slot member, std::optional<Slot> target);
bool set_mode_if_new(AiCtx& ctx, Slot member, MemberMode mode);
std::uint32_t gap_to(const AiCtx& ctx, Slot member, std::optional<Slot> other);
std::uint32_t leader_gap_now(const AiCtx& ctx, Slot member);

void note_far_from_leader(AiCtx& ctx, const PartyOrders& orders, Slot member);
bool check_leader_distance(AiCtx& ctx, Slot member);
void end_return(AiCtx& ctx, Slot member, bool strict);
// The host's answer of event 4 when the member had regrouped already, else 0.
std::uint32_t regroup(AiCtx& ctx, Slot member);
std::uint32_t line_of_sight(AiCtx& ctx, Slot member, Slot other);
void check_leader_sight(AiCtx& ctx, Slot member);
void follow_chatter(AiCtx& ctx, const PartyOrders& orders, Slot member);
void stop_return(std::uint8_t volume, PartyAi& party_ai, Slot member, Slot slot);

// The follow record's first two status bytes cleared when the first is set.
void clear_walk_status(PartyAi& party_ai, Slot slot);

}  // namespace tovel::battle::party_ai

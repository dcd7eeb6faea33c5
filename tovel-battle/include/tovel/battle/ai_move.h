#pragma once
// How the party AI moves a member: it never moves anybody itself but sets a heading and
// the walk and run flags on the member's follow record, which the world's party motion
// carries out, and it drives the member's route. Floats are console float bit patterns.
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/battle/navi.h"
#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle {

// What a request of the party motion lends the member's movement: the area's navigation
// mode (its `area_kind`), grid, points and the member's host.
struct AiMotion {
  std::int32_t mode = 0;
  NavGrid& grid;
  const NaviNodes& nodes;
  NaviHost& host;
  // Riv everi's word for the kind of motion asking; 5 sends a member leaving the party
  // off at once.
  std::int32_t kind_word = 0;
};

namespace ai_move {

inline constexpr std::uint32_t kOrderReach = 0x42480000u;    // 50.0
inline constexpr std::uint32_t kCloseEnough = 0x42880000u;   // 68.0
inline constexpr std::uint32_t kStartClosing = 0x43020000u;  // 130.0
inline constexpr std::uint32_t kWaypointReach = 0x43160000u;  // 150.0

// The request kinds the member's movement answers.
inline constexpr std::uint16_t kRouteBuild = 6, kRouteStep = 7, kGoalMoved = 8, kOrderStep = 12, kMemberStep = 13;

// The member's stop radius: its record's for a party character, 0 for anybody else.
std::uint32_t stop_radius(const AiCtx& ctx, Slot member);
// Heads the member at `to` and starts it walking (running when asked) unless it is there
// already; a member already walking is never stopped here. The distance left.
std::uint32_t move_toward(AiCtx& ctx, Slot member, const ps2f::Vec4& from, const ps2f::Vec4& to, bool run);
// Faces and walks the member up to the target; it stops within 68.0 and starts only past
// 130.0.
void close_in(AiCtx& ctx, Slot member, std::optional<Slot> target);
void face_point(AiCtx& ctx, Slot member, const ps2f::Vec4& point);
// The member stands: not walking, not running.
void halt(AiCtx& ctx, Slot member);
// The host's path follower towards the last navigation point with the id (the point is
// left as given when none has it), or towards a point.
void route_to_node(AiCtx& ctx, AiMotion& motion, Slot member, std::uint32_t id, ps2f::Vec4& point);
void route_to_point(AiCtx& ctx, AiMotion& motion, Slot member, const ps2f::Vec4& from, const ps2f::Vec4& to);
// One step along the member's route; whether a waypoint was reached and more follow.
bool route_step(AiCtx& ctx, AiMotion& motion, Slot member);
// Carries out the member's pending move order.
void order_step(AiCtx& ctx, AiMotion& motion, Slot member);
// The member's own movement step: it keeps near the leader, carries out the stop and
// go-to-leader requests and, in towns, sends an idle member on errands between the
// navigation points with a line as it sets off. A member without an AI record stops, and
// so does one closing in on a leader the scene does not list.
void step(AiCtx& ctx, AiMotion& motion, Slot member);

// The party motion's requests; kinds not the movement's answer (false, kind - 6).
std::pair<bool, std::uint32_t> dispatch(const StageCommand& request, AiCtx& ctx, AiMotion& motion);

}  // namespace ai_move
}  // namespace tovel::battle

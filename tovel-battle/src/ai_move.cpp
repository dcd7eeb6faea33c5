/*
 * Steers battle members by writing the heading and the moving and running flags of their FollowAi;
 * positions are read here but not changed. move_toward is the common step: it turns the member,
 * may start it and returns the distance left, by which walk_route and the orders judge arrival.
 * dispatch maps stage commands to route_step, order_step and step. Distances and radians are float
 * bit patterns in std::uint32_t, so arithmetic and comparisons on them go through ps2f.
 */
#include "tovel/battle/ai_move.h"

#include "tovel/battle/geometry.h"
#include "tovel/data/bytes.h"
#include "tovel/data/libm.h"

namespace tovel::battle::ai_move {

namespace {

// The follow states in which the world turns the member itself.
bool heading_held(std::int16_t follow_state) {
  return follow_state == 7 || follow_state == 8 || follow_state == 9 || follow_state == 15 || follow_state == 16;
}

// A float's integer part, back as a float.
std::uint32_t truncated(std::uint32_t f) { return ps2f::from_i32(ps2f::to_i32(f)); }

std::uint32_t length(const Tables& tables, std::uint32_t squared) { return libm::sqrtf_sel(tables.volume, squared); }

// atan2 of (y, x) through the 16-bit angle, back in radians.
std::uint32_t quantized(std::uint32_t y, std::uint32_t x, std::int32_t turn = 0) {
  // The sum is unsigned and cut to 16 bits, so a turn past the end of the range wraps round:
  // 0x7000 plus a turn of 0x4000 gives 0xB000, which the cast reads as -0x5000.
  const auto a = static_cast<std::uint32_t>(radians_to_angle(libm::atan2f(y, x))) + static_cast<std::uint32_t>(turn);
  return angle_to_radians(static_cast<std::int16_t>(a & 0xFFFFu));
}

void request(AiCtx& ctx, std::uint16_t kind, Slot member, std::uint16_t value = 0) {
  (void)ctx.world.request(StageCommand{.kind = kind, .value = value, .slot = member}, FrameInfo{});
}

std::int16_t follow_state_of(const AiCtx& ctx, Slot member) {
  const auto it = ctx.party_ai.follow_ais.find(member);
  return it == ctx.party_ai.follow_ais.end() ? 0 : it->second.follow_state;
}

// The end of a move order: the member stands, turned the way it faces now.
void finish_order(AiCtx& ctx, MemberAi& ai, Slot member) {
  halt(ctx, member);
  ai.move_order = 0;
  ai.order_done = 1;
  // With move_order 0 the next order_step turns the member toward look_angle, so without this line
  // it could swing back to an older angle after arriving.
  ai.look_angle = static_cast<std::int16_t>(radians_to_angle(FollowAi::entry(ctx.party_ai, member).rot.z));
}

// Where a step along the route left the member: short of its waypoint, on to the next
// one, or at the route's end.
enum class Walked : std::uint8_t { Short, Next, Ended };

// Walks the member's route one waypoint at a time within `reach`.
Walked walk_route(AiCtx& ctx, AiMotion& motion, MemberAi& ai, Slot member, std::uint32_t reach, bool run) {
  ps2f::Vec4 waypoint;
  (void)route::current_point(ai.route, motion.mode, motion.nodes, waypoint);
  const std::uint32_t remaining = move_toward(ctx, member, ctx.scene.at(member).pos, waypoint, run);
  if (!ps2f::lt(remaining, reach)) return Walked::Short;
  // The cursor moves only while the route is not marked dirty. With count 3, reaching the waypoint
  // at cursor 1 gives 2 and Next; reaching the one at cursor 2 gives 3, which is not below count,
  // so the route ends.
  if (ai.route_dirty == 0) ai.route.cursor = static_cast<std::int16_t>(static_cast<std::uint16_t>(ai.route.cursor) + 1u);
  if (ai.route.cursor < ai.route.count) return Walked::Next;
  ai.route_dirty = 1;
  ai.arrived_node = ai.route.last_node;
  return Walked::Ended;
}

// Orders 1 and 2: to the order's point, straight, along a route, or first a route to a
// node.
void go_to_point(AiCtx& ctx, AiMotion& motion, MemberAi& ai, Slot member) {
  const bool run = ai.move_order == 1;
  // order_node picks the way: -1 goes straight to order_point, 0 or more builds a route first, and
  // other negative values walk the route already there.
  if (ai.order_node == -1) {
    const std::uint32_t remaining = move_toward(ctx, member, ctx.scene.at(member).pos, ai.order_point, run);
    if (ps2f::lt(remaining, kOrderReach)) finish_order(ctx, ai, member);
    return;
  }
  if (ai.order_node >= 0) {
    const auto n = static_cast<std::size_t>(ai.order_node);
    if (ai.order_node > 0 && ai.order_node <= motion.nodes.count) {
      ai.order_point = n < motion.nodes.waypoints.size() ? motion.nodes.waypoints[n].point : ps2f::Vec4{};
    }
    route_to_point(ctx, motion, member, ctx.scene.at(member).pos, ai.order_point);
    // -2 records that the route has been asked for; without it each step would build the route
    // again.
    ai.order_node = -2;
  }
  if (walk_route(ctx, motion, ai, member, kOrderReach, run) == Walked::Ended) finish_order(ctx, ai, member);
}

}  // namespace

std::uint32_t stop_radius(const AiCtx& ctx, Slot member) {
  const Param* p = ctx.scene.at(member).member();
  return p ? static_cast<std::uint32_t>(p->word212) : 0;
}

// Returns the distance left over x and y, less reach_pad and cut to whole units, so it can be
// negative close to the point. Offsets of 30 and 40 give 50, and a pad of 1.0 makes that 49. It
// does not stop the member; callers halt it once they judge it has arrived.
std::uint32_t move_toward(AiCtx& ctx, Slot member, const ps2f::Vec4& from, const ps2f::Vec4& to, bool run) {
  // 1. The record as it is, if there is one.
  const auto found = ctx.party_ai.follow_ais.find(member);
  const FollowAi* had = found == ctx.party_ai.follow_ais.end() ? nullptr : &found->second;
  std::uint32_t heading = had ? had->rot.z : 0;
  // 2-3. The heading at the point and the distance left short of it.
  const std::uint32_t dx = ps2f::sub(to.x, from.x), dy = ps2f::sub(to.y, from.y);
  // Passing dx and -dy to atan2 puts heading 0 along negative y: a point at dx 0, dy -10 gives 0,
  // one at dx 10, dy 0 a quarter turn.
  const std::uint32_t toward = quantized(dx, ps2f::neg(dy));
  const std::uint32_t distance = length(ctx.tables, ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
  const std::uint32_t remaining = truncated(ps2f::sub(distance, had ? had->reach_pad : ps2f::kOne));
  // 4. A member inside its stop radius keeps its heading.
  const std::uint32_t stop = stop_radius(ctx, member);
  const std::int16_t state = had ? had->follow_state : 0;
  // This test includes equality while the start below needs strictly more: with a stop radius of
  // 20, a member with 20 left turns to the point but does not set off.
  if (!heading_held(state) && ps2f::le(ps2f::abs(stop), ps2f::abs(remaining))) heading = toward;
  // 5-6. Walking on, or starting.
  const Chara& me = ctx.scene.at(member);
  FollowAi& f = FollowAi::entry(ctx.party_ai, member);
  if (had && (f.moving & 1) != 0) {
    if (run) f.running = 1;
  } else if (state < 5 && me.skill <= 1 && me.skill_mode == 0 && ps2f::lt(stop, remaining)) {
    f.moving = 1;
    f.running = run ? 1 : 0;
  }
  f.rot.z = heading;
  return remaining;
}

// Goes straight at the target without a route, measuring between body centres on all three axes,
// where move_toward takes only x and y. No target, or one that is not in the scene, changes
// nothing.
void close_in(AiCtx& ctx, Slot member, std::optional<Slot> target) {
  if (!target || !ctx.scene.contains(*target)) return;
  const Chara& them = ctx.scene.at(*target);
  const Chara& me = ctx.scene.at(member);
  MemberAi& ai = party_ai::member_ai_writable(ctx.party_ai, member);
  // 1-2. Facing the target.
  const ps2f::Vec4 p = ctx.world.wrap_near(them.pos);
  const std::uint32_t dx = ps2f::sub(p.x, me.center.x), dy = ps2f::sub(p.y, me.center.y);
  const std::uint32_t dz = ps2f::sub(p.z, me.center.z);
  // The quarter turn gives atan2(dy, dx) the same zero as move_toward: dx 0, dy -10 is -0x4000,
  // and 0x4000 more makes it 0.
  const std::uint32_t heading = quantized(dy, dx, 0x4000);
  ai.facing = heading;
  // 3. The gap between the two bodies.
  const std::uint32_t d = length(ctx.tables, ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz)));
  // Centres 100 apart with radii 10 and 15 leave a gap of 75; bodies that overlap by a unit or
  // more give a negative one.
  const std::uint32_t gap = truncated(ps2f::sub(ps2f::sub(d, them.head().body_radius), me.head().body_radius));
  ai.last_reach = gap;
  // 4. Turned only when the target is out of the member's range.
  const auto& row = ctx.tables.ai_params.at(ai.ai_class);
  const std::uint32_t range = read_u32_at(ByteView{row}, 24).value_or(0);
  FollowAi& f = FollowAi::entry(ctx.party_ai, member);
  if (!heading_held(f.follow_state) && ps2f::lt(ps2f::abs(range), ps2f::abs(gap))) f.rot.z = heading;
  // 5-6. Stopping close by, starting far off.
  if ((f.moving & 1) != 0) {
    if (!ps2f::lt(kCloseEnough, gap)) f.moving = f.running = 0;
    return;
  }
  if (f.follow_state > 4 || me.skill > 1 || me.skill_mode != 0 || !ps2f::lt(kStartClosing, gap)) return;
  f.moving = f.running = 1;
}

void face_point(AiCtx& ctx, Slot member, const ps2f::Vec4& point) {
  const Chara& me = ctx.scene.at(member);
  const ps2f::Vec4 p = ctx.world.wrap_near(point);
  const std::uint32_t angle = libm::atan2f(ps2f::sub(p.x, me.center.x), ps2f::neg(ps2f::sub(p.y, me.center.y)));
  party_ai::member_ai_writable(ctx.party_ai, member).facing = angle;
  FollowAi::entry(ctx.party_ai, member).rot.z = angle;
}

void halt(AiCtx& ctx, Slot member) {
  FollowAi& f = FollowAi::entry(ctx.party_ai, member);
  f.moving = 0;
  f.running = 0;
}

// The scan begins at 1, so node 0 is not a candidate, and among equal ids the last one wins. If
// none matches, point keeps the caller's value and the route is built to that.
void route_to_node(AiCtx& ctx, AiMotion& motion, Slot member, std::uint32_t id, ps2f::Vec4& point) {
  for (std::int32_t i = 1; i < motion.nodes.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (at < motion.nodes.waypoints.size() && motion.nodes.waypoints[at].id == id) point = motion.nodes.waypoints[at].point;
  }
  route_to_point(ctx, motion, member, ctx.scene.at(member).pos, point);
}

void route_to_point(AiCtx& ctx, AiMotion& motion, Slot member, const ps2f::Vec4& from, const ps2f::Vec4& to) {
  MemberAi& ai = party_ai::member_ai_writable(ctx.party_ai, member);
  motion.host.follow_route(ai.route, ai.route_dirty, from, to);
}

bool route_step(AiCtx& ctx, AiMotion& motion, Slot member) {
  MemberAi& ai = party_ai::member_ai_writable(ctx.party_ai, member);
  const Walked walked = walk_route(ctx, motion, ai, member, kWaypointReach, true);
  if (walked != Walked::Ended) return walked == Walked::Next;
  if (ai.arrived_node != 0) face_point(ctx, member, motion.host.node_point(static_cast<std::uint16_t>(ai.arrived_node)));
  halt(ctx, member);
  if (motion.mode == kNodeRoutes) {
    // The wait runs from 100 to 520 in steps of 30: a shifted draw of 17 gives 17 % 15 = 2, so
    // 160. State 11 then waits for it.
    ai.move_timer = static_cast<std::int16_t>(((ctx.random.next_u32() >> 3) % 15) * 30 + 100);
    ai.set_move_state(11);
  }
  return false;
}

// order_done is 1 while an order is under way. Orders 3, 4, 6 and 7 set it and move_order to 0 on
// completion, while 1 and 2 pass through order 0, which clears it once the member is settled and
// turned. Orders 3 to 5 send requests and watch the follow state; 6 and 7 set that state
// themselves.
void order_step(AiCtx& ctx, AiMotion& motion, Slot member) {
  MemberAi& ai = party_ai::member_ai_writable(ctx.party_ai, member);
  const std::int16_t state = follow_state_of(ctx, member);
  Chara& me = ctx.scene.at(member);
  switch (ai.move_order) {
    case 0: {
      halt(ctx, member);
      FollowAi& f = FollowAi::entry(ctx.party_ai, member);
      f.rot.z = turn_toward(f.rot.z, angle_to_radians(ai.look_angle), static_cast<std::uint16_t>(ai.turn_rate));
      const bool turned = static_cast<std::int16_t>(radians_to_angle(f.rot.z)) == ai.look_angle;
      ai.order_done = (f.settled & 1) != 0 && turned ? 0 : 1;
      return;
    }
    case 1:
    case 2:
      go_to_point(ctx, motion, ai, member);
      return;
    case 3:
      if (state == 14) {
        request(ctx, 18, member);
        ai.order_done = 1;
      } else if (state == 2) {
        ai.move_order = 0;
        ai.order_done = 0;
      } else {
        ai.order_done = 1;
      }
      return;
    case 4:
      if (state == 14) {
        ai.move_order = 0;
        ai.order_done = 0;
        return;
      }
      if (state != 12) request(ctx, 15, member);
      ai.order_done = 1;
      return;
    case 5:
      if (state == 14) return;
      if (state != 12) {
        request(ctx, 15, member);
        // party_bits has to be read before the next line overwrites it with 6, which would make
        // the choice fall on 20 for every member.
        request(ctx, (me.party_bits & 7u) == 1 ? 19 : 20, member, static_cast<std::uint16_t>(me.head().char_id));
        me.party_bits = 6;
      }
      ai.order_done = 1;
      return;
    case 6: {
      FollowAi& f = FollowAi::entry(ctx.party_ai, member);
      if (f.follow_state != 14) {
        f.follow_state = 14;
        me.motion_sub = -1;
      }
      f.fade_shown = f.fade_base = 0;
      me.down_level = 0;
      ai.move_order = 0;
      ai.order_done = 0;
      return;
    }
    case 7: {
      FollowAi& f = FollowAi::entry(ctx.party_ai, member);
      if (f.follow_state == 14) {
        f.follow_state = 2;
        me.motion_sub = -1;
        if (me.state == 0 || me.state == 5) request(ctx, 21, member);
      }
      f.fade_shown = f.fade_base = ps2f::kOne;
      me.down_level = ps2f::kOne;
      me.motion_flags |= 2u;
      ai.move_order = 0;
      ai.order_done = 0;
      return;
    }
    default:
      return;
  }
}

// The flag tells whether the kind was handled here. An unhandled kind comes back less 6 in
// unsigned arithmetic: 9 would give 3, while 4 would wrap to 0xFFFFFFFE.
std::pair<bool, std::uint32_t> dispatch(const StageCommand& request, AiCtx& ctx, AiMotion& motion) {
  switch (request.kind) {
    case kRouteBuild:
      return {true, static_cast<std::uint32_t>(
                        ctx.party_ai.route_step(request.slot, motion.mode, motion.grid, motion.host, request.from, request.to))};
    case kRouteStep:
      (void)route_step(ctx, motion, request.slot);
      return {true, 0};
    case kGoalMoved:
      return {true, route::goal_moved(party_ai::member_ai(ctx.party_ai, request.slot).route, request.vector) ? 1u : 0u};
    case kOrderStep:
      order_step(ctx, motion, request.slot);
      return {true, 0};
    case kMemberStep:
      step(ctx, motion, request.slot);
      return {true, 0};
    default:
      return {false, static_cast<std::uint32_t>(request.kind) - 6u};
  }
}

}  // namespace tovel::battle::ai_move

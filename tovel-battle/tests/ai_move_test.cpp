/*
 * Runs the ai_move functions one call at a time on a small prepared world and checks the fields
 * the call leaves behind. A fresh Rig per case supplies the world, its random source and the
 * navigation parts, so nothing carries over between cases. Routes come from ScriptedHost instead
 * of a path search, which makes the node reached known in advance.
 */
#include "tovel/battle/ai_move.h"

#include <gtest/gtest.h>

#include "support/party_kit.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::PartyWorld;

// Answers a route request with the same one-node route to node 1, whatever the goal, and keeps the
// goal and the number of calls for the test to read. It also clears dirty, so the new route can be
// walked within the same order step.
class ScriptedHost final : public NaviHost {
 public:
  int follows = 0;
  ps2f::Vec4 followed_to;
  void refresh_walk_map(NavGrid&) override {}
  void follow_route(Route& route, std::int16_t& dirty, const ps2f::Vec4&, const ps2f::Vec4& to) override {
    ++follows;
    followed_to = to;
    route.nodes[0] = 1;
    route.count = 1;
    route.cursor = 0;
    route.last_node = 1;
    dirty = 0;
  }
  ps2f::Vec4 node_point(std::uint16_t) const override { return {f32(100.0f), f32(-500.0f), 0, ps2f::kOne}; }
};

// Members are built in the order they are declared, so w and random must stand before ctx, and
// grid, nodes and host before motion. Waypoints a test puts into nodes afterwards are still seen
// through motion.
struct Rig {
  PartyWorld w = testkit::party_of_three();
  Mt19937 random;
  AiCtx ctx = w.ctx(random);
  NavGrid grid;
  NaviNodes nodes;
  ScriptedHost host;
  AiMotion motion{kNodeRoutes, grid, nodes, host};
};

ps2f::Vec4 point(float x, float y) { return {f32(x), f32(y), 0, ps2f::kOne}; }

TEST(AiMove, MoveTowardHeadsAndStartsOnlyPastTheStopRadius) {
  struct Case {
    const char* name;
    float to_y;
    bool walking;
    std::int16_t skill;
    bool run;
    std::uint8_t moving, running;
    bool turned;
  } kCases[] = {
      {"inside the stop radius", -60.0f, false, 0, true, 0, 0, false},
      {"past it, walking", -400.0f, false, 0, false, 1, 0, true},
      {"past it, running", -400.0f, false, 0, true, 1, 1, true},
      {"a walking member close by walks on", -60.0f, true, 0, true, 1, 1, false},
      {"a member in a skill stays", -400.0f, false, 2, true, 0, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig r;
    Chara& me = r.w.at(1);
    // 100.0 lies between the two padded distances in the table, 59.0 and 399.0, so the cases cover
    // both sides of it.
    me.member()->word212 = static_cast<std::int32_t>(f32(100.0f));
    me.skill = c.skill;
    FollowAi& f = FollowAi::entry(r.w.party_ai, 1);
    // A starting heading other than 0 tells a turn to 0 from no turn. The member in a skill turns
    // without moving, the walking one close by moves without turning.
    f.rot.z = f32(1.0f);
    f.moving = c.walking ? 1 : 0;
    const ps2f::Vec4 from = point(100.0f, 0.0f);
    const std::uint32_t left = ai_move::move_toward(r.ctx, 1, from, point(100.0f, c.to_y), c.run);
    // The distance less the pad of 1.0, truncated.
    EXPECT_EQ(left, f32(-c.to_y - 1.0f));
    EXPECT_EQ(f.moving, c.moving);
    EXPECT_EQ(f.running, c.running);
    // Straight along -y is heading 0.
    EXPECT_EQ(f.rot.z, c.turned ? 0u : f32(1.0f));
  }
}

// Between the two limits the present state decides, so a member does not flicker: at 100.0 apart a
// walking one goes on and a standing one stays. The limits themselves count as near.
TEST(AiMove, CloseInStopsWithin68AndStartsPast130) {
  struct Case {
    const char* name;
    float target_x;
    bool walking;
    std::uint8_t moving;
  } kCases[] = {
      {"walking, at 68.0", 168.0f, true, 0},
      {"walking, between", 200.0f, true, 1},
      {"standing, between", 200.0f, false, 0},
      {"standing, at 130.0", 230.0f, false, 0},
      {"standing, beyond", 231.0f, false, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig r;
    // With both radii at 0 the reach is the plain distance between the positions. Member 1 is at x
    // 100.0, so a target at 168.0 is 68.0 away.
    r.w.at(1).head().body_radius = 0;
    r.w.at(3).head().body_radius = 0;
    r.w.at(3).pos = point(c.target_x, 0.0f);
    FollowAi& f = FollowAi::entry(r.w.party_ai, 1);
    f.moving = f.running = c.walking ? 1 : 0;
    ai_move::close_in(r.ctx, 1, Slot{3});
    EXPECT_EQ(f.moving, c.moving);
    EXPECT_EQ(r.w.ai(1).last_reach, f32(c.target_x - 100.0f));
    // Facing +x is a quarter turn.
    EXPECT_EQ(r.w.ai(1).facing, angle_to_radians(0x4000));
  }
}

TEST(AiMove, ARouteEndsWithAHaltAndInTownsAPause) {
  struct Case {
    const char* name;
    std::int32_t mode;
    std::int16_t state;
  } kCases[] = {{"a field", 1, 95}, {"a town", kNodeRoutes, 11}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.motion.mode = c.mode;
    // Node numbers index this list directly, so the empty entry 0 puts the waypoint at node 1.
    r.nodes.waypoints = {{}, {point(100.0f, -100.0f), 7}};
    r.nodes.count = 2;
    MemberAi& ai = r.w.ai(1);
    ai.route.nodes[0] = 1;
    ai.route.count = 1;
    // Differs from the node walked, 1, to show that arrived_node is taken from last_node.
    ai.route.last_node = 4;
    ai.route.goal_point = point(100.0f, -100.0f);
    ai.route_dirty = 0;
    FollowAi::entry(r.w.party_ai, 1).moving = 1;
    EXPECT_FALSE(ai_move::route_step(r.ctx, r.motion, 1));
    EXPECT_EQ(ai.route_dirty, 1);
    EXPECT_EQ(ai.arrived_node, 4);
    EXPECT_EQ(FollowAi::entry(r.w.party_ai, 1).moving, 0);
    EXPECT_EQ(ai.move_state, c.state);
    if (c.mode == kNodeRoutes) {
      EXPECT_GE(ai.move_timer, 100);
      EXPECT_LE(ai.move_timer, 100 + 14 * 30);
    } else {
      EXPECT_EQ(ai.move_timer, 0);
    }
  }
}

TEST(AiMove, OrdersCarryOutTheirRequestsByFollowState) {
  struct Case {
    const char* name;
    std::int16_t order, follow_state;
    std::vector<std::uint16_t> requests;
    std::uint8_t done;
    std::int16_t order_after;
  } kCases[] = {
      {"3 brings a withdrawn member back", 3, 14, {18}, 1, 3},
      {"3 on a member in state 2 drops", 3, 2, {}, 0, 0},
      {"4 withdraws", 4, 0, {15}, 1, 4},
      {"4 on a withdrawn member drops", 4, 14, {}, 0, 0},
      {"4 in state 12 is done", 4, 12, {}, 1, 4},
      {"5 withdraws and regroups", 5, 0, {15, 20}, 1, 5},
      {"6 fades out", 6, 0, {}, 0, 0},
      {"7 fades a withdrawn member in", 7, 14, {21}, 0, 0},
      {"8 does nothing", 8, 0, {}, 9, 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig r;
    MemberAi& ai = r.w.ai(1);
    ai.move_order = c.order;
    // No order in the table writes 9: those carried out leave 1, order 8 leaves the 9 standing,
    // and the rest leave 0.
    ai.order_done = 9;
    r.w.at(1).party_bits = 0;
    FollowAi::entry(r.w.party_ai, 1).follow_state = c.follow_state;
    const MemberAi before = ai;
    ai_move::order_step(r.ctx, r.motion, 1);
    std::vector<std::uint16_t> kinds;
    for (const StageCommand& q : r.w.world.requests) {
      kinds.push_back(q.kind);
      EXPECT_EQ(q.slot, 1u);
    }
    // The comparison follows posting order, so order 5 must post 15 before 20.
    EXPECT_EQ(kinds, c.requests);
    EXPECT_EQ(ai.order_done, c.done);
    EXPECT_EQ(ai.move_order, c.order_after);
    if (c.order >= 8) {
      EXPECT_EQ(ai, before);
    }
  }
}

TEST(AiMove, AMoveOrderWalksItsRouteAndEndsFacingItsWay) {
  Rig r;
  r.nodes.waypoints = {{}, {point(100.0f, -30.0f), 7}, {point(100.0f, -40.0f), 8}};
  r.nodes.count = 3;
  MemberAi& ai = r.w.ai(1);
  ai.move_order = 1;
  ai.order_node = 2;
  ai_move::order_step(r.ctx, r.motion, 1);
  // Node 2's point is the order's; the host's follower was started towards it and the
  // first waypoint (node 1, 30.0 away) was within reach at once.
  EXPECT_EQ(r.host.follows, 1);
  EXPECT_EQ(r.host.followed_to, point(100.0f, -40.0f));
  // The finished order keeps its node number negated, 2 becoming -2.
  EXPECT_EQ(ai.order_node, -2);
  EXPECT_EQ(ai.move_order, 0);
  EXPECT_EQ(ai.order_done, 1);
  // This is the last_node the host wrote, not the order's node 2.
  EXPECT_EQ(ai.arrived_node, 1);
  EXPECT_EQ(FollowAi::entry(r.w.party_ai, 1).moving, 0);
}

TEST(AiMove, TheDispatcherAnswersItsKindsAndPassesTheRest) {
  struct Case {
    std::uint16_t kind;
    bool handled;
    // A kind passed on gives its number less 6 as an unsigned word: 9 gives 3, and 2 gives -4,
    // which is 0xFFFFFFFC.
    std::uint32_t value;
  } kCases[] = {{6, true, 0xFFFFFFFFu}, {7, true, 0}, {8, true, 1}, {12, true, 0}, {13, true, 0}, {9, false, 3}, {2, false, 0xFFFFFFFCu}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    Rig r;
    // Kind 6 on a grid the area does not have answers -1.
    const StageCommand q{.kind = c.kind, .slot = 1, .vector = point(900.0f, 900.0f)};
    const auto [handled, value] = ai_move::dispatch(q, r.ctx, r.motion);
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
}  // namespace tovel::battle

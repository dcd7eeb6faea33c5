// The follow modes party motion carries out with the battle library's follow step, over a
// small fight: what each kind leaves in the member's records, and a blocked way handed
// back as a route step.
#include <gtest/gtest.h>

#include <optional>

#include "motion_fakes.h"

namespace tovel::world {
namespace member_follow_test {

using hit::testing::pt;
using testing::MotionFight;

const battle::FrameInfo kFrame = battle::FrameInfo::defaults();
constexpr battle::Slot kLeader = 0, kMember = 2, kFoe = 3;
constexpr std::uint32_t kQuarter = 0x3FC90FDBu;  // pi / 2: along +x

// The follow step is the real one; a route step is written down with its two points and
// answered `route_answer`.
class RouteRecorder final : public motion::MotionSteps {
 public:
  std::uint32_t route_step(CombatState&, battle::Slot slot, std::uint32_t step, battle::NavGrid&,
                           battle::MemberWorld&, const motion::Block& from, const motion::Block& to) override {
    routes.push_back({slot, step, point_of(from), point_of(to)});
    return route_answer;
  }
  struct Route {
    battle::Slot slot;
    std::uint32_t step;
    ps2f::Vec4 from, to;
  };
  static ps2f::Vec4 point_of(const motion::Block& b) {
    return {static_cast<std::uint32_t>(b[0]), static_cast<std::uint32_t>(b[0] >> 32),
            static_cast<std::uint32_t>(b[1]), static_cast<std::uint32_t>(b[1] >> 32)};
  }
  std::vector<Route> routes;
  std::uint32_t route_answer = 0;
};

// The player leads from the origin; the member thinks for itself and probes 100.0 ahead.
struct FollowFight {
  MotionFight f;
  RouteRecorder steps;
  explicit FollowFight(hit::HitSet* hits = nullptr) : f(hits) {
    f.state.party = battle::Party{{kLeader, 1, kMember}, {0, 1, 2}, 3};
    battle::MemberAi ai;
    ai.slot = kMember;
    ai.mode = 1;
    f.state.party_ai.member_ais.emplace(kMember, ai);
    battle::FollowAi::entry(f.state.party_ai, kLeader);
    battle::FollowAi::entry(f.state.party_ai, kMember).step = test::bits(100.0f);
    f.step.value = 0;
  }
  motion::MotionParts parts() {
    motion::MotionParts p = motion::MotionParts::of(f.state, *f.cell, f.step, 3);
    return motion::MotionParts{p.world, p.tables, p.party, p.step, p.grid, p.cell, p.count, steps};
  }
  void place(battle::Slot slot, float x, float y) { f.state.scene.at(slot).pos = f.state.scene.at(slot).center = pt(x, y, 0); }
  battle::MemberAi& ai() { return f.state.party_ai.member_ais.at(kMember); }
  battle::FollowAi& follow() { return f.state.party_ai.follow_ais.at(kMember); }
  // The command the party AI sends: the member's slot, then the target's tag and slot.
  std::uint32_t send(std::uint16_t kind, std::optional<battle::Slot> target) {
    battle::StageCommand c;
    c.kind = kind;
    c.slot = kMember;
    c.words[0] = target ? 1 : 0;
    c.words[1] = target.value_or(0);
    motion::PartyMotion stage(parts(), f.inner);
    return stage.act(c, kFrame);
  }
};

TEST(MemberFollow, EachFollowKindRunsItsModeOnTheMembersRecords) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    bool with_target;
    std::array<float, 2> member;
    // The gap to the leader the party AI measured.
    float leader_gap;
    std::uint8_t moving, running;
    std::optional<std::uint32_t> heading;
    std::optional<std::uint32_t> target_heading;
  } kCases[] = {
      {"kind 2 chases a listed target: toward it, walking and running", 2, true, {0, 0}, 0, 1, 1, kQuarter, kQuarter},
      {"kind 2 without a target leaves the member as it was", 2, false, {0, 0}, 0, 0, 0, 0, 0},
      {"kind 3 faces a listed target and does not start it", 3, true, {0, 0}, 0, 0, 0, kQuarter, kQuarter},
      {"kind 4 starts a member far from its place, running while the leader stands", 4, false, {1000, 1000}, 1400, 1, 1,
       std::nullopt, 0},
      {"kind 4 leaves a member on its place standing", 4, false, {0, -200}, 200, 0, 0, 0, 0},
      {"kind 5 makes way from a near leader, heading away from him", 5, false, {100, 0}, 50, 1, 0, kQuarter, 0},
      {"kind 5 lets a member past the leader's reach stand", 5, false, {400, 0}, 400, 0, 0, 0, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    FollowFight r;
    r.place(kLeader, 0, 0);
    r.place(kMember, k.member[0], k.member[1]);
    r.place(kFoe, 1000, 0);
    r.ai().leader_gap = test::bits(k.leader_gap);
    EXPECT_EQ(r.send(k.kind, k.with_target ? std::optional<battle::Slot>(kFoe) : std::nullopt), 0u);
    EXPECT_EQ(r.follow().moving, k.moving);
    EXPECT_EQ(r.follow().running, k.running);
    if (k.heading) {
      EXPECT_EQ(r.follow().rot.z, *k.heading);
    } else {
      EXPECT_NE(r.follow().rot.z, 0u) << "the member heads for its place";
    }
    EXPECT_EQ(r.ai().target_heading, k.target_heading.value_or(0));
    EXPECT_TRUE(r.f.log.empty()) << "no follow mode reaches riv everi's stage";
    EXPECT_TRUE(r.steps.routes.empty());
  }
}

TEST(MemberFollow, ABlockedWayUnderTheProbingControlComesBackAsARouteStep) {
  // A wall across +x at 50.0, facing the member, in his way to the foe.
  hit::HitSet wall = hit::testing::set_of(
      {hit::testing::tri({50, 1000, -1000, 50, -1000, -1000, 50, 0, 1000}, 0x40000001)});
  struct Case {
    const char* name;
    std::uint32_t control;
    std::uint32_t route_answer;
    std::size_t routes;
    // Whether a member already walking still walks afterwards.
    std::uint8_t moving_after;
  } kCases[] = {
      {"a route taking over keeps the member walking", 2, 1, 1, 1},
      {"a route finding nothing stops him", 2, 0, 1, 0},
      {"no control probes nothing: he walks on into the wall", 0, 1, 0, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    FollowFight r(&wall);
    r.f.step.value = k.control;
    r.steps.route_answer = k.route_answer;
    r.place(kLeader, 0, 0);
    r.place(kMember, 0, 0);
    r.place(kFoe, 1000, 0);
    r.follow().moving = r.follow().running = 1;
    r.follow().rot.z = kQuarter;
    EXPECT_EQ(r.send(2, kFoe), 0u);
    ASSERT_EQ(r.steps.routes.size(), k.routes);
    EXPECT_EQ(r.follow().moving, k.moving_after);
    if (k.routes == 0) continue;
    const RouteRecorder::Route& route = r.steps.routes[0];
    EXPECT_EQ(route.slot, kMember);
    EXPECT_EQ(route.step, k.control) << "the route step is handed the step value";
    EXPECT_EQ(route.from, pt(0, 0, 0));
    EXPECT_EQ(route.to, pt(1000, 0, 0));
    EXPECT_TRUE(r.f.log.empty());
  }
}

// Making way is the one follow mode whose answer party motion passes on: the route step's
// answer to the way it found blocked, 0 when none took it over.
TEST(MemberFollow, MakingWayAnswersWhatTheRouteStepSaidOfTheBlockedWay) {
  hit::HitSet wall = hit::testing::set_of(
      {hit::testing::tri({50, 1000, -1000, 50, -1000, -1000, 50, 0, 1000}, 0x40000001)});
  struct Case {
    const char* name;
    std::uint32_t control, route_answer;
    std::uint32_t answer;
    std::size_t routes;
  } kCases[] = {
      {"a route taking the way over", 2, 7, 7, 1},
      {"a route finding nothing", 2, 0, 0, 1},
      {"no control probes nothing", 0, 7, 0, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    FollowFight r(&wall);
    r.f.step.value = k.control;
    r.steps.route_answer = k.route_answer;
    // The leader just behind him: he makes way along +x, into the wall.
    r.place(kLeader, -100, 0);
    r.place(kMember, 0, 0);
    r.place(kFoe, 1000, 1000);
    r.ai().leader_gap = test::bits(50.0f);
    EXPECT_EQ(r.send(5, std::nullopt), k.answer);
    ASSERT_EQ(r.steps.routes.size(), k.routes);
    if (k.routes != 0) {
      EXPECT_EQ(r.steps.routes[0].slot, kMember);
      EXPECT_EQ(r.steps.routes[0].from, pt(0, 0, 0));
    }
    EXPECT_TRUE(r.f.log.empty());
  }
}

TEST(MemberFollow, ASteerKeepsItsHeadingInTheFollowAnchor) {
  hit::HitSet wall = hit::testing::set_of(
      {hit::testing::tri({50, 1000, -1000, 50, -1000, -1000, 50, 0, 1000}, 0x40000001)});
  FollowFight r(&wall);
  r.f.step.value = 1;
  r.f.state.member_motion.step_factor = ps2f::kOne;
  r.place(kLeader, 0, 0);
  r.place(kMember, 0, 0);
  r.place(kFoe, 1000, 0);
  EXPECT_EQ(r.send(2, kFoe), 0u);
  EXPECT_NE(r.f.state.grid.words[0], 0u) << "the steer wrote the heading it chose";
  EXPECT_EQ(r.follow().rot.z, r.f.state.grid.words[0]) << "and the member took it";
  EXPECT_GT(r.ai().steer_hold, 0);
}

}  // namespace member_follow_test
}  // namespace tovel::world

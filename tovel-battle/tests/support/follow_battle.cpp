#include "follow_battle.h"

#include <array>
#include <bit>

#include <fmt/format.h>

#include "party_kit.h"
#include "tovel/battle/ai_move.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {
namespace {

constexpr Slot kLeader = 0;
constexpr Slot kMember = 1;
// The leader waits this long, then walks its path at this pace a frame.
constexpr std::uint32_t kLeaderWaits = 150;
constexpr float kLeaderPace = 20.0f;
constexpr std::int32_t kWindow = 32;

ps2f::Vec4 cell_point(float x, float y) { return {f32(x * 300.0f + 150.0f), f32(y * 300.0f + 150.0f), 0, ps2f::kOne}; }

float value(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Two walls across the window: x = 10 open above y = 15, x = 20 open below y = 6.
RecordingMemberWorld walled_field() {
  RecordingMemberWorld world(kWindow, {});
  for (std::int32_t y = 0; y < 16; ++y) world.map[static_cast<std::size_t>(10 * 256 + y)] = 0;
  for (std::int32_t y = 6; y < kWindow; ++y) world.map[static_cast<std::size_t>(20 * 256 + y)] = 0;
  return world;
}

struct FollowScenario {
  PartyWorld w = party_of_three();
  RecordingMemberWorld world = walled_field();
  Mt19937 random;
  NavGrid grid;
  // The leader's path after its wait, corner to corner through both gaps.
  std::array<ps2f::Vec4, 3> path{cell_point(14, 3), cell_point(26, 3), cell_point(26, 26)};
  std::size_t leg = 0;
  std::uint32_t found = 0;

  FollowScenario() {
    w.at(kLeader).pos = cell_point(14, 14);
    w.at(kMember).pos = cell_point(1, 1);
    w.at(kMember).center = w.at(kMember).pos;
    route::set_window(w.ai(kMember).route, world.square);
    // The world fills the grid before any member searches it.
    nav_grid::refresh(grid, kGridRoutes, world);
  }

  // The leader's scripted walk: straight at its next corner, in x and y alone.
  void step_leader() {
    if (leg >= path.size()) return;
    Chara& leader = w.at(kLeader);
    const float dx = value(path[leg].x) - value(leader.pos.x), dy = value(path[leg].y) - value(leader.pos.y);
    const float ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    if (ax + ay <= kLeaderPace) {
      leader.pos = path[leg++];
    } else if (ax > 0) {
      leader.pos.x = f32(value(leader.pos.x) + (dx < 0 ? -kLeaderPace : kLeaderPace));
    } else {
      leader.pos.y = f32(value(leader.pos.y) + (dy < 0 ? -kLeaderPace : kLeaderPace));
    }
    leader.center = leader.pos;
  }

  // The member's frame as party motion hands it out: a search when the route is used up
  // or the leader has left its last cell, then a step along it, then the motion.
  void step_member() {
    AiCtx ctx = w.ctx(random);
    AiMotion motion{kGridRoutes, grid, world.nodes, world};
    const ps2f::Vec4 goal = w.at(kLeader).pos;
    const MemberAi& ai = w.ai(kMember);
    const bool moved = ai_move::dispatch(StageCommand{.kind = ai_move::kGoalMoved, .slot = kMember, .vector = goal}, ctx,
                                         motion).second != 0;
    if (ai.route_dirty != 0 || moved) {
      const StageCommand build{.kind = ai_move::kRouteBuild, .slot = kMember, .from = w.at(kMember).pos, .to = goal};
      if (ai_move::dispatch(build, ctx, motion).second == 1) ++found;
    }
    if (ai.route_dirty == 0) (void)ai_move::dispatch(StageCommand{.kind = ai_move::kRouteStep, .slot = kMember}, ctx, motion);
    world.move(w.scene, w.party_ai, kMember);
  }

  std::string line(std::uint32_t frame) const {
    const Chara& leader = w.scene.at(kLeader);
    const Chara& member = w.scene.at(kMember);
    const MemberAi& ai = w.party_ai.member_ais.at(kMember);
    const route::CellXY cell = route::cell_of(member.pos);
    return fmt::format("frame {} leader={:.1f},{:.1f} member={:.1f},{:.1f} cell={},{} route={}/{} dirty={} found={}",
                       frame, value(leader.pos.x), value(leader.pos.y), value(member.pos.x), value(member.pos.y),
                       cell.x, cell.y, ai.route.count, ai.route.cursor, ai.route_dirty, found);
  }
};

}  // namespace

std::optional<std::vector<std::string>> run_follow_scenario(std::string_view name, std::uint32_t frames) {
  if (name != "follow") return std::nullopt;
  FollowScenario s;
  std::vector<std::string> lines;
  for (std::uint32_t n = 1; n <= frames; ++n) {
    if (n > kLeaderWaits) s.step_leader();
    s.step_member();
    if (n % 20 == 0) lines.push_back(s.line(n));
  }
  return lines;
}

}  // namespace tovel::battle::testkit

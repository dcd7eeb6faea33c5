/*
 * Drives ai_move::step for one party member in a small town and checks what its state machine
 * decides. Most tests set the member's state, timers or requests, feed in scripted random draws,
 * take a single step and read the result back. Navigation is replaced by a route host that needs
 * no path search. The last test joins step with a mover for 1200 frames and compares the written
 * transcript with a stored one, which is why its random numbers come from a fixed seed.
 */
#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/party_kit.h"
#include "tovel/battle/ai_move.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::PartyWorld;
using testkit::ScriptedRand;

// Coordinates are kept as single-precision bit patterns; the plain 0 for z is also 0.0, and w is
// 1.0.
ps2f::Vec4 town_point(float x, float y) { return {f32(x), f32(y), 0, ps2f::kOne}; }
float as_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A town's path follower: a route of the one navigation point the walk goes to, or none
// (straight at the goal) when the goal is no navigation point.
class TownHost final : public NaviHost {
 public:
  // Only the address is kept, so the NaviNodes must outlive the host.
  explicit TownHost(const NaviNodes& nodes) : nodes_(&nodes) {}
  void refresh_walk_map(NavGrid&) override {}
  void follow_route(Route& route, std::int16_t& dirty, const ps2f::Vec4&, const ps2f::Vec4& to) override {
    ++follows;
    route.count = 0;
    route.last_node = 0;
    // Index 0 is a blank entry and is skipped. A point must equal the goal exactly, and if two
    // points were the same the later index would win.
    for (std::size_t i = 1; i < nodes_->waypoints.size(); ++i) {
      if (nodes_->waypoints[i].point == to) {
        route.nodes[0] = static_cast<std::uint8_t>(i);
        route.count = 1;
        route.last_node = static_cast<std::int16_t>(i);
      }
    }
    route.cursor = 0;
    route.goal_point = to;
    dirty = 0;
  }
  ps2f::Vec4 node_point(std::uint16_t index) const override {
    return index < nodes_->waypoints.size() ? nodes_->waypoints[index].point : ps2f::Vec4{0, 0, 0, ps2f::kOne};
  }
  int follows = 0;

 private:
  const NaviNodes* nodes_;
};

// A town of six navigation points (ids 1 to 6) around the leader in slot 0 at the origin;
// member 1 (character 2) walks with a stop radius of 40.0.
struct Town {
  PartyWorld w = testkit::party_of_three(1);
  NavGrid grid;
  // Declaration order matters: host takes nodes, and motion takes grid, nodes and host, so each
  // must come before the one that uses it.
  NaviNodes nodes;
  TownHost host{nodes};
  AiMotion motion{kNodeRoutes, grid, nodes, host};
  Town() {
    // The blank first entry makes each index equal its id, and count includes it: six points give
    // 7.
    nodes.waypoints = {{},
                       {town_point(0, -2000), 1},
                       {town_point(1000, 0), 2},
                       {town_point(-1000, 0), 3},
                       {town_point(0, 1000), 4},
                       {town_point(1000, 1000), 5},
                       {town_point(-1000, 1000), 6}};
    nodes.count = 7;
    // The word holds the bits of the float in a signed field, not the number 40.
    w.at(1).member()->word212 = static_cast<std::int32_t>(f32(40.0f));
    w.ai(1).mode = 1;
    // The leader stands still, so a member closing in on it stops.
    FollowAi::entry(w.party_ai, 0).settled = 1;
  }
};

std::vector<std::string> chat_of(const PartyWorld& w) {
  std::vector<std::string> out;
  for (const StageCommand& r : w.world.requests) {
    if (r.kind == 17) out.push_back(fmt::format("chat {} {} {}", r.word64, r.words[0], r.words[1]));
  }
  return out;
}

TEST(AiMoveStep, ModeSixKeepsCloseFromTheSecondVolumeOnOnly) {
  for (const std::uint8_t volume : {0, 1}) {
    SCOPED_TRACE(volume);
    Town t;
    t.w.tables.volume = volume;
    t.w.ai(1).mode = 6;
    ScriptedRand rand({});
    AiCtx ctx = t.w.ctx(rand);
    ai_move::step(ctx, t.motion, 1);
    EXPECT_EQ(t.w.ai(1).near, volume == 0 ? 0 : 1);
    EXPECT_EQ(t.w.world.requests.size(), volume == 0 ? 0u : 1u);
    EXPECT_EQ(t.w.ai(1).move_state, 95) << "the state machine runs in mode 1 only";
  }
}

TEST(AiMoveStep, KeepingCloseLetsGoPast260AndTurnsAwayPast170) {
  struct Case {
    const char* name;
    float member_x;
    std::uint8_t near;
    std::uint8_t near_after;
    std::int32_t mode_after;
    bool turned;
  } kCases[] = {
      {"near at 100", 100.0f, 0, 1, 6, false},
      {"kept at 169", 169.0f, 1, 1, 6, false},
      {"turned away at 170", 170.0f, 1, 0, 6, true},
      {"waiting at 260", 260.0f, 0, 0, 6, false},
      {"let go past 260", 261.0f, 0, 0, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Town t;
    // With both radii at 0 the gap between the bodies is simply the member's x, so 169 and 170
    // fall on either side of the limit.
    for (const Slot s : {Slot{0}, Slot{1}}) t.w.at(s).head().body_radius = 0;
    t.w.at(1).center.x = f32(c.member_x);
    t.w.ai(1).mode = 6;  // keeping close in the second volume
    t.w.ai(1).near = c.near;
    // The target is held in two places, and letting go must clear both.
    t.w.ai(1).target = 3;
    FollowAi::entry(t.w.party_ai, 0).rot.z = 0;
    FollowAi::entry(t.w.party_ai, 1).target = 3;
    ScriptedRand rand({});
    AiCtx ctx = t.w.ctx(rand);
    ai_move::step(ctx, t.motion, 1);
    EXPECT_EQ(t.w.ai(1).near, c.near_after);
    EXPECT_EQ(t.w.ai(1).mode, c.mode_after);
    if (c.mode_after == 1) {
      EXPECT_FALSE(t.w.ai(1).target);
      EXPECT_FALSE(FollowAi::entry(t.w.party_ai, 1).target);
    }
    if (c.turned) {
      // A full turn is 0x10000, so 0x8000 is half a turn from the leader's 0. The mask makes a
      // half turn either way come out the same, since -0x8000 also gives 0x8000.
      EXPECT_EQ(radians_to_angle(FollowAi::entry(t.w.party_ai, 1).rot.z) & 0xFFFF, 0x8000);
    }
  }
}

TEST(AiMoveStep, AnErrandIsNeverTheLastOneNorStateSevenForCharacterOne) {
  struct Case {
    const char* name;
    std::int16_t char_id, prev;
    std::int16_t drawn;  // the state the draw gives
    std::int16_t state, timer;
  } kCases[] = {
      {"character 1 never runs errand 7", 1, 0, 7, 99, 1},
      {"character 2 may", 2, 0, 7, 7, 0},
      {"never the last errand again", 2, 8, 8, 99, 1},
      {"a random point", 2, 8, 10, 10, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Town t;
    t.w.at(1).head().char_id = c.char_id;
    MemberAi& ai = t.w.ai(1);
    ai.move_state = 99;
    ai.prev_move_state = c.prev;
    ai.move_timer = 1;
    // The choice ignores the low three bits of a draw and counts states from 5, so errand 7 needs
    // (7 - 5) << 3, or 16.
    ScriptedRand rand({static_cast<std::uint32_t>(c.drawn - 5) << 3});
    AiCtx ctx = t.w.ctx(rand);
    ai_move::step(ctx, t.motion, 1);
    EXPECT_EQ(ai.move_state, c.state);
    // A refused errand is not drawn again in the same step: state 99 and a timer of 1 remain, and
    // one draw is spent either way.
    EXPECT_EQ(ai.move_timer, c.timer);
    EXPECT_EQ(rand.left(), 0u);
  }
}

// Movement under 1.0 counts as getting nowhere. The count stops at 0x7FFF, the top of a signed
// 16-bit value, because one more would not fit.
TEST(AiMoveStep, AWalkerThatGetsNowhereCountsStuckUpTo7FFF) {
  struct Case {
    const char* name;
    std::uint8_t moving;
    float moved;
    std::int16_t before, after;
  } kCases[] = {
      {"standing still", 1, 0.0f, 0x7FFE, 0x7FFF},
      {"no further", 1, 0.0f, 0x7FFF, 0x7FFF},
      {"less than a unit", 1, 0.9f, 3, 4},
      {"a whole unit", 1, 1.0f, 3, 3},
      {"not walking", 0, 0.0f, 3, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Town t;
    MemberAi& ai = t.w.ai(1);
    ai.move_state = 98;
    ai.stuck_frames = c.before;
    ai.last_pos = t.w.at(1).pos;
    t.w.at(1).pos.x = ps2f::add(t.w.at(1).pos.x, f32(c.moved));
    FollowAi::entry(t.w.party_ai, 1).moving = c.moving;
    ScriptedRand rand({});
    AiCtx ctx = t.w.ctx(rand);
    ai_move::step(ctx, t.motion, 1);
    EXPECT_EQ(ai.stuck_frames, c.after);
    EXPECT_EQ(ai.last_pos, t.w.at(1).pos);
    EXPECT_EQ(ai.state_frames, 1);
  }
}

TEST(AiMoveStep, ATownOfOnePointStartsARandomWalkOnlyOnADrawOfZero) {
  for (const std::uint32_t k : {0u, 1u}) {
    SCOPED_TRACE(k);
    Town t;
    // The waypoint list still has its seven entries; only count says that the town ends after the
    // first.
    t.nodes.count = 1;
    MemberAi& ai = t.w.ai(1);
    ai.move_state = 10;
    ai.route_dirty = 1;
    // Shifted past the unused low bits, k is the number drawn: 0 starts the walk with one route
    // and one chat line, 1 does neither, and both spend the draw.
    ScriptedRand rand({k << 3});
    AiCtx ctx = t.w.ctx(rand);
    ai_move::step(ctx, t.motion, 1);
    EXPECT_EQ(t.host.follows, k == 0 ? 1 : 0);
    EXPECT_EQ(chat_of(t.w).size(), k == 0 ? 1u : 0u);
    EXPECT_EQ(rand.left(), 0u);
  }
}

TEST(AiMoveStep, StopAndGoToTheLeaderRequests) {
  struct Case {
    const char* name;
    std::int16_t request, state;
    std::vector<std::uint32_t> draws;
    // Back in mode 1 the state machine runs at once: a stopped member idles, one sent to
    // its leader 100.0 away starts closing in.
    std::int16_t state_after, request_after;
  } kCases[] = {
      {"stop", 12, 97, {0}, 99, -1},
      {"go to the leader", 9, 99, {}, 94, 9},
      {"already with the leader", 9, 97, {}, 97, 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Town t;
    MemberAi& ai = t.w.ai(1);
    ai.mode = 2;  // so the state machine itself stays still
    ai.move_state = c.state;
    ai.request = c.request;
    ai.request_pending = 1;
    ScriptedRand rand(c.draws);
    AiCtx ctx = t.w.ctx(rand);
    ai_move::step(ctx, t.motion, 1);
    EXPECT_EQ(rand.left(), 0u);
    EXPECT_EQ(ai.move_state, c.state_after);
    EXPECT_EQ(ai.request, c.request_after);
    // Mode returns to 1 only when the request changed the state; the member already at 97 stays in
    // mode 2.
    EXPECT_EQ(ai.mode, c.state_after == c.state ? 2 : 1);
  }
}

TEST(AiMoveStepDeathTest, ClosingInOnAnUnlistedLeaderStops) {
  Town t;
  t.w.ai(1).move_state = 94;
  t.w.scene.party.clear();
  ScriptedRand rand({});
  AiCtx ctx = t.w.ctx(rand);
  // EXPECT_DEATH runs the step in a child process, so t is unchanged for the next line, where slot
  // 3 stops for a different reason.
  EXPECT_DEATH(ai_move::step(ctx, t.motion, 1), "a listed leader");
  EXPECT_DEATH(ai_move::step(ctx, t.motion, 3), "no entry found for key");
}

// A member in a town runs errands and, asked at frame 1000, goes back to its leader.
std::vector<std::string> errands(std::size_t frames) {
  Town t;
  testkit::RecordingMemberWorld mover(1, {});
  Lcg64 random(170);
  AiCtx ctx = t.w.ctx(random);
  std::vector<std::string> lines;
  std::size_t said = 0;
  std::int16_t last_state = -1;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    MemberAi& ai = t.w.ai(1);
    if (frame == 1000) {
      ai.request = 9;
      ai.request_pending = 1;
    }
    // The gap is measured again each frame, from where the last move left the member, before the
    // step is taken.
    ai.leader_gap = party_ai::body_gap(t.w.tables.volume, t.w.scene, 1, t.w.party.members[0]);
    ai_move::step(ctx, t.motion, 1);
    mover.move(t.w.scene, t.w.party_ai, 1);
    const std::vector<std::string> chat = chat_of(t.w);
    for (; said < chat.size(); ++said) lines.push_back(fmt::format("{:04} {}", frame, chat[said]));
    const Chara& c = t.w.at(1);
    // A line is written on a change of state and on each 50th frame, so a long walk still leaves
    // positions to compare.
    if (ai.move_state != last_state || frame % 50 == 0) {
      lines.push_back(fmt::format("{:04} state {} pos {:.1f} {:.1f}", frame, ai.move_state, as_float(c.pos.x), as_float(c.pos.y)));
      last_state = ai.move_state;
    }
  }
  return lines;
}

// Looks for part of a line, as each one starts with a frame number.
bool has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(AiMoveStep, AMemberInATownRunsErrandsAndReturnsToItsLeader) {
  const std::vector<std::string> lines = errands(1200);
  EXPECT_TRUE(has(lines, "state 11")) << "it paused at a shop";
  EXPECT_TRUE(has(lines, "chat 33")) << "it said where it went";
  EXPECT_TRUE(has(lines, "state 97")) << "it came back to its leader";
  EXPECT_EQ(errands(1200), lines) << "a second run gives the same transcript";
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-battle/tests/golden/member_errands_1200.txt");
  std::vector<std::string> golden;
  // getline drops the line ends, so stored lines can equal the built ones. A file that cannot be
  // opened leaves golden empty; the test then fails and writes this run out.
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  if (golden != lines) {
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/member_errands_1200.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the transcript differs from the golden one; this run's is in " TOVEL_TEST_TMP
                     "/member_errands_1200.txt";
  }
}

}  // namespace
}  // namespace tovel::battle

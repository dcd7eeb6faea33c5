/*
 * Runs each follow mode on a two-fighter scene and checks the headings, gaps and flags it leaves
 * in the party AI. Field builds the scene, the AI row and a FollowCx, which carries the tables,
 * the world, the motion handler and the leader into the call. The modes are first called one by
 * one, then through run_mode and dispatch, which either run a mode or pass the request to the
 * handler. Walls decides whether rays hit, and Handler keeps what it was given, so a test can tell
 * a mode's own answer from one passed back.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "support/float_bits.h"
#include "tovel/battle/follow/modes.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::mode_cases {
namespace {

using testkit::at_xy;
using testkit::f32;

// The bits of -1.0f. A distance is never negative, so this cannot be confused with a hit.
constexpr std::uint32_t kMiss = 0xBF800000u;

// A world whose rays all hit or all miss.
class Walls final : public BattleWorld {
 public:
  explicit Walls(bool blocked) : blocked_(blocked) {}
  std::uint32_t ray_distance(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) override {
    return blocked_ ? f32(5.0f) : kMiss;
  }

 private:
  bool blocked_;
};

// The member's own motion: keeps the requests handed to it and answers as set.
class Handler final : public follow::MemberMotion {
 public:
  // The request is stored before the answer goes back, and the answer stays the same until a test
  // sets another. Tests use nonzero answers such as 70 so that they stand apart from the 0 a mode
  // gives by itself.
  std::int32_t request(const follow::MemberRequest& r, Scene&, PartyAi&, std::int32_t, std::int32_t) override {
    seen.push_back(r);
    return answer;
  }
  std::int32_t answer = 0;
  std::vector<follow::MemberRequest> seen;
};

// The member in slot 0 at the origin, slot 1 (a foe, or the leader) at (x, y); the AI row
// turns beyond 100.0.
struct Field {
  Tables tables;
  Scene scene;
  PartyAi party_ai;
  Walls world{false};
  Handler handler;

  // Only slot 0 gets an entry in member_ais, so a mode run for another member would find no AI.
  // Slot 1 gets its center here but not its pos; the chase tests set that themselves.
  Field(std::uint8_t volume, float x, float y, std::uint16_t state) {
    tables.volume = volume;
    tables.ai_params.resize(1);
    const std::uint32_t turn = f32(100.0f);
    // The row is filled by byte offset, with the float's bits copied in as they are. Offset 24
    // holds the turn distance.
    std::memcpy(tables.ai_params[0].data() + 24, &turn, 4);
    testkit::SceneBuilder b;
    b.slot(testkit::member_fighter(0x02, 1));
    b.last().center = at_xy(0, 0);
    b.last().pos = at_xy(0, 0);
    b.slot(testkit::foe_fighter(0x20));
    b.last().center = at_xy(x, y);
    b.last().state = state;
    scene = b.build();
    MemberAi ai;
    ai.slot = 0;
    party_ai.member_ais.emplace(0, ai);
  }
  // The context refers to this Field's handler, so requests show up in w.handler.seen and the
  // Field must outlive the context. Tests that need blocked rays build their own context with
  // another world and kProbeControl.
  follow::FollowCx cx(std::uint32_t control = 0) { return {tables, world, handler, Slot{1}, control}; }
};

TEST(FollowModes, FaceTargetSetsTheGapAndTurnsBeyondTheTurnDistance) {
  struct Case {
    const char* name;
    float y;
    std::uint16_t state;
    std::int16_t mode;
    bool written;
    bool turned;
  };
  // The turn distance is 100.0, so the rows at 300 and 50 fall on either side of it. Mode 8 still
  // gets its target heading and gap written; only the turn of rot.z is left out. State 1 on the
  // target stops all three writes.
  const Case kCases[] = {
      {"far target turns the member", 300, 0, 0, true, true},
      {"near target leaves the heading", 50, 0, 0, true, false},
      {"a mode that turns by itself keeps the heading", 300, 0, 8, true, false},
      {"a target in state 1 does nothing", 300, 1, 0, false, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Field w(1, 0, k.y, k.state);
    const std::uint32_t radius = w.scene.at(1).head().body_radius;
    FollowAi::entry(w.party_ai, 0).mode = k.mode;
    // A starting heading of 1.0 matches no expected result, so finding it afterwards proves that
    // nothing wrote rot.z.
    FollowAi::entry(w.party_ai, 0).rot.z = f32(1.0f);
    auto cx = w.cx();
    follow::face_target(cx, 0, Slot{1}, w.scene, w.party_ai);
    const MemberAi& ai = w.party_ai.member_ais.at(0);
    // Straight along +y is a half turn from the heading 0 along -y, which the angle's
    // truncation lands one unit short of.
    const std::uint32_t half = angle_to_radians(32767);
    EXPECT_EQ(ai.target_heading, k.written ? half : 0u);
    // The gap is measured to the edge of the target's body and cut to a whole number toward zero:
    // with a radius of 12.5, a distance of 300 would give 287.5 and be stored as 287.0.
    const float gap = static_cast<float>(static_cast<std::int32_t>(k.y - std::bit_cast<float>(radius)));
    EXPECT_EQ(ai.target_gap, k.written ? f32(gap) : 0u);
    EXPECT_EQ(w.party_ai.follow_ais.at(0).rot.z, k.turned ? half : f32(1.0f));
  }
}

TEST(FollowModes, ChaseTurnsPastTheTurnDistanceOnlyOnTheFirstVolume) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    float y;
    bool turned;
  };
  // On volume 0 a target at 50 is inside the turn distance and leaves the heading alone. On
  // volumes 1 and 3 the same 50 turns the member, so the distance is not consulted there.
  const Case kCases[] = {
      {"first volume, far", 0, 300, true},
      {"first volume, near", 0, 50, false},
      {"later volume, near", 1, 50, true},
      {"last volume, near", 3, 50, true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Field w(k.volume, 0, k.y, 0);
    // The chase cases keep pos and center of slot 1 at the same point, where Field by itself would
    // set the center only.
    w.scene.at(1).pos = at_xy(0, k.y);
    FollowAi::entry(w.party_ai, 0).rot.z = f32(1.0f);
    auto cx = w.cx();
    follow::chase_target(cx, 0, Slot{1}, w.scene, w.party_ai, 0, 0);
    const MemberAi& ai = w.party_ai.member_ais.at(0);
    // Both bodies come off the gap.
    const float radii = std::bit_cast<float>(w.scene.at(1).head().body_radius) +
                        std::bit_cast<float>(w.scene.at(0).head().body_radius);
    const float gap = static_cast<float>(static_cast<std::int32_t>(k.y - radii));
    EXPECT_EQ(ai.target_gap, f32(gap));
    EXPECT_EQ(w.party_ai.follow_ais.at(0).rot.z, k.turned ? angle_to_radians(32767) : f32(1.0f));
  }
}

TEST(FollowModes, ChaseFlagsByEngageHoldAndActDistances) {
  // Engage beyond 150.0, hold 80.0, act range 120.0 to the leader (slot 1 too).
  struct Case {
    const char* name;
    std::int32_t mode;
    float y;
    std::uint8_t moving, running;
    std::uint8_t want_moving, want_running;
  };
  // Between hold and engage the flags depend on what the member was doing: at 120 a still member
  // stays still, because 150 is not passed, while a moving one runs on, because it is not yet
  // inside 80. This keeps it from starting and stopping around one distance. Mode 2 starts on the
  // leader's act range instead, so it sets off at 100, short of the engage distance, and stops at
  // 300, well beyond it.
  const Case kCases[] = {
      {"other mode starts past the engage distance", 0, 300, 0, 0, 1, 1},
      {"other mode stays still inside it", 0, 120, 0, 0, 0, 0},
      {"other mode runs on past the hold distance", 0, 120, 1, 0, 1, 1},
      {"other mode stops inside the hold distance", 0, 60, 1, 1, 0, 0},
      {"chase starts with the leader in act range", 2, 100, 0, 0, 1, 1},
      {"chase stops once the leader is out of act range", 2, 300, 1, 0, 0, 0},
      {"chase stops inside the hold distance", 2, 60, 1, 1, 0, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Field w(1, 0, k.y, 0);
    w.scene.at(1).pos = at_xy(0, k.y);
    const std::uint32_t words[] = {f32(120.0f), f32(150.0f), f32(80.0f)};
    // The three distances go to offsets 8, 16 and 20, in the order act, engage, hold. Offset 12
    // lies between them and is not written.
    std::memcpy(w.tables.ai_params[0].data() + 8, &words[0], 4);
    std::memcpy(w.tables.ai_params[0].data() + 16, &words[1], 4);
    std::memcpy(w.tables.ai_params[0].data() + 20, &words[2], 4);
    w.party_ai.member_ais.at(0).mode = k.mode;
    // This has to be a reference to the stored entry, since the checks after the call read the
    // flags through it.
    FollowAi& f = FollowAi::entry(w.party_ai, 0);
    f.moving = k.moving;
    f.running = k.running;
    auto cx = w.cx();
    follow::chase_target(cx, 0, Slot{1}, w.scene, w.party_ai, 0, 0);
    EXPECT_EQ(f.moving, k.want_moving);
    EXPECT_EQ(f.running, k.want_running);
  }
}

TEST(FollowModes, FormationPlacesByPartyPositionAndStartsAndSettles) {
  // The leader (slot 1) faces heading 0: position 0's place lies 200.0 along -y, a
  // quarter turn round it for a position standing off by 0x4000.
  struct Case {
    const char* name;
    std::int32_t position_id;
    float x, y;
    float leader_gap;
    std::uint8_t moving;
    std::uint8_t want_moving, want_running;
    std::int32_t want_angle;
  };
  // Second row: the offset 0x4000 puts the place at (200, 0). From (0, 200) the way there is (200,
  // -200), an eighth turn from -y, hence 0x2000. In the third row the member is 100 from its
  // place, yet standing still it is left alone; want_angle -1 marks a heading that must not
  // change.
  const Case kCases[] = {
      {"not of the party: offset 0, on its place settles", 99, 0, -200, 250, 1, 0, 0, 0},
      {"a party position takes its offset and heads there", 1, 0, 200, 400, 0, 1, 1, 0x2000},
      {"near its place and still stays still", 99, 0, -100, 150, 0, 0, 0, -1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Field w(1, 0, 0, 0);
    w.scene.at(0).center = at_xy(k.x, k.y);
    // The position is found by looking the character id up in party_ids. Id 7 is first in that
    // list and gets formation entry 1, the only nonzero one; 99 is not in it and falls back to
    // entry 0.
    w.scene.at(0).head().char_id = static_cast<std::int16_t>(k.position_id == 1 ? 7 : 99);
    w.party_ai.member_ais.at(0).leader_gap = f32(k.leader_gap);
    FollowAi::entry(w.party_ai, 1).rot.z = 0;
    FollowAi::entry(w.party_ai, 0).moving = k.moving;
    FollowAi::entry(w.party_ai, 0).rot.z = f32(2.0f);
    auto cx = w.cx();
    cx.party_ids = {7, 8, 9};
    cx.formation = {0, 0x4000, 0, 0};
    cx.follow_distance = f32(100.0f);
    follow::keep_formation(cx, 0, w.scene, w.party_ai, 0, 0);
    const FollowAi& f = w.party_ai.follow_ais.at(0);
    EXPECT_EQ(f.moving, k.want_moving);
    EXPECT_EQ(f.running, k.want_running);
    if (k.want_angle >= 0) {
      // One angle unit is about 0.000096 radians, so the tolerance allows roughly two units of
      // rounding.
      EXPECT_NEAR(std::bit_cast<float>(f.rot.z), std::bit_cast<float>(angle_to_radians(k.want_angle)), 2e-4f);
    } else {
      EXPECT_EQ(f.rot.z, f32(2.0f));
    }
  }
}

TEST(FollowModes, GiveWayTurnsAroundOnlyPastItsReach) {
  struct Case {
    const char* name;
    float gap;
    std::uint8_t moving;
    std::uint8_t want_moving;
    std::uint32_t want_heading;
  };
  // The leader at (0, 100): away from it is along -y, heading 0.
  const std::uint32_t kept = f32(0.5f);
  // Under 200.0 the member makes way and heads straight from the leader, whether or not it was
  // already moving. From 200.0 to 260.0 a moving member carries on as it was, and beyond 260.0 it
  // turns around and stops. A still member that far out is not started.
  const Case kCases[] = {
      {"near and still starts making way", 100.0f, 0, 1, 0},
      {"near and making way heads away", 100.0f, 1, 1, 0},
      {"between 200 and 260 keeps its heading", 230.0f, 1, 1, kept},
      {"just past 260 turns around and stops", 261.0f, 1, 0, 0},
      {"far and still stays still", 400.0f, 0, 0, kept},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Field w(1, 0, 100, 0);
    FollowAi& f = FollowAi::entry(w.party_ai, 0);
    f.moving = k.moving;
    f.running = 1;
    // The wanted heading is kept when making way far off: from the pose.
    f.rot.z = k.moving != 0 && k.gap >= 200.0f ? angle_to_radians(static_cast<std::int16_t>(0x4000)) : kept;
    const std::uint32_t start = f.rot.z;
    w.party_ai.member_ais.at(0).leader_gap = f32(k.gap);
    // Both running and released start at 1, so the zeros expected past 260.0 can only come from
    // the call clearing them.
    w.party_ai.member_ais.at(0).released = 1;
    auto cx = w.cx();
    EXPECT_EQ(follow::give_way(cx, 0, w.scene, w.party_ai, 0, 0), 0);
    const FollowAi& got = w.party_ai.follow_ais.at(0);
    EXPECT_EQ(got.moving, k.want_moving);
    if (k.gap >= 200.0f && k.moving != 0 && k.gap <= 260.0f) {
      EXPECT_EQ(got.rot.z, start);
    } else if (k.gap > 260.0f && k.moving != 0) {
      // Half a circle from the pose heading it held: a quarter turn comes back from radians
      // as 16383 units, and its opposite is -16385.
      EXPECT_EQ(got.rot.z, angle_to_radians(-16385));
      EXPECT_EQ(got.running, 0);
      EXPECT_EQ(w.party_ai.member_ais.at(0).released, 0);
    } else {
      EXPECT_EQ(got.rot.z, k.want_heading);
    }
  }
}

TEST(FollowModes, GiveWayHandsABlockedWayOver) {
  Field w(1, 0, 100, 0);
  Walls blocked(true);
  follow::FollowCx cx{w.tables, blocked, w.handler, Slot{1}, follow::kProbeControl};
  w.handler.answer = 7;
  // The handler's 7 comes back unchanged; a clear way would have answered 0.
  EXPECT_EQ(follow::give_way(cx, 0, w.scene, w.party_ai, 3, 4), 7);
  ASSERT_EQ(w.handler.seen.size(), 1u);
  EXPECT_EQ(w.handler.seen[0].kind, follow::kBlockedWay);
  // 280.0 out from the member, away from the leader.
  EXPECT_NEAR(std::bit_cast<float>(w.handler.seen[0].points[1].y), -280.0f, 1e-3f);
  EXPECT_EQ(w.handler.seen[0].points[0], w.scene.at(0).pos);
  // Without a listed leader the follow flags clear and nothing is handed over.
  FollowAi::entry(w.party_ai, 0).moving = 1;
  follow::FollowCx lone{w.tables, blocked, w.handler, std::nullopt, follow::kProbeControl};
  EXPECT_EQ(follow::give_way(lone, 0, w.scene, w.party_ai, 0, 0), 0);
  EXPECT_EQ(w.party_ai.follow_ais.at(0).moving, 0);
  EXPECT_EQ(w.handler.seen.size(), 1u);
}

TEST(FollowModes, RunModeTakesTheFollowKindsAndHandsOverTheRest) {
  struct Case {
    std::uint32_t kind;
    bool handed;
    bool faced;
  };
  // Kinds 2 to 5 are run here and answer 0 in this open world; 0, 1, 6 and 9 go to the handler.
  // Only 2 and 3 work toward a target and so write target_gap.
  const Case kCases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, false, true},
                         {4, false, false}, {5, false, false}, {6, true, false}, {9, true, false}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.kind);
    Field w(1, 0, 300, 0);
    w.handler.answer = 70;
    auto cx = w.cx();
    // The values 7, 8, 9 name no fighter in the scene. run_mode works all the same, because it
    // takes the member and the target from its own arguments; reading them out of the values is
    // left to dispatch.
    const follow::MemberRequest r{k.kind, {7, 8, 9}};
    EXPECT_EQ(follow::run_mode(cx, r, 0, Slot{1}, w.scene, w.party_ai, 1, 2), k.handed ? 70 : 0);
    EXPECT_EQ(w.handler.seen.size(), k.handed ? 1u : 0u);
    // The chase and the facing write the gap to their target.
    EXPECT_EQ(w.party_ai.member_ais.at(0).target_gap != 0, k.faced);
  }
}

// A request names the member by its first value and the target by a tag and a slot; a
// follow kind answers its mode's answer (giving way passes on the member motion's answer
// to the blocked way it handed over, the chase does not), the others come back from the
// handler with the two values passed along.
TEST(FollowModes, DispatchRunsTheModeTheRequestNames) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    std::array<std::int32_t, 3> values;
    bool blocked;
    std::int32_t answer;
    bool handed;
    bool gap_written;
  };
  // The values read as member, tag, target slot. A target needs both a nonzero tag and a slot that
  // is not negative, so {0, 0, 1} and {0, 1, -1} each leave kind 3 with nothing to face. Kinds 4
  // and 5 need no target, as they work from the leader in the context.
  const Case kCases[] = {
      {"kind 0 goes to the member's motion", 0, {0, 1, 1}, false, 70, true, false},
      {"kind 1 too", 1, {0, 1, 1}, false, 70, true, false},
      {"kind 2 chases the target named", 2, {0, 1, 1}, false, 0, false, true},
      {"kind 2 hands a blocked way over and still answers 0", 2, {0, 1, 1}, true, 0, true, true},
      {"kind 3 faces it", 3, {0, 1, 1}, false, 0, false, true},
      {"kind 3 with the tag clear has no target", 3, {0, 0, 1}, false, 0, false, false},
      {"kind 3 with a negative slot has none either", 3, {0, 1, -1}, false, 0, false, false},
      {"kind 4 keeps the formation", 4, {0, 0, 0}, false, 0, false, false},
      {"kind 5 gives way with nothing in it and answers 0", 5, {0, 0, 0}, false, 0, false, false},
      {"kind 5 answers what the motion said of the blocked way", 5, {0, 0, 0}, true, 70, true, false},
      {"kind 6 goes to the motion", 6, {0, 1, 1}, false, 70, true, false},
      {"kind 9 too", 9, {7, 8, 9}, false, 70, true, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Field w(1, 0, 300, 0);
    Walls walls(k.blocked);
    w.handler.answer = 70;
    follow::FollowCx cx{w.tables, walls, w.handler, Slot{1},
                        k.blocked ? follow::kProbeControl : std::uint32_t{0}};
    const follow::MemberRequest r{k.kind, k.values};
    EXPECT_EQ(follow::dispatch(cx, r, w.scene, w.party_ai, 11, 12), k.answer);
    // This must be an ASSERT: the checks below index seen[0], which does not exist when nothing
    // was handed over.
    ASSERT_EQ(w.handler.seen.size(), k.handed ? 1u : 0u);
    if (k.handed) {
      if (k.blocked) {
        EXPECT_EQ(w.handler.seen[0].kind, follow::kBlockedWay);
      } else {
        // A request that is passed on arrives whole, kind and values alike. A blocked way instead
        // produces a new request of its own kind, as checked above.
        EXPECT_EQ(w.handler.seen[0], r);
      }
    }
    EXPECT_EQ(w.party_ai.member_ais.at(0).target_gap != 0, k.gap_written);
  }
}

TEST(FollowModesDeathTest, AMemberWithoutItsAiStops) {
  Field w(1, 0, 300, 0);
  w.party_ai.member_ais.clear();
  auto cx = w.cx();
  // The member's AI is looked up, never created on demand, so an absent entry ends the process.
  // EXPECT_DEATH runs the call in a child process and matches the text against its error output.
  EXPECT_DEATH(follow::face_target(cx, 0, Slot{1}, w.scene, w.party_ai), "no entry found for key");
}

}  // namespace
}  // namespace tovel::battle::mode_cases

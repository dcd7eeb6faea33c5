// Boss part motion: the step of arrival by kind, the end events after it, the first
// step's sounds, an inactive part, the curve's ends and the initial record.
#include "tovel/effect/boss/motion.h"

#include <gtest/gtest.h>

#include <optional>

#include "effect_fixture.h"
#include "tovel/data/ps2f.h"

namespace tovel::effect::boss {
namespace {

using test::bits;
using test::point;

// The two middle points lift z to 50 while both ends stay at 0, so a path that only joined the
// ends in a straight line would miss the midpoint checked further down.
const Path kPath{point(0, 0, 0), point(100, 0, 50), point(200, 100, 50), point(300, 300, 0)};
const ps2f::Vec4 kBounds{bits(-24000), bits(-24000), bits(24000), bits(24000)};

// Step numbers count from 1 but the vectors index from 0: step s sits at [s - 1], so [arrival] is
// already the step after the arrival.
struct Flight {
  std::optional<int> arrival;                 // the step whose state is 2
  std::optional<int> first_end;               // the first step with an end event
  std::vector<std::vector<BossEvent>> events; // by step, from 1
  std::vector<std::uint32_t> states;
};

// Flies one fresh motion for the full number of steps and does not stop at the end event, so a
// caller can also check what happens after it.
Flight run(std::uint8_t kind, std::uint32_t active, int steps = 200) {
  BossMotion m = BossMotion::make(kPath);
  Flight r;
  for (int s = 1; s <= steps; ++s) {
    std::vector<BossEvent> ev;
    step_motion(m, kind, active, m.path, point(0, 0, 0), kBounds, ev);
    // There is no guard here as there is for first_end: the last step in the arrived state wins.
    // The two agree only while that state lasts a single step, which the check on the following
    // state confirms.
    if (m.state == motion_state::kArrived) r.arrival = s;
    for (const BossEvent& e : ev)
      if (e.kind == BossEvent::Kind::kEnd && !r.first_end) r.first_end = s;
    r.events.push_back(ev);
    r.states.push_back(m.state);
  }
  return r;
}

TEST(BossMotion, ArrivesOnItsStepAndEndsAfterIt) {
  // The arrival depends on the kind alone, while the wait for the end also depends on the active
  // flag for kind 0. The latest end is step 77 + 20 = 97, well inside the 200 steps run.
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint32_t active;
    int arrival, end_after;
  } kCases[] = {{"kind 0, active", 0, 1, 44, 25}, {"kind 0, inactive", 0, 0, 44, 50},
                {"kind 1, active", 1, 1, 67, 20}, {"kind 1, inactive", 1, 0, 67, 20},
                {"kind 2, active", 2, 1, 77, 20}, {"kind 2, inactive", 2, 0, 77, 20}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Flight r = run(c.kind, c.active);
    ASSERT_TRUE(r.arrival.has_value());
    EXPECT_EQ(*r.arrival, c.arrival);
    ASSERT_TRUE(r.first_end.has_value());
    EXPECT_EQ(*r.first_end - *r.arrival, c.end_after);
    // Once due, the end comes on every step.
    for (int s = *r.first_end; s <= 200; ++s) {
      bool ended = false;
      // An end may share its step with other events, so the whole list is searched.
      for (const BossEvent& e : r.events[s - 1]) ended |= e.kind == BossEvent::Kind::kEnd;
      EXPECT_TRUE(ended) << s;
    }
    for (int s = 1; s < c.arrival; ++s) EXPECT_EQ(r.states[s - 1], motion_state::kMoved) << s;
    // Active parts of kinds 0 and 2 settle after arriving; kind 1 and inactive parts go idle. For
    // kind 0 the state read is states[44], which is step 45.
    const std::uint32_t settling = c.active == 1 && c.kind != 1 ? motion_state::kSettling : motion_state::kIdle;
    EXPECT_EQ(r.states[c.arrival], settling);
  }
}

TEST(BossMotion, SoundsTheLaunchAndTheArrivalByKind) {
  using K = BossEvent::Kind;
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint32_t active;
    std::vector<std::pair<int, int>> first;  // (extra, code), or (-1, -1) for a light
    std::vector<std::pair<int, int>> arrival;
  } kCases[] = {
      {"kind 0, active", 0, 1, {{60, 57}, {65, 61}}, {{60, 35}, {60, 66}, {50, 66}, {52, 35}}},
      {"kind 1, active", 1, 1, {{60, 57}}, {{-1, -1}, {53, 35}, {60, 68}}},
      {"kind 2, active", 2, 1, {{60, 57}}, {{60, 35}}},
      {"kind 0, inactive", 0, 0, {{60, 57}}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Flight r = run(c.kind, c.active);
    // Lights and sounds keep their order relative to each other, and other events, such as the
    // end, are dropped.
    const auto pairs = [](const std::vector<BossEvent>& ev) {
      std::vector<std::pair<int, int>> out;
      for (const BossEvent& e : ev) {
        if (e.kind == K::kLight) out.emplace_back(-1, -1);
        if (e.kind == K::kSound) out.emplace_back(e.extra, int(e.code));
      }
      return out;
    };
    EXPECT_EQ(pairs(r.events[0]), c.first);
    EXPECT_EQ(r.events[0].front().position, kPath[0]);
    EXPECT_EQ(pairs(r.events[*r.arrival - 1]), c.arrival);
    // Nothing else sounds between the launch and the arrival.
    for (int s = 2; s < *r.arrival; ++s) EXPECT_TRUE(r.events[s - 1].empty()) << s;
  }
}

// bezier_point reads the progress and overwrites the position, so setting the progress by hand
// samples the curve without stepping the motion.
TEST(BossMotion, TheCurveRunsFromTheFirstPointToTheLast) {
  BossMotion m = BossMotion::make(kPath);
  EXPECT_EQ(m.position, kPath[0]);
  EXPECT_EQ(m.rotation, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  EXPECT_EQ(m.fade, ps2f::kOne);
  bezier_point(m, kPath);
  EXPECT_EQ(m.position, kPath[0]);
  m.progress = ps2f::kOne;
  bezier_point(m, kPath);
  EXPECT_EQ(m.position, kPath[3]);
  // Halfway, x is (0 + 300 + 600 + 300) / 8 = 150 and z is (0 + 150 + 150 + 0) / 8 = 37.5.
  m.progress = bits(0.5f);
  bezier_point(m, kPath);
  // (P0 + 3 P1 + 3 P2 + P3) / 8.
  EXPECT_EQ(m.position, point(150, 75, 37.5f));
}

TEST(BossMotion, AKindZeroPartFacesTheEndInItsZLaneAndOthersInX) {
  for (const std::uint8_t kind : {0, 1}) {
    SCOPED_TRACE(int(kind));
    BossMotion m = BossMotion::make(kPath);
    std::vector<BossEvent> ev;
    step_motion(m, kind, 1, m.path, point(0, 0, 0), kBounds, ev);
    // Components are float bit patterns, so 0u means exactly positive zero; a negative zero would
    // count as a turn.
    EXPECT_NE(kind == 0 ? m.rotation.z : m.rotation.x, 0u);
    EXPECT_EQ(kind == 0 ? m.rotation.x : m.rotation.z, 0u);
    EXPECT_EQ(m.orientation, m.rotation);
  }
}

}  // namespace
}  // namespace tovel::effect::boss

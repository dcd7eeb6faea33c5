// The races' own motion steps: the edge cases of their states, and every race's clip,
// course, facing and speed from one start over the states, two modes and first frames,
// against the kept table.
#include <bit>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/foe_kit.h"
#include "tovel/battle/enemy_motion/race_motion.h"

namespace tovel::battle {
namespace enemy_race_steps_test {

// Angles and speeds are kept as float bit patterns, so 6.0 is 0x40C00000 and a comparison of two
// words is exact to the last bit.
constexpr std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

// The first rows of the races, in table order.
constexpr std::int32_t kFirstRows[] = {0,   13,  22,  35,  48,  66,  79,  89,  104, 116, 129,
                                       167, 178, 184, 193, 218, 229, 239, 245, 267, 279, 288};

// A foe of the row at a fixed start: moving at 6 of 12 along 0.3, facing 0.5, its target
// 500 away at 1.0, home at -2.0, engaged, mood 0.5.
Slot start(testkit::FoeFight& fight, std::int32_t row, std::uint16_t state, std::int16_t mode, bool first) {
  const Slot foe = fight.add_foe(row, 0, 0);
  EnemyState& s = fight.states[foe];
  s.state = state;
  s.action_kind_copy = mode;
  // Timer 0 makes this the first frame of the state, where a step does its one-time work; 5 is an
  // ordinary later frame.
  s.timer = first ? 0 : 5;
  s.speed = f(6.0f);
  s.top_speed = f(12.0f);
  // Course, heading, aim and home all differ, so a step that turns toward the wrong one gives a
  // different result.
  s.course = f(0.3f);
  s.heading = f(0.5f);
  s.aim_heading = f(1.0f);
  s.home_heading = f(-2.0f);
  s.gap = f(500.0f);
  s.approach = f(0.5f);
  s.has_target = 1;
  s.clip_shown = 7;
  return foe;
}

// Twenty-two races by nine states, two modes and two frames give 792 lines, and the weaving runs
// add 18, so the table holds 810. Lines are compared in order, so changing the loops' nesting or
// the line format means renewing the kept table as well.
TEST(FoeRaceSteps, EveryRaceFromOneStartMatchesTheKeptTable) {
  std::vector<std::string> lines;
  for (std::size_t race = 0; race < std::size(kFirstRows); ++race) {
    for (std::uint16_t state = 0; state <= 8; ++state) {
      for (std::int16_t mode : {0, 3}) {
        for (bool first : {true, false}) {
          // A new fight for each combination keeps state, random draws and sent events from
          // leaking into the next line.
          testkit::FoeFight fight;
          const Slot foe = start(fight, kFirstRows[race], state, mode, first);
          enemy_motion::race_motion(fight.cx, foe, 500);
          const EnemyState& s = fight.states[foe];
          lines.push_back(fmt::format("race {:2} state {} mode {} {} -> clip {} course {:#010x} facing {:#010x} "
                                      "speed {:#010x} state {} events {}",
                                      race, state, mode, first ? "first" : "later", s.clip_no, s.course, s.heading,
                                      s.speed, s.state, fight.sent.size()));
        }
      }
    }
  }
  // Race g weaving, with a weave of kind word 3.
  for (std::uint16_t state = 0; state <= 8; ++state) {
    // The weave fields are set after start, which knows nothing of them. These lines print the
    // mood too, since it is among the values a weaving step may be judged by, and leave out the
    // event count.
    for (bool first : {true, false}) {
      testkit::FoeFight fight;
      const Slot foe = start(fight, 129, state, 0, first);
      EnemyState& s = fight.states[foe];
      s.think_select = 1;
      s.weave = {.kind = 1, .variant = 1, .first_percent = 120, .second_percent = 150, .divisor = 0x40000000,
                 .kind_word = 3};
      fight.scene.at(foe).event_mark = state == 1 ? 1 : 0;
      enemy_motion::race_motion(fight.cx, foe, 500);
      lines.push_back(fmt::format("race g weaving state {} {} -> clip {} course {:#010x} facing {:#010x} speed {:#010x} "
                                  "mood {:#010x}",
                                  state, first ? "first" : "later", s.clip_no, s.course, s.heading, s.speed,
                                  s.approach));
    }
  }
  // A kept table that cannot be opened reads as no lines, so the comparison fails and this run's
  // table is still written out.
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-battle/tests/golden/race_steps.txt");
  std::vector<std::string> kept;
  for (std::string line; std::getline(in, line);) kept.push_back(line);
  // The whole run goes to a scratch file rather than into the message, so it can be compared with
  // the kept table in one go. The kept table itself is never written here.
  if (kept != lines) {
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/race_steps.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the race steps differ from the kept table; this run's is in " TOVEL_TEST_TMP "/race_steps.txt";
  }
}

// The edge is pinned from both sides: at timer 48 the foe still walks in state 1, at 49 it goes to
// state 5 with its timer back at 0, so that the new state begins on a first frame.
TEST(FoeRaceSteps, TheRunnerInItsRoamingModeHaltsAfterFortyEightFrames) {
  struct Case {
    std::uint16_t timer;
    std::uint16_t state;
  } kCases[] = {{48, 1}, {49, 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.timer);
    testkit::FoeFight fight;
    const Slot foe = start(fight, 239, 1, 1, false);
    // Overrides the 5 that start gave as a later frame.
    fight.states[foe].timer = c.timer;
    enemy_motion::race_motion(fight.cx, foe, 500);
    EXPECT_EQ(fight.states[foe].state, c.state);
    if (c.state == 5) {
      EXPECT_EQ(fight.states[foe].timer, 0);
    }
  }
}

// Started at speed 3 or 0 the spin ends in this same frame, with state 0 and the speed cleared; at
// 20 it goes on in state 5.
TEST(FoeRaceSteps, TheSpinnerStopsOnceSlowerThanFive) {
  struct Case {
    float speed;
    std::uint16_t state;
    std::vector<std::int32_t> cues;
  } kCases[] = {{3, 0, {179, 36}}, {0, 0, {179, 36}}, {20, 5, {179, 36}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.speed);
    testkit::FoeFight fight;
    const Slot foe = start(fight, 79, 5, 3, true);
    fight.states[foe].speed = f(c.speed);
    enemy_motion::race_motion(fight.cx, foe, 500);
    EXPECT_EQ(fight.states[foe].state, c.state);
    std::vector<std::int32_t> cues;
    // Only the first word of each event is gathered, in sending order, so the test fixes that 179
    // comes before 36 and that nothing else is sent, whether or not the spin ends.
    for (const FoeEvent& e : fight.sent) cues.push_back(e.words[0]);
    EXPECT_EQ(cues, c.cues);
    if (c.state == 0) {
      EXPECT_EQ(fight.states[foe].speed, 0u);
    }
  }
}

// The rows of one race need not act alike: 116 and 117 are both in race f, yet at a gap of 500
// only the first one lunges. The gap counts too, since row 116 holds at 150, while row 218 speeds
// up at that same distance.
TEST(FoeRaceSteps, TheFirstRowsLungeAndTheOthersHold) {
  struct Case {
    const char* name;
    std::int32_t row;
    float gap;
    bool faster;
    bool turned_at_once;
  } kCases[] = {
      {"race f's first row lunges at a far target", 116, 500, true, false},
      {"race f's first row holds at a near one", 116, 150, false, false},
      {"race f's other rows hold", 117, 500, false, false},
      {"race i's first row turns at once", 178, 500, true, true},
      {"race v's first row lunges", 267, 500, true, false},
      {"race k's first row turns at once", 184, 500, true, true},
      {"race p's first row presses", 218, 150, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::FoeFight fight;
    const Slot foe = start(fight, c.row, 6, 0, true);
    fight.states[foe].gap = f(c.gap);
    enemy_motion::race_motion(fight.cx, foe, 500);
    const EnemyState& s = fight.states[foe];
    // start sets the speed to 6, so anything above it means the step sped up; a holding foe ends
    // at 6 or below.
    EXPECT_EQ(std::bit_cast<float>(s.speed) > 6.0f, c.faster);
    EXPECT_EQ(s.attack_frames, 0);
    // Turned at once, the course stands on the aim and the turn leaves it there.
    EXPECT_EQ(s.course == f(1.0f), c.turned_at_once);
  }
}

// Braking only means that the speed halves from 6 to 3 while course 0.3 and heading 0.5 stay the
// same to the bit, although the foe is engaged and its aim is at 1.0. Either condition timer is
// enough by itself.
TEST(FoeRaceSteps, AWeavingRunnerFlinchingUnderAConditionOnlyBrakes) {
  struct Case {
    const char* name;
    std::int16_t cond_a, cond_d;
    bool brakes_only;
  } kCases[] = {{"its first condition running", 40, 0, true},
                {"its fourth condition running", 0, 40, true},
                {"no condition: it weaves", 0, 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::FoeFight fight;
    const Slot foe = start(fight, 129, 7, 0, false);
    EnemyState& s = fight.states[foe];
    s.think_select = 1;
    s.weave.kind_word = 3;
    fight.scene.at(foe).cond_a_timer = c.cond_a;
    fight.scene.at(foe).cond_d_timer = c.cond_d;
    enemy_motion::race_motion(fight.cx, foe, 500);
    // All three fields must hold together; a weaving foe needs to differ in just one of them to
    // count as not braking only.
    EXPECT_EQ(s.speed == f(3.0f) && s.course == f(0.3f) && s.heading == f(0.5f), c.brakes_only);
  }
}

// With mood 0.5 the share of the way turned is 0.1 x 0.4 = 0.04 by default, 0.1 x 0.8 = 0.08 for
// class 3 and 0.1 x 1.0 = 0.1 for class 4.
TEST(FoeRaceSteps, AFoeSizedAfterALargerRowRoamsWider) {
  // Race f roams by the plain step: mood 0.5 turns the course by (0.5 / 5) x factor of
  // the way, the factor 0.4, or 0.8 and 1.0 for size classes 3 and 4.
  struct Case {
    std::int32_t size_class;
    bool sized;
  } kCases[] = {{1, false}, {3, true}, {4, true}, {3, false}};
  std::vector<std::uint32_t> courses;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size_class);
    testkit::FoeFight fight;
    const Slot foe = start(fight, 116, 1, 0, false);
    // The size class is always written to row 7, but it can reach the foe only through size_ref,
    // which the unsized cases leave unset.
    fight.paces[7].size_class = c.size_class;
    fight.states[foe].coin_a = 0;
    if (c.sized) fight.states[foe].size_ref = 7;
    enemy_motion::race_motion(fight.cx, foe, 500);
    courses.push_back(fight.states[foe].course);
  }
  // The last case has class 3 in row 7 but no size_ref, so it must roam just like the first; the
  // course is compared by bits.
  EXPECT_EQ(courses[0], courses[3]);
  EXPECT_NE(courses[1], courses[0]);
  EXPECT_NE(courses[2], courses[1]);
}

// Two runs differ in nothing but the aim, 1.0 against 1.2. Equal courses mean that the step
// dropped the difference of 0.2, unequal ones that it follows the aim finely.
TEST(FoeRaceSteps, ACoarseAimIgnoresSmallChangesOfTheTargetsDirection) {
  struct Case {
    const char* name;
    std::int32_t row;
    bool coarse;
  } kCases[] = {{"race 1 walking in mode 1", 0, true}, {"race a", 48, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> courses;
    for (std::uint32_t aim : {f(1.0f), f(1.2f)}) {
      testkit::FoeFight fight;
      const Slot foe = start(fight, c.row, 3, 1, false);
      // The clip is set beforehand to the same number in both runs, so it cannot be what makes the
      // courses differ.
      fight.states[foe].clip_no = 7;
      fight.states[foe].aim_heading = aim;
      enemy_motion::race_motion(fight.cx, foe, 500);
      courses.push_back(fight.states[foe].course);
    }
    EXPECT_EQ(courses[0] == courses[1], c.coarse);
  }
}

// Rows 245 and 246 belong to the same race, so there the bobbing hangs on the row; for row 279 it
// hangs on the mode and the state instead.
TEST(FoeRaceSteps, AHoveringFoeBobsExceptWhileItAttacks) {
  struct Case {
    const char* name;
    std::int32_t row;
    std::int16_t mode;
    std::uint16_t state;
    bool bobs;
  } kCases[] = {
      {"race w in mode 0", 279, 0, 2, true},   {"race w attacking", 279, 0, 6, false},
      {"race w in mode 3", 279, 3, 2, false},  {"race u's first row", 245, 0, 2, true},
      {"race u's other rows", 246, 0, 2, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::FoeFight fight;
    const Slot foe = start(fight, c.row, c.state, c.mode, false);
    fight.states[foe].ai_phase = 1;
    enemy_motion::race_motion(fight.cx, foe, 500);
    // Only whether hover left zero is checked, not how far, so the size of the bob may change
    // without breaking this test.
    EXPECT_EQ(fight.states[foe].hover != 0, c.bobs);
  }
}

}  // namespace enemy_race_steps_test
}  // namespace tovel::battle

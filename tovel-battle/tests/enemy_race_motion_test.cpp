/*
 * Runs enemy_motion::race_motion on a scene holding a single foe and checks the state and events
 * it leaves behind. Each test builds its own RaceFight for a table row, sets the state fields that
 * matter, steps slot 0 and reads back states[0] or the sent events. Timer 0 stands for the first
 * frame of a state throughout, so a test of a later frame has to set the timer itself.
 */
#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/enemy_motion/race_motion.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"

namespace tovel::battle {
namespace {

// cx points at the sibling members and its sink captures this, so a RaceFight must stay where it
// was built: a copy or a move would leave cx aimed at the old object.
struct RaceFight {
  Tables tables = testkit::tables();
  Scene scene;
  std::vector<EnemyState> states;
  testkit::ScriptedRand rand;
  std::vector<FoeEvent> sent;
  FoeMotionCx cx;

  // The first five sizes add up to 66 and all six to 79, so row 66 is the first of the sixth group
  // and row 90 lies past the last one.
  explicit RaceFight(std::int32_t row, const std::vector<std::uint32_t>& draws = {}) : rand(draws) {
    // Six groups: row 66 opens race b, which takes the default step; row 90 has no race.
    tables.race_sizes = {13, 9, 13, 13, 18, 13};
    testkit::SceneBuilder b;
    b.slot(testkit::foe_fighter(0x20));
    scene = b.build();
    states.push_back(EnemyState::at_spawn({.row = row}));
    states[0].speed = 0x41400000u;  // 12
    states[0].top_speed = 0x41A00000u;
    cx = FoeMotionCx{.states = &states, .scene = &scene, .tables = &tables, .rand = &rand};
    cx.sink = [this](FoeMotionCx&, Slot, const FoeEvent& e) { sent.push_back(e); };
  }
};

TEST(FoeRaceMotion, ARowWithoutARaceOnlyFlushes) {
  RaceFight f(90);
  f.states[0].state = 8;
  f.cx.events.push_back(FoeEvent{.kind = 18});
  // Comparing the whole state catches a change to whichever field; a standard step in state 8
  // would have changed the clip and zeroed the speed.
  const EnemyState before = f.states[0];
  enemy_motion::race_motion(f.cx, 0, 500);
  EXPECT_EQ(f.states[0], before);
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0].kind, 18);
}

TEST(FoeRaceMotion, TheStandardClipsByState) {
  struct Case {
    std::uint16_t state, timer;
    std::uint16_t clip;
    std::uint8_t speed_mode;
  } kCases[] = {{0, 0, 6, 0}, {1, 0, 7, 1}, {4, 0, 7, 1}, {3, 5, 0, 0}, {8, 0, 10, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.state << "/" << c.timer);
    RaceFight f(66, c.state == 1 ? std::vector<std::uint32_t>{0, 0, 0} : std::vector<std::uint32_t>{});
    f.states[0].state = c.state;
    f.states[0].timer = c.timer;
    f.states[0].roam_count = 1;
    enemy_motion::race_motion(f.cx, 0, 500);
    EXPECT_EQ(f.states[0].clip_no, c.clip);
    EXPECT_EQ(f.states[0].clip_speed_mode, c.speed_mode);
    if (c.state == 8) {
      EXPECT_EQ(f.states[0].speed, 0u);
    }
  }
}

TEST(FoeRaceMotion, TheAttackCountsItsFramesAndLatchesTheClipsEnd) {
  RaceFight f(66);
  f.states[0].state = 6;
  f.states[0].attack_frames = 9;
  enemy_motion::race_motion(f.cx, 0, 500);
  EXPECT_EQ(f.states[0].attack_frames, 0);
  // With the timer past 0 the count goes on from 0 to 1 instead of being reset, as the 9 was
  // above.
  f.states[0].timer = 1;
  f.states[0].clip_ended = 1;
  enemy_motion::race_motion(f.cx, 0, 500);
  EXPECT_EQ(f.states[0].attack_frames, 1);
  EXPECT_EQ(f.states[0].action_done, 1);
}

}  // namespace
}  // namespace tovel::battle

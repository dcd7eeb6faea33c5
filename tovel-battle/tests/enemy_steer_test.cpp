/*
 * Checks the steering moves that the race steps are built from, one function at a time. Most tests
 * take the foe from moving(), change the one or two fields that decide the case, make a single
 * call and read the result from the EnemyState. Only the charge test needs a scene, tables and an
 * AI, because roam works on a whole FoeMotionCx and asks the AI what comes next.
 */
#include <gtest/gtest.h>

#include <bit>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/enemy_motion/steer.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }
constexpr std::uint32_t kPi = 0x40490FDBu;

// Course 0.5, heading -1.0 and aim 2.0 are all different and the speed of 12 lies below the top of
// 20, so a move in the wrong field or toward the wrong goal shows up.
EnemyState moving() {
  EnemyState s = EnemyState::at_spawn({});
  s.course = bits_of(0.5f);
  s.heading = bits_of(-1.0f);
  s.speed = bits_of(12.0f);
  s.aim_heading = bits_of(2.0f);
  s.top_speed = bits_of(20.0f);
  return s;
}

TEST(FoeSteer, AllRatesZeroChangeNothing) {
  EnemyState s = moving();
  const EnemyState before = s;
  // The goals lie far from the foe's present values, so nothing but the zero rates can keep the
  // state unchanged.
  enemy_motion::steer(s, bits_of(3.0f), 0, bits_of(-3.0f), 0, bits_of(50.0f), 0, 0);
  EXPECT_EQ(s, before);
}

TEST(FoeSteer, TheAimJittersOnlyOnEverySixteenthFrame) {
  for (std::uint16_t frame = 0; frame <= 48; ++frame) {
    SCOPED_TRACE(frame);
    EnemyState s = moving();
    s.timer = frame;
    // Frames 0, 16, 32 and 48 jitter. The draw 0x40000000 is half of the 31-bit range and comes
    // out as 0.5; the other frames are given no draw because they should not ask for one.
    const bool jitters = frame % 16 == 0;
    testkit::ScriptedRand rand(jitters ? std::vector<std::uint32_t>{0x40000000u} : std::vector<std::uint32_t>{});
    enemy_motion::jitter_aim(s, rand, 0x3FC90FDBu);
    // Half a quarter turn more when it jitters.
    EXPECT_EQ(s.aim_heading, jitters ? ps2f::add(bits_of(2.0f), ps2f::mul(bits_of(0.5f), 0x3FC90FDBu))
                                     : bits_of(2.0f));
  }
}

TEST(FoeSteer, RoamingHeadsAwayByTheApproachFactor) {
  // Directly away from the target is the aim plus half a turn: 2.0 + 3.1416 comes round to about
  // -1.1416.
  const std::uint32_t away = normalize_angle(ps2f::add(bits_of(2.0f), kPi));
  // Takes the difference through normalize_angle first, so that a heading just across the wrap
  // reads as a few degrees off and not as nearly a full turn.
  const auto degrees_off = [&](std::uint32_t h) {
    const float d = std::bit_cast<float>(normalize_angle(ps2f::sub(h, away)));
    return d * 180.0f / 3.14159265f;
  };
  // Near either end of the mood, at 0.85 and -0.9, the foe heads straight away. At 0.5 it is 36
  // degrees off, and at 0 the draw spreads it from 72 to 90. side_bit picks the side, and its
  // sense is reversed between the last two: side 0 gives -36 at mood 0.5 but +72 at mood 0.
  struct Case {
    float mood;
    std::uint16_t side;
    std::vector<std::uint32_t> draws;
    float lo, hi;
  } kCases[] = {
      {0.85f, 0, {}, 0.0f, 0.0f},
      {-0.9f, 2, {}, 0.0f, 0.0f},
      {0.5f, 0, {}, -36.01f, -35.99f},
      {0.5f, 2, {}, 35.99f, 36.01f},
      {0.0f, 0, {0}, 71.99f, 72.01f},
      {0.0f, 0, {0x7FFFFFFFu}, 89.99f, 90.01f},
      {0.0f, 2, {0x7FFFFFFFu}, -90.01f, -89.99f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.mood << " side " << c.side);
    EnemyState s = moving();
    s.approach = bits_of(c.mood);
    s.side_bit = c.side;
    testkit::ScriptedRand rand(c.draws);
    const float off = degrees_off(enemy_motion::roam_heading(s, rand));
    EXPECT_GE(off, c.lo);
    EXPECT_LE(off, c.hi);
  }
}

TEST(FoeSteer, BrakingTurnsTowardTheAimOnlyWhenEngaged) {
  for (std::uint8_t engaged : {0, 1}) {
    SCOPED_TRACE(int{engaged});
    EnemyState s = moving();
    s.has_target = engaged;
    // A rate of 0.5 halves the speed from 12 to 6 in both cases; the target flag decides only
    // whether the course moves as well.
    enemy_motion::brake(s, bits_of(0.5f));
    EXPECT_EQ(s.speed, bits_of(6.0f));
    EXPECT_EQ(s.course == bits_of(0.5f), engaged == 0);
  }
}

// Both edges are strict: frame 31 still closes in and 32 does not, a gap of 201 does and 200 does
// not. From a speed of 12, 14.8 is 0.35 of the way to the top speed of 20, and 8.4 is 12 x 0.7.
TEST(FoeSteer, TheLungeClosesOnlyEarlyAndFarOff) {
  struct Case {
    std::int16_t frames;
    float gap;
    float speed;
  } kCases[] = {{0, 201.0f, 14.8f}, {31, 1000.0f, 14.8f}, {32, 1000.0f, 8.4f}, {0, 200.0f, 8.4f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frames);
    EnemyState s = moving();
    s.attack_frames = c.frames;
    s.gap = bits_of(c.gap);
    enemy_motion::lunge(s);
    EXPECT_NEAR(std::bit_cast<float>(s.speed), c.speed, 0.001f);
  }
}

TEST(FoeSteer, AFlinchPicksItsClipOnTheFirstFrameAndLatchesTheEnd) {
  EnemyState s = moving();
  // The script holds a single draw, for the first frame. The second call, at timer 3, has to keep
  // clip 9 without drawing again.
  testkit::ScriptedRand rand({1});
  enemy_motion::flinch(s, rand);
  EXPECT_EQ(s.clip_no, 9);
  EXPECT_EQ(s.action_done, 0);
  s.timer = 3;
  s.clip_ended = 1;
  enemy_motion::flinch(s, rand);
  EXPECT_EQ(s.clip_no, 9);
  EXPECT_EQ(s.action_done, 1);
}

TEST(FoeSteer, TheBodyAlignsOnlyPastAQuarterOffItsCourse) {
  EnemyState s = moving();
  s.clip_speed_mode = 1;
  s.course = 0;
  s.heading = bits_of(0.7f);
  const EnemyState near = s;
  enemy_motion::align_facing(s);
  EXPECT_EQ(s, near);
  s.heading = bits_of(1.4137167f);
  enemy_motion::align_facing(s);
  // Turning the body costs a tenth of the speed: 12 x 0.9 = 10.8.
  EXPECT_NEAR(std::bit_cast<float>(s.speed), 10.8f, 0.001f);
  EXPECT_LT(std::bit_cast<float>(s.heading), 1.4137167f);
}

// A foe with no roaming count charges for 60 frames, then asks the AI whether to attack.
class ChargeAi final : public EnemyAi {
 public:
  bool choose_action(FoeMotionCx&, Slot) override { return attack; }
  // Records the request and also carries it out, so the foe's state really changes as it would
  // under a working AI.
  void request_state(FoeMotionCx& cx, Slot slot, std::uint16_t s) override {
    asked.push_back(s);
    enemy_motion::enemy_state_writable(cx, slot).state = s;
  }
  bool attack = false;
  std::vector<std::uint16_t> asked;
};

TEST(FoeSteer, AChargeAsksTheAiAfterSixtyFrames) {
  Tables tables = testkit::tables();
  testkit::SceneBuilder b;
  b.slot(testkit::foe_fighter(0x20));
  Scene scene = b.build();
  std::vector<EnemyState> states{moving()};
  testkit::ScriptedRand rand({0});
  ChargeAi ai;
  FoeMotionCx cx{.states = &states, .scene = &scene, .tables = &tables, .rand = &rand, .ai = &ai};
  states[0].state = 1;
  states[0].timer = 60;
  states[0].approach = 0x3F000000u;  // 0.5
  enemy_motion::roam(cx, 0, 500);
  // At timer 60 the foe is still charging and gaining speed; 61 is the first frame that asks.
  EXPECT_TRUE(ai.asked.empty());
  EXPECT_GT(std::bit_cast<float>(states[0].speed), 12.0f);
  // The answer of choose_action decides the request: no attack asks for state 5, an attack for
  // state 6. The timer is set again on each pass, as the charge is over only past 60.
  for (bool attack : {false, true}) {
    ai.attack = attack;
    states[0].timer = 61;
    enemy_motion::roam(cx, 0, 500);
  }
  EXPECT_EQ(ai.asked, (std::vector<std::uint16_t>{5, 6}));
}

}  // namespace
}  // namespace tovel::battle

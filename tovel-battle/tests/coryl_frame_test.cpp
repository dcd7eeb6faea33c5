/*
 * Runs the player's whole frame, from the pad's push byte to his speed, position, state and the
 * notes sent to the host. The stick's conversion is checked by itself first, then PadFight::step()
 * plays full frames whose results are read from the slot, the follow record, the view and the
 * host. A fight keeps its state between steps, which the countdown and carrier tests rely on,
 * while tables build a new fight per case. Death tests for slots the step cannot use and a long
 * random run close it.
 */
#include "tovel/battle/coryl_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "support/coryl_kit.h"
#include "support/float_bits.h"
#include "support/player_battle.h"

namespace tovel::battle {
namespace coryl_frame_test {

using testkit::f32;
using testkit::PadFight;

// The algorithm returns a signed count; the cast lets it be compared with the unsigned literals
// below.
std::size_t count(const std::vector<std::uint8_t>& kinds, std::uint8_t kind) {
  return static_cast<std::size_t>(std::ranges::count(kinds, kind));
}

TEST(CorylStick, PushBytesBecomeTheStickValue) {
  // Below 64 the push counts as nothing and from 128 on it is its own value. The points between
  // fit 32 + 1.5 * (push - 64) rounded down: 65 gives 33 and 127 gives 126.
  struct Case {
    std::uint8_t push;
    std::uint32_t value;
  } kCases[] = {{0, 0}, {63, 0}, {64, 32}, {65, 33}, {127, 126}, {128, 128}, {230, 230}, {231, 231}, {255, 255}};
  for (const Case& c : kCases) {
    std::int16_t hold_count = 0;
    EXPECT_EQ(coryl::stick_value(c.push, 0, false, hold_count), c.value) << int{c.push};
    // A count of its own, so the disabled call neither sees nor changes the one used just before.
    std::int16_t disabled_count = 0;
    EXPECT_EQ(coryl::stick_value(c.push, 0, true, disabled_count), 0u) << int{c.push};
  }
}

TEST(CorylStick, HoldLetsAFreshPushMoveFromItsFifthFrame) {
  std::int16_t hold_count = 0;
  std::vector<std::uint32_t> values;
  // The same count is handed in each frame; it holds the push at 0 for four frames and lets 200
  // through on the fifth.
  for (int frame = 0; frame < 6; ++frame) values.push_back(coryl::stick_value(200, 1, false, hold_count));
  EXPECT_EQ(values, (std::vector<std::uint32_t>{0, 0, 0, 0, 200, 200}));
  // Letting go starts the count again.
  EXPECT_EQ(coryl::stick_value(10, 1, false, hold_count), 0u);
  EXPECT_EQ(hold_count, 0);
  // The count went back to 0 on release, so the same push has to wait again.
  EXPECT_EQ(coryl::stick_value(200, 1, false, hold_count), 0u);
}

TEST(CorylStep, WalkingSpeedIsCappedAndRunningNeedsAPushAbove230) {
  struct Case {
    std::uint8_t push;
    // Up to 230 the speed is the stick value over 140, at most 1.3: push 100 becomes 86 and gives
    // 86 / 140, while 230 would give 1.64 and is capped. Above 230 it is the run speed times push
    // / 255, here 2 * 231 / 255, about 1.81.
    float speed;
    bool running;
  } kCases[] = {{100, 86.0f / 140.0f, false}, {140, 1.0f, false}, {182, 1.3f, false}, {230, 1.3f, false},
                {231, 2.0f * 231.0f / 255.0f, true}};
  for (const Case& c : kCases) {
    PadFight fight;
    fight.step(c.push);
    const FollowAi& f = fight.follow();
    EXPECT_NEAR(std::bit_cast<float>(f.speed), c.speed, 1e-5) << int{c.push};
    EXPECT_EQ((fight.player().motion_flags & coryl::kRunningBit) != 0, c.running) << int{c.push};
    EXPECT_NE(fight.player().motion_flags & coryl::kMovingBit, 0u);
    // Pushed straight up with the camera looking along -y, he walks along -y.
    EXPECT_LT(std::abs(std::bit_cast<float>(f.velocity.x)), 1e-3f);
    EXPECT_NEAR(std::bit_cast<float>(fight.player().pos.y), 500.0f - c.speed, 1e-3) << int{c.push};
  }
}

TEST(CorylStep, AHeldCameraDirectionKeepsHimGoingStraight) {
  struct Case {
    float stick;
    bool kept;
  } kCases[] = {{3.14159265f + 0.19f, true}, {3.14159265f - 0.19f, true}, {3.14159265f + 0.2f, false}};
  for (const Case& c : kCases) {
    PadFight fight;
    // The held direction is straight ahead. A stick 0.19 off it on either side still walks
    // straight and keeps the hold, while 0.2 off releases it and he turns.
    fight.host.lock = f32(3.14159265f);
    fight.input.stick_dir = f32(c.stick);
    fight.step(140);
    EXPECT_EQ(fight.host.releases, c.kept ? 0u : 1u) << c.stick;
    EXPECT_EQ(std::abs(std::bit_cast<float>(fight.follow().velocity.x)) < 1e-3f, c.kept) << c.stick;
  }
}

TEST(CorylStep, WithTheWholePartyDownHeStopsButHisActsRun) {
  PadFight fight;
  fight.player().state = 4;
  // Set beforehand so the step has something to clear; the push of 200 must not set them again.
  fight.player().motion_flags |= coryl::kMovingBit | coryl::kRunningBit;
  fight.step(200);
  EXPECT_EQ(fight.player().motion_flags & (coryl::kMovingBit | coryl::kRunningBit), 0u);
  EXPECT_EQ(fight.player().pos.y, f32(500));
  // The clip was still advanced once, which shows that his acts ran although he did not move.
  EXPECT_EQ(fight.host.advances, 1u);
}

TEST(CorylStep, ADownCountdownOf90EndsOnThe92ndStep) {
  PadFight fight;
  fight.player().state = 2;
  fight.player().down_clock = 90;
  // After 91 steps he is still in state 2 and no note of kind 46 has been sent. The next step
  // brings state 3, act 10 and two such notes at once.
  for (int frame = 1; frame <= 91; ++frame) fight.step();
  EXPECT_EQ(fight.player().state, 2);
  EXPECT_EQ(count(fight.host.kinds(), 46), 0u);
  fight.step();
  EXPECT_EQ(fight.player().state, 3);
  EXPECT_EQ(fight.player().motion, 10);
  EXPECT_EQ(count(fight.host.kinds(), 46), 2u);
}

TEST(CorylStep, LeavingTheFieldComesBackOnTheOtherSideGrounded) {
  PadFight fight;
  // A push of 140 walks 1.0 along -y, so 0.5 becomes -0.5 and comes back in at 999.5 on a field
  // 1000 long. His height is then taken from the host's ground, 7.0.
  fight.player().pos.y = f32(0.5f);
  fight.host.ground = f32(7.0f);
  fight.step(140);
  EXPECT_NEAR(std::bit_cast<float>(fight.player().pos.y), 999.5f, 1e-3);
  EXPECT_EQ(fight.player().pos.z, f32(7.0f));
  const std::vector<std::uint8_t> kinds = fight.host.kinds();
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), 49);
  EXPECT_NEAR(std::bit_cast<float>(fight.host.notes.front().values[1]), -1.0f, 1e-6);
}

TEST(CorylStep, OnACarrierHeKeepsHisOffset) {
  PadFight fight;
  // Carrier at 490 plus offset 10 gives x 500, where he already stands, so the first step must not
  // shift him.
  fight.view.carrier_offset = ps2f::Vec4{f32(10), 0, 0, ps2f::kOne};
  fight.host.carrier = ps2f::Vec4{f32(490), f32(500), 0, ps2f::kOne};
  fight.step();
  EXPECT_EQ(fight.player().pos.x, f32(500));
  EXPECT_EQ(fight.view.carrier_offset.x, f32(10));
  // The carrier moves 5 along x; he goes with it.
  fight.host.carrier = ps2f::Vec4{f32(495), f32(500), 0, ps2f::kOne};
  fight.step();
  EXPECT_EQ(fight.player().pos.x, f32(505));
  // Under the party AI, carriers are left alone.
  fight.party_ai.member_ais[PadFight::kPlayer].auto_drive = 1;
  fight.party_ai.member_ais[PadFight::kPlayer].id = 1;
  // The carrier moves on by 5 again, but he stays at 505 and does not follow it to 510.
  fight.host.carrier = ps2f::Vec4{f32(500), f32(500), 0, ps2f::kOne};
  fight.step();
  EXPECT_EQ(fight.player().pos.x, f32(505));
}

// The party AI's decision as his step sees it: it counts its calls and sends him walking
// along +x, or running when `run` is set.
struct WalkEast final : coryl::Decision {
  int calls = 0;
  bool run = false;
  // Writes only the follow record; turning the heading and the two flags into movement is left to
  // the step being tested.
  void decide(CorylCx& cx, Slot slot) override {
    ++calls;
    FollowAi& f = FollowAi::entry(cx.party_ai, slot);
    f.moving = 1;
    f.running = run ? 1 : 0;
    f.rot.z = f32(1.5707964f);
  }
};

TEST(CorylStep, ThePartyAiDecidesForHimOnlyWhileItDrivesHimAndHeGoesWhereItSends) {
  struct Case {
    const char* name;
    std::uint8_t auto_drive;
    bool run;
    int calls;
    // His step along x a frame, and whether the stick's push (straight up) moved him.
    float step_x;
    bool stick_moves;
  } kCases[] = {
      {"manual: the stick walks him and the decision is not asked", 0, false, 0, 0.0f, true},
      {"driven: asked once a frame, he walks its heading at the walking speed", 1, false, 3, 6.0f, false},
      {"driven and running: at the follow record's running speed", 1, true, 3, 12.0f, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    PadFight fight;
    WalkEast decision;
    decision.run = k.run;
    // The fight is given only a pointer, so the decision has to live through the steps below.
    fight.decision = &decision;
    // The walking speed is a float's bits kept in a signed integer, hence the cast.
    fight.data.walk_speed = static_cast<std::int32_t>(f32(6.0f));
    fight.follow().run_speed = f32(12.0f);
    MemberAi& ai = fight.party_ai.member_ais[PadFight::kPlayer];
    ai.auto_drive = k.auto_drive;
    ai.id = 1;
    for (int n = 0; n < 3; ++n) {
      const ps2f::Vec4 before = fight.player().pos;
      // The stick is pushed in every case, so a y that does not change while he is driven shows
      // that the push was ignored.
      fight.step(200);
      const float dx = std::bit_cast<float>(fight.player().pos.x) - std::bit_cast<float>(before.x);
      const float dy = std::bit_cast<float>(fight.player().pos.y) - std::bit_cast<float>(before.y);
      EXPECT_NEAR(dx, k.step_x, 1e-3f) << "frame " << n;
      EXPECT_EQ(std::abs(dy) > 1e-3f, k.stick_moves) << "frame " << n;
    }
    EXPECT_EQ(decision.calls, k.calls);
  }
}

TEST(CorylStep, WithoutARunSpeedAFullPushRunsAtTheWalksTopSpeed) {
  struct Case {
    const char* name;
    float run_speed;
    std::uint8_t push;
    float speed;
    bool running;
  } kCases[] = {
      {"no run speed, 231", 0.0f, 231, 1.3f, true},
      {"no run speed, a full push", 0.0f, 255, 1.3f, true},
      {"no run speed, 230 walks as before", 0.0f, 230, 1.3f, false},
      {"a run speed, a full push", 2.0f, 255, 2.0f, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PadFight fight;
    // A run speed of 0 would make the running formula give 0 and leave him standing. He moves at
    // the walk's cap of 1.3 instead, though the running bit is still set as for a real run.
    fight.follow().run_speed = f32(c.run_speed);
    fight.step(c.push);
    EXPECT_NEAR(std::bit_cast<float>(fight.follow().speed), c.speed, 1e-5);
    EXPECT_EQ((fight.player().motion_flags & coryl::kRunningBit) != 0, c.running);
    EXPECT_NEAR(std::bit_cast<float>(fight.player().pos.y), 500.0f - c.speed, 1e-3);
  }
  // Driven and running without a run speed, he goes on at the walking speed.
  PadFight fight;
  WalkEast decision;
  // Asks for a run that has no speed of its own, so the step along x is the walking 6.0.
  decision.run = true;
  fight.decision = &decision;
  fight.data.walk_speed = static_cast<std::int32_t>(f32(6.0f));
  fight.follow().run_speed = 0;
  MemberAi& ai = fight.party_ai.member_ais[PadFight::kPlayer];
  ai.auto_drive = 1;
  ai.id = 1;
  const ps2f::Vec4 before = fight.player().pos;
  fight.step(200);
  EXPECT_NEAR(std::bit_cast<float>(fight.player().pos.x) - std::bit_cast<float>(before.x), 6.0f, 1e-3f);
}

TEST(CorylStep, FirstPersonWithPresetOneHidesHimAndTurnsHimWithTheView) {
  PadFight fight;
  fight.host.mode = 1;
  fight.host.selector = 1;
  // A heading unlike the view's, so the later match can only come from the step turning him.
  fight.follow().rot.z = f32(0.5f);
  fight.player().motion_flags |= coryl::kShownBit;
  fight.step();
  EXPECT_NE(fight.player().motion_flags & coryl::kHiddenBit, 0u);
  EXPECT_EQ(fight.follow().fade_base, 0u);
  EXPECT_EQ(fight.follow().fade_shown, 0u);
  EXPECT_EQ(fight.follow().rot.z, fight.view.view_heading());
  // Only the preset changes and the mode stays 1, so the preset alone decides whether he is
  // hidden.
  fight.host.selector = 0;
  fight.step();
  EXPECT_EQ(fight.player().motion_flags & coryl::kHiddenBit, 0u);
}

TEST(CorylStep, EveryFrameTellsWhereHeStandsAndHisChainStep) {
  PadFight fight;
  fight.step();
  const std::vector<std::uint8_t> kinds = fight.host.kinds();
  EXPECT_EQ(count(kinds, 51), 1u);
  EXPECT_EQ(count(kinds, 52), 1u);
  EXPECT_EQ(fight.view.look.z, f32(140.0f));
}

// A slot the step cannot work on stops the program: one past the scene, or one whose
// parameters are a foe's shared block held by another slot.
TEST(CorylStepDeathTest, ASlotPastTheSceneOrAnUnlentSharedBlockStops) {
  {
    PadFight fight;
    // Built by hand because PadFight::step() takes no slot, and this check has to pass slot 9.
    CorylCx cx{fight.tables, fight.data, fight.scene, fight.party, fight.party_ai, fight.rand, fight.host};
    CorylFrame frame{fight.input, fight.status, fight.view};
    EXPECT_DEATH((void)coryl::step(cx, frame, 9), "scene slot 9 past the scene");
  }
  PadFight fight;
  Chara foe = Chara::new_foe(testkit::sample_foe(0x01));
  // Marks the foe's block as held by another slot; stepping him directly then writes parameters
  // that nobody has lent him.
  foe.foe()->shared.state = SharedState::Elsewhere;
  fight.scene.slots[PadFight::kPlayer] = foe;
  EXPECT_DEATH((void)fight.step(), "a shared param written without Scene::lend");
}

// 100,000 frames of a random pad, with attacks, skills, downs and returns ordered at
// random: the player's state, act and HP never leave their ranges.
TEST(CorylSoak, ARandomPadKeepsHisStateActAndHpInTheirRanges) {
  // The soak returns an optional, and an empty one means that no range was broken in the 100,000
  // frames.
  EXPECT_EQ(testkit::player_soak(100000, 17), std::nullopt);
}

}  // namespace coryl_frame_test
}  // namespace tovel::battle

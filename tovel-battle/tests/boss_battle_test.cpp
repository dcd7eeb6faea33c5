#include <set>

#include <gtest/gtest.h>

#include "support/boss_battle.h"
#include "support/member_battle.h"

namespace tovel::battle::testkit {
namespace {

TEST(BossBattle, EveryHashedComponentChangesOverTheGoldenRun) {
  const auto frames = run_boss_scenario("boss-stub", 300, 0);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 300u);
  for (std::size_t i = 0; i < kBossBattleParts; ++i) {
    SCOPED_TRACE(kBossBattlePartNames[i]);
    std::size_t changes = 0;
    for (std::size_t n = 1; n < frames->size(); ++n) {
      changes += (*frames)[n].hash.parts[i] != (*frames)[n - 1].hash.parts[i];
    }
    EXPECT_GT(changes, 0u);
  }
}

TEST(BossBattle, TheStubFightRunsItsWholeScript) {
  BossBattle b(0);
  std::size_t spawned = 0, cues = 0, numbers = 0;
  bool stunned = false;
  std::uint8_t selectors = 0;
  for (int n = 0; n < 300; ++n) {
    b.step();
    for (const std::string& line : b.transcript()) {
      spawned += line.starts_with("command 7 ") ? 1 : 0;
      cues += line.starts_with("command 3 ") ? 1 : 0;
      numbers += line.starts_with("command 19 ") ? 1 : 0;
    }
    stunned = stunned || b.body(kBossSlot).part.stun != 0;
    selectors |= static_cast<std::uint8_t>(1u << b.fight.camera.borrow()->camera.selector);
  }
  // Objects every 20 frames and a cue timer every 50 on both bodies, each timer's cue
  // once; a blow every 70 frames on each; a stun and camera cuts on the timer's script.
  EXPECT_EQ(spawned, 2u * (15 + 6));
  EXPECT_EQ(cues, 2u * 6);
  EXPECT_EQ(numbers, 2u * 4);
  EXPECT_TRUE(stunned);
  EXPECT_EQ(selectors & 0x0E, 0x0E);
  // The second body was begun each frame as the first's sub-body.
  EXPECT_EQ(b.body(kBossSlot).sub_bodies, std::vector<Slot>{BossBattle::kSecondBody});
  EXPECT_EQ(b.body(BossBattle::kSecondBody).output.position, b.fight.scene.at(BossBattle::kSecondBody).pos);
}

TEST(BossBattle, TheSeedAndTheScenarioNameChooseTheRun) {
  const auto first = run_boss_scenario("boss-stub", 120, 0);
  const auto other = run_boss_scenario("boss-stub", 120, 5);
  ASSERT_TRUE(first && other);
  EXPECT_NE((*first)[60].hash, (*other)[60].hash);
  EXPECT_FALSE(run_boss_scenario("foes", 10, 0));
}

TEST(BossBattle, TheScriptedRunsDependOnTheirSeed) {
  struct Case {
    const char* name;
    std::uint32_t frames;
  } kCases[] = {{"vorrakh", 3600}, {"duskel-messages", 600}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto first = run_boss_scenario(c.name, c.frames, 0);
    const auto other = run_boss_scenario(c.name, c.frames, 7);
    ASSERT_TRUE(first && other);
    std::size_t differing = 0;
    for (std::size_t n = 0; n < first->size(); ++n) differing += (*first)[n].hash == (*other)[n].hash ? 0 : 1;
    EXPECT_GT(differing, 0u);
  }
  // The members' fight draws from its random source.
  const auto members = run_member_scenario("members", 400, 0);
  const auto seeded = run_member_scenario("members", 400, 7);
  ASSERT_TRUE(members && seeded);
  EXPECT_NE(*members, *seeded);
}

TEST(BossBattle, ThePatternFightCastsThroughItsCodesAndLendsTheSecondBodyBack) {
  BossBattle b(0, true);
  std::size_t casts = 0;
  std::set<std::int16_t> acts, second_acts;
  for (int n = 0; n < 600; ++n) {
    b.step();
    for (const std::string& line : b.transcript()) casts += line.starts_with("command 16 ") ? 1 : 0;
    // No lending leaves a body out of its slot, nor its own system out of its list.
    for (const Slot s : {kBossSlot, BossBattle::kSecondBody}) {
      ASSERT_TRUE(b.fight.scene.at(s).foe()->boss) << "frame " << n << " slot " << s;
    }
    ASSERT_EQ(b.body(BossBattle::kSecondBody).systems.size(), 3u);
    EXPECT_EQ(b.body(BossBattle::kSecondBody).systems[1].first, 2) << "the own system back at the def's place";
    acts.insert(b.body(kBossSlot).part.act);
    second_acts.insert(b.body(BossBattle::kSecondBody).part.act);
  }
  // Code 9 casts on one member and code 12 on the three, again and again.
  EXPECT_GT(casts, 8u);
  // The second body is handed the acts the first takes.
  for (const std::int16_t a : {0, 7, 16}) {
    EXPECT_TRUE(acts.contains(a)) << a;
    EXPECT_TRUE(second_acts.contains(a)) << a;
  }
}

}  // namespace
}  // namespace tovel::battle::testkit

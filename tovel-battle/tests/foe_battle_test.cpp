/*
 * Steps a scripted fight frame by frame and checks it through its running tally, the hash taken of
 * each frame, and the text lines those hashes are written as. Some tests drive a FoeBattle with
 * step() and read it afterwards; others call run_scenario, which gives one hash per frame, or
 * nothing for a name it does not know. A hash is kept in parts, so a difference can be traced to a
 * named component.
 */
#include <gtest/gtest.h>

#include "support/float_bits.h"
#include "support/foe_battle.h"

namespace tovel::battle::testkit {
namespace {

// A state becomes one bit of a 16-bit mask: state 3 is 8, state 9 is 512. The cast would cut a
// state above 15 down to 0.
constexpr std::uint16_t seen(std::uint16_t state) { return static_cast<std::uint16_t>(1u << state); }

TEST(FoeBattle, TheFoesOfTheScriptedRunLiveTheirWholeFight) {
  FoeBattle b({});
  for (int n = 0; n < 600; ++n) b.step();
  const BattleTally& t = b.tally();
  // Every foe spawns, chases, dies and is slain; foes attack and flinch; the party hits
  // back and the foes' blows land; all six are removed by the end.
  for (Slot s = FoeBattle::kParty; s < FoeBattle::kParty + 6; ++s) {
    SCOPED_TRACE(s);
    for (std::uint16_t state : {3, 8, 9}) {
      SCOPED_TRACE(state);
      EXPECT_NE(t.states_seen[s] & seen(state), 0);
    }
    EXPECT_FALSE(b.states[s].present());
    EXPECT_FALSE(b.scene.contains(s));
  }
  std::uint16_t any = 0;
  // Attacks and flinches are asked of the foes together, since no single foe has to do either.
  for (std::uint16_t s : t.states_seen) any |= s;
  EXPECT_NE(any & seen(6), 0) << "nobody attacked";
  EXPECT_NE(any & seen(7), 0) << "nobody flinched";
  EXPECT_EQ(t.removed, 6u);
  EXPECT_GT(t.party_hits, 0u);
  EXPECT_GT(t.strikes_landed, 0u);
  EXPECT_GT(t.party_hp_lost, 0);
}

TEST(FoeBattle, EveryHashedComponentChangesOverTheGoldenRun) {
  const auto hashes = run_scenario("foes", 600, 0);
  ASSERT_TRUE(hashes);
  ASSERT_EQ(hashes->size(), 600u);
  for (std::size_t i = 0; i < kBattleParts; ++i) {
    SCOPED_TRACE(kBattlePartNames[i]);
    std::size_t changes = 0;
    // Counting starts at the second hash because the first has no predecessor.
    for (std::size_t n = 1; n < hashes->size(); ++n) changes += (*hashes)[n].parts[i] != (*hashes)[n - 1].parts[i];
    EXPECT_GT(changes, 0u);
  }
}

TEST(FoeBattle, TheSeedAndTheScenarioNameChooseTheRun) {
  const auto first = run_scenario("foes", 200, 0);
  const auto again = run_scenario("foes", 200, 0);
  const auto other = run_scenario("foes", 200, 7);
  ASSERT_TRUE(first && again && other);
  EXPECT_EQ(*first, *again);
  EXPECT_NE(*first, *other);
  EXPECT_FALSE(run_scenario("nobody", 10, 0));
}

TEST(FoeBattle, AWrappingFieldChangesNothingWhileTheFightStaysInsideIt) {
  FoeBattle flat({}), wrapping({.wraps = true});
  for (int n = 0; n < 300; ++n) {
    flat.step();
    wrapping.step();
    ASSERT_EQ(flat.hash(), wrapping.hash()) << "frame " << n;
  }
  // Across the edge a point's image comes back a lap away.
  const ps2f::Vec4 past{f32(24500.0f), f32(-24100.0f), 0, ps2f::kOne};
  // A lap is 48000.0 on both axes: 24500.0 less a lap is -23500.0, and -24100.0 plus a lap is
  // 23900.0.
  EXPECT_EQ(wrapping.world.near_point(past), (ps2f::Vec4{f32(-23500.0f), f32(23900.0f), 0, ps2f::kOne}));
}

TEST(FoeBattle, KeptLinesNameTheComponentsThatDiffer) {
  BattleHash a, b;
  a.parts = {1, 2, 3, 4, 5};
  b = a;
  b.parts[1] = 9;
  b.parts[4] = 9;
  EXPECT_EQ(differing_battle_parts(battle_line(3, a), battle_line(3, b)),
            (std::vector<std::string>{"states", "events"}));
  EXPECT_EQ(differing_battle_parts(battle_line(3, a), battle_line(4, a)), std::vector<std::string>{"the frame number"});
  EXPECT_EQ(differing_battle_parts("frame 3 x", battle_line(3, a)), std::vector<std::string>{"the line's form"});
  EXPECT_TRUE(differing_battle_parts(battle_line(3, a), battle_line(3, a)).empty());
}

TEST(FoeBattle, FoesTakenOutComeBackWhenTheFightRespawnsThem) {
  FoeBattle b({.foes = 3, .respawn_after = 20});
  for (int n = 0; n < 900; ++n) b.step();
  // Three foes account for at most three first removals, so a fourth proves that one came back.
  EXPECT_GT(b.tally().removed, 3u) << "no respawned foe fought and fell again";
}

}  // namespace
}  // namespace tovel::battle::testkit

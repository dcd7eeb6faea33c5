#include <gtest/gtest.h>

#include "support/full_battle.h"

namespace tovel::battle {
namespace full_battle_test {

using testkit::FullBattle;

// The scripted fight's 600 frames reach every part it is there to show.
TEST(FullBattle, TheScriptReachesEveryPartOfTheFight) {
  FullBattle fight({});
  for (int n = 0; n < 600; ++n) fight.step();
  const testkit::FullTally& t = fight.tally();
  EXPECT_GE(t.player_blows, 3u) << "his swings strike on their hit frames";
  EXPECT_GT(t.member_blows, 0u);
  EXPECT_GT(t.removed, 0u) << "foes are taken out";
  EXPECT_EQ(t.items_used, 2u) << "the heal and the revival";
  EXPECT_EQ(t.revived, 1u);
  EXPECT_GT(t.engaged, 0u);
  EXPECT_GT(t.engage_started, 0u) << "the party AI drives him through the engage request";
  EXPECT_GT(t.player_hp_lost, 0) << "the foes' own blows hit him";
  EXPECT_EQ(t.drained, 1u) << "his drain takes one foe";
  EXPECT_GT(t.party_hp_lost, 0) << "party " << t.party_hp_lost << " removed " << t.removed << " member blows " << t.member_blows << " launches " << t.foe_launches;
  for (const int act : {0, 5, 6, 15, 16, 17, 18}) EXPECT_NE(t.acts_seen & (1u << act), 0u) << "act " << act;
}

TEST(FullBattle, TwoRunsGiveTheSameFrames) {
  FullBattle a({}), b({});
  for (int n = 0; n < 600; ++n) {
    a.step();
    b.step();
    ASSERT_EQ(a.hash(), b.hash()) << "frame " << n;
  }
}

// 100,000 frames of a random pad over the script, foes coming back: the player's state,
// act and HP never leave their ranges.
TEST(FullBattleSoak, ARandomPadKeepsThePlayerInRange) {
  EXPECT_EQ(testkit::full_soak(100000, 23), std::nullopt);
}

}  // namespace full_battle_test
}  // namespace tovel::battle

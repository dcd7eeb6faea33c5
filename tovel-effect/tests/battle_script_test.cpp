// The scripted battle whose frames the golden file keeps: every cast, hit and number it
// names starts, and its frames change as the effects run.
#include <gtest/gtest.h>

#include <set>

#include "battle_script.h"

namespace tovel::test {
namespace {

TEST(BattleScript, StartsFourCastsTenHitsAndTwentyNumbers) {
  const BattleRun run = run_battle(120);
  ASSERT_EQ(run.frames.size(), 120u);
  EXPECT_EQ(run.casts, 4u);
  EXPECT_EQ(run.hits, 10u);
  EXPECT_EQ(run.numbers, 20u);
  // Every spell frame of the four casts up to its release (or the run's end) went to a
  // system.
  EXPECT_EQ(run.handled, 82u + 82u + 90u + 80u);
  // Each part moves over the battle, and no two frames hash alike while it runs.
  std::set<std::uint64_t> wholes;
  for (std::size_t i = 0; i < kBattleParts; ++i) {
    SCOPED_TRACE(kBattlePartNames[i]);
    std::set<std::uint64_t> seen;
    for (const BattleFrame& f : run.frames) seen.insert(f.parts[i]);
    EXPECT_GT(seen.size(), 10u);
  }
  for (const BattleFrame& f : run.frames) wholes.insert(f.whole());
  EXPECT_EQ(wholes.size(), run.frames.size());
}

TEST(BattleScript, TwoRunsGiveTheSameLines) {
  const BattleRun a = run_battle(40), b = run_battle(40);
  for (std::uint32_t n = 0; n < 40; ++n) EXPECT_EQ(battle_line(n, a.frames[n]), battle_line(n, b.frames[n]));
}

}  // namespace
}  // namespace tovel::test

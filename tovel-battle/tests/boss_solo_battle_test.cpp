// The two single-body fights run whole: every act reached, from set-up through the
// super or expert list and the drain to the defeat and the body's stop.
#include <gtest/gtest.h>

#include <set>

#include "support/solo_battle.h"

namespace tovel::battle::testkit {
namespace {

TEST(SoloBattle, EachFightReachesEveryActAndStopsAfterItsDefeat) {
  struct Case {
    const char* name;
    std::uint16_t number;
    std::set<std::int16_t> acts;
  };
  const Case kCases[] = {
      {"vorrakh", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 16, 17, 18}},
      {"veyla", 5, {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 16, 18, 20, 21, 22, 23, 24}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloBattle b(c.number, 0);
    std::uint32_t stopped = 0;
    bool took_second_list = false;
    for (std::uint32_t n = 1; n <= 3600; ++n) {
      b.step();
      took_second_list = took_second_list || b.body().part.pattern_set == 2;
      if (stopped == 0 && b.body().part.hold != 0) stopped = n;
    }
    EXPECT_EQ(b.acts(), c.acts);
    EXPECT_TRUE(took_second_list);
    EXPECT_EQ(b.body().part.pattern_set, 3);
    EXPECT_NE(stopped, 0u);
    EXPECT_FALSE(b.fight.scene.contains(kBossSlot));
  }
}

}  // namespace
}  // namespace tovel::battle::testkit

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>
#include <vector>

#include "support/battle_kit.h"
#include "support/zenthra_battle.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/fight.h"

namespace tovel::battle {
namespace {

using testkit::ZenthraBattle;

// The attack acts each fight reaches in the harness's 3600 frames. The third fight's
// cast (act 20) follows only a shower at the top level with the core below 70 % of its
// health, which this party never brings about in time; the cast's own tests run it.
TEST(ZenthraAttacks, EachFightReachesEveryAttackItHasIn3600Frames) {
  struct Case {
    std::uint8_t fight;
    std::set<std::int16_t> attacks;
  } kCases[] = {
      {0, {3, 4, 5}},
      {1, {3, 4, 5, 6}},
      {2, {3, 4, 5, 6}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int{c.fight});
    ZenthraBattle b(c.fight, 0);
    b.record = false;
    for (int i = 0; i < 3600; ++i) b.step();
    std::set<std::int16_t> reached;
    for (std::int16_t a : b.acts()) {
      if (c.attacks.contains(a)) reached.insert(a);
    }
    std::string all;
    for (std::int16_t a : b.acts()) all += std::to_string(a) + " ";
    EXPECT_EQ(reached, c.attacks) << all;
  }
}

}  // namespace
}  // namespace tovel::battle

#include <gtest/gtest.h>

#include <map>

#include "support/zenthra_battle.h"

namespace tovel::battle {
namespace {

using testkit::ZenthraBattle;

// Fights 1 to 3 on several draws, with their Mobble lists and without: no act but the
// idle act and the defeat's last step holds the body longer than 600 frames.
TEST(ZenthraSoak, EveryActIsLeftWithin600FramesWhateverTheDrawsAndLists) {
  for (std::uint8_t fight : {0, 1, 2}) {
    for (std::uint32_t seed : {1u, 7u, 42u}) {
      for (bool lists : {true, false}) {
        SCOPED_TRACE(testing::Message() << "fight " << int{fight} << " seed " << seed << " lists " << lists);
        ZenthraBattle b(fight, seed);
        b.record = false;
        if (!lists) {
          b.fight.combat.zenthra_mobble_lists.clear();
          b.fight.combat.zenthra_mobble_lists_2.clear();
          b.fight.combat.zenthra_mobble_lists_3.clear();
        }
        std::int16_t act = 0;
        std::uint32_t since = 0, longest = 0;
        for (std::uint32_t frame = 0; frame < 3600; ++frame) {
          b.step();
          const BossPart& p = b.body().part;
          if (p.act != act) {
            act = p.act;
            since = 0;
          } else if (act != 0 && !(act == 14 && p.hold != 0)) {
            longest = std::max(longest, ++since);
          }
        }
        EXPECT_LT(longest, 600u);
      }
    }
  }
}

}  // namespace
}  // namespace tovel::battle

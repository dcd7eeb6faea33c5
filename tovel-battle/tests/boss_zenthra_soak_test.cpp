#include <gtest/gtest.h>

#include <map>

#include "support/zenthra_battle.h"
#include "tovel/battle/boss/zenthra/fight.h"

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

namespace tovel::battle {
namespace {

// Two runs of each of fights 1 to 3, 21,600 frames in all, the third casting the ball
// after each shower or storm, its first cast of the first run into a full pool:
// every act ends, and the attacks' objects are freed.
TEST(ZenthraSoak, CastsStarsAndStormsEndEveryActAndFreeTheirObjects) {
  std::map<std::int16_t, std::uint32_t> casts;
  std::uint32_t longest = 0;
  std::uint8_t failed = 0;
  for (std::uint32_t run = 0; run < 6; ++run) {
    const auto fight = static_cast<std::uint8_t>(run / 2);
    const std::uint32_t seed = run % 2 + 1;
    SCOPED_TRACE(testing::Message() << "fight " << int{fight} << " seed " << seed);
    ZenthraBattle b(fight, seed);
    b.record = false;
    std::int16_t act = 0;
    std::uint32_t since = 0;
    bool filled = false;
    for (std::uint32_t frame = 0; frame < 3600; ++frame) {
      BossPart& part = b.body().part;
      if (run == 4 && !filled && part.act == 20 && part.act_step() == 2) {
        filled = true;
        while (part.pool.alloc(PoolBlueprint::of_type(1)) >= 0) {
        }
      }
      b.step();
      if (part.act != act) {
        // After each shower or storm the script's next turn is the cast.
        if (fight == 2 && part.act == 0 && (act == 5 || act == 6)) b.state().attack_state = 4;
        act = part.act;
        since = 0;
        ++casts[act];
      } else if (act != 0 && !(act == 14 && part.hold != 0)) {
        longest = std::max(longest, ++since);
      }
    }
    failed |= b.state().attacks.cast_failed;
    std::size_t attack_objects = 0;
    const ObjectPool& pool = b.body().part.pool;
    for (std::size_t i = 0; i < pool.size(); ++i) {
      const std::int64_t k = pool.at(i).kind;
      attack_objects += k >= 1 && k <= 3;
    }
    EXPECT_LT(attack_objects, 8u);
  }
  EXPECT_LT(longest, 1500u);
  EXPECT_GE(casts[5], 3u);
  EXPECT_GE(casts[6], 3u);
  // One cast into the full pool and at least one ball.
  EXPECT_GE(casts[20], 2u);
  EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace tovel::battle

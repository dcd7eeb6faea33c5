#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "support/zenthra_battle.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using testkit::kBossSlot;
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

namespace tovel::battle {
namespace {

// The fourth fight over 50,000 frames on one seeded source of blows: the party strikes the
// core and the body at random (the body now and then struck down before its rebirth), and
// now and then the whole party goes down until the harness brings it back. While a member stands, no act holds the body 3,000 frames; each
// fight that ends in its last fall is followed by the next seed's.
TEST(ZenthraSoak, TheFourthFightsActChangesWithin3000FramesWhileAMemberStands) {
  constexpr std::uint32_t kTotal = 50000, kLongest = 3000, kFightFrames = 12000;
  Mt19937 blows;
  std::uint32_t frames = 0, defeats = 0, falls = 0, revivals = 0, longest = 0, early_falls = 0;
  std::set<std::int16_t> acts;
  for (std::uint32_t seed = 1; frames < kTotal; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ZenthraBattle b(3, seed);
    b.record = false;
    std::int16_t act = b.body().part.act;
    std::uint32_t since = 0;
    for (std::uint32_t f = 0; f < kFightFrames && frames < kTotal; ++f, ++frames) {
      const std::uint32_t r = blows.next_u32();
      const Slot core = b.core_slot();
      if (r % 17 == 0 && b.fight.scene.contains(core) && b.fight.scene.at(core).state == 0) {
        b.land(core, 1, static_cast<std::int16_t>(50 + (r >> 8) % 300));
      }
      // The body is struck whenever it can be, and before its rebirth now and then struck
      // down outright, which it must rise from.
      const bool reborn = b.state().final_stage && b.state().final_stage->stage != 0;
      if (r % 61 == 0 && b.fight.scene.contains(kBossSlot) && b.fight.scene.at(kBossSlot).state == 0) {
        const bool outright = !reborn && (r >> 8) % 23 == 0;
        const auto blow = static_cast<std::int16_t>(10 + (r >> 8) % 40);
        b.land(kBossSlot, 1, outright ? b.fight.scene.at(kBossSlot).hp : blow);
        if (!reborn && b.fight.scene.at(kBossSlot).hp == 0) ++early_falls;
      }
      if (r % 1500 == 0) {
        for (Slot m = 0; m < 3; ++m) {
          b.fight.scene.at(m).hp = 0;
          b.fight.scene.at(m).state = 2;
        }
        ++falls;
      }
      b.step();
      const BossPart& p = b.body().part;
      acts.insert(p.act);
      if (p.act == 14 && p.hold != 0) {
        ++defeats;
        break;
      }
      bool standing = false;
      for (Slot m = 0; m < 3; ++m) {
        const std::uint16_t s = b.fight.scene.at(m).state;
        if (s == 0 || s == 5) standing = true;
      }
      if (p.act != act) {
        act = p.act;
        since = 0;
      } else if (standing) {
        longest = std::max(longest, ++since);
      }
      ASSERT_LT(since, kLongest) << "act " << act << " step " << p.act_step() << " at frame " << f;
    }
    revivals += b.revivals();
  }
  EXPECT_GT(defeats, 0u);
  EXPECT_GT(falls, 0u);
  EXPECT_GT(revivals, 0u);
  EXPECT_GT(early_falls, 0u);
  for (const std::int16_t a : {1, 3, 4, 6, 14, 20, 21, 22, 23, 24}) EXPECT_TRUE(acts.contains(a)) << "act " << a;
  RecordProperty("longest", static_cast<int>(longest));
}

}  // namespace
}  // namespace tovel::battle

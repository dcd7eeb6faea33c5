// Ulvareth's seeds in the first form's fight: a throw over a hole, the landings and the
// spins' damping, the countdown's display and its pause, the chain of bursts in list
// order, a seed destroyed before its burst, and the damage guard.
#include <gtest/gtest.h>

#include <variant>

#include "first_fight.h"
#include "tovel/battle/boss/ulvareth/seed.h"
#include "tovel/battle/boss/ulvareth/small.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::FirstFight;
using testkit::pt;
using namespace ulvareth;

// Reads the last field of each Kind37 command in the order sent, so the result has one entry per
// mark shown and is empty when none was.
std::vector<std::int32_t> countdown_marks(const Commands& commands) {
  std::vector<std::int32_t> out;
  for (const BattleCommand& c : commands) {
    if (const auto* m = std::get_if<cmd::Kind37>(&c)) out.push_back(m->last);
  }
  return out;
}

TEST(UlvarethSeed, ASeedOverAHoleSinksAwayWithoutBurstingOrHitting) {
  FirstFight f({15, 0, 2, 600, -1});
  // Widened so far that the throws come down over the hole and no seed finds ground to root in.
  f.ground.hole_half = 100000.0f;
  bool burst = false, struck = false;
  for (int i = 0; i < 600; ++i) {
    f.frame();
    // Latched on each frame, because a burst that began and ended within the 600 frames would not
    // show in the act at the end.
    burst = burst || f.seed_part(0).act == seed::kBurstAct;
    struck = struck || !f.ctx.notes.empty();
    f.ctx.notes.clear();
    f.ctx.commands.clear();
  }
  // Without this check the test would also pass if no seed were ever thrown.
  EXPECT_GT(f.ground.rays, 0u) << "the seeds reached the ground";
  EXPECT_FALSE(burst);
  EXPECT_FALSE(struck);
  EXPECT_EQ(f.seeds_out(), 0u) << "every thrown seed faded away";
  EXPECT_EQ(f.seed_state(0).sinking, 0);
}

TEST(UlvarethSeed, LandingSlowerThan32RootsFasterBouncesAtHalfSpeedAndSmallSpinsStop) {
  // A bounce keeps four fifths of the spin, rounded down, and a result of 15 becomes 0 while 16
  // stands: 0x1000 is 4096 and gives 3276, or 0xCCC, 19 gives 15 and stops, and 20 gives 16.
  struct Case {
    const char* name;
    float fall;
    std::uint16_t spin;
    bool roots;
    std::uint16_t spin_after;
  } kCases[] = {
      {"falling 31.0 roots", -31.0f, 0x1000, true, 0},
      {"falling 33.0 bounces", -33.0f, 0x1000, false, 0xCCC},
      {"a spin of 19 damps to 15 and stops", -40.0f, 19, false, 0},
      {"a spin of 20 damps to 16 and goes on", -40.0f, 20, false, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FirstFight f({2, 600, -1});
    f.root(0, pt(0.0f, 900.0f, 60.0f));
    BossPart& p = f.seed_part(0);
    // root() has planted the seed, so the throw is set again by hand, followed by the fall, spin
    // and height that the single frame below works on.
    p.set_act(f.ctx, seed::kThrowAct, 3, false);
    p.act_vector = pt(0.0f, 0.0f, c.fall);
    f.seed_state(0).spin_x = c.spin;
    f.scene.at(f.seed_slot(0)).pos = pt(0.0f, 900.0f, 60.0f);
    f.frame();
    BossPart& after = f.seed_part(0);
    EXPECT_EQ(after.act, c.roots ? seed::kRootAct : seed::kThrowAct);
    // Only a bounce has a speed and a spin to compare. A fall of -33.0 turns into 16.5 up, less
    // 4.0, so 12.5 is expected. The rooting case's spin_after goes unread.
    if (!c.roots) {
      // Half the fall back up, less this frame's gravity.
      EXPECT_EQ(after.act_vector.z, ps2f::sub(ps2f::mul(f32(-0.5f), f32(c.fall)), f32(4.0f)));
      EXPECT_EQ(f.seed_state(0).spin_x, c.spin_after);
    }
  }
}

TEST(UlvarethSeed, TheCountdownShowsFiveFirstAndOneLastThenBursts) {
  FirstFight f({2, 600, -1});
  f.frame();
  f.root(0, pt(0.0f, 900.0f, 50.0f));
  std::vector<std::int32_t> shown;
  // Stops once the seed leaves the root act; the bound of 200 ends the loop if it never does.
  // Clearing before each frame keeps a mark from being collected twice.
  for (int i = 0; i < 200 && f.seed_part(0).act == seed::kRootAct; ++i) {
    f.ctx.commands.clear();
    f.frame();
    for (const std::int32_t s : countdown_marks(f.ctx.commands)) shown.push_back(s);
  }
  ASSERT_EQ(shown.size(), 151u) << "150 frames counting and the one that bursts";
  EXPECT_EQ(shown.front(), 5);
  // Index 149 is the last counting frame. Entry 150 comes from the frame that bursts, and its
  // value is not checked.
  EXPECT_EQ(shown[149], 1);
  EXPECT_EQ(f.seed_part(0).act, seed::kBurstAct);
}

TEST(UlvarethSeed, PausedSeedsKeepTheirMarkWithoutCountingOrBursting) {
  FirstFight f({2, 600, -1});
  f.frame();
  f.root(0, pt(0.0f, 900.0f, 50.0f));
  f.form().seeds_paused = 1;
  std::size_t marks = 0, images = 0;
  // 400 frames is well over the 150 that a running countdown lasts, so a seed that still counted
  // would have left the root act by the end.
  for (int i = 0; i < 400; ++i) {
    f.ctx.commands.clear();
    f.frame();
    marks += countdown_marks(f.ctx.commands).size();
    for (const BattleCommand& c : f.ctx.commands) images += std::holds_alternative<cmd::Kind30>(c) ? 1 : 0;
  }
  EXPECT_EQ(marks, 400u);
  EXPECT_EQ(images, 0u) << "no after-images while paused";
  EXPECT_EQ(f.seed_part(0).act, seed::kRootAct);
  EXPECT_EQ(f.seed_state(0).countdown, seed::kCountdown);
}

TEST(UlvarethSeed, TheChainSetsOffLaterSeedsInTheSameFrameAndNeverTheBurstingOne) {
  FirstFight f({2, 600, -1});
  f.frame();
  // Seeds 0, 1 and 2 stand in a row 100 apart, and seed 3 stands 2800 from the nearest of them.
  for (std::size_t i = 0; i < 3; ++i) f.root(i, pt(100.0f * static_cast<float>(i), 900.0f, 50.0f));
  f.root(3, pt(3000.0f, 900.0f, 50.0f));
  // A spent countdown makes seed 1 go first, which leaves one neighbour before it in the list and
  // one after it.
  f.seed_state(1).countdown = 0;
  std::size_t guard = 0;
  while (f.seed_part(1).act_step() < 2 && guard++ < 100) f.frame();
  ASSERT_EQ(f.seed_part(1).act, seed::kBurstAct);
  // Seed 2 comes after seed 1 and began its burst in the same frame; seed 0 waits for
  // its own step in the next.
  EXPECT_EQ(f.seed_part(2).act, seed::kBurstAct);
  EXPECT_EQ(f.seed_part(2).act_step(), 1);
  EXPECT_EQ(f.seed_part(0).act, seed::kBurstAct);
  EXPECT_EQ(f.seed_part(0).act_step(), 0);
  EXPECT_EQ(f.seed_part(3).act, seed::kRootAct) << "too far away";
  for (int i = 0; i < 60; ++i) f.frame();
  // Seeds 0 and 2 burst beside seed 1 as well, and their chains must not set it off again.
  EXPECT_EQ(f.seed_part(1).hold, 1) << "seed 1 burst once and went dormant";
  EXPECT_EQ(f.seed_part(3).act, seed::kRootAct) << "the others' chains did not reach it either";
}

TEST(UlvarethSeed, ADestroyedSeedShrinksAwayWithoutItsChainOrItsBlow) {
  FirstFight f({2, 600, -1});
  f.frame();
  f.root(0, pt(0.0f, 900.0f, 50.0f));
  // At 50 apart this neighbour is closer than the 100 at which the chain test sees a burst spread,
  // so its staying rooted shows that no chain ran.
  f.root(1, pt(50.0f, 900.0f, 50.0f));
  f.hit_seed(0, 1, 100);
  EXPECT_EQ(f.seed_part(0).act, seed::kDyingAct);
  EXPECT_EQ(f.scene.at(f.seed_slot(0)).hp, 0);
  bool struck = false;
  for (int i = 0; i < 60; ++i) {
    f.frame();
    struck = struck || !f.ctx.notes.empty();
    f.ctx.notes.clear();
  }
  EXPECT_EQ(f.seed_part(0).hold, 1);
  EXPECT_FALSE(struck);
  EXPECT_EQ(f.seed_part(1).act, seed::kRootAct) << "its neighbour was not set off";
}

TEST(UlvarethSeed, TheDamageGuardHoldsASeedAtHalfItsValue) {
  // The guard cuts a hit to a fifth and then keeps hp from falling under half of 40. A hit of 100
  // takes 20 from 30, and the 10 left is raised to 20; a hit of 50 takes 10 from 40 and leaves 30,
  // above the floor.
  struct Case {
    const char* name;
    bool tough;
    std::int16_t hp, amount, left;
    std::int16_t act;
  } kCases[] = {
      {"100 on 30 of 40 with the guard leaves half", true, 30, 100, 20, 2},
      {"the guard takes a fifth", true, 40, 50, 30, 2},
      {"without the guard it dies", false, 30, 100, 0, seed::kDyingAct},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FirstFight f({2, 600, -1});
    f.root(0, pt(0.0f, 900.0f, 50.0f));
    f.seed_part(0).tough = c.tough ? 1 : 0;
    f.seed_part(0).act_lock = 0;
    f.scene.at(f.seed_slot(0)).hp = c.hp;
    f.hit_seed(0, 1, c.amount);
    EXPECT_EQ(f.scene.at(f.seed_slot(0)).hp, c.left);
    EXPECT_EQ(f.seed_part(0).act, c.act);
  }
}

TEST(UlvarethSeed, ABurstWithAFullPoolAnnouncesNoMarkAndStillEnds) {
  FirstFight f({2, 600, -1});
  f.frame();
  f.root(0, pt(0.0f, 900.0f, 50.0f));
  ObjectPool& pool = f.seed_part(0).pool;
  // Stardust pieces without a record stay alive when stepped, so these entries do not come free
  // during the burst and its mark finds no room.
  for (std::size_t i = 0; i < ObjectPool::kEntries; ++i) {
    (void)pool.spawn(f.ctx, 9, PoolBlueprint::of_type(27), SmallObject::carrying(kStardustType, nullptr),
                     pt(0.0f, 0.0f), {0, 0, 0, ps2f::kOne});
  }
  ASSERT_EQ(pool.live_count(), ObjectPool::kEntries);
  (void)f.take();
  f.seed_state(0).countdown = 0;
  bool announced_none = false;
  // A burst that waited for its mark to end would keep hold at 0 and run into the bound of 40
  // frames.
  for (int i = 0; i < 40 && f.seed_part(0).hold == 0; ++i) {
    f.frame();
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* o = std::get_if<cmd::ObjectSpawned>(&c); o != nullptr && o->pool_index == -1) announced_none = true;
    }
    f.ctx.commands.clear();
  }
  EXPECT_TRUE(announced_none) << "a full pool still announces the mark, with -1";
  EXPECT_EQ(f.seed_part(0).hold, 1) << "the burst did not wait for a mark it never had";
  EXPECT_EQ(f.seed_part(0).pool.live_count(), ObjectPool::kEntries);
}

}  // namespace
}  // namespace tovel::battle

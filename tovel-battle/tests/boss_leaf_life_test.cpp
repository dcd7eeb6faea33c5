/*
 * Steps Tessik's leaves frame by frame through a rig and checks them from their drop to their
 * burst or explosion. Order 24 sends a leaf down until act 22, where a fuse of 450 frames starts,
 * so most tests first bring the leaf there. A fuse that runs out either strikes Tessik into act 27
 * or is noted as missed, by way of the words of the owner that the leaves share. Order 26 takes
 * the other way: the leaves explode, and the last one to finish sends Tessik to act 28.
 */
#include <gtest/gtest.h>

#include "support/boss_parts_kit.h"
#include "tovel/battle/boss/tessik/leaf.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::LeafRig;

// Arms leaf i and steps it until it has dropped into its fuse.
void drop_leaf(LeafRig& rig, std::size_t i) {
  rig.order(i, 24);
  // The limit of 100 steps ends the wait for a leaf that does not come down, and the check after
  // the loop then reports it. ASSERT_EQ can stand here because the function returns void.
  for (int n = 0; n < 100 && rig.leaf_part(i).act != 22; ++n) rig.step_leaf(i);
  ASSERT_EQ(rig.leaf_part(i).act, 22);
}

std::vector<std::int32_t> seconds_shown(const Commands& commands) {
  std::vector<std::int32_t> out;
  for (const BattleCommand& c : commands) {
    if (const auto* k = std::get_if<cmd::Kind37>(&c)) out.push_back(k->last);
  }
  return out;
}

TEST(TessikLeaves, TheFuseBlinksFasterAndShowsItsSeconds) {
  LeafRig rig(1);
  drop_leaf(rig, 0);
  rig.fight.ctx.commands.clear();
  std::vector<std::int32_t> periods, seconds;
  std::vector<std::int32_t> fuse_at_blink;
  for (int frame = 0; frame < 452; ++frame) {
    // Fuse and direction are read before the step because the step changes both, and the new
    // period is worked out from the fuse as it was before.
    const std::int32_t fuse = rig.state(0).fuse;
    const std::int32_t before = rig.state(0).blink_direction;
    rig.step_leaf(0);
    if (rig.state(0).blink_direction != before) {
      periods.push_back(rig.state(0).blink_period);
      fuse_at_blink.push_back(fuse);
    }
    const std::vector<std::int32_t> s = seconds_shown(rig.fight.ctx.commands);
    // One second count is expected in each frame, so the index into seconds is the number of steps
    // less one.
    ASSERT_EQ(s.size(), 1u);
    seconds.push_back(s[0]);
    rig.fight.ctx.commands.clear();
  }
  // The first blink comes when the countdown of 30 has run out, with 30 x 419 / 450 = 27.
  ASSERT_GE(periods.size(), 10u);
  for (std::size_t k = 0; k < periods.size(); ++k) {
    SCOPED_TRACE(k);
    // Integer division makes the blinks faster as the fuse burns: 225 frames left give 15, and any
    // fuse below 15 gives 0, which is why the last period is 0.
    EXPECT_EQ(periods[k], fuse_at_blink[k] * 30 / 450);
    if (k > 0) {
      EXPECT_LE(periods[k], periods[k - 1]);
    }
  }
  EXPECT_EQ(periods.back(), 0);
  // The seconds are rounded up: 449 frames left show 15, 31 show 2 and 30 show 1.
  EXPECT_EQ(seconds.front(), 15);
  // 1 while 1 to 30 frames are left (frames 420 to 449), 0 from the frame it reaches 0.
  EXPECT_EQ(seconds[419], 1);
  EXPECT_EQ(seconds[448], 1);
  EXPECT_EQ(seconds[449], 0);
  EXPECT_EQ(seconds[451], 0);
  EXPECT_EQ(seconds[418], 2);
  EXPECT_EQ(rig.state(0).burst, 1);
}

TEST(TessikLeaves, EvenAndOddLeavesDropToEitherSideWithTheirClips) {
  LeafRig rig(2);
  drop_leaf(rig, 0);
  drop_leaf(rig, 1);
  // Facing 0: along x, 137.6 from the station.
  EXPECT_EQ(rig.leaf_chara(0).pos.x, f32(-137.6f));
  // The sum goes through ps2f::add, so it is formed by the battle's own float arithmetic and can
  // be compared for an exact match.
  EXPECT_EQ(rig.leaf_chara(1).pos.x, ps2f::add(f32(100.0f), f32(137.6f)));
  EXPECT_EQ(rig.leaf_chara(0).pos.y, f32(500.0f));
  EXPECT_EQ(rig.leaf_part(0).motion.name, "ANM_ex31lea0");
  EXPECT_EQ(rig.leaf_part(1).motion.name, "ANM_ex31lea1");
  EXPECT_TRUE(rig.fight.scene.contains(rig.leaves.entries[0].slot));
}

TEST(TessikLeaves, FusesStandStillWhileNobodyCanBeHurt) {
  struct Case {
    const char* name;
    std::int32_t pause;
    std::uint8_t suppress;
    bool all_down;
    bool burns;
  } kCases[] = {
      {"a fight going on", 0, 0, false, true},
      {"the boss paused", 1, 0, false, false},
      {"numbers suppressed", 0, 1, false, false},
      {"the party down", 0, 0, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LeafRig rig(1);
    drop_leaf(rig, 0);
    // The pause, the suppression and the party's state are set after the drop, so the leaf is
    // already in its fuse and the ten steps measure the fuse alone.
    rig.owner.words().pause = c.pause;
    rig.fight.ctx.suppress = c.suppress;
    if (c.all_down) {
      for (Slot s = 0; s < 3; ++s) rig.fight.scene.at(s).state = 2;
    }
    for (int n = 0; n < 10; ++n) rig.step_leaf(0);
    EXPECT_EQ(rig.state(0).fuse, c.burns ? 440 : 450);
  }
}

// A tough leaf takes a tenth: 300 costs 30 and leaves 1170. From 700 a blow of 3000 would leave
// 400, so the health is held at 600. A plain blow has no such floor: 200 less 300 ends at 0, and
// the leaf goes to act 14.
TEST(TessikLeaves, ToughLeavesLoseATenthAndNeverFallBelowHalf) {
  struct Case {
    const char* name;
    std::uint8_t tough;
    std::int16_t hp, damage, left;
    std::int16_t act;
  } kCases[] = {
      {"a plain blow", 0, 1200, 300, 900, 2},
      {"a tough blow", 1, 1200, 300, 1170, 2},
      {"a tough blow held at half", 1, 700, 3000, 600, 2},
      {"a plain blow that destroys", 0, 200, 300, 0, 14},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LeafRig rig(1);
    drop_leaf(rig, 0);
    BossPart& part = rig.leaf_part(0);
    part.act_lock = 0;
    part.tough = c.tough;
    Chara& leaf = rig.leaf_chara(0);
    leaf.hp = c.hp;
    leaf.affect_kind = 1;
    leaf.affect_amount = c.damage;
    // take_hit is given no Chara, so the context's current slot is set to the leaf before the
    // call.
    rig.fight.ctx.current = rig.leaves.entries[0].slot;
    BossSystems none;
    tessik::leaf::take_hit(rig.state(0), 9, part, none, rig.fight.ctx);
    EXPECT_EQ(leaf.hp, c.left);
    EXPECT_EQ(part.act, c.act);
  }
}

TEST(TessikLeaves, ABurstSendsTessikToAct27UnlessItIsBusy) {
  struct Case {
    const char* name;
    std::int16_t act;
    std::uint8_t stun;
    std::uint16_t hit;
    bool struck;
  } kCases[] = {
      {"idle", 0, 0, 0, true},
      {"in act 4", 4, 0, 0, false},
      {"stunned", 0, 1, 0, false},
      {"being hit", 0, 0, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LeafRig rig(1);
    drop_leaf(rig, 0);
    rig.tessik.act = c.act;
    rig.tessik.stun = c.stun;
    // A speed other than 0 shows that a strike stops Tessik and that a missed burst leaves his
    // speed alone.
    rig.tessik.speed = f32(3.0f);
    rig.fight.scene.at(testkit::kBossSlot).affect_kind = c.hit;
    // 450 steps burn the fuse down to 0 and one more is given for the burst.
    for (int n = 0; n < 451; ++n) rig.step_leaf(0);
    EXPECT_EQ(rig.state(0).burst, 1);
    EXPECT_FALSE(rig.fight.scene.contains(rig.leaves.entries[0].slot));
    EXPECT_EQ(rig.owner.words().order_leaves, c.struck ? 1 : 0);
    EXPECT_EQ(rig.owner.words().missed, c.struck ? 0 : 1);
    EXPECT_EQ(rig.tessik.act, c.struck ? 27 : c.act);
    EXPECT_EQ(rig.tessik.speed, c.struck ? 0u : f32(3.0f));
  }
}

TEST(TessikLeaves, TheLastExplodingLeafSendsTessikToAct28) {
  LeafRig rig(2);
  drop_leaf(rig, 0);
  drop_leaf(rig, 1);
  // Both leaves are ordered before either is stepped, so the first to finish is not the last and
  // act 28 has to wait for the other.
  rig.order(0, 26);
  rig.order(1, 26);
  EXPECT_EQ(rig.leaf_part(0).act, 21);
  for (int n = 0; n < 400 && rig.leaf_part(1).hold == 0; ++n) {
    rig.step_leaf(0);
    rig.step_leaf(1);
  }
  EXPECT_EQ(rig.leaf_part(0).hold, 1);
  EXPECT_EQ(rig.leaf_part(1).hold, 1);
  EXPECT_EQ(rig.tessik.act, 28);
  EXPECT_EQ(rig.owner.words().leaves_landed, 1);
  EXPECT_EQ(rig.owner.calls.back(), "act 28 from 0");
}

// With two leaves the valid indices are 0 and 1, so 2 is the first that must stop the program.
TEST(TessikLeavesDeathTest, AnIndexPastTheListOrASlotGoneStops) {
  EXPECT_DEATH(
      {
        LeafRig rig(2);
        rig.order(2, 24);
      },
      "a leaf past Tessik's leaf list");
  EXPECT_DEATH(
      {
        LeafRig rig(1);
        rig.leaf_part(0).hold = 0;
        rig.leaves.entries[0].slot = 99;
        rig.step_leaf(0);
      },
      "a leaf whose slot left the scene");
}

}  // namespace
}  // namespace tovel::battle

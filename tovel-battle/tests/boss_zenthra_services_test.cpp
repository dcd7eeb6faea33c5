/*
 * Pins the Zenthra helpers to exact results: the spline curve, the party scatter, the fractional
 * hit, the boss's hit states and the check that parts are ready. Tests that need a battle build
 * their own BossFight or CoreRig, and the table-driven ones build a new one per case, so no
 * health, act or random draw carries over. Inputs are written straight into the scene or the part,
 * the helper is called, and the same fields are read back. The fractional hit is also driven
 * through an ObjectPool, whose object reaches the party by way of its host and the ZenthraSteps
 * callbacks.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/boss_kit.h"
#include "support/boss_parts_kit.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using testkit::kBossSlot;
using testkit::pt;

// Positions and curve results are raw 32-bit words, so they are reinterpreted, not converted:
// 0x3F800000 must read as 1.0, where a numeric cast would give 1065353216.
float as_f(std::uint32_t x) { return std::bit_cast<float>(x); }

TEST(ZenthraCurve, CatmullRomRunsFromTheSecondPointToTheThird) {
  const std::array<float, 4> p{-40.0f, 12.5f, 310.0f, 7.25f};
  const auto at = [&](float t) {
    return zenthra::catmull_rom(f32(t), f32(p[0]), f32(p[1]), f32(p[2]), f32(p[3]));
  };
  // t = 0 weighs p1 alone; t = 1 leaves the console's rounding on p2.
  EXPECT_EQ(at(0.0f), f32(12.5f));
  EXPECT_NEAR(as_f(at(1.0f)), 310.0f, 310.0f * 1e-6f);
  const float mid = as_f(at(0.5f));
  // Halfway along, the inner points weigh 9/16 each and the outer ones -1/16 each: 181.40625 +
  // 2.046875 = 183.453125.
  EXPECT_NEAR(mid, 0.5625f * (12.5f + 310.0f) - 0.0625f * (-40.0f + 7.25f), 1e-3f);
}

TEST(ZenthraCurve, TheCoresSplinePointIsCatmullRomLaneByLane) {
  // The core's curve goes through the matrix product; the bits must not differ, or the
  // two fights' parts would fly apart.
  std::array<ps2f::Vec4, 4> points{pt(-312.25f, 18.0f, 505.5f), pt(41.0f, -900.75f, 350.0f),
                                   pt(640.5f, 77.125f, 612.0f), pt(-5.5f, 1200.0f, 499.0f)};
  BossFight f;
  for (float t : {0.0f, 0.03f, 0.25f, 0.5f, 0.77f, 0.99f, 1.0f}) {
    SCOPED_TRACE(t);
    // The point is returned through the scene: the call writes it to the position of the slot it
    // is given, here the boss's, which is read back below.
    zenthra::core::spline_point(f32(t), kBossSlot, f.scene, points);
    const ps2f::Vec4 got = f.boss().pos;
    EXPECT_EQ(got.x, zenthra::catmull_rom(f32(t), points[0].x, points[1].x, points[2].x, points[3].x));
    EXPECT_EQ(got.y, zenthra::catmull_rom(f32(t), points[0].y, points[1].y, points[2].y, points[3].y));
    EXPECT_EQ(got.z, zenthra::catmull_rom(f32(t), points[0].z, points[1].z, points[2].z, points[3].z));
  }
}

TEST(ZenthraScatter, EachRingPutsTheMembersAtItsRadiusAndTheirOwnHeight) {
  struct Case {
    const char* name;
    std::uint32_t ring;
    float radius;
  } kCases[] = {{"ring 0", 0, 150.0f}, {"ring 1", 1, 15.0f}, {"ring 2", 2, 15.0f}, {"ring 3", 3, 0.0f},
                {"ring 9", 9, 0.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    // Heights of 10, 20 and 30 differ so that a member given the centre's height, or another
    // member's, would show.
    for (std::size_t i = 0; i < 3; ++i) f.member(i).pos.z = f32(10.0f * static_cast<float>(i + 1));
    ps2f::Vec4 centre = pt(200.0f, -50.0f, 0.0f);
    zenthra::scatter_party(f.ctx, centre, c.ring);
    // One draw per member, even on the rings of radius 0, so the ring chosen does not shift later
    // random results.
    EXPECT_EQ(f.rand.draws, 3u);
    // The centre is passed by reference and changed: its height goes from 0 to 30, the third
    // member's. A caller that still needs the old height must keep a copy.
    EXPECT_EQ(centre.z, f32(30.0f));
    for (std::size_t i = 0; i < 3; ++i) {
      const ps2f::Vec4& p = f.member(i).pos;
      EXPECT_EQ(p.z, f32(10.0f * static_cast<float>(i + 1)));
      const float dx = as_f(p.x) - 200.0f, dy = as_f(p.y) + 50.0f;
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radius, 1e-3f);
      // With no radius the place must equal the centre bit for bit, which the tolerance above
      // would not prove.
      if (c.radius == 0.0f) {
        EXPECT_EQ(p.x, f32(200.0f));
        EXPECT_EQ(p.y, f32(-50.0f));
      }
    }
  }
}

// A pool object that strikes the party once through its host: doubled, with slot 1 chosen.
struct StrikeOnce final : PoolState {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<StrikeOnce>(*this); }
  // The object holds no data, so two of them are equal whenever their types match.
  bool same(const PoolState& other) const override { return dynamic_cast<const StrikeOnce*>(&other) != nullptr; }
  void append_words(std::vector<std::uint32_t>&) const override {}
};
bool strike_once(PoolState&, PartEffectHost& host) {
  host.inflict(1, 1);
  return false;
}

TEST(ZenthraFractionHit, ThePoolsObjectsTakeAShareOfEveryLivingMembersHealth) {
  struct Case {
    const char* name;
    std::array<std::int16_t, 3> hp;
    // Doubling comes before the minimum of 400: at 500 health the chosen slot loses 0.8 × 500 =
    // 400 and keeps 100, whereas doubling the raised 400 would take 800. Fractions are dropped:
    // 0.4 × 1001 = 400.4 takes 400. At 999 the share of 399 is raised to 400, leaving 599.
    std::array<std::int16_t, 3> left;
  } kCases[] = {
      // 0.4 × 500 = 200 is raised to 400; slot 1 chosen and doubled takes 0.8.
      {"500 each", {500, 500, 500}, {100, 100, 100}},
      {"2000 each", {2000, 2000, 2000}, {1200, 400, 1200}},
      {"a fallen member is passed over", {2000, 0, 999}, {1200, 0, 599}},
      {"1001 is 400 plain and 800 doubled", {1001, 1001, 1001}, {601, 201, 601}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    for (std::size_t i = 0; i < 3; ++i) {
      // The maximum stays at 3000 to show that the share is of current health: 2000 loses 800, not
      // the 1200 that 0.4 of the maximum would give.
      f.member(i).max_hp = 3000;
      f.member(i).hp = c.hp[i];
    }
    ObjectPool pool;
    ASSERT_EQ(pool.spawn(f.ctx, 4, PoolBlueprint::of_type(11), std::make_unique<StrikeOnce>(), pt(0, 0), pt(0, 0)), 0);
    ZenthraSteps steps;
    steps.hell = strike_once;
    // This callback turns the object's inflict call into lost health. The next test leaves it
    // unset and the same object then costs the party nothing.
    steps.hit = zenthra::hit_party_by_fraction;
    pool.step_zenthra(f.body.part, f.ctx, true, steps);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(f.member(i).hp, c.left[i]) << "member " << i;
  }
}

TEST(ZenthraFractionHit, TheCounterIsFiveAfterwardsAndAPoolWithoutTheHitStrikesNobody) {
  BossFight f;
  std::uint16_t counter = 0;
  // Called directly with false and 0, the hit still moves the counter from 0 to 5 but leaves the
  // party's health at 100.
  zenthra::hit_by_fraction(counter, f.ctx, false, 0);
  EXPECT_EQ(counter, 5u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(f.member(i).hp, 100);
  ObjectPool pool;
  pool.spawn(f.ctx, 4, PoolBlueprint::of_type(11), std::make_unique<StrikeOnce>(), pt(0, 0), pt(0, 0));
  ZenthraSteps steps;
  steps.hell = strike_once;
  pool.step_zenthra(f.body.part, f.ctx, true, steps);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(f.member(i).hp, 100);
}

TEST(ZenthraTakeHit, EachHitStateDoesWhatAZenthraPartDoes) {
  struct Case {
    const char* name;
    std::uint16_t state;
    std::int16_t amount, hp, max;
    std::uint8_t tough;
    bool answer;
    // Armour sets health to half the maximum, which can raise it: 1000 becomes 1500 of 3000. With
    // a maximum of 0 that half is 0, hence act 14. The drain cuts both values to a tenth, rounded
    // down: 20 and 25 both become 2.
    std::int16_t hp_after, max_after, act;
    std::vector<std::size_t> commands;
  } kCases[] = {
      {"armour keeps half the maximum", 1, 900, 1000, 3000, 1, true, 1500, 3000, 2, {19, 18}},
      {"armour with no maximum reaches the defeat", 1, 1000, 100, 0, 1, true, 0, 0, 14, {19, 18}},
      {"damage 0 on an empty value is a defeat", 1, 0, 0, 1000, 0, true, 0, 1000, 14, {19, 18}},
      {"a negative amount only shows its number", 1, -50, 700, 1000, 0, true, 700, 1000, 0, {19}},
      {"hit state 3 above 0 keeps the act", 3, 300, 700, 1000, 0, true, 400, 1000, 0, {19, 18}},
      {"hit state 3 to 0 is a defeat", 3, 800, 700, 1000, 0, true, 0, 1000, 14, {19, 18}},
      {"a heal stops at the maximum", 7, 500, 700, 1000, 0, false, 1000, 1000, 0, {19}},
      {"a drain leaves a tenth", 21, 0, 20, 25, 0, false, 2, 2, 0, {}},
      {"hit state 13 downs the part", 13, 0, 700, 1000, 0, false, 700, 1000, 11, {}},
      {"an unknown state does nothing", 40, 100, 700, 1000, 0, false, 700, 1000, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    Chara& me = f.boss();
    me.affect_kind = c.state;
    me.affect_amount = c.amount;
    me.hp = c.hp;
    me.max_hp = c.max;
    f.body.part.tough = c.tough;
    // Emptied so that the list compared below holds just what take_hit adds.
    f.ctx.commands.clear();
    EXPECT_EQ(zenthra::take_hit(f.body.part, f.ctx), c.answer);
    EXPECT_EQ(f.boss().hp, c.hp_after);
    EXPECT_EQ(f.boss().max_hp, c.max_after);
    EXPECT_EQ(f.body.part.act, c.act);
    std::vector<std::size_t> kinds;
    for (const BattleCommand& k : f.ctx.commands) {
      // Commands of kind 2 are left out of the comparison, so a change in them would not fail this
      // test. The order of the others does matter.
      if (command_kind(k) != 2) kinds.push_back(command_kind(k));
    }
    EXPECT_EQ(kinds, c.commands);
  }
}

TEST(ZenthraTakeHit, ItHurtsWhileThePartyIsDownAndTheStunFollowsStates5And6) {
  BossFight f;
  // State 2 on all three members is what makes party_all_down true. The hit must still land,
  // taking 1000 health to 900.
  for (std::size_t i = 0; i < 3; ++i) f.member(i).state = 2;
  ASSERT_TRUE(f.ctx.party_all_down());
  f.boss().affect_kind = 1;
  f.boss().affect_amount = 100;
  EXPECT_TRUE(zenthra::take_hit(f.body.part, f.ctx));
  EXPECT_EQ(f.boss().hp, 900);
  f.boss().affect_kind = 5;
  EXPECT_FALSE(zenthra::take_hit(f.body.part, f.ctx));
  EXPECT_EQ(f.body.part.stun, 1);
  f.boss().affect_kind = 6;
  zenthra::take_hit(f.body.part, f.ctx);
  EXPECT_EQ(f.body.part.stun, 0);
}

TEST(ZenthraPartsReady, NoMobblesPassAndEachListedOneMustBeHomeOrChanged) {
  EXPECT_TRUE(zenthra::parts_ready({}));
  testkit::CoreRig rig(1);
  rig.with_parts([&](boss::LentPart&, std::vector<boss::LentPart>& mobbles) {
    EXPECT_TRUE(zenthra::parts_ready(mobbles));
    // Changing a Mobble past the first makes the check look through the list, not just at its
    // head.
    zenthra::record_of(mobbles[2]).mode = zenthra::kLaunched;
    EXPECT_FALSE(zenthra::parts_ready(mobbles));
    // The mode is still kLaunched here; a mode_byte of 1 is enough by itself to make the part
    // count as ready.
    zenthra::record_of(mobbles[2]).mode_byte = 1;
    EXPECT_TRUE(zenthra::parts_ready(mobbles));
  });
}

}  // namespace
}  // namespace tovel::battle

/*
 * Drives the Zenthra core's functions against a scripted random source and small test rigs, then
 * checks the words, charas and notes they leave behind. Some tests call one function on bare core
 * words, such as the path maker, the form loader and the damage limit. The others start from
 * FlyingCore, a rig already past the appearance, and overwrite just the words under test before
 * they step it, lend its parts to a function or run its hit list. Scripted draws are used up in
 * order, so the path tests fix the sequence of draws as well as the results.
 */
#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/boss_parts_kit.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle {
namespace {

using testkit::CoreRig;
using testkit::f32;
using testkit::kBossSlot;
using testkit::pt;
namespace core = zenthra::core;

// A draw worth i/32 of its amount: exact in single precision.
constexpr std::uint32_t kth(std::int32_t i) { return static_cast<std::uint32_t>(i) << 26; }
// On the same scale this is a full negative draw: read as signed it is -2^31, and -2^31 / 2^31 is
// -1.
constexpr std::uint32_t kMinusOne = 0x80000000u;

TEST(ZenthraCore, NewPathTakesItsDrawsInOrderForEachVariant) {
  // Each offset is listed as the draw (i/32) and amount that make it, with the sign and
  // the sum the variant gives it; x of P1 reuses the draw r (index 1).
  struct Coord {
    std::int32_t i;
    float amount, sign, plus;
    bool magnitude;
  };
  struct Case {
    const char* name;
    // The variant is this draw modulo 3, so 3, 1 and 2 give variants 0, 1 and 2.
    std::uint32_t variant_draw;
    std::array<std::array<Coord, 3>, 3> points;
  } kCases[] = {
      {"variant 0", 3,
       {{{{{1, 650, 1, 0, true}, {2, 100, 1, 0, true}, {3, 100, 1, 0, true}}},
         {{{4, 650, 1, -100, true}, {5, 300, -1, -50, true}, {6, 100, 1, 0, true}}},
         {{{7, 450, 1, 0, false}, {8, 100, 1, 0, true}, {9, 100, 1, 0, true}}}}}},
      {"variant 1", 1,
       {{{{{1, 650, 1, 0, false}, {2, 700, -1, 0, true}, {3, 100, 1, 0, true}}},
         {{{4, 450, 1, 100, true}, {5, 100, 1, 0, true}, {6, 100, 1, 0, true}}},
         {{{7, 450, 1, -100, true}, {8, 500, -1, -50, true}, {9, 100, 1, 0, true}}}}}},
      {"variant 2", 2,
       {{{{{1, 600, 1, 0, true}, {2, 800, -1, 0, true}, {3, 100, 1, 0, true}}},
         {{{4, 650, 1, 0, false}, {5, 100, 1, 0, true}, {6, 100, 1, 0, true}}},
         {{{7, 650, 1, -100, true}, {8, 700, -1, -50, true}, {9, 100, 1, 0, true}}}}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The height draws are -2^31 each, whose amounts come out whole: 350 + 150 = 500.
    testkit::ScriptedRand rand({kMinusOne, kMinusOne, c.variant_draw, kth(1), kth(2), kth(3), kth(4), kth(5),
                                kth(6), kth(7), kth(8), kth(9)});
    CoreRig rig(1, &rand);
    // The boss stands away from the centre, so the check on path[0] can tell a curve that begins
    // at the chara's own place from one that begins at the centre.
    rig.fight.scene.at(kBossSlot).pos = pt(10.0f, 20.0f, 30.0f);
    zenthra::ZenthraCoreWords core;
    core.centre = pt(1000.0f, 0.0f);
    core::new_path(core, kBossSlot, rig.fight.ctx);
    EXPECT_EQ(core.variant, static_cast<std::int32_t>(c.variant_draw % 3));
    EXPECT_EQ(core.path[0], pt(10.0f, 20.0f, 30.0f));
    for (std::size_t p = 0; p < 3; ++p) {
      SCOPED_TRACE(p + 1);
      std::array<float, 3> want{};
      for (std::size_t a = 0; a < 3; ++a) {
        const Coord& k = c.points[p][a];
        // i/32 has a power of two below the line, so the expected value needs no rounding that
        // could differ from the code under test.
        const float v = k.amount * static_cast<float>(k.i) / 32.0f;
        want[a] = k.sign * v + k.plus;
      }
      // The start point is the centre raised by 500, its fourth lane counted with each offset.
      const ps2f::Vec4 got = core.path[p + 1];
      EXPECT_EQ(got.x, f32(1000.0f + want[0]));
      EXPECT_EQ(got.y, f32(500.0f + want[1]));
      EXPECT_EQ(got.z, f32(want[2]));
    }
    // An empty script proves that no draw was left out; a missing one would also shift the offsets
    // after it.
    EXPECT_EQ(rand.left(), 0u);
  }
}

// Shows which offsets drop the sign of their draw. With draws of -1, P1's x comes out as +600
// because its magnitude is taken, while P2's x keeps the sign and gives -650. P1's y is 500 - 800
// = -300.
TEST(ZenthraCore, TheLowestDrawMakesTheWholeAmountNegative) {
  testkit::ScriptedRand rand(std::vector<std::uint32_t>(12, kMinusOne));
  CoreRig rig(1, &rand);
  zenthra::ZenthraCoreWords core;
  core::new_path(core, kBossSlot, rig.fight.ctx);
  // -2^31 mod 3 is -2: variant 2; r is -1, so P1's x is |600 r| = 600.
  EXPECT_EQ(core.variant, 2);
  EXPECT_EQ(core.path[1].x, f32(600.0f));
  EXPECT_EQ(core.path[1].y, f32(500.0f - 800.0f));
  EXPECT_EQ(core.path[2].x, f32(-650.0f));
}

// A core flying on segment 1 of a straight curve, its Mobbles all home: no draws.
struct FlyingCore {
  // Declared before the rig because members are built in order and the rig is handed this address.
  // The script is empty, so a test on this fixture has no draws to offer.
  testkit::ScriptedRand rand{{}};
  CoreRig rig{1, &rand};
  FlyingCore() {
    zenthra::ZenthraCoreWords& s = rig.state();
    s.appearing = 0;
    s.fade = ps2f::kOne;
    s.target_mode = 2;
    // Phase 2 is where the scheduler ends after its last launch, so no Mobble goes out unless a
    // test sets the phase back to 0.
    s.launch_phase = 2;
    // As the first fight's appearance leaves it.
    s.damage_limit = 800;
    s.path = {pt(0, 0), pt(100, 0), pt(200, 0), pt(300, 0)};
  }
};

// The comparison is t > 1, not t >= 1. The last case is the nearest float above one, 1 + 2^-23,
// and is enough to move on to segment 2 and raise segment_changed.
TEST(ZenthraCore, ASegmentEndsOnlyOnceItsParameterPassesOne) {
  struct Case {
    float t;
    std::int32_t segment;
  } kCases[] = {{0.995f, 1}, {1.0f, 1}, {1.0000001f, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    FlyingCore f;
    f.rig.state().t = f32(c.t);
    f.rig.step();
    EXPECT_EQ(f.rig.state().segment, c.segment);
    EXPECT_EQ(f.rig.state().segment_changed, c.segment == 2 ? 1 : 0);
  }
}

// The curve runs from the second point to the third: t = 0 gives x 100, t = 1 gives 200 and the
// middle gives 150. The weights must also add up to exactly one, or the fourth lane would drift
// from kOne.
TEST(ZenthraCore, SplinePointWeighsTheFourPointsInTheConsolesOrder) {
  testkit::BossFight f;
  const std::array<ps2f::Vec4, 4> points{pt(0, 0), pt(100, 10), pt(200, -10), pt(300, 0)};
  struct Case {
    float t, x;
  } kCases[] = {{0.0f, 100.0f}, {1.0f, 200.0f}, {0.5f, 150.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    core::spline_point(f32(c.t), kBossSlot, f.scene, points);
    EXPECT_EQ(f.scene.at(kBossSlot).pos.x, f32(c.x));
    EXPECT_EQ(f.scene.at(kBossSlot).pos.w, ps2f::kOne);
  }
}

// The boost grows by 3000, 1500 and 1000 for types 2, 3 and 4, and only with the flag set. It is
// added to the row's health: type 3 goes from 500 to 2000, so 3700 + 2000 = 5700. Type 1 gains
// nothing, and type 5 neither grows the boost nor adds it, which leaves 1600 despite a boost of
// 700.
TEST(ZenthraCore, SetFormLoadsTheFormsRowAndGrowsTheBoost) {
  struct Case {
    const char* name;
    std::int16_t type;
    std::int32_t parity;
    std::uint8_t boost_flag;
    std::int16_t boost_before, boost_after, max_hp;
  } kCases[] = {
      {"fight 1 even", 1, 0, 1, 0, 0, 3300},
      {"fight 1 odd", 1, 1, 0, 0, 0, 3400},
      {"fight 2 without the flag", 2, 0, 0, 0, 0, 3500},
      {"fight 2 with the flag", 2, 1, 1, 0, 3000, 3600 + 3000},
      {"fight 3 with the flag", 3, 0, 1, 500, 2000, 3700 + 2000},
      {"fight 4 with the flag", 4, 1, 1, 0, 1000, 4000 + 1000},
      {"the fifth form", 5, -1, 1, 700, 700, 1600},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CoreRig rig(1);
    zenthra::ZenthraCoreWords core;
    core.boost_flag = c.boost_flag;
    core.hp_boost = c.boost_before;
    core::set_form(rig.fight.ctx, core, kBossSlot, c.type, c.parity);
    EXPECT_EQ(core.hp_boost, c.boost_after);
    EXPECT_EQ(core.form_type, c.type);
    EXPECT_EQ(rig.fight.scene.at(kBossSlot).max_hp, c.max_hp);
    EXPECT_EQ(rig.fight.scene.at(kBossSlot).hp, c.max_hp);
  }
  // The fifth form's fixed health, and a form type no fight has.
  CoreRig rig(1);
  zenthra::ZenthraCoreWords core;
  // With this flag the fifth form takes its health from final_hp instead of the table, and the
  // chara's own copy of the row is changed to match.
  core.final_hp_flag = 1;
  core.final_hp = 4321;
  core::set_form(rig.fight.ctx, core, kBossSlot, 5, -1);
  const Chara& c = rig.fight.scene.at(kBossSlot);
  EXPECT_EQ(c.hp, 4321);
  EXPECT_EQ(c.max_hp, 4321);
  EXPECT_EQ(c.foe()->row.max_hp, 4321);
  // An unknown type is still recorded, but no row is loaded, so the health set by the call before
  // stays at 4321.
  core::set_form(rig.fight.ctx, core, kBossSlot, 9, 0);
  EXPECT_EQ(core.form_type, 9);
  EXPECT_EQ(c.max_hp, 4321);
}

TEST(ZenthraCore, TheFinalStagesLimitForTheFifthFormChangesOnlyInCyclesThreeAndFour) {
  zenthra::ZenthraCoreWords core;
  core.form_type = 5;
  core.damage_limit = 1234;
  // Indexed by cycle, counted from zero. Where the function has no limit of its own it hands back
  // the 1234 already stored in the words.
  const std::int32_t kLimits[] = {1234, 1234, 1234, 3000, 900, 1234};
  for (std::int32_t cycle = 0; cycle < 6; ++cycle) {
    SCOPED_TRACE(cycle);
    core.cycle = cycle;
    EXPECT_EQ(core::damage_limit_for(core, 10000, true), kLimits[cycle]);
  }
  // The other forms by cycle, from a maximum of 10000.
  struct Case {
    std::int16_t type;
    std::array<std::int32_t, 3> limits;
  } kCases[] = {// 0.22 of 10000 in console floats truncates to 2199.
                {1, {800, 800, 800}}, {2, {2500, 2000, 2000}}, {3, {3000, 2000, 1800}}, {4, {3000, 2500, 2199}}};
  // The 2199 depends on the console's rounding toward zero. 0.22 is stored slightly low, so the
  // product falls just short of 2200 and loses its fraction; rounding to nearest would give 2200.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    core.form_type = c.type;
    for (std::int32_t cycle = 0; cycle < 3; ++cycle) {
      core.cycle = cycle;
      EXPECT_EQ(core::damage_limit_for(core, 10000, false), c.limits[static_cast<std::size_t>(cycle)]);
    }
  }
}

// Damage counts from the limit itself: 800 exposes the core and 799 does not. Cause 1 stands for
// damage and cause 2 for time. With a Mobble still out the mode stays 0, and the call only sends
// that Mobble back.
TEST(ZenthraCore, DamageOrTimeExposesTheCoreOnceEveryMobbleIsHome) {
  struct Case {
    const char* name;
    std::int16_t damage;
    std::int32_t timer;
    bool mobble_out;
    std::int32_t mode, cause;
  } kCases[] = {
      {"below both limits", 799, 2998, false, 0, 0},
      {"the damage limit", 800, 0, false, 4, 1},
      {"the time limit", 0, 3000, false, 4, 2},
      {"a Mobble still out is called back first", 800, 0, true, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FlyingCore f;
    zenthra::ZenthraCoreWords& s = f.rig.state();
    s.exposure_timer = c.timer;
    Chara& me = f.rig.fight.scene.at(kBossSlot);
    // Damage is not stored anywhere; it is the drop from hp_mark to the present health, so the
    // case sets it by lowering hp.
    me.hp = static_cast<std::int16_t>(s.hp_mark - c.damage);
    if (c.mobble_out) {
      f.rig.mobble_part(2).hold = 0;
      f.rig.mobble(2).mode = zenthra::kLaunched;
    }
    std::int16_t hp = 0;
    f.rig.with_parts([&](boss::LentPart& core, std::vector<boss::LentPart>& ms) {
      hp = core::check_exposure(core, ms, f.rig.fight.ctx);
    });
    EXPECT_EQ(hp, me.hp);
    EXPECT_EQ(f.rig.state().mode, c.mode);
    EXPECT_EQ(f.rig.state().exposure_cause, c.cause);
    if (c.mobble_out) {
      EXPECT_EQ(f.rig.mobble_part(2).act, 14);
      // The core holds kBossSlot and the Mobbles follow it, so Mobble 2 sits at kBossSlot + 3.
      // Being called back takes its health to 0.
      EXPECT_EQ(f.rig.fight.scene.at(kBossSlot + 3).hp, 0);
    }
    if (c.mode == 4) {
      // Every Mobble moved on to the next pass.
      EXPECT_EQ(f.rig.mobble(0).list_position, 1u);
      EXPECT_EQ(f.rig.state().exposure_timer, 0);
    }
  }
}

// The first launch falls on frame 60 + 31 = 91, and the next ones 31 frames apart, because a gap
// of 30 is counted in full before the launch frame. The run goes on to frame 400, well past the
// fifth launch at 215, to show that no sixth follows.
TEST(ZenthraCore, TheSchedulerWaitsSixtyFramesThenLaunchesAtMostFive) {
  FlyingCore f;
  f.rig.state().launch_phase = 0;
  std::vector<std::int32_t> launch_frames;
  for (std::int32_t frame = 1; frame <= 400; ++frame) {
    const std::int32_t before = f.rig.state().launches;
    f.rig.with_parts([&](boss::LentPart& core, std::vector<boss::LentPart>& ms) {
      core::launch_mobbles(core, ms, f.rig.fight.ctx);
    });
    if (f.rig.state().launches > before) launch_frames.push_back(frame);
  }
  // 60 frames of waiting, then a launch each time the timer has counted its gap of 30.
  EXPECT_EQ(launch_frames, (std::vector<std::int32_t>{91, 122, 153, 184, 215}));
  EXPECT_EQ(f.rig.state().launch_phase, 2);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.rig.mobble_part(i).hold, 0);
    EXPECT_EQ(f.rig.mobble(i).launched, 1);
    EXPECT_EQ(f.rig.mobble(i).mode, zenthra::kLaunched);
  }
}

// 400 frames is longer than the 215 that five launches take, so Mobbles still held at home mean
// that none was chosen, not that the wait was too short.
TEST(ZenthraCore, AFightWithoutMobbleListsLaunchesNone) {
  // The first volume's third fight has no lists: every Mobble sits out.
  testkit::ScriptedRand rand{{}};
  CoreRig rig(3, &rand);
  zenthra::ZenthraCoreWords& s = rig.state();
  s.appearing = 0;
  s.fade = ps2f::kOne;
  s.target_mode = 2;
  for (int frame = 0; frame < 400; ++frame) {
    rig.with_parts([&](boss::LentPart& core, std::vector<boss::LentPart>& ms) {
      core::launch_mobbles(core, ms, rig.fight.ctx);
    });
  }
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rig.mobble_part(i).hold, 1);
    EXPECT_EQ(rig.mobble(i).mode, zenthra::kHome);
  }
  EXPECT_EQ(rig.state().chosen, -1);
}

// An empty Mobble list counts as not idle, although no Mobble in it is busy. One Mobble in act 3
// is enough to fail the check, and so is the core itself in act 2.
TEST(ZenthraCore, AllIdleNeedsMobbles) {
  FlyingCore f;
  f.rig.with_parts([&](boss::LentPart& core, std::vector<boss::LentPart>& ms) {
    EXPECT_TRUE(core::all_idle(core, ms));
    EXPECT_FALSE(core::all_idle(core, {}));
    ms[4].body->part.act = 3;
    EXPECT_FALSE(core::all_idle(core, ms));
    ms[4].body->part.act = 14;
    core.body->part.act = 2;
    EXPECT_FALSE(core::all_idle(core, ms));
  });
}

// Cycles count from zero, so the fourth is cycle 3. Only form 5 in that cycle jumps to step 10,
// and the next run resets it; form 5 in cycle 2 and form 1 in cycle 3 both stay on step 2, so
// neither condition is enough alone.
TEST(ZenthraCore, TheFifthFormsFourthCycleSkipsTheLiftAndTheFade) {
  struct Case {
    std::int16_t type;
    std::int32_t cycle;
    std::uint16_t step;
  } kCases[] = {{5, 3, 10}, {5, 2, 2}, {1, 3, 2}};
  for (const Case& c : kCases) {
    // Packs both numbers into one label: form 5 in cycle 3 shows as 53.
    SCOPED_TRACE(c.type * 10 + c.cycle);
    FlyingCore f;
    f.rig.fight.tables.bosses[15].max_hp = 5000;
    f.rig.state().form_type = c.type;
    f.rig.state().cycle = c.cycle;
    f.rig.with_parts([&](boss::LentPart& core, std::vector<boss::LentPart>& ms) {
      core.body->part.set_act(f.rig.fight.ctx, 14, 2, true);
      core::run_act(core, ms, f.rig.fight.ctx);
      core::run_act(core, ms, f.rig.fight.ctx);
      EXPECT_EQ(core.body->part.act_step(), c.step);
      f.rig.fight.ctx.commands.clear();
      core::run_act(core, ms, f.rig.fight.ctx);
    });
    if (c.step == 10) {
      // Reset at once: the next cycle, held, in act 0.
      EXPECT_EQ(f.rig.state().cycle, c.cycle + 1);
      EXPECT_EQ(f.rig.core_part().act, 0);
      EXPECT_EQ(f.rig.core_part().hold, 1);
    } else {
      // Still fading: the effect place was lifted by 200.
      EXPECT_EQ(f.rig.state().cycle, c.cycle);
      EXPECT_EQ(f.rig.core_part().act, 14);
      EXPECT_EQ(f.rig.state().effect_place.z, f32(200.0f));
    }
  }
}

// Mode 8 withdraws the Mobbles and mode 7 brings them back. Repeating 7 must not restart the
// return, or a Mobble launched in between would be pulled home and the commands sent twice.
TEST(ZenthraCore, BringingBackTwiceChangesOnlyTheModeTheSecondTime) {
  FlyingCore f;
  f.rig.state().effects = {1, 1, 1, 0};
  f.rig.mobble_part(1).hold = 0;
  f.rig.mobble(1).mode = zenthra::kLaunched;
  BattleCtx& ctx = f.rig.fight.ctx;
  f.rig.with_parts([&](boss::LentPart& core, std::vector<boss::LentPart>& ms) {
    zenthra::set_part_mode(core, ms, ctx, 8);
    EXPECT_EQ(zenthra::record_of(ms[1]).mode, zenthra::kWithdrawn);
    zenthra::set_part_mode(core, ms, ctx, 7);
    EXPECT_EQ(zenthra::record_of(ms[1]).mode, zenthra::kReturning);
    EXPECT_EQ(zenthra::core_of(core).effects[2], 0);
    ctx.commands.clear();
    // The Mobble went out again meanwhile: a second bring-back leaves it so.
    zenthra::record_of(ms[1]).mode = zenthra::kLaunched;
    // Set by hand so that the second call has something to clear; it is the one word that call may
    // change.
    zenthra::core_of(core).fade_done = 1;
    const zenthra::ZenthraCoreWords kept = zenthra::core_of(core);
    zenthra::set_part_mode(core, ms, ctx, 7);
    EXPECT_EQ(zenthra::record_of(ms[1]).mode, zenthra::kLaunched);
    EXPECT_TRUE(ctx.commands.empty());
    zenthra::ZenthraCoreWords now = zenthra::core_of(core);
    EXPECT_EQ(now.fade_done, 0);
    // Putting the one expected difference back lets a single comparison cover all the other words,
    // including ones added to the struct later.
    now.fade_done = kept.fade_done;
    EXPECT_EQ(now, kept);
  });
}

// The reach is a square, not a circle: (-4999.5, 4999.5) is about 7070 away in a straight line and
// is still pulled. Exactly 5000 on either axis is already outside.
TEST(ZenthraCore, ThePullReachesMembersStrictlyWithin5000OnBothAxes) {
  struct Case {
    float x, y;
    bool pulled;
  } kCases[] = {{4999.0f, 0.0f, true}, {5000.0f, 0.0f, false}, {0.0f, -5000.0f, false}, {-4999.5f, 4999.5f, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    FlyingCore f;
    f.rig.fight.scene.at(1).pos = pt(c.x, c.y);
    // The other two members are parked beyond the reach, so a mark can come only from the member
    // under test.
    f.rig.fight.scene.at(0).pos = pt(9000.0f, 0.0f);
    f.rig.fight.scene.at(2).pos = pt(0.0f, 9000.0f);
    BattleCtx& ctx = f.rig.fight.ctx;
    f.rig.with_parts([&](boss::LentPart& core, std::vector<boss::LentPart>& ms) {
      core.body->part.set_act(ctx, 3, 3, true);
      core::run_act(core, ms, ctx);
    });
    // Status 5 marks the member for riv everi's pull.
    EXPECT_EQ(f.rig.fight.scene.at(1).event_mark, c.pulled ? 1 : 0);
    EXPECT_EQ(f.rig.fight.scene.at(0).event_mark, 0);
  }
}

// The even form answers to blows and the odd form to spells, and the note's magic field carries
// the parity. Bit 0x20000 alone separates the two spell cases and takes the note away. A support
// skill counts on the even form, and an index past the skill table leaves no note instead of being
// looked up.
TEST(ZenthraCore, AHitByTheFormsOwnClassLeavesNote34) {
  struct Case {
    const char* name;
    std::int16_t skill;
    std::uint32_t flags;
    std::int32_t parity;
    bool noted;
  } kCases[] = {
      {"a blow on the even form", 1, 0, 0, true},
      {"a blow on the odd form", 1, 0, 1, false},
      {"a spell of class 1 on the odd form", 5, 0x2, 1, true},
      {"a spell of class -2", 5, 0x20002, 1, false},
      {"a support skill", 5, 0x401, 0, true},
      {"a skill past the table", 900, 0, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FlyingCore f;
    // Skill 5 is rewritten for the case, so the table must hold at least six rows before the
    // write.
    if (f.rig.fight.tables.skills.size() <= 5) f.rig.fight.tables.skills.resize(6);
    f.rig.fight.tables.skills[5].flags = c.flags;
    f.rig.state().parity = c.parity;
    Chara& me = f.rig.fight.scene.at(kBossSlot);
    me.affect_kind = 1;
    me.affect_amount = 10;
    me.affect_skill = c.skill;
    BattleCtx& ctx = f.rig.fight.ctx;
    ctx.current = kBossSlot;
    systems::run_hit_list(*me.foe()->boss, ctx);
    std::size_t notes = 0;
    for (const BattleNote& n : ctx.notes) {
      if (const auto* r = std::get_if<note::ResistantShield>(&n)) {
        ++notes;
        EXPECT_EQ(r->magic, static_cast<std::uint32_t>(c.parity));
        EXPECT_EQ(r->on, Who::chara(kBossSlot));
      }
    }
    EXPECT_EQ(notes, c.noted ? 1u : 0u);
    // The note never alters the damage: health falls by the full 10 in the noted and the unnoted
    // cases alike.
    EXPECT_EQ(me.hp, f.rig.state().hp_mark - 10);
  }
}

}  // namespace
}  // namespace tovel::battle

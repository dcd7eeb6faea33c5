/*
 * Runs the Zenthra boss battle and checks its set-up, attack script, health thresholds, flinch,
 * defeat, camera framing and published anchors. Some tests step a whole ZenthraBattle for many
 * frames; others lend out the core, set the state by hand and call one routine directly. The
 * direct calls need the boss's slot made current first, and the queue is cleared after set_act so
 * that only the routine's own commands are read. Fight numbers in the code count from 0, while
 * test and case names count from 1, so "fight 2" is index 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "support/zenthra_battle.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/fight.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::kBossSlot;
using testkit::pt;
using testkit::ZenthraBattle;

// Vector components are held as raw 32-bit patterns, so they need this cast before any float
// arithmetic; comparisons against f32 can use the bits directly.
float fight_f(std::uint32_t x) { return std::bit_cast<float>(x); }

// The core out of its slot into its holder, as phase 11 leaves it, and the systems a
// step of the body sees.
zenthra::ZenthraSystems lend_core(ZenthraBattle& b) {
  zenthra::ZenthraSystems s = zenthra::take_systems(b.body().systems);
  s.core->held = boss::LentPart::take(b.fight.scene, s.core_slot, zenthra::kCoreKind);
  if (!s.core->held) ADD_FAILURE() << "no core to lend";
  return s;
}

// Reduces a queue to its effect commands, in order. A start (first word 5) gives its code.
// Anything else gives 0xFFFF in the high half and its two key bytes below, so steering key (3, 2)
// reads as 0xFFFF0302; the state being set is not kept.
std::vector<std::uint32_t> effect_codes_of(const Commands& commands) {
  std::vector<std::uint32_t> codes;
  for (const BattleCommand& c : commands) {
    const auto* e = std::get_if<cmd::EffectStart>(&c);
    if (e == nullptr) continue;
    std::uint32_t sub = 0, code = 0;
    std::memcpy(&sub, e->request.data(), 4);
    std::memcpy(&code, e->request.data() + 32, 4);
    codes.push_back(sub == 5 ? code : 0xFFFF0000u | e->request[8] << 8 | e->request[9]);
  }
  return codes;
}

// The divisor applies to the core's health and not the body's, in whole numbers: a core_max of
// 1000 would give a step of 250 with divisor 4 and 200 with divisor 5. These are the values before
// the disc's first pulse, which can replace the step.
TEST(ZenthraSetUp, EachFightGetsItsSystemsRowsAndOpening) {
  struct Case {
    std::uint8_t fight;
    std::vector<std::uint8_t> kinds;
    std::int16_t body_max;
    std::int8_t storm;
    float rate;
    std::uint32_t tint;
    std::int32_t divisor;
  } kCases[] = {
      {0, {15, 16, 17, 14}, 1300, -1, 0.26f, 0x60808080u, 4},
      {1, {15, 16, 17, 14}, 1400, 0, 0.26f, 0x70808080u, 5},
      {2, {15, 16, 17, 14}, 1400, 0, 0.25f, 0x70808080u, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.fight));
    ZenthraBattle b(c.fight, 0);
    std::vector<std::uint8_t> kinds;
    // The order matters as well as the content, since the vectors are compared element by element.
    for (const auto& [k, system] : b.body().systems) kinds.push_back(k);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(b.fight.boss().max_hp, c.body_max);
    const zenthra::ZenthraState& s = b.state();
    EXPECT_EQ(s.fight, c.fight);
    EXPECT_EQ(s.storm_variant, c.storm);
    EXPECT_EQ(s.camera_rate, f32(c.rate));
    EXPECT_EQ(s.current_rate, f32(c.rate));
    EXPECT_EQ(s.tint_attack, c.tint);
    EXPECT_EQ(s.attack_state, 1);
    EXPECT_EQ(s.figure.name, std::optional<std::string>("ANM_ex0batc0"));
    EXPECT_EQ(s.core_max, b.fight.scene.at(b.core_slot()).max_hp);
    EXPECT_EQ(s.health_step, s.core_max / c.divisor);
    EXPECT_FALSE(s.final_stage.has_value());
    EXPECT_EQ(b.disc().level, 1);
    EXPECT_EQ(b.disc().top, c.fight + 1);
    EXPECT_EQ(b.disc().active, 1);
    // The core sits in the slot after the boss's, its five Mobbles after it.
    EXPECT_EQ(b.core_slot(), kBossSlot + 1);
    // Seven slots from the boss's on: the boss, the core and five Mobbles.
    EXPECT_EQ(b.fight.scene.slot_count(), kBossSlot + 7);
    EXPECT_EQ(b.body().part.hold, 0);
    EXPECT_EQ(b.body().part.collision, c.fight == 2 ? 1 : 0);
  }
}

TEST(ZenthraSetUp, TheFourthFightHasItsPlacesAndFinalStage) {
  ZenthraBattle b(3, 0);
  std::vector<std::uint8_t> kinds;
  for (const auto& [k, system] : b.body().systems) kinds.push_back(k);
  // Kind 18 appears only in this fight, and it sits before 14, which stays last as in the other
  // three.
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{15, 16, 17, 18, 14}));
  ASSERT_TRUE(b.state().final_stage.has_value());
  EXPECT_EQ(b.state().final_stage->anchor, pt(7.0f, -1545.0f, 1000.0f));
  EXPECT_EQ(b.state().camera_rate, f32(0.13f));
  EXPECT_EQ(b.fight.boss().pos, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  // Its own frame is not built yet: it runs without stopping.
  for (int i = 0; i < 60; ++i) b.step();
}

// Only index 1 changes its step here: set-up divides by 5 and the pulse by 7, so a core_max of
// 1000 would go from 200 to 142. The other two come out with the divisor they started with.
TEST(ZenthraDisc, TheFirstPulseReleasesTheCoreAndSetsTheHealthStepByFight) {
  struct Case {
    std::uint8_t fight;
    std::int32_t divisor;
  } kCases[] = {{0, 4}, {1, 7}, {2, 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.fight));
    ZenthraBattle b(c.fight, 0);
    const Slot core = b.core_slot();
    // Stopping one step short pins the release to the 50th step: after 49 the core is still on
    // hold and the disc still active.
    for (int i = 0; i < 49; ++i) b.step();
    EXPECT_EQ(b.fight.scene.at(core).foe()->boss->part.hold, 1);
    EXPECT_EQ(b.disc().active, 1);
    b.step();
    EXPECT_EQ(b.disc().active, 0);
    EXPECT_EQ(b.fight.scene.at(core).foe()->boss->part.hold, 0);
    EXPECT_EQ(b.state().health_step, b.state().core_max / c.divisor);
  }
}

// Index 0 starts at -1 and must hold that on every one of the 3600 steps. Index 1 starts at 0, so
// it is enough that some step shows another value.
TEST(ZenthraScript, FightOnesStormVariantStaysNoneWhileFightTwosChanges) {
  ZenthraBattle one(0, 0), two(1, 0);
  bool changed = false;
  for (int i = 0; i < 3600; ++i) {
    one.step();
    two.step();
    EXPECT_EQ(one.state().storm_variant, -1);
    changed = changed || two.state().storm_variant != 0;
  }
  EXPECT_TRUE(changed);
  // Both runs reach the defeat, and every act they meet is left.
  EXPECT_TRUE(one.acts().contains(14));
  EXPECT_TRUE(two.acts().contains(14));
  EXPECT_EQ(one.body().part.hold, 1);
}

// Fixing core_max at 1000 puts seventy percent at exactly 700. Health of 700 is not below it and
// leads to state 1, while 699 is below it and leads to state 4.
TEST(ZenthraScript, FightThreesStateThreeAtTheTopComparesSeventyPercentStrictly) {
  struct Case {
    std::int16_t hp;
    std::int32_t next;
  } kCases[] = {{700, 1}, {699, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.hp);
    ZenthraBattle b(2, 0);
    zenthra::ZenthraState& s = b.state();
    // Level 3 is the top for this fight, whose top is its index plus one.
    b.disc().level = 3;
    s.attack_state = 3;
    s.core_max = 1000;
    // A non-zero start lets the check below tell a reset from a value that was never touched. The
    // core's report of 2 works the same way: the script must use it up and leave 0.
    s.wait_count = 7;
    zenthra::ZenthraSystems systems = lend_core(b);
    zenthra::ZenthraCore& core = *systems.core_state();
    core.report = 2;
    core.mode = 0;
    b.fight.scene.at(systems.core_slot).hp = c.hp;
    b.fight.ctx.current = kBossSlot;
    zenthra::attack_script(b.body().part, s, systems, b.fight.ctx);
    EXPECT_EQ(s.attack_state, c.next);
    EXPECT_EQ(b.body().part.act, 5);
    EXPECT_EQ(s.wait_count, 0);
    EXPECT_EQ(core.report, 0);
    EXPECT_EQ(s.message, 1);
  }
}

// Each effect lowers the next limit by one health step. With a core_max of 1000 and a step of 250,
// a count of 0 gives a limit of 750, and a count of 4 gives 1000 - 1250 = -250, so the fifth case
// needs health below zero. The answer is the new count, or -1 when nothing starts, and a disc
// below its top level blocks the effect however low the health is.
TEST(ZenthraThresholds, TheEffectStartsAtTheLimitAndNotAboveIt) {
  struct Case {
    const char* name;
    std::uint8_t fight;
    std::uint16_t level;
    std::int32_t count;
    std::int32_t hp_over_limit;
    std::int32_t answer;
    std::uint8_t key;
  } kCases[] = {
      {"exactly at the limit", 0, 1, 0, 0, 1, 0},
      {"one above the limit", 0, 1, 0, 1, -1, 0},
      {"the fifth shares the defeat's key", 0, 1, 4, 0, 5, 4},
      {"a sixth never comes", 0, 1, 5, -100, -1, 0},
      {"fight 2 with the disc below its top", 1, 1, 0, -100, -1, 0},
      {"fight 2 at its top", 1, 2, 0, -100, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ZenthraBattle b(c.fight, 0);
    zenthra::ZenthraState& s = b.state();
    b.disc().level = c.level;
    s.threshold_count = c.count;
    zenthra::ZenthraSystems systems = lend_core(b);
    // Computed from the live step, which is still the set-up one because no frame has run.
    const std::int32_t limit = s.core_max - (c.count + 1) * s.health_step;
    b.fight.scene.at(systems.core_slot).hp = static_cast<std::int16_t>(limit + c.hp_over_limit);
    b.fight.ctx.commands.clear();
    b.fight.ctx.current = kBossSlot;
    EXPECT_EQ(zenthra::threshold_effect(s, systems, b.fight.ctx), c.answer);
    if (c.answer == -1) {
      EXPECT_TRUE(effect_codes_of(b.fight.ctx.commands).empty());
      continue;
    }
    EXPECT_EQ(s.threshold_count, c.answer);
    // 0x1005 is 4101, kind 5 with variant 16. The code is the same for each threshold, and only
    // the key's second byte tells them apart: it is the count before the increase, so the first
    // effect has key (3, 0) and the fifth (3, 4).
    EXPECT_EQ(effect_codes_of(b.fight.ctx.commands), std::vector<std::uint32_t>{0x1005u});
    const auto* e = std::get_if<cmd::EffectStart>(&b.fight.ctx.commands.back());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->request[30], 3);
    EXPECT_EQ(e->request[31], c.key);
    if (c.count == 4) {
      EXPECT_EQ(s.last_mark, 1);
    }
  }
}

// The battle has not been stepped, so the core has lost no health and the disc is at level 1 of 2:
// no threshold is due. A single call must then carry act 1 straight to step 50 with defeated
// raised, and the cue must be the last command queued.
TEST(ZenthraThresholds, AnEventNotDueSkipsToTheEndWithoutTintOrCamera) {
  ZenthraBattle b(1, 0);
  zenthra::ZenthraSystems systems = lend_core(b);
  BossPart& part = b.body().part;
  b.fight.ctx.current = kBossSlot;
  part.set_act(b.fight.ctx, 1, 0, true);
  b.fight.ctx.commands.clear();
  zenthra::main_fight(part, b.state(), systems, b.fight.ctx);
  EXPECT_EQ(part.act_step(), 50);
  EXPECT_EQ(part.defeated, 1);
  std::vector<std::size_t> kinds;
  for (const BattleCommand& c : b.fight.ctx.commands) kinds.push_back(command_kind(c));
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 21), 0);
  const auto* cue = std::get_if<cmd::CueAtByte>(&b.fight.ctx.commands.back());
  ASSERT_NE(cue, nullptr);
  EXPECT_EQ(cue->cue, 191);
  EXPECT_EQ(cue->byte, 72);
  // Step 50 waits for the motion to end; setting the flag by hand lets the next call return to act
  // 0 and lower defeated again.
  part.motion_ended = 1;
  zenthra::main_fight(part, b.state(), systems, b.fight.ctx);
  EXPECT_EQ(part.act, 0);
  EXPECT_EQ(part.defeated, 0);
}

// The number is 65 plus the signed remainder of the draw by 5, so it runs from 61 to 69 and not
// just upward from 65. A draw of -4 gives 61, and 0x80000000, read as -2147483648, leaves -3 and
// gives 62. An unsigned remainder would turn that last one into 68.
TEST(ZenthraFlinch, TheSoundFollowsTheDrawsSignedRemainder) {
  struct Case {
    std::uint32_t draw;
    std::uint8_t number;
  } kCases[] = {{0, 65}, {4, 69}, {static_cast<std::uint32_t>(-4), 61}, {static_cast<std::uint32_t>(-1), 64},
                {0x80000000u, 62}, {0x7FFFFFFFu, 67}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.draw);
    ZenthraBattle b(0, 0);
    zenthra::ZenthraSystems systems = lend_core(b);
    testkit::ScriptedRand rand({c.draw});
    b.fight.ctx.rand = &rand;
    BossPart& part = b.body().part;
    b.fight.ctx.current = kBossSlot;
    part.set_act(b.fight.ctx, 2, 0, true);
    b.fight.ctx.commands.clear();
    zenthra::main_fight(part, b.state(), systems, b.fight.ctx);
    const auto* cue = std::get_if<cmd::CueAtByte>(&b.fight.ctx.commands.back());
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->cue, 191);
    EXPECT_EQ(cue->byte, c.number);
    // Nothing left means the flinch used up the one scripted draw.
    EXPECT_EQ(rand.left(), 0u);
    const Chara& me = b.fight.boss();
    EXPECT_EQ(me.cause, std::optional<Slot>(kBossSlot));
    EXPECT_EQ(me.flash_step, -10);
    EXPECT_EQ(me.flash_level, 70);
    EXPECT_EQ(me.reaction, 255);
    // The end clears the value and the pair's second half and hands back the core's request.
    systems.core_state()->request = 4;
    part.motion_ended = 1;
    zenthra::main_fight(part, b.state(), systems, b.fight.ctx);
    EXPECT_EQ(part.act, 0);
    EXPECT_EQ(b.fight.boss().reaction, 0);
    EXPECT_EQ(b.fight.boss().flash_level, 0);
    EXPECT_EQ(systems.core_state()->request, 0);
  }
}

// The point is the boss's position with x replaced by the fight's constant, y lowered by the drop
// and z raised by the rise. For index 0 that is x 10, y 100 - 290 = -190 and z 50 + 750 = 800. The
// code is kind 6 with the fight index as variant, so index 2 gives 2 * 256 + 6 = 518.
TEST(ZenthraDefeat, TheDefeatPointHasItsFightsOwnXAndTheEffectItsKey) {
  struct Case {
    std::uint8_t fight;
    float x, rise, drop;
    std::uint32_t code;
  } kCases[] = {{0, 10.0f, 750.0f, 290.0f, 6}, {1, -50.0f, 1200.0f, 630.0f, 262}, {2, 0.0f, 1250.0f, 720.0f, 518}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.fight));
    ZenthraBattle b(c.fight, 0);
    zenthra::ZenthraSystems systems = lend_core(b);
    // An x far from the expected ones shows that the boss's own x is not used.
    b.fight.boss().pos = pt(12345.0f, 100.0f, 50.0f);
    BossPart& part = b.body().part;
    b.fight.ctx.current = kBossSlot;
    part.set_act(b.fight.ctx, 14, 2, true);
    b.fight.ctx.commands.clear();
    zenthra::main_fight(part, b.state(), systems, b.fight.ctx);
    const ps2f::Vec4& d = b.state().defeat_point;
    EXPECT_EQ(d.x, f32(c.x));
    EXPECT_EQ(fight_f(d.y), 100.0f - c.drop);
    EXPECT_EQ(fight_f(d.z), 50.0f + c.rise);
    EXPECT_EQ(effect_codes_of(b.fight.ctx.commands), std::vector<std::uint32_t>{c.code});
    EXPECT_EQ(part.act_step(), 1);
  }
}

TEST(ZenthraDefeat, TheDefeatEndsTheMarkedThresholdEffectsAndThenItsOwn) {
  ZenthraBattle b(0, 0);
  zenthra::ZenthraSystems systems = lend_core(b);
  zenthra::ZenthraState& s = b.state();
  // Entries 0 and 2 are set, so of the threshold effects only keys (3, 0) and (3, 2) should be
  // ended; the gaps show that unmarked ones are skipped.
  s.marks = {1, 0, 1, 0};
  BossPart& part = b.body().part;
  b.fight.ctx.current = kBossSlot;
  part.set_act(b.fight.ctx, 14, 2, true);
  std::vector<std::uint32_t> codes;
  // The limit of 400 keeps the test from hanging if step 4 is never reached.
  for (int i = 0; i < 400 && part.act_step() < 4; ++i) {
    // Cleared on each pass, or a command from an earlier frame would be collected again.
    b.fight.ctx.commands.clear();
    zenthra::main_fight(part, s, systems, b.fight.ctx);
    part.motion_ended = part.act_counter() >= 200 ? 1 : 0;
    for (std::uint32_t c : effect_codes_of(b.fight.ctx.commands)) codes.push_back(c);
  }
  // The start, keys (3, 0) and (3, 2) at frame 60, then (3, 4) twice.
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{6, 0xFFFF0300u, 0xFFFF0302u, 0xFFFF0304u, 0xFFFF0304u}));
  EXPECT_EQ(part.hold, 1);
  EXPECT_EQ(part.defeated, 0);
}

// Boss and disc share an x, which makes the expected look x 100 in each fight. Only the height
// differs: index 1 looks at the disc's own z of 0, the others 150 above it.
TEST(ZenthraDisc, TheFramingLooksAtTheDiscInFightTwoAndAboveItElsewhere) {
  for (std::uint8_t fight : {0, 1, 2}) {
    SCOPED_TRACE(static_cast<int>(fight));
    ZenthraBattle b(fight, 0);
    zenthra::DiscState& disc = b.disc();
    disc.position = pt(100.0f, 0.0f, 0.0f);
    b.fight.boss().pos = pt(100.0f, -200.0f, 0.0f);
    BossPart& part = b.body().part;
    part.view.camera_state = 0;
    // Raised beforehand so that the framing can be seen to lower it.
    disc.second = 1;
    b.fight.ctx.current = kBossSlot;
    zenthra::frame_disc(part, fight, disc, b.fight.ctx);
    EXPECT_EQ(disc.second, 0);
    EXPECT_EQ(part.view.mode, 5);
    const ps2f::Vec4 look = part.view.view.look_at;
    EXPECT_EQ(look.z, f32(fight == 1 ? 0.0f : 150.0f));
    EXPECT_EQ(look.x, f32(100.0f));
    // The eye is 1500 out and 500 up.
    const ps2f::Vec4 eye = part.view.view.point;
    const float dx = fight_f(eye.x) - 100.0f, dy = fight_f(eye.y);
    // Only the distance is checked, with a small tolerance for float rounding; the direction
    // around the disc is left open.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 1500.0f, 0.05f);
    EXPECT_EQ(eye.z, f32(500.0f));
  }
}

TEST(ZenthraParts, TheCoreStrikesOnlyLivingMembersAndOnlyWhenItIsHeld) {
  struct Case {
    const char* name;
    bool held;
    std::array<std::int16_t, 3> hp;
    bool struck;
  } kCases[] = {
      {"the core not held", false, {500, 500, 500}, false},
      {"every member down", true, {0, 0, 0}, false},
      {"one member standing", true, {0, 500, 0}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ZenthraBattle b(0, 0);
    b.record = false;
    // Once the first pulse has released the core and it has faded in, it is listed and
    // can strike.
    for (int i = 0; i < 200; ++i) b.step();
    ASSERT_TRUE(b.fight.scene.contains(b.core_slot()));
    b.fight.tables.skills[200] = testkit::skill_row({.range = f32(0.0f)});
    for (std::size_t i = 0; i < 3; ++i) b.fight.member(i).hp = c.hp[i];
    // take_systems alone leaves the core in its slot, which is the "not held" case.
    zenthra::ZenthraSystems systems = c.held ? lend_core(b) : zenthra::take_systems(b.body().systems);
    b.fight.ctx.current = kBossSlot;
    // The 200 steps may have left notes behind, so they are dropped; a note found afterwards then
    // stands for a strike.
    b.fight.ctx.notes.clear();
    zenthra::hit_each_member(systems, b.fight.ctx, 200);
    // The boss's slot must still be current afterwards, with or without a strike, since the code
    // that follows acts for whichever slot is current.
    EXPECT_EQ(b.fight.ctx.current, kBossSlot);
    EXPECT_EQ(!b.fight.ctx.notes.empty(), c.struck);
  }
}

using ZenthraDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others. Each statement runs in a
// child process, and its message is matched against what that child writes to stderr.
TEST(ZenthraDeathTest, ADefWithoutEachOfItsSystemsStopsWithItsSentence) {
  struct Case {
    std::uint8_t missing;
    const char* message;
  } kCases[] = {{17, "Zenthra's def has its disc"}, {15, "Zenthra's def has its core"},
                {16, "Zenthra's def has the Mobbles"}, {14, "Zenthra's def has its own"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    std::vector<std::uint8_t> kinds;
    for (std::uint8_t k : {15, 16, 17, 14}) {
      if (k != c.missing) kinds.push_back(k);
    }
    BossSystems list = systems::from_kinds(kinds);
    // Kind 14 is looked up through own_among, while the other three are demanded by take_systems,
    // so each case calls the function that reports it.
    if (c.missing == 14) {
      EXPECT_DEATH((void)zenthra::own_among(list), c.message);
    } else {
      EXPECT_DEATH((void)zenthra::take_systems(list), c.message);
    }
  }
}

// A Mobble the core lists past the scene stops the holder's borrow at the scene's own
// bound, before that slot is read.
TEST(ZenthraDeathTest, AMobbleSlotPastTheSceneStopsAtTheScenesBound) {
  EXPECT_DEATH(
      {
        ZenthraBattle b(0, 1);
        Boss& core = *b.fight.scene.at(b.core_slot()).foe()->boss;
        for (auto& entry : core.systems) {
          // The cast picks out the core among its own systems, and the bad slot is added after the
          // real ones. Building the battle inside the statement keeps all of this in the child
          // process.
          if (auto* c = dynamic_cast<zenthra::ZenthraCore*>(entry.second.owned.get())) c->mobble_slots.push_back(9999);
        }
        b.step();
      },
      "scene slot 9999 past the scene's");
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

// Each point gets its own value, so a head swapped with a tail or two bolts out of order would
// show. Heads and tails alternate bolt by bolt, after the defeat point.
TEST(ZenthraAnchors, EveryFramePublishesTheDefeatPointAndTheBoltsEnds) {
  ZenthraBattle b(0, 0);
  zenthra::ZenthraState& s = b.state();
  s.defeat_point = testkit::pt(10.0f, 20.0f);
  for (std::size_t i = 0; i < 3; ++i) {
    s.bolt_heads[i] = testkit::pt(100.0f + static_cast<float>(i), 0.0f);
    s.bolt_tails[i] = testkit::pt(200.0f + static_cast<float>(i), 0.0f);
  }
  b.fight.ctx.current = kBossSlot;
  b.body().begin_frame(b.fight.ctx);
  std::vector<BossMarker> anchors;
  // The list can hold markers of other kinds, so only kinds 1 to 3 are compared: the defeat point,
  // the heads and the tails.
  for (const BossMarker& m : b.body().markers)
    if (m.kind >= 1 && m.kind <= 3) anchors.push_back(m);
  const std::vector<BossMarker> expected = {
      {1, 0, s.defeat_point},    {2, 0, s.bolt_heads[0]}, {3, 0, s.bolt_tails[0]}, {2, 1, s.bolt_heads[1]},
      {3, 1, s.bolt_tails[1]}, {2, 2, s.bolt_heads[2]}, {3, 2, s.bolt_tails[2]},
  };
  EXPECT_EQ(anchors, expected);
  // A second frame publishes them once more, not twice.
  b.body().begin_frame(b.fight.ctx);
  EXPECT_EQ(std::ranges::count_if(b.body().markers, [](const BossMarker& m) { return m.kind == 1; }), 1);
}

}  // namespace
}  // namespace tovel::battle

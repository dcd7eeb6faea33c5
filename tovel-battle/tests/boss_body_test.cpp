/*
 * Exercises a boss's part and body: the clip it plays, its acts, its choice of target, the hits it
 * gives and takes, its turning and its defeat. A hit is first written on the fighter as
 * affect_kind and affect_amount; take_hit then turns it into health, an act and commands. When a
 * def has a hit hook, the hook runs as the hit lands, and its commands are kept on the body.
 * Without a battle context the hit waits in kept_hits until replay_hits delivers it. Reactions
 * borrow the camera, so it must be free when a hit arrives.
 */
#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/boss_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using testkit::kBossSlot;
using testkit::pt;

TEST(BossMotion, StepsHoldsAndLoopsItsClip) {
  struct Case {
    const char* name;
    bool named;
    std::int32_t length;
    // Frames count in 256ths. A ten-frame clip ends at 9 * 256 = 2304; from 8.5, or 2176, one step
    // of 256 would give 2432 and pass it. A looping clip then restarts at 0 with reached left at
    // 2304, while a held one stops on 2304 and reports its end.
    std::uint32_t frame;
    std::uint8_t loop;
    std::uint32_t frame_after, reached_after;
    bool ended;
  } kCases[] = {
      {"one frame ends at once", true, 1, 0, 0, 0, 0, true},
      {"ten frames loop from 8.5 to the first", true, 10, 8 * 256 + 128, 1, 0, 9 * 256, false},
      {"ten frames hold on the last", true, 10, 8 * 256 + 128, 0, 9 * 256, 9 * 256, true},
      {"a middle frame moves on", true, 10, 256, 0, 512, 512, false},
      {"no clip never ends", false, 10, 256, 0, 256, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Motion m;
    if (c.named) m.name = "ANM_x";
    m.length = c.length;
    m.frame = c.frame;
    m.loop = c.loop;
    EXPECT_EQ(m.step(), c.ended);
    EXPECT_EQ(m.frame, c.frame_after);
    EXPECT_EQ(m.reached, c.reached_after);
  }
}

TEST(BossMotion, SettingAClipKeepsTheSpeedAndAnUnknownOneHasNoLength) {
  // The second number of the answer decides whether the clip counts: with 2 the length stays 0,
  // although the lookup says 99.
  const BossAnimLookup lookup = [](std::string_view name) {
    return name == "ANM_walk" ? AnimInfo{24, 1} : AnimInfo{99, 2};
  };
  Motion m;
  m.speed = 128;
  m.frame = 700;
  m.set("ANM_walk", lookup);
  EXPECT_EQ(m, (Motion{"ANM_walk", 0, 24, 0, 128, 1}));
  m.set("ANM_gone", lookup);
  EXPECT_EQ(m, (Motion{"ANM_gone", 0, 0, 0, 128, 0}));
}

// Lock 3 turns away mode 0, but modes 1 and 2 get through it. A refused call must leave the act,
// the lock and the timer as they were; a changed act restarts the timer from 0.
TEST(BossPartAct, ModesLockUnlockAndAnimate) {
  struct Case {
    const char* name;
    std::uint8_t lock;
    std::int16_t act;
    std::uint16_t mode;
    std::int16_t act_after;
    std::uint8_t lock_after;
    bool animated;
  } kCases[] = {
      {"mode 0 under lock 3 changes nothing", 3, 5, 0, 2, 3, false},
      {"mode 1 clears the lock and sets the act", 3, 5, 1, 5, 0, true},
      {"mode 0 without a lock sets the act", 0, 5, 0, 5, 0, true},
      {"mode 3 locks", 0, 5, 3, 5, 3, true},
      {"mode 2 locks over a 3", 3, 5, 2, 5, 2, true},
      {"mode 4 is no mode", 0, 5, 4, 2, 0, false},
      {"an act past the table has no clip", 0, 9, 1, 9, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    f.ctx.anim_lookup = [](std::string_view) { return AnimInfo{30, 0}; };
    BossPart part;
    part.act = 2;
    part.act_timer = 0x00050003;
    part.act_lock = c.lock;
    // Entry 0 has no clip and the list ends at 5. Act 9 is therefore still taken as the act, but
    // leaves the motion without a name.
    part.act_table = {std::nullopt, "ANM_1", "ANM_2", "ANM_3", "ANM_4", "ANM_5"};
    part.set_act(f.ctx, c.act, c.mode, true);
    EXPECT_EQ(part.act, c.act_after);
    EXPECT_EQ(part.act_lock, c.lock_after);
    EXPECT_EQ(part.motion.name.has_value(), c.animated);
    EXPECT_EQ(part.act_timer, c.act_after == 2 ? 0x00050003 : 0);
  }
  BossFight f;
  BossPart part;
  // Act 12 sets second_phase, and going back to act 0 does not clear it.
  part.set_act(f.ctx, 12, 1, false);
  EXPECT_EQ(part.second_phase, 1);
  part.set_act(f.ctx, 0, 1, false);
  EXPECT_EQ(part.second_phase, 1);
}

TEST(BossPartTarget, EveryModePicksFromTheThreeMembers) {
  BossFight f;
  const std::int16_t hp[] = {50, 20, 20};
  // The values hold ties on purpose, and the earlier member wins them. Health of 50, 20, 20 gives
  // member 0 as the highest for mode 2 and member 1 as the lowest for mode 3. Modes 4 to 11 pair
  // up in the same way over these four parameters, highest first. Modes 12 and 13 turn the order
  // round: fewest conditions, then most.
  const std::int16_t p0[] = {10, 30, 20}, p1[] = {5, 5, 9}, p4[] = {7, 3, 7}, p5[] = {1, 2, 3};
  for (std::size_t i = 0; i < 3; ++i) {
    Chara& m = f.member(i);
    m.hp = hp[i];
    ParamBlock& b = m.member()->current;
    b[0] = p0[i];
    b[1] = p1[i];
    b[4] = p4[i];
    b[5] = p5[i];
  }
  // Two conditions on the first, one on the third; a slow that does not slow is none.
  f.member(0).cond_a_timer = 3;
  f.member(0).cond_b_timer = 3;
  f.member(1).speed_timer = 9;
  f.member(2).poison_timer = 1;
  struct Case {
    std::int32_t mode;
    std::optional<Slot> expect;
  } kCases[] = {
      {0, 0},  {1, 2},  {2, 0},  {3, 1},  {4, 1},  {5, 0},  {6, 2},  {7, 0},
      {8, 0},  {9, 1},  {10, 2}, {11, 0}, {12, 1}, {13, 0}, {14, std::nullopt}, {-1, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    BossPart part;
    EXPECT_EQ(part.choose_target(f.ctx, c.mode, f32(999999.0f)), c.expect);
  }
  BossPart part;
  // The last argument limits the distance. No member is within 60.0, member 0 is within 100.0, and
  // 0 means no limit at all.
  EXPECT_EQ(part.choose_target(f.ctx, 2, f32(60.0f)), std::nullopt);
  EXPECT_EQ(part.choose_target(f.ctx, 2, f32(100.0f)), Slot{0});
  EXPECT_EQ(part.choose_target(f.ctx, 2, 0), Slot{0});
  // A member without health is passed over; of the two left at 20 the earlier one is taken.
  f.member(0).hp = 0;
  EXPECT_EQ(part.choose_target(f.ctx, 2, 0), Slot{1});
  // retarget stores its choice on the fighter, and track_target then reads the distance and centre
  // from that stored slot, so the order of the two calls matters.
  part.retarget(f.ctx, 1);
  EXPECT_EQ(f.boss().target, Slot{2});
  part.track_target(f.ctx);
  EXPECT_EQ(part.target_distance, f32(300.0f));
  EXPECT_EQ(part.target_center, f.member(2).center);
}

TEST(BossPartTarget, ALoneDownedMemberLeavesTheHeadingsOnTheFacing) {
  BossFight f;
  f.scene.party = {Slot{1}};
  f.member(1).state = 2;
  BossPart part;
  // With nobody to aim at, both headings fall back to this facing instead of keeping an old
  // direction.
  part.rotation.z = f32(1.5f);
  EXPECT_EQ(part.choose_target(f.ctx, 0, 0), std::nullopt);
  EXPECT_EQ(part.target_heading, f32(1.5f));
  EXPECT_EQ(part.move_heading, f32(1.5f));
}

TEST(BossPartHits, TheBlowReachesTheMembersItsReachCovers) {
  struct Case {
    const char* name;
    float reach;
    std::optional<Slot> target;
    std::uint16_t target_state;
    std::uint32_t hit;
  } kCases[] = {
      {"reach -1 hits every live listed member", -1.0f, std::nullopt, 0, 2},
      {"reach 0 hits only the target", 0.0f, Slot{0}, 0, 1},
      {"a downed target is not hit", 0.0f, Slot{0}, 2, 0},
      {"reach 0 without a target hits nobody", 0.0f, std::nullopt, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    f.tables.skills[200] = testkit::skill_row({.range = f32(c.reach)});
    // State 1 takes member 2 out of the blow, which is why reach -1 counts 2 hits and not 3.
    f.member(2).state = 1;
    f.member(0).state = c.target_state;
    // A withdrawn attacker strikes from the field and goes back.
    f.boss().state = 1;
    f.body.part.withdrawn = 1;
    f.body.part.collision = 1;
    EXPECT_EQ(f.body.hit_party(f.ctx, c.target, std::nullopt, 200), c.hit);
    EXPECT_EQ(f.boss().state, 1);
    EXPECT_EQ(f.body.part.withdrawn, 1);
  }
}

// The boss starts at 1000 health. A tough one loses a tenth of the blow, 300 of 3000, while the
// number shown is still the full 3000. A tenth of 12000 would be 1200, but the loss stops at half,
// leaving 500. A recovery of 300 at full health adds nothing, yet its number is shown.
TEST(BossPartHits, HitsTakenByKind) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    std::int16_t amount;
    std::uint8_t tough, lock;
    std::int16_t hp_after;
    std::int16_t act_after;
    Commands pushed;
  } kCases[] = {
      {"tough: a tenth of 3000", 1, 3000, 1, 0, 700, 2, {cmd::NumberShown{2, 3000}, cmd::HitSpark{1}}},
      {"tough: never below half", 1, 12000, 1, 0, 500, 2, {cmd::NumberShown{2, 12000}, cmd::HitSpark{1}}},
      {"plain damage flinches", 1, 300, 0, 0, 700, 2, {cmd::NumberShown{2, 300}, cmd::HitSpark{1}}},
      {"kind 3 does not flinch", 3, 300, 0, 0, 700, 0, {cmd::NumberShown{2, 300}, cmd::HitSpark{1}}},
      {"a lethal blow", 1, 1000, 0, 0, 0, 14,
       {cmd::NumberShown{2, 1000}, cmd::HitSpark{1}, cmd::SlotDefeated{}}},
      {"a negative amount only shows", 1, -5, 0, 0, 1000, 0, {cmd::NumberShown{2, -5}}},
      {"lock 2 takes nothing", 1, 300, 0, 2, 1000, 0, {}},
      {"recovery is capped", 7, 300, 0, 0, 1000, 0, {cmd::NumberShown{20, 300}}},
      {"a drain", 13, 0, 0, 0, 1000, 11, {}},
      {"kind 14 is no hit", 14, 300, 0, 0, 1000, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    f.boss().affect_kind = c.kind;
    f.boss().affect_amount = c.amount;
    f.boss().cause = Slot{1};
    // A running condition, to show that a lethal blow clears it and that the other cases leave it
    // at 4.
    f.boss().cond_a_timer = 4;
    BossPart& part = f.body.part;
    part.tough = c.tough;
    part.act_lock = c.lock;
    part.take_hit(f.ctx);
    EXPECT_EQ(f.boss().hp, c.hp_after);
    EXPECT_EQ(part.act, c.act_after);
    EXPECT_EQ(f.ctx.commands, c.pushed);
    EXPECT_EQ(f.boss().cond_a_timer, c.hp_after == 0 ? 0 : 4);
    if (c.kind == 13) {
      EXPECT_EQ(f.boss().affect_kind, 0);
    }
  }
}

TEST(BossPartHits, StunsAndTheDrainsEnd) {
  BossFight f;
  BossPart& part = f.body.part;
  f.boss().affect_kind = 5;
  part.take_hit(f.ctx);
  EXPECT_EQ(part.stun, 1);
  f.boss().affect_kind = 6;
  part.take_hit(f.ctx);
  EXPECT_EQ(part.stun, 0);
  // Kind 21 ignores the lock and leaves a tenth of the health, the gauge broken for good.
  part.act_lock = 2;
  f.boss().affect_kind = 21;
  // The gauge starts above 0 so that the change to -1 shows. max_hp drops to 100 along with the
  // health, so the boss cannot recover past it.
  f.boss().foe()->shared.data.protect = 40;
  part.take_hit(f.ctx);
  EXPECT_EQ(f.boss().hp, 100);
  EXPECT_EQ(f.boss().max_hp, 100);
  EXPECT_EQ(f.boss().foe()->shared.data.protect, -1);
  EXPECT_TRUE(f.ctx.commands.empty());
}

TEST(BossPartHitsDeathTest, ADrainOnABlockLentElsewhereStops) {
  BossFight f;
  const Slot owner = f.scene.push(testkit::foe_fighter(0x80), 1);
  f.boss().foe()->shared.state = SharedState::Elsewhere;
  f.boss().foe()->shared.slot = owner;
  // Both blocks say their data is elsewhere and name each other, so neither holds it. Kind 21 has
  // to write protect, finds no block to write to, and the program stops instead of losing the
  // change.
  f.scene.at(owner).foe()->shared.state = SharedState::Elsewhere;
  f.scene.at(owner).foe()->shared.slot = 0;
  f.boss().affect_kind = 21;
  EXPECT_DEATH(f.body.part.take_hit(f.ctx), "a shared param written without Scene::lend");
}

// A def without a number and a null def both give no number, so a caller has to handle the empty
// result.
TEST(BossBody, DefNumbersCountTheTwoNumberlessFormsAs8And9) {
  BossDef numbered;
  numbered.number = 5;
  const BossDef unnamed;
  struct Case {
    const char* name;
    const BossDef* def;
    std::optional<std::uint16_t> number;
  } kCases[] = {
      {"a numbered def", &numbered, 5},
      {"the second form", &second_form_def(), 8},
      {"the third form", &third_form_def(), 9},
      {"an unnamed def", &unnamed, std::nullopt},
      {"no def", nullptr, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Boss body;
    body.def = c.def;
    EXPECT_EQ(body.def_number(), c.number);
  }
}

TEST(BossBody, InstructionsAreTakenOutInOrderAndTheRestStays) {
  Boss body;
  // The three makers fill different fields: word(2, 7) gives {2, 7, 0}, with_byte(9) gives {4, 0,
  // 9} and plain(6) gives {6, 0, 0}.
  body.part.kept_commands = {cmd::Instruction::word(2, 7), cmd::Cue{1}, cmd::Instruction::with_byte(9),
                             cmd::Kind52{4}, cmd::Instruction::plain(6)};
  EXPECT_EQ(body.take_instructions(),
            (std::vector<cmd::Instruction>{{2, 7, 0}, {4, 0, 9}, {6, 0, 0}}));
  EXPECT_EQ(body.part.kept_commands, (Commands{cmd::Cue{1}, cmd::Kind52{4}}));
}

TEST(BossBody, HittableAndWithdrawnKeepTheGroundSnap) {
  BossFight f;
  BossPart& part = f.body.part;
  part.collision = 1;
  // The collision flag is saved before it is cleared, since enable_hits needs it to restore the
  // ground snap.
  part.disable_hits(f.ctx);
  EXPECT_EQ(f.boss().state, 1);
  EXPECT_EQ(part.collision, 0);
  EXPECT_EQ(part.saved_collision, 1);
  EXPECT_EQ(part.withdrawn, 1);
  // While hold is set, enable_hits leaves the boss withdrawn; it has to be called again once the
  // hold is gone.
  part.hold = 1;
  part.enable_hits(f.ctx);
  EXPECT_EQ(f.boss().state, 1);
  part.hold = 0;
  part.enable_hits(f.ctx);
  EXPECT_EQ(f.boss().state, 0);
  EXPECT_EQ(part.collision, 1);
  EXPECT_EQ(part.withdrawn, 0);
}

TEST(BossBody, SpeedAndFacingApproachTheirGoals) {
  BossPart part;
  // The second argument is the step, and a step that would pass the goal stops on it: 4, 8, then
  // 10 instead of 12. Slowing down works alike: 6, then 3 instead of 2.
  part.accelerate(f32(10.0f), f32(4.0f));
  part.accelerate(f32(10.0f), f32(4.0f));
  EXPECT_EQ(part.speed, f32(8.0f));
  part.accelerate(f32(10.0f), f32(4.0f));
  EXPECT_EQ(part.speed, f32(10.0f));
  part.decelerate(f32(3.0f), f32(4.0f));
  EXPECT_EQ(part.speed, f32(6.0f));
  part.decelerate(f32(3.0f), f32(4.0f));
  EXPECT_EQ(part.speed, f32(3.0f));
  // A sixteenth of the way (0.5 radians is 5215 units), at least one unit, the short way.
  part.rotation.z = 0;
  part.turn_toward(f32(0.5f));
  EXPECT_EQ(part.rotation.z, angle_to_radians(5215 / 16));
  part.rotation.z = 0;
  part.turn_toward(angle_to_radians(10));
  EXPECT_EQ(part.rotation.z, angle_to_radians(1));
  // The short way leads over the back: 1536 units up from 32000 against 64000 down. A sixteenth of
  // it is 96, so the angle must grow.
  part.rotation.z = angle_to_radians(32000);
  part.turn_toward(angle_to_radians(-32000));
  EXPECT_GT(radians_to_angle(part.rotation.z), 32000);
}

TEST(BossBody, EveryTurnGoesASixteenthTheShortWayAndThePositiveWayFromHalfATurn) {
  struct Case {
    const char* name;
    // From -24576 to 32000 is 56576 units up but 8960 down, so the turn goes down by 8960 / 16 =
    // 560, to -25136. At exactly half a turn both ways are equally long and up is taken, by 32768
    // / 16 = 2048.
    std::int32_t from, to, after;
  } kCases[] = {
      // Most angles read back a unit nearer 0 (16384 reads 16383): the cases start at
      // angles that read back whole and count from the units their goals read.
      {"a sixteenth of 1000 up", -1000, 0, -938},
      {"a sixteenth of 1000 down", 0, -1000, -62},
      {"at least one unit up", -10, 0, -9},
      {"at least one unit down", 0, -10, -1},
      {"across the back the short way", -24576, 32000, -25136},
      {"half a turn from 0 goes up", 0, -32768, 2048},
      {"half a turn from the back goes up", -32768, 0, -30720},
      {"just short of half a turn goes up", -16384, 16384, -14337},
      {"just past half a turn goes down", 0, -32767, -2047},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // turned_toward and the part's turn_toward must agree, so each case runs through both.
    EXPECT_EQ(boss::turned_toward(angle_to_radians(c.from), angle_to_radians(c.to)), angle_to_radians(c.after));
    BossPart part;
    part.rotation.z = angle_to_radians(c.from);
    part.turn_toward(angle_to_radians(c.to));
    EXPECT_EQ(part.rotation.z, angle_to_radians(c.after));
  }
  // A facing at its goal stays exactly as it is, between two whole units or not.
  EXPECT_EQ(boss::turned_toward(f32(0.30001f), f32(0.30002f)), f32(0.30001f));
}

TEST(BossBody, DefeatAimsTheThirdPresetAndReportsOnceTheWorldIsIdle) {
  BossFight f;
  f.situation.defeat_value = 33;
  f.boss().pos = pt(10, 20);
  f.body.part.follow_camera = 1;
  f.body.part.view.camera_state = 0;
  EXPECT_EQ(f.body.part.defeat(f.ctx, f32(100.0f), f32(50.0f)), 0);
  {
    // The inner block gives the camera back before the part is called again, because a second
    // borrow while one is held stops the program.
    const auto c = f.camera.borrow();
    EXPECT_EQ(c->camera.selector, 3);
    EXPECT_EQ(c->camera.presets[2].target, pt(10, 20));
    EXPECT_EQ(c->camera.presets[2].eye.z, f32(50.0f));
  }
  ASSERT_EQ(f.ctx.commands.size(), 2u);
  EXPECT_EQ(f.ctx.commands[0], BattleCommand(cmd::DefeatFrames{30}));
  EXPECT_EQ(std::get<cmd::ObjectSpawned>(f.ctx.commands[1]).description[0], 7);
  EXPECT_EQ(f.body.part.defeat_situation, 33);
  EXPECT_EQ(f.body.part.defeat_state, 1);
  f.ctx.commands.clear();
  // A world event still runs: every member is marked, nothing is reported yet.
  f.situation.event_word = 4;
  EXPECT_FALSE(f.body.part.report_state(f.ctx, 0));
  EXPECT_TRUE(f.ctx.commands.empty());
  EXPECT_EQ(f.member(2).event_mark, 1);
  f.situation.event_word = -1;
  EXPECT_FALSE(f.body.part.report_state(f.ctx, 1));
  EXPECT_TRUE(f.ctx.commands.empty());
  EXPECT_FALSE(f.body.part.report_state(f.ctx, 0));
  EXPECT_EQ(f.ctx.commands, (Commands{cmd::DefeatState{1, 0}}));
  EXPECT_EQ(f.body.part.defeat_state, 0);
  // Undone: reported once as off.
  f.ctx.commands.clear();
  f.body.part.defeated = 0;
  // -1 asks for the opposite report. It is the case in which report_state returns true, and the
  // call after it returns false again.
  f.body.part.defeat_state = -1;
  EXPECT_TRUE(f.body.part.report_state(f.ctx, 0));
  EXPECT_EQ(f.ctx.commands, (Commands{cmd::DefeatState{0, 0}}));
  EXPECT_FALSE(f.body.part.report_state(f.ctx, 0));
}

// A def whose reaction pushes a cue and a note naming the acting slot.
void react_with_cue(Boss& body, BattleCtx& ctx) {
  // Leaves the acting slot on the body, where the test can read that the hook ran and for which
  // slot; the boss is in slot 3.
  body.part.stun_counter = static_cast<std::int16_t>(ctx.current);
  ctx.push_command(cmd::Cue{61});
  ctx.notes.push_back(note::Critical{Who::chara(ctx.current)});
}

TEST(BossReaction, AHitOnABossSlotRunsItsDefOrWaitsOnTheBody) {
  BossDef def;
  def.hit_hook = react_with_cue;
  for (const bool with_context : {true, false}) {
    SCOPED_TRACE(with_context);
    BossFight f;
    f.body.def = &def;
    // The def must be set before this: emplace builds the slot's own Boss from f.body, and the
    // checks read that one.
    f.boss().foe()->boss.emplace(f.body);
    // Without a context the hook cannot run. The hit is queued with its kind, the 40 and 2 of its
    // payload and its cause, and affect_kind stays 0 until the replay.
    if (!with_context) f.ctx.settings.context = nullptr;
    AffectEnv env;
    env.boss = &f.ctx.settings;
    env.party = &f.party;
    Notes notes;
    affect::inflict(f.tables.skills, f.scene, env, kBossSlot, Slot{1}, 13, EffectPayload{40, 0, 2}, f.rand, notes);
    const Boss& body = *f.boss().foe()->boss;
    if (with_context) {
      EXPECT_EQ(body.part.stun_counter, 3);
      EXPECT_EQ(body.part.kept_commands, (Commands{cmd::Cue{61}}));
      EXPECT_EQ(notes, (Notes{note::Critical{Who::chara(kBossSlot)}}));
      EXPECT_TRUE(body.part.kept_hits.empty());
      EXPECT_FALSE(f.camera.borrowed());
    } else {
      EXPECT_EQ(body.part.kept_hits, (std::vector<KeptHit>{{13, 40, 2, Slot{1}}}));
      EXPECT_EQ(f.boss().affect_kind, 0);
      EXPECT_TRUE(notes.empty());
      // Replayed once the context is back.
      BossSettings settings = f.ctx.settings;
      settings.context = &f.camera;
      // The replay empties the queue and runs the same hook, so the body ends with the same cue as
      // when the hit was delivered at once.
      replay_hits(HitDelivery{f.scene, settings, &f.party, f.rand, notes}, kBossSlot);
      const Boss& replayed = *f.boss().foe()->boss;
      EXPECT_TRUE(replayed.part.kept_hits.empty());
      EXPECT_EQ(replayed.part.kept_commands, (Commands{cmd::Cue{61}}));
      EXPECT_EQ(f.boss().affect_kind, 13);
    }
  }
}

TEST(BossReaction, NotesOnTheSlotItselfAreKeptAsHits) {
  BossFight f;
  // The two Affect notes differ in where me() stands. The one naming it first is taken out and
  // kept as a hit, with 12 and 3 from its payload. The rest pass to ctx.notes, with me() replaced
  // by the boss's slot, since me() would mean nothing to a later reader.
  f.body.part.collect_notes(
      f.ctx, Notes{note::Affect{9, EffectPayload{12, 0, 3}, Who::me(), Who::chara(1)}, note::Critical{Who::me()},
                   note::Affect{9, EffectPayload{5, 0, 0}, Who::chara(1), Who::me()}});
  EXPECT_EQ(f.body.part.kept_hits, (std::vector<KeptHit>{{9, 12, 3, kBossSlot}}));
  EXPECT_EQ(f.ctx.notes, (Notes{note::Critical{Who::chara(kBossSlot)},
                                note::Affect{9, EffectPayload{5, 0, 0}, Who::chara(1), Who::chara(kBossSlot)}}));
}

TEST(BossReactionDeathTest, AHitWhileTheCameraIsHeldStops) {
  BossFight f;
  f.boss().foe()->boss.emplace(f.body);
  // The borrow needs a name to last through the call below; an unnamed result would be given back
  // at the end of this line, and deliver_hit could then borrow the camera itself.
  auto held = f.camera.borrow();
  Notes notes;
  EXPECT_DEATH(deliver_hit(HitDelivery{f.scene, f.ctx.settings, &f.party, f.rand, notes}, kBossSlot),
               "already borrowed");
}

}  // namespace
}  // namespace tovel::battle

/*
 * Checks the per-frame refresh of fight slots and the skill, recovery and display rules that work
 * on the same fields. refresh_params works out a slot's parameters from tables, equipment and
 * modifiers, and tick_conditions counts timers down and hands out periodic gains and losses.
 * apply_condition starts those timers and modifiers, recover clears them, and param_by_code and
 * condition_display read them. What the rest of the battle should hear goes into Notes, which the
 * tests compare as text, so both the order and the absence of notes matter.
 */
#include <gtest/gtest.h>

#include <map>

#include "battle_kit.h"
#include "tovel/battle/refresh.h"

namespace tovel::battle {
namespace {

using testkit::sample_foe;
using testkit::sample_param;
using testkit::transcript;

// Builds the tables on the first call and hands out the same const object afterwards, so one test
// can't change what another reads.
const Tables& kit_tables() {
  static const Tables t = testkit::tables();
  return t;
}

TEST(BattleRefresh, MembersAddTheirEquipmentAndModifiers) {
  // Equipment is summed and capped before the modifier is applied. In the 600 case equip stops at
  // 999, and adding the base 100 stays at 999, so -200 gives 799 and not 899. At the low end 102 -
  // 2000 stops at -999. Head index -1 and body index 9 have no row and add 0, which leaves 10 + 1
  // + 50 = 61.
  struct Case {
    const char* name;
    std::int16_t head, body;
    std::uint16_t weapon_class;
    std::int16_t mod0, mod2;
    std::int16_t equip0, current0, current2;
  } cases[] = {
      // 100 + 200 + 10 + 1 + 50 of the five pieces.
      {"five pieces", 0, 0, 1, 0, 0, 361, 461, 102},
      {"class 6 has no weapon", 0, 0, 6, 0, 0, 311, 411, 102},
      {"600 and 600 give 999", 1, 1, 0, -200, 0, 999, 799, 102},
      {"a member goes down to -999", 0, 0, 1, 0, -2000, 361, 461, -999},
      {"missing rows add nothing", -1, 9, 0, 0, 0, 61, 161, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Param p = sample_param(0);
    p.equip_head = c.head;
    p.equip_body = c.body;
    p.weapon_class = c.weapon_class;
    p.mods[0] = c.mod0;
    p.mods[2] = c.mod2;
    Chara slot = Chara::new_member(p);
    // A wrong maximum to begin with, so the 500 below has to come from the refresh.
    slot.max_hp = 1;
    Notes notes;
    refresh_params(kit_tables(), slot, 0, true, FrameInfo{}, notes);
    EXPECT_EQ(slot.member()->equip[0], c.equip0);
    EXPECT_EQ(slot.member()->current[0], c.current0);
    EXPECT_EQ(slot.member()->current[2], c.current2);
    EXPECT_EQ(slot.max_hp, 500);
    EXPECT_TRUE(notes.empty());
  }
}

TEST(BattleRefresh, FoesTakeTheirRowNeverBelowZero) {
  Chara foe = Chara::new_foe(sample_foe(0x20));
  // The same -2000 that takes a member to -999 stops at 0 for a foe. The 32767 beside it is the
  // largest 16-bit value and must not wrap to a negative one.
  foe.foe()->shared.write().mods[2] = -2000;
  foe.foe()->shared.write().mods[3] = 32767;
  foe.max_hp = 3;
  Notes notes;
  refresh_params(kit_tables(), foe, 4, true, FrameInfo{}, notes);
  EXPECT_EQ(foe.params()[2], 0);
  EXPECT_EQ(foe.params()[3], 32767);
  EXPECT_EQ(foe.params()[0], 50);
  EXPECT_EQ(foe.max_hp, 800);
  // The foe guards, positive words only.
  EXPECT_EQ(foe.guard, (std::array<std::int16_t, 5>{5, 0, 0, 7, 1}));
}

TEST(BattleRefresh, SlotsOffTheirSideAreLeftAlone) {
  // The kind of slot and its flags have to agree: a member needs a party bit, a foe must have
  // none, and an inline slot is skipped even with one.
  struct Case {
    const char* name;
    Chara slot;
  } cases[] = {
      {"a member without party bits", Chara::new_member([] { Param p = sample_param(0); p.head.flags = 0x20; return p; }())},
      {"a foe with a party bit", Chara::new_foe(sample_foe(0x21))},
      {"an inline slot", Chara::new_inline(CharaHead{.flags = 0x01}, ParamBlock{})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 91 is one step before a poison tick, so a refresh that went ahead would change the timer.
    c.slot.poison_timer = 91;
    const Chara before = c.slot;
    Notes notes;
    refresh_params(kit_tables(), c.slot, 0, false, FrameInfo{.show_conditions = 1}, notes);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(c.slot.poison_timer, 91);
    EXPECT_EQ(c.slot.guard, before.guard);
  }
}

TEST(BattleRefresh, TimersTickOnTheirOwnMultiples) {
  // A timer is lowered first and tested afterwards: 61 becomes 60 and pays, 62 becomes 61 and
  // doesn't. Zero counts as a multiple, so the last frame pays too. Gate 0 freezes poison at 5400,
  // itself a multiple of 90, without a note, while no_loss lets the timer run and drops just the
  // loss.
  struct Case {
    const char* name;
    std::int16_t hp_regen, poison, sp_regen, sp_drain;
    std::int32_t gate;
    std::uint8_t no_loss;
    std::string notes;
    std::int16_t poison_after;
  } cases[] = {
      {"regeneration at 60", 61, 0, 0, 0, -1, 0, "Affect kind=9 amount=10 skill=0 extra=0 on=#2 by=#2\n", 0},
      {"poison at 90", 0, 91, 0, 0, -1, 0, "Affect kind=3 amount=5 skill=0 extra=0 on=#2 by=#2\n", 90},
      {"poison held by the gate", 0, 5400, 0, 0, 0, 0, "", 5400},
      {"poison spares a member with no_loss", 0, 91, 0, 0, -1, 1, "", 90},
      {"the last frame ticks too", 1, 0, 0, 0, -1, 0, "Affect kind=9 amount=10 skill=0 extra=0 on=#2 by=#2\n", 0},
      {"SP regeneration while SP drains", 0, 0, 121, 181, -1, 0,
       "Affect kind=10 amount=2 skill=0 extra=0 on=#2 by=#2\nAffect kind=4 amount=1 skill=0 extra=0 on=#2 by=#2\n", 0},
      {"off the multiples nothing", 62, 92, 0, 0, -1, 0, "", 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chara slot = Chara::new_member(sample_param(0));
    slot.hp_regen_timer = c.hp_regen;
    slot.poison_timer = c.poison;
    slot.sp_regen_timer = c.sp_regen;
    slot.sp_drain_timer = c.sp_drain;
    slot.no_loss = c.no_loss;
    slot.sp = 50;
    Notes notes;
    tick_conditions(slot, 2, FrameInfo{.frame = 60, .poison_gate = c.gate}, notes);
    EXPECT_EQ(transcript(notes), c.notes);
    EXPECT_EQ(slot.poison_timer, c.poison_after);
    // Natural SP (120 / 33 = 3 on frame 60) only while nothing drains.
    EXPECT_EQ(slot.sp, c.sp_drain ? 50 : 53);
  }
}

TEST(BattleRefresh, ModifiersRunOutAndConditionsCountDown) {
  Chara slot = Chara::new_member(sample_param(0));
  Param& p = *slot.member();
  // When a timer reaches 0 its modifier goes with it. A timer that is already negative counts as
  // run out, so -4 ends at 0 and not at -5, and its modifier is cleared.
  p.mods[0] = 30, p.mod_timers[0] = 1;
  p.mods[1] = -20, p.mod_timers[1] = -4;
  p.mods[3] = 9, p.mod_timers[3] = 1;  // not a timed parameter
  p.mods[4] = 7, p.mod_timers[4] = 5;
  // Condition timers follow the same rule, -3 to 0 and 2 to 1. When the speed timer ends, speed
  // has to return to one, or the slot would stay slow with no timer left to end it.
  slot.cond_a_timer = -3;
  slot.cond_d_timer = 2;
  slot.speed_timer = 1;
  slot.speed = kSlow;
  Notes notes;
  tick_conditions(slot, 0, FrameInfo{.frame = 1}, notes);
  EXPECT_EQ(p.mods[0], 0);
  EXPECT_EQ(p.mods[1], 0);
  EXPECT_EQ(p.mod_timers[1], 0);
  EXPECT_EQ(p.mods[3], 9);
  EXPECT_EQ(p.mod_timers[3], 1);
  EXPECT_EQ(p.mods[4], 7);
  EXPECT_EQ(p.mod_timers[4], 4);
  EXPECT_EQ(slot.cond_a_timer, 0);
  EXPECT_EQ(slot.cond_d_timer, 1);
  EXPECT_EQ(slot.speed, ps2f::kOne);
}

TEST(BattleRefresh, NaturalSpFollowsTheRegenerationMode) {
  // The gains fit a division of max_sp with the fraction dropped. Members divide by 20 or 50 when
  // fast and by 33 or 100 when not, for modes 0 and 1; foes here divide by 50. The result is at
  // least 1: 30 / 50 is 0 but still gives 1.
  struct Case {
    std::uint8_t fast;
    std::uint32_t mode;
    std::int16_t max_sp;
    std::uint32_t flags;
    std::int16_t gain;
  } cases[] = {{1, 0, 1000, 0x01, 50}, {1, 1, 1000, 0x01, 20}, {0, 0, 1000, 0x01, 30}, {0, 1, 1000, 0x01, 10},
               {0, 1, 150, 0x01, 1},   {0, 0, 1000, 0x20, 20},  {0, 0, 30, 0x20, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_sp);
    // The flags decide which kind of slot is built, because a member without party bits or a foe
    // with one would break the pairing the refresh expects.
    Chara slot = c.flags & kPartyBits ? Chara::new_member(sample_param(0)) : Chara::new_foe(sample_foe(c.flags));
    slot.max_sp = c.max_sp;
    slot.sp = 0;
    Notes notes;
    tick_conditions(slot, 0, FrameInfo{.regen_mode = c.mode, .frame = 120, .regen_fast = c.fast}, notes);
    EXPECT_EQ(slot.sp, c.gain);
  }
}

TEST(BattleRefresh, BrokenGaugesReturn) {
  // protect 0 means broken, and -1 means there is no gauge, in which case nothing counts down. The
  // gauge returns on the frame the countdown reaches 0 or is found below it, so 1 and -5 both
  // return at once while 3 just becomes 2. Flag 0x80 also counts the returns: the first gives 50,
  // a later one 75.
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int16_t char_id, protect, brk, returns;
    std::int16_t protect_after, break_after, returns_after;
    std::string notes;
  } cases[] = {
      {"an ordinary foe at half", 0x20, 4, 0, 1, 1, 50, 0, 1,
       "Protect broken=1 kind=-1 on=#1\nSetProtect state=1 on=#1\n"},
      {"an ordinary foe below 1", 0x40, 4, 0, -5, 0, 50, 0, 0,
       "Protect broken=1 kind=-1 on=#1\nSetProtect state=1 on=#1\n"},
      {"a boss-like foe's first return", 0x80, 4, 0, 1, 0, 50, 0, 1,
       "Protect broken=1 kind=2 on=#1\nSetProtect state=1 on=#1\n"},
      {"later returns at three quarters", 0x80, 0, 0, 1, 1, 75, 0, 2,
       "Protect broken=1 kind=1 on=#1\nSetProtect state=1 on=#1\n"},
      {"still counting", 0x80, 0, 0, 3, 1, 0, 2, 1, ""},
      {"no gauge, no countdown", 0x80, 0, -1, 3, 1, -1, 3, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FoeRow row = sample_foe(c.flags);
    row.head.char_id = c.char_id;
    Chara foe = Chara::new_foe(row);
    // The reference is taken before the refresh and read after it, so the refresh has to change
    // these same stats in place.
    FoeStats& s = foe.foe()->shared.write();
    s.protect = c.protect;
    s.protect_break = c.brk;
    s.protect_returns = c.returns;
    Notes notes;
    refresh_params(kit_tables(), foe, 1, false, FrameInfo{.frame = 1}, notes);
    EXPECT_EQ(s.protect, c.protect_after);
    EXPECT_EQ(s.protect_break, c.break_after);
    EXPECT_EQ(s.protect_returns, c.returns_after);
    EXPECT_EQ(transcript(notes), c.notes);
  }
}

TEST(BattleRefresh, TheMainRefreshShowsConditionsWhenAsked) {
  Chara slot = Chara::new_member(sample_param(0));
  Notes notes;
  // No timer is running, so the display note is the whole transcript and carries the slot index 3.
  refresh_params(kit_tables(), slot, 3, false, FrameInfo{.frame = 1, .show_conditions = 1}, notes);
  EXPECT_EQ(transcript(notes), "DispCondition on=#3\n");
  EXPECT_EQ(slot.guard, (std::array<std::int16_t, 5>{6, 0, 3, 0, 1}));
}

TEST(BattleRefresh, AFightStartsWithTheDefaultFrameData) {
  // Mode 1 without regen_fast is the slowest member rate tested above, 10 from a max_sp of 1000.
  // Gate -1 is the value that lets poison tick.
  const FrameInfo info = FrameInfo::defaults();
  EXPECT_EQ(info.regen_mode, 1u);
  EXPECT_EQ(info.frame, 0u);
  EXPECT_EQ(info.poison_gate, -1);
  EXPECT_EQ(info.show_conditions, 1);
  EXPECT_EQ(info.regen_fast, 0);
  EXPECT_EQ(info.second_flag, 1);
}

// The DeathTest ending makes GoogleTest run this suite ahead of the ordinary ones, before other
// tests can start threads.
TEST(BattleRefreshDeathTest, AFoeHeldElsewhereStops) {
  Chara foe = Chara::new_foe(sample_foe(0x20));
  // A foe's stats are shared, and this state marks them as held by someone else. The refresh has
  // to write them, so it must stop here instead of changing them unseen.
  foe.foe()->shared.state = SharedState::Elsewhere;
  Notes notes;
  EXPECT_DEATH(refresh_params(kit_tables(), foe, 0, false, FrameInfo{}, notes),
               "a shared param written without Scene::lend");
}

TEST(BattleRefresh, ConditionSkillsSetTimersModifiersAndLooks) {
  // A harmful condition is noted with kind 18 and a helpful one with kind 17. If cond d is already
  // running, its timer and the look stay as they are and a kind 3 note with amount -1 is written,
  // so casting it again does not prolong it.
  struct Case {
    const char* name;
    std::int32_t skill;
    bool foe;
    std::int16_t running;
    std::int32_t look;
    std::int16_t timer;
    std::string notes;
  } cases[] = {
      {"poison", 156, false, 0, 0, 5400, "Affect kind=18 amount=0 skill=156 extra=0 on=#1 by=me\n"},
      {"cond d on a foe", 157, true, 0, 1, 900, "Affect kind=18 amount=0 skill=157 extra=0 on=#1 by=me\n"},
      {"cond d running", 157, false, 7, -5, 7, "Affect kind=3 amount=-1 skill=157 extra=0 on=#1 by=me\n"},
      {"hp regeneration", 296, false, 0, 20, 5400, "Affect kind=17 amount=0 skill=296 extra=0 on=#1 by=me\n"},
  };
  // Pointers to members let one loop set and read the timer that belongs to each skill. A new case
  // needs an entry here, since at() throws for a skill that is missing.
  const std::map<std::int32_t, std::int16_t Chara::*> timers = {
      {156, &Chara::poison_timer}, {157, &Chara::cond_d_timer}, {296, &Chara::hp_regen_timer}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chara slot = c.foe ? Chara::new_foe(sample_foe(0x20)) : Chara::new_member(sample_param(0));
    // -5 is not a look that these skills set, so finding it afterwards shows the look was not
    // touched.
    slot.look = -5;
    slot.*(timers.at(c.skill)) = c.running;
    Notes notes;
    apply_condition(kit_tables(), slot, 1, c.skill, notes);
    EXPECT_EQ(slot.look, c.look);
    EXPECT_EQ(slot.*(timers.at(c.skill)), c.timer);
    EXPECT_EQ(transcript(notes), c.notes);
  }
}

TEST(BattleRefresh, ModifierSkillsTakeTheirAmountFromTheirOwnRow) {
  // Each skill changes one element of mods and sets the timer at the same index. Negative amounts
  // go with note kind 18 and positive ones with kind 17, for members and foes alike.
  struct Case {
    std::int32_t skill;
    bool foe;
    std::size_t param;
    std::int16_t amount, timer;
    std::int32_t look;
    std::uint16_t note_kind;
  } cases[] = {{163, false, 0, -30, 900, 7, 18},  {165, true, 2, -20, 1800, 9, 18}, {174, false, 13, -60, 900, 18, 18},
               {181, false, 0, 30, 9000, 23, 17}, {187, false, 8, 10, 9000, 29, 17}, {303, true, 6, 20, 9000, 28, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    Chara slot = c.foe ? Chara::new_foe(sample_foe(0x40)) : Chara::new_member(sample_param(0));
    Notes notes;
    apply_condition(kit_tables(), slot, 0, c.skill, notes);
    // mods_for_write gives the arrays of a member or a foe through the same two pointers, so the
    // checks need no branch on the kind.
    const Chara::Mods m = *slot.mods_for_write();
    EXPECT_EQ((*m.mods)[c.param], c.amount);
    EXPECT_EQ((*m.timers)[c.param], c.timer);
    EXPECT_EQ(slot.look, c.look);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(std::get<note::Affect>(notes[0]).kind, c.note_kind);
  }
  // Speed skills, a slot that is not active, and skills outside the list.
  Chara slot = Chara::new_member(sample_param(0));
  Notes notes;
  apply_condition(kit_tables(), slot, 0, 177, notes);
  EXPECT_EQ(slot.speed, kHaste);
  EXPECT_EQ(slot.speed_timer, 9000);
  EXPECT_EQ(slot.look, 22);
  // From here on the slot is not active, so 158 must not replace the haste set above. The single
  // note counted at the end is the one from 177.
  slot.state = 2;
  apply_condition(kit_tables(), slot, 0, 158, notes);
  apply_condition(kit_tables(), slot, 0, 200, notes);
  EXPECT_EQ(slot.speed, kHaste);
  EXPECT_EQ(notes.size(), 1u);
}

TEST(BattleRefresh, ResistanceRollsOnTheSignedRemainder) {
  // The draw is read as signed and reduced modulo 1000, and the condition holds when the remainder
  // is at least resist - 100. For 150 the threshold is 50, so 50 holds and 49 resists. 0x80000000
  // leaves -648, which meets the threshold of -548 - 100 exactly. Cases with an empty draw list
  // are settled without a roll.
  struct Case {
    const char* name;
    std::int32_t skill;
    std::int16_t resist;
    std::vector<std::uint32_t> draws;
    bool listed;
    bool holds;
  } cases[] = {
      {"resistance 1000 always resists", 156, 1000, {}, true, false},
      {"a draw at the threshold holds", 156, 150, {50}, true, true},
      {"one short resists", 156, 150, {49}, true, false},
      {"a negative draw", 159, 100, {static_cast<std::uint32_t>(-1)}, true, false},
      {"INT_MIN's remainder -648", 159, -548, {0x80000000u}, true, true},
      {"INT_MIN's remainder one short", 159, -547, {0x80000000u}, true, false},
      {"an unlisted target", 156, 0, {}, false, false},
      {"skills outside both groups hold", 175, 2000, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chara target = Chara::new_member(sample_param(0));
    // Skills 159 to 162 and 166 to 168 are resisted with element 14, the others here with element
    // 15. Setting the wrong element would leave the sample's own resistance in play.
    const bool group_b = c.skill >= 159 && c.skill <= 168 && !(c.skill >= 163 && c.skill <= 165);
    target.member()->current[group_b ? 14 : 15] = c.resist;
    testkit::ScriptedRand rand(c.draws);
    EXPECT_EQ(condition_roll(target, c.skill, c.listed, rand), c.holds);
  }
  Chara object = Chara::new_inline(CharaHead{.flags = 0x100}, ParamBlock{});
  testkit::ScriptedRand none(std::vector<std::uint32_t>{});
  // Skill 175 holds on a listed member whatever its resistance, so the refusal here comes from the
  // slot and not from a roll.
  EXPECT_FALSE(condition_roll(object, 175, true, none));
}

TEST(BattleRefresh, RecoveryCodesClearTheirConditions) {
  // The answers are 1 for accepted, 2 for a slot that is down or not enabled, and 0 for blocked.
  // Being accepted does not mean something changed: code 181, a member's resurrection and a slot
  // kept down answer 1 and write no note.
  struct Case {
    const char* name;
    std::int32_t code;
    bool inline_slot;
    std::uint16_t state;
    std::uint16_t blocking;
    bool keep_down, enabled;
    int answer;
    std::string notes;
  } cases[] = {
      {"cure", 178, false, 0, 0, false, true, 1, "Cure on=#5\nAffect kind=16 amount=0 skill=178 extra=0 on=#5 by=me\n"},
      {"sanity", 179, false, 0, 0, false, true, 1, "Sanity on=#5\nAffect kind=16 amount=0 skill=179 extra=0 on=#5 by=me\n"},
      {"not enabled", 178, false, 0, 0, false, false, 2, ""},
      {"a down slot", 178, false, 2, 0, false, true, 2, ""},
      {"blocked", 178, false, 0, 1, false, true, 0, ""},
      {"another code", 181, false, 0, 0, false, true, 1, ""},
      {"resurrect leaves a member to the caller", 180, false, 2, 0, false, true, 1, ""},
      {"an inline slot resurrects", 180, true, 2, 0, false, true, 1,
       "Resurrect on=#5\nAffect kind=20 amount=0 skill=180 extra=0 on=#5 by=me\n"},
      {"kept down", 180, true, 2, 0, true, true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chara slot = c.inline_slot ? Chara::new_inline(CharaHead{.flags = 0x01}, ParamBlock{}) : Chara::new_member(sample_param(0));
    slot.state = c.state;
    // Both values matter to the resurrection case: hp must come back as this 77, and sp must drop
    // from 9 to 0.
    slot.max_hp = 77;
    slot.sp = 9;
    slot.poison_timer = 5;
    slot.cond_c_timer = 5;
    // An inline slot has no member param, so member() gives null for it and the modifiers are
    // skipped.
    if (Param* p = slot.member()) {
      p->mods[0] = -5, p->mod_timers[0] = 3;
      p->mods[4] = -5, p->mod_timers[4] = 3;
      p->mods[1] = 8, p->mod_timers[1] = 3;
    }
    Notes notes;
    EXPECT_EQ(recover(slot, 5, c.code, c.blocking, c.keep_down, c.enabled, notes), c.answer);
    EXPECT_EQ(transcript(notes), c.notes);
    // A cure takes poison and the penalty in element 0, and leaves cond c and the penalty in
    // element 4 to code 179. The bonus of 8 in element 1 has to survive.
    if (c.code == 178 && c.answer == 1) {
      EXPECT_EQ(slot.poison_timer, 0);
      EXPECT_EQ(slot.cond_c_timer, 5);
      EXPECT_EQ(slot.member()->mods[0], 0);
      EXPECT_EQ(slot.member()->mods[4], -5);
      EXPECT_EQ(slot.member()->mods[1], 8);
    }
    // The mirror image of the cure: cond c and element 4 are cleared, poison and element 0 stay.
    if (c.code == 179 && c.answer == 1) {
      EXPECT_EQ(slot.cond_c_timer, 0);
      EXPECT_EQ(slot.poison_timer, 5);
      EXPECT_EQ(slot.member()->mods[4], 0);
      EXPECT_EQ(slot.member()->mods[0], -5);
    }
    if (c.notes.starts_with("Resurrect")) {
      EXPECT_EQ(slot.hp, 77);
      EXPECT_EQ(slot.sp, 0);
    }
  }
  // A cure with nothing to clear writes no Affect note.
  Chara clean = Chara::new_member(sample_param(0));
  Notes notes;
  // The Cure note is written whenever the code is accepted, and the Affect note follows just when
  // something was cleared.
  EXPECT_EQ(recover(clean, 1, 178, 0, false, true, notes), 1);
  EXPECT_EQ(transcript(notes), "Cure on=#1\n");
}

TEST(BattleRefresh, ConditionsAreQueriedByCode) {
  // Slow and haste share one timer, and speed tells them apart: with kSlow set, code 158 reads 40
  // and code 177 reads 0. The regeneration timer comes back as stored, even at -2, while inactive
  // conditions and unknown codes read 0.
  Chara slot = Chara::new_member(sample_param(0));
  slot.member()->head.flags = 0x04;
  slot.poison_timer = 12;
  slot.cond_c_timer = -3;
  slot.hp_regen_timer = -2;
  slot.speed_timer = 40;
  slot.speed = kSlow;
  slot.member()->mods[5] = -9;
  slot.member()->mods[8] = 11;
  struct Case {
    std::int32_t code, value;
  } cases[] = {{156, 12}, {159, 0}, {175, -2}, {158, 40}, {177, 0}, {167, -9},
               {185, 0},  {187, 11}, {169, 0}, {200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(param_by_code(slot, c.code), c.value);
  }
  // -1 means the slot can't be asked, which differs from 0 for a condition that isn't active. It
  // takes both a member and flag 0x04: the first check lacks the flag, the second the member.
  slot.member()->head.flags = 0x01;
  EXPECT_EQ(param_by_code(slot, 156), -1);
  EXPECT_EQ(param_by_code(Chara::new_inline(CharaHead{.flags = 0x04}, ParamBlock{}), 156), -1);
}

TEST(BattleRefresh, TheShownConditionFollowsItsPriority) {
  // A look stays while its condition is active, so 20 is kept even though cond d, look 1, ranks
  // higher. Look 6 has no running timer and gives way to 1. Without a report the answer is 3; with
  // one it is 4 if the look differs from the one shown, and 0 if they are equal.
  struct Case {
    const char* name;
    std::int32_t look;
    bool report;
    std::int32_t shown;
    std::int32_t look_after;
    int answer;
  } cases[] = {
      {"the first active one", -1, false, 0, 1, 3},
      {"the first, reported", -1, true, 0, 1, 4},
      {"a look still active stays", 20, false, 0, 20, 3},
      {"reported the same as shown", 20, true, 20, 20, 0},
      {"reported differing from shown", 20, true, 1, 20, 4},
      {"a look no longer active moves on", 6, false, 0, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chara slot = Chara::new_member(sample_param(0));
    // Three conditions run at once, with looks of different rank, so the choice depends on
    // priority and on the look already set.
    slot.hp_regen_timer = 5;
    slot.cond_d_timer = 5;
    slot.member()->mods[1] = 4, slot.member()->mod_timers[1] = 9;
    slot.look = c.look;
    EXPECT_EQ(condition_display(slot, c.report, c.shown, true, false, false), c.answer);
    EXPECT_EQ(slot.look, c.look_after);
  }
  // Most cases start two conditions of different rank and name the look that must win. Together
  // they run from cond a down to SP drain. Poison has look 0, so 0 is a real look and -1 stands
  // for none.
  struct Order {
    const char* name;
    void (*set)(Chara&);
    std::int32_t look;
  } order[] = {
      {"cond a before b", [](Chara& s) { s.cond_a_timer = 1, s.cond_b_timer = 1; }, 5},
      {"cond c before haste", [](Chara& s) { s.cond_c_timer = 1, s.speed_timer = 1, s.speed = kHaste; }, 3},
      {"slow before modifiers", [](Chara& s) { s.speed_timer = 1, s.speed = kSlow, s.member()->mods[0] = 1, s.member()->mod_timers[0] = 1; }, 2},
      {"a debuff of element 13", [](Chara& s) { s.member()->mods[13] = -1, s.member()->mod_timers[13] = 1; }, 18},
      {"a buff before regeneration", [](Chara& s) { s.member()->mods[2] = 1, s.member()->mod_timers[2] = 1, s.hp_regen_timer = 1; }, 25},
      {"sp regeneration before poison", [](Chara& s) { s.sp_regen_timer = 1, s.poison_timer = 1; }, 21},
      {"poison before sp drain", [](Chara& s) { s.poison_timer = 1, s.sp_drain_timer = 1; }, 0},
      {"sp drain alone", [](Chara& s) { s.sp_drain_timer = 1; }, 6},
  };
  for (const Order& o : order) {
    SCOPED_TRACE(o.name);
    Chara slot = Chara::new_member(sample_param(0));
    o.set(slot);
    // With no look set, the current one can't be kept, and the priority order alone decides.
    slot.look = -1;
    EXPECT_EQ(condition_display(slot, false, 0, true, false, false), 3);
    EXPECT_EQ(slot.look, o.look);
  }
  // Hidden slots, and nothing active.
  Chara down = Chara::new_member(sample_param(0));
  // A slot that is down shows nothing. Without a report the answer is 0 and the old look stays,
  // unless the last argument is true, which resets it to -1. With a report the answer is 1.
  down.state = 2;
  down.look = 4;
  EXPECT_EQ(condition_display(down, false, 0, true, false, false), 0);
  EXPECT_EQ(down.look, 4);
  EXPECT_EQ(condition_display(down, false, 0, true, false, true), 0);
  EXPECT_EQ(down.look, -1);
  EXPECT_EQ(condition_display(down, true, 0, true, false, false), 1);
  Chara player = Chara::new_member(sample_param(0));
  // For this slot answer 2 comes from either of two arguments: the fifth being true, or the fourth
  // being false.
  player.member()->head.flags = 0x05;
  player.member()->head.char_id = 0;
  EXPECT_EQ(condition_display(player, true, 0, true, true, false), 2);
  EXPECT_EQ(condition_display(player, true, 0, false, false, false), 2);
  // Nothing is active behind look 9, so it is dropped to -1 and the report answers 1, as it does
  // for the slot that is down.
  player.look = 9;
  EXPECT_EQ(condition_display(player, true, 0, true, false, false), 1);
  EXPECT_EQ(player.look, -1);
}

}  // namespace
}  // namespace tovel::battle

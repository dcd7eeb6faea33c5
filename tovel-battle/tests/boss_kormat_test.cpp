// Kormat's fight: his pattern codes and their draws, the watch over his hits with its
// phase switches, his forms and their answer to a party skill, the motion and glow of
// phase 6, the protect countdown and his def's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "support/solo_fight.h"
#include "tovel/battle/boss/kormat.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/skill.h"

namespace tovel::battle {
namespace {

using testkit::kBossSlot;
using testkit::pt;
using testkit::SoloFight;

// A wait of 10 frames and a return to the start: for tests that set the act or the hit themselves
// and want no attack from the pattern.
const std::vector<std::int32_t> kKormatQuiet = {2, 10, -1};

// The three lists become pattern sets 1, 2 and 3: normal from the set-up, super from phase 1 and
// epitaph after the drain. A test puts an attack code first in one of them to see that the switch
// to that set runs its first code at once.
Combat kormat_lists(std::vector<std::int32_t> normal, std::vector<std::int32_t> super = {2, 10, -1},
                    std::vector<std::int32_t> epitaph = {2, 10, -1}) {
  Combat c;
  c.kormat_normal = std::move(normal);
  c.kormat_super = std::move(super);
  c.kormat_epitaph = std::move(epitaph);
  c.kormat_skills = {270, 271, 272};
  c.kormat_magic_skills = {240, 268};
  // The clip names, ANM_ex7x_0 to ANM_ex7x_26, are built once and live until the program ends, so
  // the entries of kormat_anims stay valid even if they merely refer to the strings.
  static const std::vector<std::string> kClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 27; ++i) v.push_back("ANM_ex7x_" + std::to_string(i));
    return v;
  }();
  for (const std::string& clip : kClips) c.kormat_anims.emplace_back(clip);
  return c;
}

// Foe rows up to his second form's, each told apart by its first parameter and its
// protect maximum.
void with_form_rows(SoloFight& f) {
  // The comparison is <= because the row at index kFormRows[1] must itself exist. Rows already in
  // the table are left as they are.
  while (f.tables.bosses.size() <= kormat::kFormRows[1]) {
    FoeRow row = testkit::fighter_row(0x80);
    // The size before the push is the index the new row will have. Row 43 thus gets 43 in base[0],
    // 143 as its protect maximum and 2043 health, and a check on one of these tells which row was
    // loaded.
    const auto n = static_cast<std::int16_t>(f.tables.bosses.size());
    row.base[0] = n;
    row.protect_max = static_cast<std::int16_t>(100 + n);
    row.max_hp = static_cast<std::int16_t>(2000 + n);
    f.tables.bosses.push_back(row);
  }
}

template <class Command>
std::size_t count_of(const BattleCtx& ctx) {
  std::size_t n = 0;
  for (const BattleCommand& c : ctx.commands) n += std::holds_alternative<Command>(c) ? 1 : 0;
  return n;
}

// pattern_step reads the code at position and answers the index after that code and its arguments:
// 1 for {14, -1} and 2 for {2, 40, -1}, both from 0. At a -1 it goes on from the start within the
// same call, so position 2 of {14, 15, -1} runs code 14 and answers 1. Outside the list it idles
// with code 0 and still answers position plus 1.
TEST(Kormat, PatternCodesSetTheirActsAndAnswerTheNextPosition) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    std::int32_t position;
    bool second_phase;
    std::int32_t next;
    std::int16_t act;
    std::int32_t wait;
    std::int32_t code;
  };
  const Case kCases[] = {
      {"-1 wraps to the first code", {14, 15, -1}, 2, false, 1, 3, 0, 14},
      {"past the end idles", {14, -1}, 5, false, 6, 0, 0, 0},
      {"before the start idles", {14, -1}, -1, false, 0, 0, 0, 0},
      {"a wait of n", {2, 40, -1}, 0, false, 2, 0, 40, 2},
      {"-1 waits 30 while a member stands", {2, -1, -1}, 0, false, 2, 0, 30, 2},
      {"a wait in the second phase idles in act 12", {2, 40, -1}, 0, true, 2, 12, 40, 2},
      {"code 1 the wave", {1, -1}, 0, false, 1, 4, 0, 1},
      {"code 1 the second-phase wave", {1, -1}, 0, true, 1, 13, 0, 1},
      {"code 14 the beam", {14, -1}, 0, false, 1, 3, 0, 14},
      {"code 15 the seal", {15, -1}, 0, false, 1, 5, 0, 15},
      {"code 17 the form change", {17, -1}, 0, false, 1, 21, 0, 17},
      {"code 19 the spell", {19, -1}, 0, false, 1, 23, 0, 19},
      {"code 20 the curse", {20, -1}, 0, false, 1, 25, 0, 20},
      {"code 21 the ring", {21, -1}, 0, false, 1, 6, 0, 21},
      {"shared code 3 the circling walk", {3, -1}, 0, false, 1, 16, 0, 3},
      {"shared code 4 the charge", {4, -1}, 0, false, 1, 18, 0, 4},
      {"code 16 is the shared interpreter's", {16, -1}, 0, false, 1, 0, 0, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, kormat_lists(kKormatQuiet));
    // The set-up has already run the quiet list's first code, so the lock and the wait it left are
    // cleared before the code under test.
    f.part().act_lock = 0;
    f.part().wait = 0;
    f.part().second_phase = c.second_phase ? 1 : 0;
    const std::int32_t next = kormat::pattern_step(f.kormat(), f.part(), f.ctx, c.codes, c.position);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(f.part().act, c.act);
    EXPECT_EQ(f.part().wait, c.wait);
    EXPECT_EQ(f.part().pattern_code, c.code);
    // Checked for all rows: a code that starts an act and one that idles both leave him standing,
    // with w of the act vector at one.
    EXPECT_EQ(f.part().speed, 0u);
    EXPECT_EQ(f.part().act_vector.w, ps2f::kOne);
  }
}

// A code's mode and skill follow it in the list, so code 10 or 11 moves the position by 2 and code
// 9, which has both, by 3. Codes 9 and 11 queue SkillStarted at once and leave a wait of -2; code
// 10 goes to act 22 and has started no skill yet.
TEST(Kormat, SkillCodesChooseTheirTargetDrawAndWait) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    bool party_down;
    std::int32_t next;
    // The total for the whole step: 1 for code 10 by mode 0, 3 by a negative mode, and 1 again
    // when the whole party is down and no target can be drawn.
    std::size_t draws;
    std::int16_t act;
    std::int32_t wait;
    std::size_t skills_started;
  };
  const Case kCases[] = {
      {"code 10 by mode 0 draws once and chants", {10, 0, -1}, false, 2, 1, 22, 0, 0},
      {"code 10 by a negative mode draws twice", {10, -1, -1}, false, 2, 3, 22, 0, 0},
      {"code 10 by a negative mode with all down waits for good", {10, -1, -1}, true, 2, 1, 0, -1, 0},
      {"code 11 has the skill alone", {11, 1, -1}, false, 2, 0, 0, -2, 1},
      {"code 9 by mode 0 casts on the target", {9, 0, 1, -1}, false, 3, 0, 0, -2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, kormat_lists(kKormatQuiet));
    f.part().act_lock = 0;
    f.part().wait = 0;
    if (c.party_down) f.party_down();
    f.boss().target = Slot{0};
    // Emptying the queue and zeroing the counter here, after the set-up and party_down, leaves
    // just what pattern_step itself queues and draws.
    f.take();
    f.rand.draws = 0;
    const std::int32_t next = kormat::pattern_step(f.kormat(), f.part(), f.ctx, c.codes, 0);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(f.rand.draws, c.draws);
    EXPECT_EQ(f.part().act, c.act);
    EXPECT_EQ(f.part().wait, c.wait);
    EXPECT_EQ(count_of<cmd::SkillStarted>(f.ctx), c.skills_started);
  }
}

// The answer equals the position given, so code 11 is read again once the wait of 30 is over.
// Starting from 2 and not from 0 tells this apart from a return to the start of the list.
TEST(Kormat, WithoutAnyTargetASkillCodeWaitsAndIsTriedAgain) {
  SoloFight f(6, kormat_lists(kKormatQuiet));
  f.part().act_lock = 0;
  for (std::size_t i = 0; i < 3; ++i) f.scene.delist(i);
  const std::vector<std::int32_t> codes = {2, 5, 11, 1, -1};
  EXPECT_EQ(kormat::pattern_step(f.kormat(), f.part(), f.ctx, codes, 2), 2);
  EXPECT_EQ(f.part().wait, 30);
  EXPECT_EQ(f.part().act, 0);
}

// Kind 21 is the drain, which goes through under lock 2 where a blow of kind 1 is ignored, but
// does nothing once he is defeated. In the ignored rows his health stays at 1000 although the hit
// carries 10.
TEST(Kormat, TheWatchReactsToHitsByKindLockAndDefeat) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    std::uint8_t lock;
    std::uint8_t defeated;
    std::uint32_t phase;
    std::uint32_t form;
    std::int16_t hp;
  };
  const Case kCases[] = {
      {"drained under lock 2", 21, 2, 0, 2, 2, kormat::kDrainedHealth},
      {"drained without a lock", 21, 0, 0, 2, 2, kormat::kDrainedHealth},
      {"a blow under lock 2 does nothing", 1, 2, 0, 0, 0, 1000},
      {"nothing while defeated, the drain included", 21, 0, 1, 0, 0, 1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, kormat_lists(kKormatQuiet));
    f.part().act_lock = c.lock;
    f.part().defeated = c.defeated;
    f.take();
    f.hit(c.kind, 10);
    EXPECT_EQ(f.kormat().phase, c.phase);
    EXPECT_EQ(f.kormat().form, c.form);
    EXPECT_EQ(f.boss().hp, c.hp);
    if (c.phase == 2) {
      // Act 12 is what code 2 gives in the second phase, so second_phase has to be set before the
      // epitaph list's first code runs; otherwise the act would be 0.
      EXPECT_EQ(f.part().act, 12);
      EXPECT_EQ(f.part().pattern_set, 3);
      EXPECT_EQ(f.part().second_phase, 1);
      EXPECT_EQ(f.part().tough, 0);
      EXPECT_EQ(f.boss().max_hp, kormat::kDrainedHealth);
      // The drain also leaves the protect gauge at -1, below anything a running gauge would show.
      EXPECT_EQ(f.boss().foe()->shared.read().protect, -1);
    } else {
      // An ignored hit must not queue any command either.
      EXPECT_TRUE(f.take().empty());
    }
  }
}

// Half is an integer division: a maximum of 101 gives 50, so a gauge of 50 starts phase 1 and 49
// does not. Kinds 1 and 3 test the gauge; kind 7 leaves the phase alone even at 80 of 100.
TEST(Kormat, TheSecondPhaseStartsOnceTheGaugeReachesHalfItsMaximum) {
  struct Case {
    const char* name;
    std::int16_t maximum, gauge;
    std::uint16_t kind;
    std::uint32_t phase;
  };
  const Case kCases[] = {
      {"just below half", 100, 49, 1, 0},
      {"exactly half", 100, 50, 1, 1},
      {"an odd maximum rounds down", 101, 50, 3, 1},
      {"an odd maximum just below", 101, 49, 3, 0},
      {"only a blow tests the gauge", 100, 80, 7, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, kormat_lists(kKormatQuiet, {14, -1}));
    f.boss().foe()->row.protect_max = c.maximum;
    f.boss().foe()->shared.write().protect = c.gauge;
    // The hit carries an amount of 0, so the gauge written above decides the case.
    f.hit(c.kind, 0);
    EXPECT_EQ(f.kormat().phase, c.phase);
    if (c.phase == 1) {
      // The super list {14, -1} is taken up within the hit itself: code 14 has already set act 3
      // and the position stands after it.
      EXPECT_EQ(f.part().pattern_set, 2);
      EXPECT_EQ(f.part().act, 3);
      EXPECT_EQ(f.part().pattern_position, 1);
    }
  }
}

// The skill that struck him is read from his own skill field. Form 0 answers the basic attack and
// form 1 a skill of target kind 1; form 2, or the second phase in any form tried here, gives no
// effect.
TEST(Kormat, AFormAnswersAPartySkillOfItsKindWithItsEffect) {
  constexpr std::int32_t kSpell = 300;
  struct Case {
    const char* name;
    std::uint32_t form;
    std::int32_t skill;
    std::uint8_t second_phase;
    bool answered;
  };
  const Case kCases[] = {
      {"form 0 answers a blow", 0, kBasicAttack, 0, true},
      {"form 0 ignores a spell", 0, kSpell, 0, false},
      {"form 1 answers a spell", 1, kSpell, 0, true},
      {"form 1 ignores a blow", 1, kBasicAttack, 0, false},
      {"drained he never answers", 2, kBasicAttack, 0, false},
      {"nor in the second phase", 0, kBasicAttack, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, kormat_lists(kKormatQuiet));
    f.tables.skills[kSpell].flags = 2;
    // Guards the table: flags of 2 must make the spell target kind 1, or the rows on spells would
    // test something else.
    ASSERT_EQ(skill_target_kind(f.tables.skills, kSpell), 1);
    f.kormat().form = c.form;
    f.part().second_phase = c.second_phase;
    f.part().act = 5;
    f.boss().skill = static_cast<std::int16_t>(c.skill);
    f.take();
    f.hit(1, 10);
    const cmd::EffectStart* effect = nullptr;
    for (const BattleCommand& command : f.ctx.commands) {
      if (const auto* e = std::get_if<cmd::EffectStart>(&command)) effect = e;
    }
    ASSERT_EQ(effect != nullptr, c.answered);
    // An unanswered case ends here, since there is no request to look into.
    if (effect == nullptr) continue;
    EXPECT_EQ(effect->request[0], 10);
    // Bytes 8 and 12 are where the request's first two words begin: the sub-kind, here 9, and the
    // form that answered.
    EXPECT_EQ(effect->request[8], 9);
    EXPECT_EQ(effect->request[12], c.form);
  }
}

TEST(Kormat, AFormTakesItsRowAndBattleBlockAndARowPastTheTableOnlyTheForm) {
  SoloFight f(6, kormat_lists(kKormatQuiet));
  EXPECT_EQ(f.kormat().form, 0u);
  // A copy, not a reference, so that the comparison after load_form is with the old block and not
  // with itself.
  const ParamBlock before = f.boss().foe()->shared.read().current;
  kormat::load_form(f.kormat(), f.ctx, 1);
  EXPECT_EQ(f.kormat().form, 1u);
  // The form's row lies past the short table: the form number changes while the row and the battle
  // block keep their values.
  EXPECT_EQ(f.boss().foe()->shared.read().current, before);

  with_form_rows(f);
  // The form is already 1 at this point, and the call still loads row 43, so loading is not
  // skipped for a form he already has. Form 0 then takes row 42.
  kormat::load_form(f.kormat(), f.ctx, 1);
  EXPECT_EQ(f.boss().foe()->row.protect_max, 143);
  EXPECT_EQ(f.boss().foe()->shared.read().current[0], 43);
  kormat::load_form(f.kormat(), f.ctx, 0);
  EXPECT_EQ(f.boss().foe()->row.protect_max, 142);
  EXPECT_EQ(f.boss().foe()->shared.read().current[0], 42);
}

// A drain has to undo what earlier phases left: the reserved object dies and its reference is
// cleared, and a running protect_break of 12 goes to 0.
TEST(Kormat, TheDrainTakesRowSixAndDropsTheReservedObject) {
  SoloFight f(6, kormat_lists(kKormatQuiet, {2, 10, -1}, {14, -1}));
  with_form_rows(f);
  const std::int32_t index = f.part().spawn_object(f.ctx, PoolBlueprint{});
  // A negative index would mean that no object was spawned, and the reference made from it would
  // name no entry.
  ASSERT_GE(index, 0);
  f.kormat().reserved = boss::ObjectRef::to(index);
  f.boss().foe()->shared.write().protect_break = 12;
  f.hit(21, 0);
  EXPECT_EQ(f.kormat().reserved, boss::ObjectRef{});
  EXPECT_EQ(f.part().pool.at(static_cast<std::size_t>(index)).alive, 0);
  EXPECT_EQ(f.boss().foe()->row.protect_max, 106);
  EXPECT_EQ(f.boss().foe()->shared.read().current[0], 6);
  EXPECT_EQ(f.boss().foe()->shared.read().protect_break, 0);
  // Row 6 carries 2006 as its maximum health here, yet he ends at kDrainedHealth: the fixed figure
  // wins over the row's.
  EXPECT_EQ(f.boss().hp, kormat::kDrainedHealth);
  EXPECT_EQ(f.part().pattern_set, 3);
  // Code 14 of the epitaph list has already set its act by the time the hit returns.
  EXPECT_EQ(f.part().act, 3);
  EXPECT_EQ(f.part().speed, 0u);
}

TEST(Kormat, PhaseSixHoldsTheFormChangeAtItsSecondStepButSendsItsGlow) {
  struct Case {
    const char* name;
    std::int16_t act;
    std::uint16_t step;
    // Held as float bits: 0x3F800000 is 1.0 and 0xBF800000 is -1.0. The glow is sent just for
    // values above 0, and the sign has to be respected, since as an unsigned word -1.0 would pass
    // for a large positive number.
    std::uint32_t glow;
    bool advanced;
    std::size_t glows;
  };
  const Case kCases[] = {
      {"act 21 at step 2 holds", 21, 2, 0x3F800000u, false, 1},
      {"act 21 at step 1 moves", 21, 1, 0x3F800000u, true, 1},
      {"no glow at 0", 21, 1, 0, true, 0},
      {"no glow below 0", 21, 1, 0xBF800000u, true, 0},
      {"other acts move without a glow", 5, 2, 0x3F800000u, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, kormat_lists(kKormatQuiet));
    f.part().act = c.act;
    boss::set_stage(f.part(), c.step);
    f.kormat().glow = c.glow;
    const std::uint32_t frame = f.part().motion.frame;
    f.take();
    BossSystems others;
    kormat::system_step(f.kormat(), 6, f.part(), others, f.ctx);
    // Whether his motion moved is told from the frame word before and after the step. At act 21,
    // step 2, it stands still while the glow is sent all the same, so the hold must not return
    // before the glow.
    EXPECT_EQ(f.part().motion.frame != frame, c.advanced);
    EXPECT_EQ(count_of<cmd::Kind46>(f.ctx), c.glows);
    if (c.glows == 1) {
      const auto& glow = std::get<cmd::Kind46>(f.ctx.commands.back());
      EXPECT_EQ(glow.word, kBossSlot);
      EXPECT_EQ(static_cast<std::uint32_t>(glow.a), c.glow);
      // Shifts bind tighter than |, so this is one byte of 128 below two bytes of 64: 0x404080.
      EXPECT_EQ(glow.b, 128 | 64 << 8 | 64 << 16);
    }
  }
}

// The hold is made by adding 1 to protect_break: 5 becomes 6 while defeated is 1 and the second
// phase has not begun. A countdown at 0 stays at 0, so the addition cannot start one that is not
// running.
TEST(Kormat, TheProtectCountdownHoldsWhileHeIsEngaged) {
  struct Case {
    const char* name;
    std::uint8_t defeated, second_phase;
    std::int16_t countdown, after;
  };
  const Case kCases[] = {
      {"engaged", 1, 0, 5, 6},
      {"not engaged", 0, 0, 5, 5},
      {"in the second phase", 1, 1, 5, 5},
      {"no countdown running", 1, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, kormat_lists(kKormatQuiet));
    f.part().defeated = c.defeated;
    f.part().second_phase = c.second_phase;
    f.boss().foe()->shared.write().protect_break = c.countdown;
    BossSystems others;
    kormat::system_step(f.kormat(), 8, f.part(), others, f.ctx);
    EXPECT_EQ(f.boss().foe()->shared.read().protect_break, c.after);
  }
}

// SoloFight's constructor has done the whole set-up, with no frame run. Code 14 of the normal list
// has been carried out already, hence act 3 with the position at 1.
TEST(Kormat, TheSetUpPlacesHimAndTakesTheFirstCodeAndFormZero) {
  SoloFight f(6, kormat_lists({14, 15, -1}));
  EXPECT_EQ(f.kormat().phase, 0u);
  EXPECT_EQ(f.kormat().form, 0u);
  EXPECT_EQ(f.kormat().tint, -1);
  EXPECT_EQ(f.part().pattern_set, 1);
  EXPECT_EQ(f.part().pattern_position, 1);
  EXPECT_EQ(f.part().act, 3);
  EXPECT_EQ(f.part().tint_switch, 1);
  EXPECT_EQ(f.part().tough, 1);
  EXPECT_EQ(f.boss().pos.y, pt(0.0f, 0.0f).y);
  EXPECT_TRUE(f.scene.contains(kBossSlot));
}

// Code 15 holds him in act 5 for 92 frames, code 2 then waits 3 and -1 leads back to code 15.
TEST(Kormat, AnAttackEndsAndThePatternGoesOn) {
  SoloFight f(6, kormat_lists({15, 2, 3, -1}));
  EXPECT_EQ(f.part().act, 5);
  std::uint32_t n = 0;
  while (f.part().act == 5 && n < 200) {
    f.frame();
    ++n;
  }
  EXPECT_EQ(n, 92u);
  EXPECT_EQ(f.part().act, 0);
  EXPECT_EQ(f.part().act_lock, 0);
  EXPECT_EQ(f.part().pattern_code, 2);
  // Ten frames are more than the wait of 3 and far fewer than the 92 of the act, so he must be
  // found in act 5 again.
  f.frames(10);
  EXPECT_EQ(f.part().act, 5);
}

// Act 3 from its first frame: the frames of its cue, its beam's spawn and the end of the
// act, and how many frames the target was held.
struct BeamAct {
  // Frames are counted from 1, so 0 stands for something that did not happen.
  std::uint32_t cue = 0, spawned = 0, ended = 0;
  std::size_t holds = 0;
};
BeamAct run_beam_act(SoloFight& f, bool drop_target, bool fill_pool) {
  BeamAct out;
  f.take();
  for (std::uint32_t n = 1; n <= 400 && out.ended == 0; ++n) {
    // Both disturbances come after the act's first frame and well before frame 30, when the act
    // looks for its target and spawns the beam.
    if (n == 2 && drop_target) f.boss().target.reset();
    if (n == 2 && fill_pool) {
      // The body is empty on purpose: alloc takes one entry after another until it answers a
      // negative index for a full pool.
      while (f.part().pool.alloc(PoolBlueprint::of_type(1)) >= 0) {
      }
    }
    f.frame();
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* cue = std::get_if<cmd::CueByte>(&c); cue != nullptr && cue->cue == 245) out.cue = n;
      if (const auto* o = std::get_if<cmd::ObjectSpawned>(&c); o != nullptr && out.spawned == 0) out.spawned = n;
    }
    // The mark is cleared after it is counted, so the next frame counts as held just if the mark
    // has been set anew.
    if (const std::optional<Slot> t = f.boss().target; t && f.scene.at(*t).event_mark == 1) {
      ++out.holds;
      f.scene.at(*t).event_mark = 0;
    }
    if (f.part().act != 3) out.ended = n;
    f.take();
  }
  return out;
}

TEST(Kormat, TheBeamActFallsOnItsTargetAndWaitsForTheBeamToEnd) {
  struct Case {
    const char* name;
    bool drop_target, fill_pool;
    bool beam;
    std::uint32_t ended_by;
  } kCases[] = {
      {"the beam falls", false, false, true, 200},
      {"no target at frame 30: no beam to wait for", true, false, false, 32},
      {"a full pool: no beam to wait for", false, true, false, 32},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, kormat_lists({14, 2, 500, -1}));
    const BeamAct run = run_beam_act(f, c.drop_target, c.fill_pool);
    EXPECT_EQ(run.cue, 1u);
    // The spawn command is expected on frame 31 even with the pool full; dropping the target is
    // what prevents it.
    EXPECT_EQ(run.spawned, c.drop_target ? 0u : 31u);
    EXPECT_EQ(f.kormat().beam.live(f.part().pool), false);
    EXPECT_GT(run.ended, 31u);
    // Together with the check above, a limit of 32 fixes the end at exactly frame 32 for the two
    // rows without a beam.
    EXPECT_LE(run.ended, c.ended_by);
    if (c.beam) {
      // The beam's last particle waits 58 frames before it flies, so an act that really waits for
      // the beam cannot be over by frame 60.
      EXPECT_GT(run.ended, 60u);
      EXPECT_GT(run.holds, 30u);
    }
    EXPECT_EQ(f.part().act, 0);
    // The code after the beam has been taken in the same frame that ended the act, with its wait
    // of 500 still whole.
    EXPECT_EQ(f.part().wait, 500);
  }
}

TEST(Kormat, TheVanishLeavesTheListsAndHoldsOnceItsRemainsAreGone) {
  SoloFight f(6, kormat_lists(kKormatQuiet));
  // Enters act 14 directly at stage 2, with a speed of 30.0 as float bits, so that the speed check
  // below sees a real change to 0.
  f.part().set_act(f.ctx, 14, 2, true);
  f.part().speed = 0x41F00000u;
  f.take();
  f.frame();
  EXPECT_FALSE(f.scene.contains(kBossSlot));
  EXPECT_EQ(f.part().speed, 0u);
  EXPECT_TRUE(f.kormat().vanish.live(f.part().pool));
  const auto kinds = f.take();
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), describe(BattleCommand{cmd::Kind17{}})), kinds.end());
  EXPECT_EQ(f.part().hold, 0);
  // Ends the remains by hand. While they were live hold stayed 0; with the reference no longer
  // live, the next frame sets it.
  f.part().pool.at(static_cast<std::size_t>(f.kormat().vanish.index)).alive = 0;
  f.frame();
  EXPECT_EQ(f.part().hold, 1);
}

TEST(KormatDeath, HisDefAndLentBlocksStopTheFight) {
  // In this style the child process runs the test binary anew up to the death statement and does
  // not go on from a fork of the running test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        testkit::BossFight f;
        BossDef def = *boss_def(6);
        def.kinds = {0};
        (void)kormat::setup(f.ctx, pt(0, 0), {0, 0, 0, ps2f::kOne}, pt(0, 0), &def);
      },
      "Kormat's def has it");
  // The form rows are needed here: with a table too short load_form changes just the form number
  // and would not reach the shared block. The rows are therefore added before the block is marked
  // as being elsewhere.
  EXPECT_DEATH(
      {
        SoloFight f(6, kormat_lists(kKormatQuiet));
        with_form_rows(f);
        f.boss().foe()->shared.state = SharedState::Elsewhere;
        f.boss().foe()->shared.slot = kBossSlot;
        kormat::load_form(f.kormat(), f.ctx, 1);
      },
      "a shared param written without Scene::lend");
  // The same stop reached from an ordinary frame with defeated set, without a call to load_form.
  EXPECT_DEATH(
      {
        SoloFight f(6, kormat_lists(kKormatQuiet));
        f.part().defeated = 1;
        f.boss().foe()->shared.state = SharedState::Elsewhere;
        f.boss().foe()->shared.slot = kBossSlot;
        f.frame();
      },
      "a shared param written without Scene::lend");
}

}  // namespace
}  // namespace tovel::battle

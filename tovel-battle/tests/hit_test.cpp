/*
 * Pins down what one blow does, from the hit roll through damage, immunities, element parts,
 * abilities and the protect gauge, against fixed expected numbers. The tests build fighters from
 * the test kit, change a few fields and call resolve_hit, which returns an outcome, writes notes
 * and can change the defender's gauge. Draws mostly come from a script, so the order in which the
 * resolver takes them is part of what is checked. Later tests cover number conversion and hit
 * counts, compare the skill_hit estimate with a real resolution, and read immunities out of a
 * built scene. A plain blow of 144 is the base from which many expected values follow.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/damage.h"
#include "tovel/data/lcg64.h"
#include "tovel/events/event.h"

namespace tovel::battle {
namespace {

using testkit::SkillShape;

// One blow by a fresh attacker and defender, tuned by the case.
struct Blow {
  // Shown by SCOPED_TRACE when a check fails, so it should tell the case apart from its
  // neighbours.
  const char* name;
  std::function<void(Chara& attacker, Chara& defender, SkillShape& skill)> setup;
  // Values in the order the resolver takes them: the hit roll first when one is drawn, then one
  // for each ability that gets as far as its chance test.
  std::vector<std::uint32_t> draws;
  HitOutcome expect;
  // The expected transcript in order. The empty default is a check too: such a blow must report
  // nothing.
  const char* notes = "";
  HitType type = HitType::Rolled;
  // Stands in for the drawn roll when the type is Given or GivenUnrolled.
  std::int32_t given = 0;
  bool active = true;
  // The bits of a float, applied after the skill's rate: 144 at a rate of 50 is 72, and kHalf then
  // makes it 36.
  std::uint32_t multiplier = ps2f::kOne;
  bool inline_attacker = false;
};

// An outcome whose hit test ran. A miss carries damage -1, which keeps it apart from a blow that
// lands for 0, as under an immunity.
HitOutcome hit(std::int32_t roll, std::int32_t hit_value, std::int32_t damage, std::int32_t absorb = 0) {
  HitOutcome o;
  o.rolled = 1;
  o.roll = roll;
  o.tested = 1;
  o.hit = hit_value;
  o.damage = damage;
  o.absorb = absorb;
  return o;
}
// The roll stays 0 here even when the caller gives one: the GivenUnrolled case passes 60 and still
// expects roll 0, with a hit value of 68.
HitOutcome unrolled(std::int32_t hit_value, std::int32_t damage) {
  HitOutcome o = hit(0, hit_value, damage);
  o.rolled = 0;
  return o;
}

// Blow::setup has no default and calling an empty std::function throws, so a case that changes
// nothing passes this.
void none(Chara&, Chara&, SkillShape&) {}

// The hit value scales the damage: 100 gives the full 144, and 68 gives 144 * 68 / 100 = 97.92,
// cut to 97. The defence divides it: 7200 at defence 1, and 7200 / 50 = 144 at the fixture's 50. A
// hit value of 48 misses and 68 hits; the bonus of -200 takes 20 off, which turns the second into
// the first.
TEST(BattleHit, ResolvesEachBlowAsTheConsoleDid) {
  const Tables tables = testkit::tables();
  // The draw 0xFFFFFF00 is -256 as a signed number, and its signed remainder by 101 is -54, the
  // roll expected for it. A roll of 95 goes straight to hit value 100, so the cases that care only
  // about damage draw 95.
  const Blow kCases[] = {
      {"a roll of 4 misses", none, {4}, hit(4, 4, -1)},
      {"a roll of 95 hits whatever the evasion", [](Chara&, Chara& d, SkillShape&) { d.foe()->shared.data.current[3] = 999; },
       {95}, hit(95, 100, 144)},
      {"accuracy 100, evasion 30 and roll 40 miss with 48", none, {40}, hit(40, 48, -1)},
      {"roll 60 hits with 68", none, {60}, hit(60, 68, 97)},
      {"a draw with the top bit set rolls negative and misses", none, {0xFFFFFF00u}, hit(-54, -54, -1)},
      {"defence 0 counts as 1", [](Chara&, Chara& d, SkillShape&) { d.foe()->shared.data.current[1] = 0; }, {95},
       hit(95, 100, 7200)},
      {"defence 1 counts as 1", [](Chara&, Chara& d, SkillShape&) { d.foe()->shared.data.current[1] = 1; }, {95},
       hit(95, 100, 7200)},
      {"a negative defence counts as 1", [](Chara&, Chara& d, SkillShape&) { d.foe()->shared.data.current[1] = -5; },
       {95}, hit(95, 100, 7200)},
      {"an attack below 2 counts as 1",
       [](Chara& a, Chara&, SkillShape& s) {
         a.member()->current[0] = -50;
         s.power = 0;
       },
       {95}, hit(95, 100, 1)},
      {"a total above 9999 is cut to 9999, then Critical doubles it",
       [](Chara& a, Chara&, SkillShape& s) {
         // The expected 19998 is 2 * 9999, which fixes the order: cutting after the doubling would
         // end at 9999.
         a.member()->current[0] = 999;
         s.power = 1;
         a.guard[2] = 50;
       },
       {95, 50}, hit(95, 100, 19998), "Critical on=target\n"},
      {"a Critical draw above the chance leaves the cap",
       [](Chara& a, Chara&, SkillShape& s) {
         a.member()->current[0] = 999;
         s.power = 1;
         // A draw of 51 fails against this chance of 50, while the draw of 50 in the case before
         // passes, so a draw equal to the chance still counts.
         a.guard[2] = 50;
       },
       {95, 51}, hit(95, 100, 9999)},
      {"Death raises the blow to three quarters of the hp", [](Chara& a, Chara&, SkillShape&) { a.guard[3] = 100; },
       {95, 7}, hit(95, 100, 600), "Dying on=target\n"},
      {"Death leaves a blow above three quarters alone",
       [](Chara& a, Chara& d, SkillShape&) {
         a.guard[3] = 100;
         // Three quarters of 100 is 75, less than the blow's 144, so Death passes its draw and
         // still changes nothing and says nothing. At the fixture's hp of 800 the same draw lifts
         // the blow to 600.
         d.hp = 100;
       },
       {95, 7}, hit(95, 100, 144)},
      {"Death draws nothing against a boss", [](Chara& a, Chara& d, SkillShape&) {
         a.guard[3] = 100;
         // The boss flag rules Death out before its chance is drawn. A draw taken and thrown away
         // here would shift the draws of the abilities after it.
         d.head().flags = 0x80;
       },
       {95}, hit(95, 100, 144)},
      {"Death draws nothing when the defender does not allow it",
       [](Chara& a, Chara& d, SkillShape&) {
         a.guard[3] = 100;
         d.lifetime = 0;
       },
       {95}, hit(95, 100, 144)},
      {"Life drain gives the attacker half the blow", [](Chara& a, Chara&, SkillShape&) { a.guard[0] = 100; }, {95, 0},
       hit(95, 100, 144),
       "Affect kind=9 amount=72 skill=0 extra=0 on=me by=target\nDrainCtrl kind=0 a=5 b=5 from=me to=target\n"},
      {"Life drain takes at most the defender's hp",
       [](Chara& a, Chara& d, SkillShape&) {
         a.guard[0] = 100;
         // The blow still reports 144; only the drain is bounded. It takes half of 9, rounded up
         // to 5.
         d.hp = 9;
       },
       {95, 0}, hit(95, 100, 144),
       "Affect kind=9 amount=5 skill=0 extra=0 on=me by=target\nDrainCtrl kind=0 a=5 b=5 from=me to=target\n"},
      {"Skill drain takes half the blow, at most the defender's sp",
       [](Chara& a, Chara& d, SkillShape&) {
         a.guard[1] = 100;
         // Half of 144 is 72, cut to these 60 sp. The attacker's gain and the defender's loss are
         // separate Affect notes, kinds 10 and 4, and must carry the same amount.
         d.sp = 60;
       },
       {95, 3}, hit(95, 100, 144),
       "Affect kind=10 amount=60 skill=0 extra=0 on=me by=target\nAffect kind=4 amount=60 skill=0 extra=0 on=target "
       "by=me\nDrainCtrl kind=1 a=5 b=5 from=me to=target\n"},
      {"No damage needs a chance on the defender too", [](Chara& a, Chara&, SkillShape&) { a.guard[4] = 100; }, {95},
       hit(95, 100, 144)},
      {"No damage takes the whole blow",
       [](Chara& a, Chara& d, SkillShape&) {
         a.guard[4] = 100;
         // The draw of 99 passes although this entry is only 1, so the defender's value opens the
         // ability but is not by itself the chance that is rolled.
         d.guard[4] = 1;
       },
       {95, 99}, hit(95, 100, 0), "NoDamage on=target\n"},
      {"every ability in its order",
       [](Chara& a, Chara& d, SkillShape&) {
         // The blow passes through the abilities in turn: Critical makes 144 into 288, Death
         // raises it to 600, both drains take 300, and No damage then sets it to 0. The drains
         // come before No damage, so they still pay out on a blow that ends at 0.
         a.guard = {100, 100, 100, 100, 100};
         d.guard[4] = 1;
         // High enough that the skill drain is bounded by half the blow and not by the sp.
         d.sp = 1000;
       },
       {95, 1, 2, 3, 4, 5}, hit(95, 100, 0),
       "Critical on=target\nDying on=target\nAffect kind=9 amount=300 skill=0 extra=0 on=me by=target\nDrainCtrl "
       "kind=0 a=5 b=5 from=me to=target\nAffect kind=10 amount=300 skill=0 extra=0 on=me by=target\nAffect kind=4 "
       "amount=300 skill=0 extra=0 on=target by=me\nDrainCtrl kind=1 a=5 b=5 from=me to=target\nNoDamage on=target\n"},
      {"a magic skill rolls no ability",
       [](Chara& a, Chara&, SkillShape& s) {
         a.guard = {100, 100, 100, 100, 100};
         // With the physical bit 0x01 gone and the magic bit 0x02 set, the full chances above take
         // no draws, so the hit roll is the only one scripted.
         s.flags = 0x02;
       },
       {95}, hit(95, 100, 144)},
      {"a skill that costs SP rolls no ability",
       [](Chara& a, Chara&, SkillShape& s) {
         a.guard = {100, 100, 100, 100, 100};
         // Any ability would act at a chance of 100; the cost alone keeps them from being rolled,
         // although the skill is physical.
         s.sp_cost = 3;
       },
       {95}, hit(95, 100, 144)},
      {"a sure hit draws nothing", [](Chara& a, Chara&, SkillShape&) { a.guard = {100, 100, 100, 100, 100}; }, {},
       unrolled(100, 144), "", HitType::Sure},
      {"a given unrolled roll draws nothing", [](Chara& a, Chara&, SkillShape&) { a.guard = {100, 100, 100, 100, 100}; },
       {}, unrolled(68, 97), "", HitType::GivenUnrolled, 60},
      {"a given rolled roll goes on to the abilities", [](Chara& a, Chara&, SkillShape&) { a.guard[2] = 100; }, {0},
       [] {
         // Critical doubles damage that is already a whole number: 97 * 2 = 194, where doubling
         // 97.92 before the cut would give 195.
         HitOutcome o = hit(0, 68, 194);
         // Given does not draw a hit roll, so rolled is 0, yet unlike GivenUnrolled it lets the
         // abilities draw. The one scripted value belongs to Critical.
         o.rolled = 0;
         return o;
       }(),
       "Critical on=target\n", HitType::Given, 60},
      {"an inactive call resolves nothing", none, {}, HitOutcome{}, "", HitType::Rolled, 0, false},
      {"a withdrawn defender is not hit", [](Chara&, Chara& d, SkillShape&) { d.state = 1; }, {}, HitOutcome{}},
      {"a withdrawn attacker still strikes", [](Chara& a, Chara&, SkillShape&) { a.state = 1; }, {95},
       hit(95, 100, 144)},
      {"an attacker in a hit sequence does not", [](Chara& a, Chara&, SkillShape&) { a.state = 2; }, {}, HitOutcome{}},
      {"a defender of no side is not hit", [](Chara&, Chara& d, SkillShape&) { d.head().flags = 0; }, {95},
       [] {
         // The roll is drawn before the defender's side matters, so rolled stays 1 while the hit
         // test never runs and damage keeps its -1.
         HitOutcome o = hit(95, 0, -1);
         o.tested = 0;
         return o;
       }()},
      {"a skill of neither kind does nothing", [](Chara&, Chara&, SkillShape& s) { s.flags = 0x04; }, {95},
       [] {
         // Flag 0x04 alone is an element without the physical or magic bit. The draw is spent all
         // the same, and no hit test follows.
         HitOutcome o = hit(95, 0, -1);
         o.tested = 0;
         return o;
       }()},
      {"an attacker with no battle values always hits for the skill's power",
       [](Chara& a, Chara&, SkillShape&) { a.guard = {100, 100, 100, 100, 100}; }, {0},
       [] {
         // The roll is drawn and reported but has no say: 0 still gives hit value 100. The full
         // ability chances take no draws either.
         HitOutcome o = hit(0, 100, 4);
         o.rolled = 1;
         return o;
       }(),
       "", HitType::Rolled, 0, true, ps2f::kOne, true},
      {"an element immunity says so",
       [](Chara&, Chara& d, SkillShape& s) {
         // Bit 0x04 is an element, and the skill's 0x05 is that element plus the physical bit.
         // Immunity to the element alone brings the whole blow to 0, yet the hit counts as landed,
         // with damage 0 and not -1.
         d.foe()->row.immunity = 0x04;
         s.flags = 0x05;
       },
       {95}, hit(95, 100, 0), "AttributeGuard on=target by=me\n"},
      {"a physical immunity is silent", [](Chara&, Chara& d, SkillShape&) { d.foe()->row.immunity = 0x01; }, {95},
       hit(95, 100, 0)},
      {"an immunity on an unrolled hit is silent",
       [](Chara&, Chara& d, SkillShape& s) {
         d.foe()->row.immunity = 0x04;
         s.flags = 0x05;
       },
       {}, unrolled(100, 0), "", HitType::Sure},
      {"a lowered parameter lifts its immunity",
       [](Chara&, Chara& d, SkillShape&) {
         d.foe()->row.immunity = 0x01;
         // One point below the fixture's 50 is enough to switch off immunity bit 0x01. The same
         // lower value also divides the blow: 7200 / 49 = 146.9, cut to 146.
         d.foe()->shared.data.current[1] = 49;
       },
       {95}, hit(95, 100, 146)},
      {"an immunity the skill does not meet does not act", [](Chara&, Chara& d, SkillShape&) { d.foe()->row.immunity = 0x02; },
       {95}, hit(95, 100, 144)},
      {"a party defender has no immunity",
       [](Chara&, Chara& d, SkillShape&) {
         // This sets the party bit 0x01 beside the foe bit 0x20. The party bit decides, so the
         // immunity on the row is not applied.
         d.head().flags = 0x21;
         d.foe()->row.immunity = 0x01;
       },
       {95}, hit(95, 100, 144)},
      {"an element part adds to the blow",
       [](Chara& a, Chara& d, SkillShape& s) {
         s.flags = 0x11;
         // Element bit 0x10 is bit 4, which pairs with entry 2 of the skill's elements and entry
         // 10 of both fighters' values. The part comes to 1250 and is added to the physical blow:
         // 144 + 1250 = 1394.
         s.elements[2] = 50;
         a.member()->current[10] = 950;
         d.foe()->shared.data.current[10] = 40;
       },
       {95}, hit(95, 100, 1394)},
      {"an element power of 0 adds nothing", [](Chara&, Chara&, SkillShape& s) { s.flags = 0x11; }, {95},
       hit(95, 100, 144)},
      {"a resistance of 999 turns a tenth of the part back",
       [](Chara& a, Chara& d, SkillShape& s) {
         s.flags = 0x11;
         s.elements[2] = 50;
         a.member()->current[10] = 950;
         // The resistance divides the part: 1250 * 40 / 999 = 50.05, cut to 50. The blow is 144 +
         // 50 = 194, and a tenth of the 50 comes back as absorb 5, kept out of the damage.
         d.foe()->shared.data.current[10] = 999;
       },
       {95}, hit(95, 100, 194, 5), "RecoveryReq amount=5 on=target\n"},
      {"a resistance of 999 turns back at least 1",
       [](Chara&, Chara& d, SkillShape& s) {
         s.flags = 0x11;
         // The skill's element power is left unset, so the part adds nothing and a tenth of it
         // would be 0; the absorb is still raised to 1.
         d.foe()->shared.data.current[10] = 999;
       },
       {95}, hit(95, 100, 144, 1), "RecoveryReq amount=1 on=target\n"},
      {"an unrolled hit keeps its absorb but says nothing",
       [](Chara&, Chara& d, SkillShape& s) {
         s.flags = 0x11;
         d.foe()->shared.data.current[10] = 999;
       },
       {}, [] {
         HitOutcome o = unrolled(100, 144);
         // Callers can read the absorb from the outcome. The RecoveryReq note is the only thing an
         // unrolled hit leaves out.
         o.absorb = 1;
         return o;
       }(),
       "", HitType::Sure},
      {"the rate scales the total", [](Chara&, Chara&, SkillShape& s) { s.rate = 50; }, {95}, hit(95, 100, 72)},
      {"the multiplier scales after the rate", [](Chara&, Chara&, SkillShape& s) { s.rate = 50; }, {95},
       hit(95, 100, 36), "", HitType::Rolled, 0, true, kHalf},
      {"the accuracy bonus counts", [](Chara&, Chara&, SkillShape& s) { s.bonus = -200; }, {60}, hit(60, 48, -1)},
  };
  for (const Blow& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fighters are built anew for each case, so what one setup changes cannot leak into the next.
    Chara attacker = c.inline_attacker ? Chara::new_inline(CharaHead{}, testkit::fighter_block())
                                       : testkit::member_fighter(0x01, 1);
    Chara defender = testkit::foe_fighter(0x20);
    SkillShape shape;
    c.setup(attacker, defender, shape);
    // Must follow the setup: the row is built from the shape as it stands now, and later changes
    // to the shape would not reach the resolver.
    const SkillRow skill = testkit::skill_row(shape);
    testkit::ScriptedRand rand(c.draws);
    Notes notes;
    // The false argument is the self-hit flag, which the drain test further down varies.
    const HitOutcome out = resolve_hit(tables, attacker, defender, skill, c.multiplier, c.type, c.given, c.active,
                                       false, rand, HitOptions{}, notes);
    EXPECT_EQ(out, c.expect);
    EXPECT_EQ(testkit::transcript(notes), c.notes);
  }
}

// On volume 1 a bit shared by skill and immunity stops the blow: 0x03 & 0x06 = 0x02, 0x06 & 0x05 =
// 0x04 and 0x06 & 0x104 = 0x04, without an AttributeGuard note. The later volumes treat kind and
// element bits apart, so the same pairs can let the blow through or announce the guard.
TEST(BattleHit, OnTheFirstVolumeTheRowsWholeFlagWordIsTheMask) {
  struct Case {
    const char* name;
    std::uint32_t skill;
    // Needs 16 bits, because the last case sets bit 8.
    std::uint16_t immunity;
    // Damage and notes on volume 1, then on volumes 2 to 4.
    std::int32_t first_damage;
    const char* first_notes;
    std::int32_t later_damage;
    const char* later_notes;
  } kCases[] = {
      {"an active magic immunity with an earth flag stops a physical blow", 0x03, 0x06, 0, "", 144, ""},
      {"an active earth immunity with a physical flag stops a magic blow silently", 0x06, 0x05, 0, "", 0,
       "AttributeGuard on=target by=me\n"},
      {"bit 8 cancels every immunity after the first volume", 0x06, 0x104, 0, "", 144, ""},
  };
  for (const Case& c : kCases) {
    for (std::uint8_t volume = 0; volume < 4; ++volume) {
      // Adding 1 gives the volume's usual number and also turns the byte into an int, which prints
      // as digits and not as a character.
      SCOPED_TRACE(testing::Message() << c.name << ", volume " << volume + 1);
      Tables tables = testkit::tables();
      // The index counts from 0, so 0 is the first volume and takes the first_ columns below.
      tables.volume = volume;
      Chara attacker = testkit::member_fighter(0x01, 1);
      Chara defender = testkit::foe_fighter(0x20);
      defender.foe()->row.immunity = c.immunity;
      SkillShape shape;
      shape.flags = c.skill;
      testkit::ScriptedRand rand({95});
      Notes notes;
      const HitOutcome out = resolve_hit(tables, attacker, defender, testkit::skill_row(shape), ps2f::kOne,
                                         HitType::Rolled, 0, true, false, rand, HitOptions{}, notes);
      EXPECT_EQ(out.damage, volume == 0 ? c.first_damage : c.later_damage);
      EXPECT_EQ(testkit::transcript(notes), volume == 0 ? c.first_notes : c.later_notes);
    }
  }
}

// The steps share one defender, so gauge and countdown carry over and the order of the steps
// matters. The first blow fills the gauge to 101 but kills, so it does not break; the second finds
// it full and breaks it; the third finds the countdown running and adds nothing.
TEST(BattleHit, AProtectGaugeFillsAndBreaksOnTheNextSurvivedBlow) {
  const Tables tables = testkit::tables();
  testkit::PlayEventLog log;
  Chara attacker = testkit::member_fighter(0x01, 1);
  Chara defender = testkit::foe_fighter(0x20);
  const SkillRow skill = testkit::skill_row({});
  // Gauge handling on and the no-gauge word off. The tests that pass HitOptions{} leave the gauge
  // out.
  const HitOptions gauge{0, 1};
  struct Step {
    const char* name;
    // Set anew before each blow. Against damage of 144, 100 hp makes a killing blow and 800 a
    // survived one.
    std::int16_t hp;
    std::uint32_t filled;
    // What the blow offers, not what the gauge takes: the first step reports 144 although the
    // gauge stops at 101.
    std::int32_t amount;
    std::int16_t gauge, countdown;
    const char* notes;
  } kSteps[] = {
      {"a killing blow fills the gauge and leaves it full", 100, 1, 144, 101, 0, ""},
      {"the next survived blow breaks it", 800, 1, 144, 0, 300,
       "Protect broken=0 kind=-1 on=target\nSetProtect state=0 on=target\n"},
      {"a broken gauge takes nothing while it counts down", 800, 0, 0, 0, 300, ""},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    defender.hp = s.hp;
    testkit::ScriptedRand rand({95});
    Notes notes;
    const HitOutcome out = resolve_hit(tables, attacker, defender, skill, ps2f::kOne, HitType::Rolled, 0, true, false,
                                       rand, gauge, notes);
    EXPECT_EQ(out.damage, 144);
    EXPECT_EQ(out.gauge_filled, s.filled);
    EXPECT_EQ(out.gauge_amount, s.amount);
    EXPECT_EQ(defender.foe()->shared.data.protect, s.gauge);
    EXPECT_EQ(defender.foe()->shared.data.protect_break, s.countdown);
    EXPECT_EQ(testkit::transcript(notes), s.notes);
  }
  // Three blows, one event: only the break raises one. The size check is an ASSERT because
  // raised[0] must not be read from an empty list.
  const std::vector<events::Event> raised = log.take();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(std::get<events::ProtectBroken>(raised[0]).foe, (events::Foe{events::Foe::Kind::Enemy, 4}));
}

// The cases run on two later volumes and must give the same result on both. An amount of 0 with
// filled 0 means that the gauge stage did not apply, while filled 1 with amount 0 means that it
// ran and added nothing.
TEST(BattleHit, AProtectGaugeAppliesOnlyWhereItsRulesSay) {
  struct Case {
    const char* name;
    std::function<void(Chara& attacker, Chara& defender, SkillShape& skill, HitOptions& options)> setup;
    std::uint32_t filled;
    std::int32_t amount;
    std::int16_t gauge;
    const char* notes;
    // How many events the blow raises; 1 in the cases where the gauge breaks.
    std::size_t events = 0;
  } kCases[] = {
      {"an ordinary foe of rank 1", [](Chara&, Chara&, SkillShape&, HitOptions&) {}, 1, 144, 101, ""},
      {"a boss fills by a fifth more and breaks at once",
       [](Chara&, Chara& d, SkillShape&, HitOptions&) { d.head().flags = 0x80; }, 1, 180, 0,
       "Protect broken=0 kind=2 on=target\nSetProtect state=0 on=target\n", 1},
      {"a boss broken by the player character says so",
       [](Chara& a, Chara& d, SkillShape&, HitOptions&) {
         // A boss breaks even on a blow that exceeds its hp, where an ordinary foe's gauge stays
         // full at 101. Character id 0 below changes the note's kind from 2 to 1.
         d.head().flags = 0x80;
         a.head().char_id = 0;
       },
       1, 180, 0, "Protect broken=0 kind=1 on=target\nSetProtect state=0 on=target\n", 1},
      {"a boss below its maximum keeps filling",
       [](Chara&, Chara& d, SkillShape&, HitOptions&) {
         d.head().flags = 0x80;
         // The 180 stays under this maximum, so the gauge holds all of it and does not break.
         d.foe()->row.protect_max = 1000;
       },
       1, 180, 180, ""},
      {"a foe of rank 0 has none", [](Chara&, Chara& d, SkillShape&, HitOptions&) { d.head().char_id = 3; }, 0, 0, 0, ""},
      {"a row past every group is its own rank", [](Chara&, Chara& d, SkillShape&, HitOptions&) { d.head().char_id = 40; },
       1, 144, 101, ""},
      {"a foe without a gauge has none", [](Chara&, Chara& d, SkillShape&, HitOptions&) { d.foe()->row.protect_max = -1; },
       0, 0, 0, ""},
      {"a negative gauge takes nothing", [](Chara&, Chara& d, SkillShape&, HitOptions&) { d.foe()->shared.data.protect = -3; },
       0, 0, -3, ""},
      {"a quiet party attacker fills none", [](Chara& a, Chara&, SkillShape&, HitOptions&) { a.no_loss = 1; }, 0, 0, 0, ""},
      {"the caller's no-gauge word", [](Chara&, Chara&, SkillShape&, HitOptions& o) { o.no_gauge = 1; }, 0, 0, 0, ""},
      {"a stage the caller does not enable", [](Chara&, Chara&, SkillShape&, HitOptions& o) { o.gauge = 0; }, 0, 0, 0, ""},
      {"an immunity that does not act fills by 0",
       [](Chara&, Chara& d, SkillShape& s, HitOptions&) {
         // The skill has both kind bits, and this magic immunity does not stop its blow. The gauge
         // still looks at the immunity and fills by 0.
         d.foe()->row.immunity = 0x02;
         s.flags = 0x03;
       },
       1, 0, 0, ""},
      {"the magic protect defence for a magic skill",
       [](Chara&, Chara& d, SkillShape& s, HitOptions&) {
         s.flags = 0x02;
         // Two 16-bit values, low byte first: 50 and 1. The magic skill divides by the second, so
         // the amount is 7200 / 1 and not 7200 / 50 = 144.
         d.foe()->row.spare = {50, 0, 1, 0};
       },
       1, 7200, 101, ""},
  };
  for (std::uint8_t volume : {1, 2}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << ", volume index " << int{volume});
      Tables tables = testkit::tables();
      tables.volume = volume;
      // One log for each case, so that the event count below covers this blow alone.
      testkit::PlayEventLog log;
      Chara attacker = testkit::member_fighter(0x01, 1);
      Chara defender = testkit::foe_fighter(0x20);
      // A blow that kills: an ordinary foe's full gauge stays full.
      defender.hp = 100;
      SkillShape shape;
      // Starts with the gauge enabled; two of the setups switch it off, each through a different
      // field.
      HitOptions options{0, 1};
      c.setup(attacker, defender, shape, options);
      testkit::ScriptedRand rand({95});
      Notes notes;
      const HitOutcome out = resolve_hit(tables, attacker, defender, testkit::skill_row(shape), ps2f::kOne,
                                         HitType::Rolled, 0, true, false, rand, options, notes);
      EXPECT_EQ(out.gauge_filled, c.filled);
      EXPECT_EQ(out.gauge_amount, c.amount);
      EXPECT_EQ(defender.foe()->shared.data.protect, c.gauge);
      EXPECT_EQ(testkit::transcript(notes), c.notes);
      EXPECT_EQ(log.take().size(), c.events);
    }
  }
}

// The bound matters because the blow of 144 exceeds the 100 hp. Life drain takes half of 100 and
// heals 50. If that heal counts, skill drain is bounded by 150, so it takes half of 144 = 72; if
// not, it takes half of 100 = 50.
TEST(BattleHit, LifeDrainOnOneselfRaisesTheBoundOfSkillDrain) {
  const Tables tables = testkit::tables();
  struct Case {
    const char* name;
    bool self;
    std::uint8_t enable, bits;
    std::int16_t drained;
  } kCases[] = {
      {"a self hit that can heal drains up to hp plus the heal", true, 1, 0, 72},
      {"a hit on another drains up to its hp", false, 1, 0, 50},
      {"a self hit without the enabling byte", true, 0, 0, 50},
      {"a self hit with the blocking bit", true, 1, 0x02, 50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Chara slot = testkit::member_fighter(0x01, 1);
    slot.guard = {100, 100, 0, 0, 0};
    slot.hp = 100;
    slot.max_hp = 500;
    // More than either possible drain, so the sp never sets the amount.
    slot.sp = 300;
    slot.drain_heal_enable = c.enable;
    slot.drain_heal_bits = c.bits;
    testkit::ScriptedRand rand({95, 0, 0});
    Notes notes;
    // The same object is attacker and defender in every case; only the flag tells the resolver
    // whether this is a self hit.
    const HitOutcome out = resolve_hit(tables, slot, slot, testkit::skill_row({}), ps2f::kOne, HitType::Rolled, 0, true,
                                       c.self, rand, HitOptions{}, notes);
    EXPECT_EQ(out.damage, 144);
    // Expected order: the hp heal and its DrainCtrl, then the sp gain, the sp loss and their
    // DrainCtrl. An ASSERT, since the lines below index into the list.
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(std::get<note::Affect>(notes[0]).p.amount, 50);
    EXPECT_EQ(std::get<note::Affect>(notes[2]).p.amount, c.drained);
    EXPECT_EQ(std::get<note::Affect>(notes[3]).p.amount, c.drained);
  }
}

// Crosses extreme values of parameters, hp, power, rate and given roll with extreme multipliers,
// on a self hit with all abilities and the gauge switched on. The expectation is only an upper
// bound, as exact results are covered elsewhere.
TEST(BattleHit, EveryEdgeValueResolvesWithoutOverflow) {
  const Tables tables = testkit::tables();
  constexpr std::int32_t kEdges[] = {INT_MIN, -1, 0, 9999, 32767};
  // One, a value of exponent 255, the negative number of largest finite size, and zero, all as
  // float bits.
  constexpr std::uint32_t kMultipliers[] = {ps2f::kOne, 0x7F800000u, 0xFF7FFFFFu, 0};
  // The fixed seed makes the run repeatable. The generator is shared by all combinations, so
  // adding an edge value changes the draws of those after it.
  Lcg64 rand(7);
  for (const std::int32_t e : kEdges) {
    for (const std::int32_t f : kEdges) {
      for (const std::uint32_t m : kMultipliers) {
        SCOPED_TRACE(testing::Message() << e << " " << f << " " << m);
        // Clamped before the cast so that INT_MIN becomes -32768; a plain cast would keep its low
        // 16 bits, which are 0. The given roll below still gets the full 32-bit value.
        const auto e16 = static_cast<std::int16_t>(std::clamp(e, -32768, 32767));
        const auto f16 = static_cast<std::int16_t>(std::clamp(f, -32768, 32767));
        Chara attacker = testkit::member_fighter(0x01, 1);
        attacker.member()->current.v.fill(e16);
        attacker.guard = {100, 100, 100, 100, 100};
        Chara defender = testkit::foe_fighter(0x80);
        defender.foe()->shared.data.current.v.fill(f16);
        defender.foe()->row.spare = {static_cast<std::uint8_t>(e16), static_cast<std::uint8_t>(e16 >> 8), 0, 0};
        // A negative gauge takes nothing, so it is lifted to 0 to keep the gauge arithmetic in
        // play.
        defender.foe()->shared.data.protect = f16 < 0 ? 0 : f16;
        defender.foe()->row.protect_max = e16;
        defender.hp = f16;
        defender.sp = e16;
        defender.max_hp = f16;
        defender.guard[4] = 1;
        SkillShape shape;
        shape.flags = 0xFD;
        shape.power = e16;
        shape.rate = f16;
        shape.bonus = e16;
        shape.elements.fill(f16);
        Notes notes;
        testkit::PlayEventLog log;
        const HitOutcome out = resolve_hit(tables, attacker, defender, testkit::skill_row(shape), m, HitType::Given, e,
                                           true, true, rand, HitOptions{0, 1}, notes);
        // At most Critical's doubled cap, or three quarters of the largest hp by Death.
        EXPECT_LE(out.damage, 24575);
      }
    }
  }
}

// The part's values live in another slot, and the resolver must stop rather than use the empty
// block it holds. Google Test runs suites whose names end in DeathTest before the others.
TEST(BattleHitDeathTest, AnUnlentFoeDefenderStops) {
  const Tables tables = testkit::tables();
  Chara attacker = testkit::member_fighter(0x01, 1);
  Chara part = testkit::foe_fighter(0x80);
  part.foe()->shared = SharedParam{SharedState::Elsewhere, 3, {}};
  testkit::ScriptedRand rand({95});
  Notes notes;
  EXPECT_DEATH(resolve_hit(tables, attacker, part, testkit::skill_row({}), ps2f::kOne, HitType::Rolled, 0, true, false,
                           rand, HitOptions{}, notes),
               "a shared param read without Scene::lend");
  // EXPECT_DEATH runs its statement in a child process, so the parent's script still holds its one
  // draw; this takes it.
  rand.next_u32();
}

// Unlike an IEEE conversion, exponent 255 is no infinity or NaN here: it saturates by sign, so the
// NaN pattern 0xFF800001 gives INT_MIN. A zero exponent counts as 0 whatever the fraction bits.
TEST(BattleHit, ConvertsFloatsAsTheConsoleDid) {
  struct Case {
    const char* name;
    std::uint32_t bits;
    std::int32_t value;
  } kCases[] = {
      {"1.5 truncates to 1", 0x3FC00000u, 1},
      {"-1.5 truncates to -1", 0xBFC00000u, -1},
      {"a zero exponent is 0", 0x007FFFFFu, 0},
      {"2^31 saturates", 0x4F000000u, INT_MAX},
      {"-2^31 is the least value", 0xCF000000u, INT_MIN},
      {"exponent 255 saturates", 0x7F800000u, INT_MAX},
      {"exponent 255 negative saturates", 0xFF800001u, INT_MIN},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_to_int(c.bits), c.value);
  }
  EXPECT_EQ(scale_to_int(144, kHalf), 72);
  // -3.5 is cut towards zero; rounding down would give -4.
  EXPECT_EQ(scale_to_int(-7, kHalf), -3);
  EXPECT_EQ(scale_to_int(9999, kDouble), 19998);
  EXPECT_EQ(scale_to_int(INT_MAX, kDouble), INT_MAX);
  // Scaling by one must keep INT_MIN exact.
  EXPECT_EQ(scale_to_int(INT_MIN, ps2f::kOne), INT_MIN);
}

// The pairs sit on the edges of the groups, such as 200 with nine hits and 201 with one. Ids
// outside the groups, including -1, strike once.
TEST(BattleHit, MagicSkillsStrikeByTheirGroup) {
  struct Case {
    std::int32_t skill, hits;
  } kCases[] = {{-1, 1}, {0, 1},   {193, 1}, {194, 2}, {195, 3}, {196, 4}, {197, 9}, {200, 9}, {201, 1},
                {204, 4}, {209, 9}, {212, 9}, {213, 1}, {218, 2}, {228, 4}, {244, 9}, {250, 2}, {264, 9},
                {276, 4}, {282, 2}, {284, 4}, {285, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.skill);
    EXPECT_EQ(magic_hit_count(c.skill), c.hits);
  }
}

// The tables with the case's skill at index `at`.
Tables tables_with(const SkillShape& shape, std::size_t at) {
  // Works on its own copy. The index must lie within the rows, as it is not checked here.
  Tables t = testkit::tables();
  t.skills[at] = testkit::skill_row(shape);
  return t;
}

// The result packs two things: the low 32 bits hold the damage over all strikes, and bits 32 and
// 40 tell how the element meets the defender. A weak element gives 144 * 2 = 288 with bit 32. An
// unlisted attacker gives 0xFFFFFFFF, the 32-bit form of damage -1.
TEST(BattleSkillHit, PredictsTheDamageWithItsElementBitsAndHitCounts) {
  struct Case {
    const char* name;
    SkillShape skill;
    std::int32_t index = 10;
    // A default that does nothing, so the loop can call setup without testing for an empty
    // function.
    std::function<void(Chara& attacker, Chara& defender)> setup = [](Chara&, Chara&) {};
    std::uint64_t expect = 0;
    bool attacker_listed = true, defender_listed = true;
  } kCases[] = {
      {"the element the defender is weak to doubles and sets bit 32", {.flags = 0x0A}, 10, [](Chara&, Chara&) {},
       kWeakElement | 288},
      {"the defender's own element sets bit 40", {.flags = 0x12}, 10, [](Chara&, Chara&) {}, kOwnElement | 144},
      {"the highest element bit is the skill's element", {.flags = 0x1A}, 10, [](Chara&, Chara&) {},
       kOwnElement | 144},
      {"a foe attacker gets no element bonus", {.flags = 0x0A}, 10,
       [](Chara& a, Chara&) { a.head().flags = 0x20; }, 144},
      {"a party attacker of bit 1 alone gets none", {.flags = 0x0A}, 10,
       [](Chara& a, Chara&) { a.head().flags = 0x02; }, 144},
      {"a tie among the defender's elements has no element", {.flags = 0x0A}, 10,
       [](Chara&, Chara& d) { d.foe()->row.base[9] = 100; }, 144},
      {"a weapon of kind 1 strikes a 0x400 skill twice", {.flags = 0x401}, 10, [](Chara&, Chara&) {}, 288},
      {"the first entry that meets the flags counts", {.flags = 0x1401}, 10,
       [](Chara& a, Chara&) { a.member()->weapon_class = 0; }, 144 * 4},
      {"a weapon of kind 0 strikes a 0x1000 skill sixteen times", {.flags = 0x1001}, 10,
       [](Chara& a, Chara&) { a.member()->weapon_class = 0; }, 144 * 16},
      {"a foe attacker uses the list of kind 0", {.flags = 0x801}, 10, [](Chara& a, Chara&) { a = testkit::foe_fighter(0x20); },
       144 * 6},
      {"a weapon of kind 5 strikes once", {.flags = 0x401}, 10, [](Chara& a, Chara&) { a.member()->weapon_class = 5; },
       144},
      {"a magic skill strikes by its group", {.flags = 0x02}, 196, [](Chara&, Chara&) {}, 144 * 4},
      {"a negative skill index gives 0", {}, -1},
      {"a skill index past the rows gives 0", {}, 304},
      {"an unlisted defender gives 0", {}, 10, [](Chara&, Chara&) {}, 0, true, false},
      {"a withdrawn defender gives 0", {}, 10, [](Chara&, Chara& d) { d.state = 1; }, 0},
      {"an unlisted attacker predicts no damage", {}, 10, [](Chara&, Chara&) {}, 0xFFFFFFFFu, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // An index outside the 304 rows would write past the table, so those cases place their skill
    // at 10 and pass the bad index only to skill_hit.
    const Tables tables = tables_with(c.skill, c.index >= 0 && c.index < 304 ? std::size_t(c.index) : 10);
    Chara attacker = testkit::member_fighter(0x01, 1);
    Chara defender = testkit::foe_fighter(0x20);
    // Fire is the foe's own element; water, its opposite, is what it is weak to.
    defender.foe()->row.base[10] = 100;
    // Runs after the foe's element is set, so a setup can add a rival element; the tie case gives
    // base[9] the same 100 as base[10].
    c.setup(attacker, defender);
    EXPECT_EQ(skill_hit(tables, attacker, defender, c.index, c.attacker_listed, c.defender_listed, HitOptions{0, 1}),
              c.expect);
  }
}

// An estimate should match one sure hit times the number of strikes, and leave its arguments
// alone. The attacker is a foe, so no element bits are set and the whole 64-bit result can be
// compared with the damage.
TEST(BattleSkillHit, EqualsAResolutionOnFullCopiesOfABossAndChangesNeither) {
  // Boss bodies with a large frame list each: an estimate that copied one would show.
  Boss body;
  body.frame_lists[0].assign(100000, 7);
  Chara attacker = testkit::foe_fighter(0x80);
  attacker.foe()->boss.emplace(body);
  // Full chances show that neither the estimate nor the sure hit lets an ability act.
  attacker.guard = {100, 100, 100, 100, 100};
  Chara defender = testkit::foe_fighter(0x80);
  defender.foe()->boss.emplace(body);
  // A gauge already under way, so that a fill written back by the estimate would show in the
  // comparison of the shared blocks.
  defender.foe()->shared.data.protect = 50;
  const Chara attacker_before = attacker, defender_before = defender;
  for (const std::uint32_t flags : {0x01u, 0x401u, 0x02u, 0x05u}) {
    SCOPED_TRACE(flags);
    const Tables tables = tables_with({.flags = flags}, 10);
    const std::uint64_t predicted = skill_hit(tables, attacker, defender, 10, true, true, HitOptions{0, 1});
    // resolve_hit may change the fighters, so it gets fresh copies for each skill and the
    // originals stay as the estimate saw them.
    Chara a = attacker, d = defender;
    testkit::ScriptedRand rand({});
    Notes notes;
    const HitOutcome real = resolve_hit(tables, a, d, tables.skills[10], ps2f::kOne, HitType::Sure, 0, true, false,
                                        rand, HitOptions{0, 1}, notes);
    // A foe attacker uses the list of weapon kind 0, where flag 0x400 means four strikes.
    const std::int64_t times = (flags & 0x400) ? 4 : 1;
    EXPECT_EQ(predicted, static_cast<std::uint32_t>(real.damage * times));
    EXPECT_TRUE(notes.empty());
  }
  EXPECT_EQ(attacker.foe()->shared, attacker_before.foe()->shared);
  EXPECT_EQ(defender.foe()->shared, defender_before.foe()->shared);
  EXPECT_EQ(defender.foe()->boss, defender_before.foe()->boss);
  EXPECT_EQ(defender.hp, defender_before.hp);
}

// The answer is the foe's immunity bits, less those whose parameter has been lowered, then
// narrowed by the skill if one is given. Starting from 0x07, slot 2 loses 0x02 and answers 0x05.
TEST(BattleFoeImmunities, AnswersWhatAListedFoeIsImmuneTo) {
  Tables tables = testkit::tables();
  tables.skills[1] = testkit::skill_row({.flags = 0x05});
  // The same flags as skill 1, so the different answers, 0x05 here and 0x01 there, come from the
  // index alone.
  tables.skills[5] = testkit::skill_row({.flags = 0x05});
  tables.skills[6] = testkit::skill_row({.flags = 0x10001});
  tables.skills[7] = testkit::skill_row({.flags = 0x02});
  FoeRow row = testkit::fighter_row(0x20);
  row.immunity = 0x07;
  FoeRow owner_row = row;
  owner_row.head.flags = 0x80;
  testkit::SceneBuilder b;
  // Slots are numbered in the order of these calls, and the cases below and the part's link to
  // slot 3 rely on those numbers. b.last() edits the fighter added just before.
  b.foe(row);                               // 0
  b.member(testkit::sample_param(0));       // 1
  b.foe(row);                               // 2: its magic defence lowered
  b.last().foe()->shared.data.current[5] = 10;
  b.foe(owner_row);                         // 3: the owner, its physical defence lowered
  b.last().foe()->shared.data.current[1] = 10;
  b.foe(row);                               // 4: a part sharing the owner's block
  // The part keeps its own immunities but takes its values from slot 3, whose physical defence is
  // lowered: 0x07 without 0x01 is 0x06.
  b.last().foe()->shared = SharedParam{SharedState::Elsewhere, 3, {}};
  b.foe(testkit::fighter_row(0));           // 5: no foe side
  Scene scene = b.build();
  scene.push(testkit::foe_fighter(0x20), 3);  // 6: unlisted
  struct Case {
    const char* name;
    Slot slot;
    std::uint32_t skill;
    std::uint32_t mask;
  } kCases[] = {
      {"no skill: every immunity that holds", 0, 0xFFFFFFFFu, 0x07},
      {"a lowered parameter lifts its immunity", 2, 0xFFFFFFFFu, 0x05},
      {"a physical skill meets the physical immunity", 0, 10, 0x00},
      {"skill 1 counts only the two kinds", 0, 1, 0x01},
      {"another skill counts its elements", 0, 5, 0x05},
      {"a target-kind bit gives 0", 0, 6, 0},
      {"a magic skill", 0, 7, 0x02},
      {"a skill past the rows gives 0", 0, 304, 0},
      {"a part answers from its own row and its owner's values", 4, 0xFFFFFFFFu, 0x06},
      {"a party slot gives 0", 1, 0xFFFFFFFFu, 0},
      {"a foe of no foe side gives 0", 5, 0xFFFFFFFFu, 0},
      {"an unlisted foe gives 0", 6, 0xFFFFFFFFu, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(foe_immunities(tables, scene, c.slot, c.skill), c.mask);
  }
  EXPECT_EQ(lowered_stats_mask(scene, 0), 0);
  EXPECT_EQ(lowered_stats_mask(scene, 2), 0x02);
  EXPECT_EQ(lowered_stats_mask(scene, 4), 0x01);
  EXPECT_EQ(lowered_stats_mask(scene, 1), 0);
  // Done only now, since the cases above and the first mask check need slot 0 unlowered. Parameter
  // 13 answers to bit 0x80, as parameter 1 does to 0x01 and 5 to 0x02.
  scene.at(0).foe()->shared.data.current[13] = -1;
  EXPECT_EQ(lowered_stats_mask(scene, 0), 0x80);
  // Seven slots run from 0 to 6, so 7 is the first index that must stop the program.
  EXPECT_DEATH(foe_immunities(tables, scene, 7, 0xFFFFFFFFu), "scene slot 7 past the scene's 7 slots");
  EXPECT_DEATH(lowered_stats_mask(scene, 9), "scene slot 9 past the scene's 7 slots");
}

}  // namespace
}  // namespace tovel::battle

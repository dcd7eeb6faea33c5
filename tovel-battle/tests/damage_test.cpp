/*
 * Checks how much damage a skill does, to whom, and which notes it raises, on one small scene with
 * an attacker and four foes. Each table row adjusts a fresh field(), scripts the random draws and
 * calls strike_damage, subject_damage or point_damage. The returned hit count and the full
 * transcript of the notes are then compared, so a change in who is struck, in which order or with
 * what amount shows up. Two further tests call hit_one directly, and another measures
 * edge_distance.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/damage.h"

namespace tovel::battle {
namespace {

using testkit::at_xy;
using testkit::SkillShape;

// Ranges are given as the bits of a float: these are 500.0 and 150.0.
constexpr std::uint32_t kRange500 = 0x43FA0000u;
constexpr std::uint32_t kRange150 = 0x43160000u;
// Appears in the transcripts as skill=10 and sid=10.
constexpr std::int32_t kSkill = 10;

// Slot 0 a party member at the origin that may raise party-hit notes; foes 1 (sides
// 0x20) at x 100, 2 (0x20) at 200, 3 (0x40) at 150 and 4 (0x20) far off at 5000.
Scene field() {
  testkit::SceneBuilder b;
  b.slot(testkit::member_fighter(0x02, 1));
  // party_bits and ai must both be set, and the side must not be 0x01, for a strike to add its
  // ChatAttack note. Three rows of the strike table take away one of these each.
  b.last().party_bits = 1;
  b.last().ai = 1;
  b.last().center = at_xy(0, 0);
  // The order gives the slot numbers 1 to 4. Seen from slot 1, range 500 takes in slots 2 and 3,
  // at distances 100 and 50, but not slot 4, at 4900.
  const std::pair<std::uint32_t, float> foes[] = {{0x20, 100}, {0x20, 200}, {0x40, 150}, {0x20, 5000}};
  for (const auto& [flags, x] : foes) {
    b.slot(testkit::foe_fighter(flags));
    b.last().center = at_xy(x, 0);
  }
  return b.build();
}

// One strike and its expected result. An empty notes text means that nothing was noted. volume
// counts from 0, so the rows on the third volume use 2.
struct Case {
  const char* name;
  SkillShape skill;
  std::vector<std::uint32_t> draws;
  std::uint32_t hits;
  const char* notes;
  // The counter goes into the strike by reference and may come back changed: a bonus hit turns 1
  // into -1, while -1 and 3 stay as they were.
  std::int16_t counter = 0, counter_after = 0;
  // The default is an empty function rather than none, so the loop can call it without a check.
  std::function<void(Scene&)> setup = [](Scene&) {};
  std::uint8_t volume = 0;
  Slot target = 1;
};

constexpr const char* kPlain144 = "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=144 sid=10 ai=#0 on=#1\n";

// A draw of 95 gives a hit for 144 and a draw of 0 a miss, noted as -1 but still counted as a hit.
// Counter 1 makes the hit on the target sure and doubled (288) with no draw. In the area bonus
// row, slot 1 uses the one draw for 144, slot 2 takes the bonus, and slot 3 gets 144 without a
// draw. ChatAttack appears for the chosen target alone, even when an area skill strikes several.
TEST(BattleDamage, AStrikeHitsItsTargetOrEveryoneOfItsSidesInRange) {
  const Case kCases[] = {
      {"a plain strike rolls once and notes its damage and the party hit", {}, {95}, 1, kPlain144},
      {"a bonus hit is sure, doubled, announced and used up", {}, {}, 1,
       "AttributeCriticalParticle on=#1\nChatAttributeCritical on=#0\nAffect kind=1 amount=288 skill=10 extra=0 on=#1 "
       "by=#0\nChatAttack dmg=288 sid=10 ai=#0 on=#1\n",
       1, -1},
      {"the player character's bonus hit is announced on the target only", {}, {}, 1,
       "AttributeCriticalParticle on=#1\nAffect kind=1 amount=288 skill=10 extra=0 on=#1 by=#0\n", 1, -1,
       [](Scene& s) { s.at(0).head().char_id = 0; }},
      {"the next strike of the action is doubled but rolled", {}, {95}, 1,
       "Affect kind=1 amount=288 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=288 sid=10 ai=#0 on=#1\n", -1, -1},
      {"any other counter doubles the rolled strike", {}, {95}, 1,
       "Affect kind=1 amount=288 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=288 sid=10 ai=#0 on=#1\n", 3, 3},
      {"a miss still notes -1", {}, {0}, 1,
       "Affect kind=1 amount=-1 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=-1 sid=10 ai=#0 on=#1\n"},
      {"the blow's own notes name the two slots", {}, {95, 0}, 1,
       "Critical on=#1\nAffect kind=1 amount=288 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=288 sid=10 ai=#0 "
       "on=#1\n",
       0, 0, [](Scene& s) { s.at(0).guard[2] = 100; }},
      {"no party hit without the mode word", {}, {95}, 1, "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\n", 0,
       0, [](Scene& s) { s.at(0).party_bits = 0; }},
      {"no party hit without the party-hit byte", {}, {95}, 1,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\n", 0, 0, [](Scene& s) { s.at(0).ai = 0; }},
      {"no party hit from the player's side bit", {}, {95}, 1,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\n", 0, 0, [](Scene& s) { s.at(0).head().flags = 0x01; }},
      {"range 0 on a withdrawn target does nothing", {}, {}, 0, "", 0, 0, [](Scene& s) { s.at(1).state = 1; }, 1},
      {"the first volume strikes only an active target", {}, {}, 0, "", 0, 0, [](Scene& s) { s.at(1).state = 1; }, 0},
      {"an attacker in a hit sequence does not strike", {}, {}, 0, "", 0, 0, [](Scene& s) { s.at(0).state = 2; }},
      {"a withdrawn attacker still strikes", {}, {95}, 1, kPlain144, 0, 0, [](Scene& s) { s.at(0).state = 1; }},
      {"an unlisted attacker does not strike", {}, {}, 0, "", 0, 0, [](Scene& s) { s.party.clear(); }},
      {"an unlisted target is not struck", {}, {}, 0, "", 0, 0, [](Scene& s) { s.foes.clear(); }},
      {"an area skill reaches the target's sides in range, in list order", {.range = kRange500}, {95, 95}, 2,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=144 sid=10 ai=#0 on=#1\nAffect kind=1 "
       "amount=144 skill=10 extra=0 on=#2 by=#0\n"},
      {"the second volume keeps to the target's sides", {.range = kRange500}, {95, 95}, 2,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=144 sid=10 ai=#0 on=#1\nAffect kind=1 "
       "amount=144 skill=10 extra=0 on=#2 by=#0\n",
       0, 0, [](Scene&) {}, 1},
      {"from the third volume a foe's area skill reaches every foe", {.range = kRange500}, {95, 95, 95}, 3,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=144 sid=10 ai=#0 on=#1\nAffect kind=1 "
       "amount=144 skill=10 extra=0 on=#2 by=#0\nAffect kind=1 amount=144 skill=10 extra=0 on=#3 by=#0\n",
       0, 0, [](Scene&) {}, 2},
      {"flag bit 15 halves everyone but the target", {.flags = 0x8001, .range = kRange500}, {95, 95}, 2,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=144 sid=10 ai=#0 on=#1\nAffect kind=1 "
       "amount=72 skill=10 extra=0 on=#2 by=#0\n"},
      {"an area bonus hit gives the roll of 100 from its target on", {.range = kRange500}, {95}, 3,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\nAttributeCriticalParticle on=#2\nChatAttributeCritical "
       "on=#0\nAffect kind=1 amount=288 skill=10 extra=0 on=#2 by=#0\nChatAttack dmg=288 sid=10 ai=#0 on=#2\nAffect "
       "kind=1 amount=144 skill=10 extra=0 on=#3 by=#0\n",
       1, -1, [](Scene&) {}, 2, 2},
      {"flag bit 13 centres the area on the attacker", {.flags = 0x2001, .range = kRange150}, {95}, 1, kPlain144},
      {"a slot out of action is passed over", {.range = kRange500}, {95}, 1,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#2 by=#0\n", 0, 0, [](Scene& s) { s.at(1).state = 5; }, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Tables tables = testkit::tables();
    // The volume is read from the tables, which is why they are built afresh and writable in each
    // row.
    tables.volume = c.volume;
    Scene scene = field();
    c.setup(scene);
    testkit::ScriptedRand rand(c.draws);
    // A copy, because strike_damage writes to it and the case is const.
    std::int16_t counter = c.counter;
    Notes notes;
    EXPECT_EQ(strike_damage(tables, scene, 0, c.target, testkit::skill_row(c.skill), counter, kSkill, rand,
                            HitOptions{}, notes),
              c.hits);
    // Comparing the whole text also checks the order of the notes and that no extra one was
    // raised.
    EXPECT_EQ(testkit::transcript(notes), c.notes);
    EXPECT_EQ(counter, c.counter_after);
  }
}

// Here the caller supplies the centre and the side mask. With mask 0x40 the area reaches slot 3
// alone and passes over target 1, whose side is 0x20. With range 0 the target is struck even in
// state 2, but the result is -1 and takes no draw.
TEST(BattleDamage, ASubjectHitTakesItsCentreAndSideMask) {
  struct SubjectCase {
    const char* name;
    SkillShape skill;
    std::uint8_t mask;
    std::vector<std::uint32_t> draws;
    std::uint32_t hits;
    const char* notes;
    ps2f::Vec4 centre_after;
    std::function<void(Scene&)> setup = [](Scene&) {};
  } kCases[] = {
      {"range 0 resolves on a listed target whatever its state", {}, 0x20, {}, 1,
       "Affect kind=1 amount=-1 skill=10 extra=0 on=#1 by=#0\nChatAttack dmg=-1 sid=10 ai=#0 on=#1\n", at_xy(120, 0),
       [](Scene& s) { s.at(1).state = 2; }},
      {"range 0 on an unlisted target does nothing", {}, 0x20, {}, 0, "", at_xy(120, 0),
       [](Scene& s) { s.foes.clear(); }},
      {"the mask, not the target, chooses the sides", {.range = kRange500}, 0x40, {95}, 1,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#3 by=#0\n", at_xy(120, 0)},
      {"flag bit 13 moves the caller's centre to the attacker", {.flags = 0x2001, .range = kRange150}, 0x20, {95}, 1,
       kPlain144, at_xy(0, 0)},
      {"an attacker in a hit sequence does nothing", {.range = kRange500}, 0x20, {}, 0, "", at_xy(120, 0),
       [](Scene& s) { s.at(0).state = 3; }},
  };
  for (const SubjectCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Tables tables = testkit::tables();
    Scene scene = field();
    c.setup(scene);
    testkit::ScriptedRand rand(c.draws);
    std::int16_t counter = 0;
    Notes notes;
    // The centre is passed by reference. It starts at 120, where no slot stands, so a move to the
    // attacker at 0 is easy to tell from no change.
    ps2f::Vec4 centre = at_xy(120, 0);
    const SkillRow skill = testkit::skill_row(c.skill);
    EXPECT_EQ(subject_damage(tables, scene, 0, 1, centre, c.mask, {skill, counter, kSkill, rand, HitOptions{}, notes}),
              c.hits);
    EXPECT_EQ(testkit::transcript(notes), c.notes);
    EXPECT_EQ(centre, c.centre_after);
  }
}

// With no chosen target there is no ChatAttack, and flag bit 15 spares nobody: both foes take 72,
// half of 144. From the attacker's position, range 150 reaches slot 1 at 100 but not slot 2 at
// 200. From the centre at 120, slot 2 would be just 80 away.
TEST(BattleDamage, APointHitReachesEveryoneInRangeWithoutAChosenTarget) {
  struct PointCase {
    const char* name;
    SkillShape skill;
    std::vector<std::uint32_t> draws;
    std::uint32_t hits;
    const char* notes;
    ps2f::Vec4 centre_after;
  } kCases[] = {
      {"everyone of the sides in range, damage notes only", {.range = kRange500}, {95, 95}, 2,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\nAffect kind=1 amount=144 skill=10 extra=0 on=#2 by=#0\n",
       at_xy(120, 0)},
      {"flag bit 15 halves every one", {.flags = 0x8001, .range = kRange500}, {95, 95}, 2,
       "Affect kind=1 amount=72 skill=10 extra=0 on=#1 by=#0\nAffect kind=1 amount=72 skill=10 extra=0 on=#2 by=#0\n",
       at_xy(120, 0)},
      {"flag bit 13 moves the caller's centre to the attacker", {.flags = 0x2001, .range = kRange150}, {95}, 1,
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#0\n", at_xy(0, 0)},
      {"a skill without a range does nothing", {}, {}, 0, "", at_xy(120, 0)},
  };
  for (const PointCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Tables tables = testkit::tables();
    Scene scene = field();
    testkit::ScriptedRand rand(c.draws);
    Notes notes;
    ps2f::Vec4 centre = at_xy(120, 0);
    EXPECT_EQ(point_damage(tables, scene, 0, centre, 0x20, testkit::skill_row(c.skill), kSkill, rand, HitOptions{},
                           notes),
              c.hits);
    EXPECT_EQ(testkit::transcript(notes), c.notes);
    EXPECT_EQ(centre, c.centre_after);
  }
}

// A part whose shared values are Elsewhere has its gauge damage booked on the owner, while the
// notes name the part.
TEST(BattleDamage, AStruckPartFillsItsOwnersGauge) {
  const Tables tables = testkit::tables();
  Scene scene = field();
  FoeRow boss = testkit::fighter_row(0x80);
  // The owner goes in first because the part has to store its slot. field() already fills slots 0
  // to 4, so the owner gets 5 and the part 6.
  const Slot owner = scene.push(Chara::new_foe(boss), 3);
  Chara part = Chara::new_foe(boss);
  part.foe()->shared = SharedParam{SharedState::Elsewhere, owner, {}};
  part.hp = 800;
  // The part is moved into the scene, so from here on it must be reached through its slot.
  const Slot p = scene.push(std::move(part), 1);
  testkit::ScriptedRand rand({95});
  Notes notes;
  const HitOutcome out =
      hit_one(tables, scene, 0, p, testkit::skill_row({}), ps2f::kOne, HitType::Rolled, 0, rand, HitOptions{0, 1}, notes);
  EXPECT_EQ(out.damage, 144);
  EXPECT_EQ(out.gauge_amount, 180);
  EXPECT_EQ(scene.at(owner).foe()->shared.data.protect_break, 300);
  // The part must still refer to its owner after the hit and not be left with values of its own.
  EXPECT_EQ(scene.at(p).foe()->shared.state, SharedState::Elsewhere);
  EXPECT_EQ(testkit::transcript(notes),
            fmt::format("Protect broken=0 kind=2 on=#{0}\nSetProtect state=0 on=#{0}\n", p));
}

// From (3, 4) to (33, 44) the offsets are 30 and 40, so the distance is 50, and 50 less the radius
// 10 is 40. At the centre itself the result is -10: it is not held at 0. Selectors 0 and 2 must
// agree.
TEST(BattleDamage, TheEdgeDistanceIsThePlanarDistanceLessTheRadius) {
  Chara c = testkit::foe_fighter(0x20);
  c.center = at_xy(3, 4);
  c.head().body_radius = std::bit_cast<std::uint32_t>(10.0f);
  for (const std::uint8_t sel : {0, 2}) {
    // The conversion to int makes the trace show a number, since gtest prints a std::uint8_t as a
    // character.
    SCOPED_TRACE(int{sel});
    EXPECT_EQ(std::bit_cast<float>(edge_distance(sel, c, std::bit_cast<std::uint32_t>(33.0f),
                                                 std::bit_cast<std::uint32_t>(44.0f))),
              40.0f);
    EXPECT_EQ(std::bit_cast<float>(edge_distance(sel, c, c.center.x, c.center.y)), -10.0f);
  }
}

// The suffix DeathTest makes gtest run this suite before the ordinary ones. The scene's slots end
// at 4, so target 9 must stop with the message instead of reading past them.
TEST(BattleDamageDeathTest, ASlotPastTheSceneStops) {
  const Tables tables = testkit::tables();
  Scene scene = field();
  testkit::ScriptedRand rand({});
  Notes notes;
  EXPECT_DEATH(hit_one(tables, scene, 0, 9, testkit::skill_row({}), ps2f::kOne, HitType::Sure, 0, rand, HitOptions{},
                       notes),
               "scene slot 9 past the scene's 5 slots");
}

}  // namespace
}  // namespace tovel::battle

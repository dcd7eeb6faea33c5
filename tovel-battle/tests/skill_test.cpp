/*
 * Runs skills against small scripted battles: how a start is paid for and recorded, which slots an
 * area, heal or mark reaches, when a condition takes hold, and when a weapon glow is asked for.
 * The tables of cases build new characters for each case, because the calls write to SP, timers
 * and skill words. Draws come from a ScriptedRand, so a case fixes its rolls by naming the raw
 * numbers. Reached slots are read from the out lists, heals and marks from a transcript of the
 * notes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/skill.h"

namespace tovel::battle {
namespace {
namespace skill_cases {

using testkit::at_xy;
using testkit::SkillShape;

constexpr std::uint32_t kRange500 = 0x43FA0000u;
constexpr Slot kActor = 0, kFoe = 1, kOff = 2;

// Skills made in code: 20 an attack of element 5 costing 10, 21 free at start (0x10000),
// 22 landing at once (0x20000), 23 a support skill; 178 to 180 cost 10 and land at once.
std::vector<SkillRow> rows() {
  std::vector<SkillRow> r(304, testkit::skill_row({}));
  r[20] = testkit::skill_row({.flags = 0x22, .sp_cost = 10});
  r[21] = testkit::skill_row({.flags = 0x10002, .sp_cost = 10});
  r[22] = testkit::skill_row({.flags = 0x20002, .sp_cost = 10});
  r[23] = testkit::skill_row({.flags = 0x40002, .sp_cost = 10});
  // Both 0x10000 and 0x20000 are set here, the bits with which skills 21 and 22 come out with now
  // at 1. These three are expected with now at 0, so their numbers decide and not their flags.
  for (std::size_t s = 178; s <= 180; ++s) r[s] = testkit::skill_row({.flags = 0x30002, .sp_cost = 10});
  return r;
}

// The player character (sides 0x01) at 50 SP; a foe whose strongest element is 2 (its
// opposite 5); an unlisted foe.
Scene field() {
  testkit::SceneBuilder b;
  b.slot(testkit::member_fighter(0x01, 0));
  b.last().sp = 50;
  // The starts tested here record mode 1 or 9, so a mode of 4 afterwards shows that the slot was
  // left alone.
  b.last().skill_mode = 4;
  Chara foe = testkit::foe_fighter(0x20);
  foe.foe()->row.base[8] = 50;
  b.slot(foe);
  Scene scene = b.build();
  // The push goes straight to slots and past the scene's lists: slot kOff can be reached by number
  // but is in no list, which is what the unlisted target case needs.
  scene.slots.push_back(testkit::foe_fighter(0x20));
  return scene;
}

struct StartCase {
  const char* name;
  std::int32_t skill;
  std::uint8_t type;
  bool reset_basic;
  std::vector<std::uint32_t> draws;
  std::optional<SkillStart> result;
  std::int16_t sp, skill_after;
  std::uint16_t mode_after;
  Slot target = kFoe;
  std::function<void(Scene&)> setup;
};

SkillStart started(std::vector<StartEntry> entries, std::uint16_t element, std::uint8_t reset, std::uint8_t strong,
                   std::uint8_t now, std::uint8_t marks) {
  return {std::move(entries), element, reset, strong, now, marks};
}

// The element roll drops three bits of the draw before comparing with 50: 400 becomes 50 and
// misses, 392 becomes 49 and wins, setting element to 1. 0x80000007 is negative as a signed number
// and wins too. An empty draws list marks a start that is not to roll. The cost is taken in full,
// so 5 SP less 10 leaves -5, whereas end_of_action stops at 0.
TEST(BattleSkillStart, AStartPaysRecordsAndDecidesTheActionsFlags) {
  const StartCase kCases[] = {
      {"skill 0 starts nothing, even with a reset", 0, kOwnStart, true, {}, std::nullopt, 50, 0, 4},
      {"an own attack pays, records and is aimed; the element roll misses at 50", 20, kOwnStart, false, {400},
       started({{1, 0, 1}}, 0, 0, 1, 0, 1), 40, 20, 1},
      {"a roll of 49 after the shift wins", 20, kOwnStart, false, {392}, started({{1, 0, 1}}, 1, 0, 1, 0, 1), 40, 20,
       1},
      {"a negative draw always wins", 20, kOwnStart, false, {0x80000007u}, started({{1, 0, 1}}, 1, 0, 1, 0, 1), 40,
       20, 1},
      {"a tied foe is never rolled against", 20, kOwnStart, false, {}, started({{1, 0, 1}}, 0, 0, 1, 0, 1), 40, 20, 1,
       kFoe, [](Scene& s) { s.at(kFoe).foe()->row.base[9] = 50; }},
      {"a foe shielded by its immunity is not rolled against", 20, kOwnStart, false, {},
       started({{1, 0, 1}}, 0, 0, 1, 0, 1), 40, 20, 1, kFoe,
       [](Scene& s) {
         s.at(kFoe).foe()->row.immunity = 2;
         s.at(kFoe).foe()->row.base[5] = 0;
       }},
      {"the cost may take SP below 0", 20, kOwnStart, false, {400}, started({{1, 0, 1}}, 0, 0, 1, 0, 1), -5, 20, 1,
       kFoe, [](Scene& s) { s.at(kActor).sp = 5; }},
      {"a reset of a running basic attack is marked", 20, kOwnStart, true, {400}, started({{1, 0, 1}}, 0, 1, 1, 0, 1),
       40, 20, 1},
      {"a skill free at start is not charged", 21, kOwnStart, false, {}, started({}, 0, 0, 0, 1, 0), 50, 21, 1},
      {"a skill landing at once is charged but not aimed", 22, kOwnStart, false, {}, started({}, 0, 0, 0, 1, 0), 40,
       22, 1},
      {"skill 178 is never charged and never lands at once", 178, kOwnStart, false, {}, started({}, 0, 0, 0, 0, 0),
       50, 178, 1},
      {"skill 179 likewise", 179, kOwnStart, false, {}, started({}, 0, 0, 0, 0, 0), 50, 179, 1},
      {"skill 180 likewise", 180, kOwnStart, false, {}, started({}, 0, 0, 0, 0, 0), 50, 180, 1},
      {"an item start records mode 9 and pays nothing", 20, kItemStart, false, {400},
       started({{1, 1, 1}}, 0, 0, 1, 0, 1), 50, 20, 9},
      {"a plain start leaves the slot alone and rolls nothing", 20, kPlainStart, true, {},
       started({{0, 1, 0}}, 0, 0, 0, 0, 1), 50, 0, 4},
      {"a skill on oneself is not aimed", 20, kOwnStart, false, {}, started({}, 0, 0, 1, 0, 1), 40, 20, 1, kActor},
      {"an unlisted target is neither aimed at nor rolled against", 20, kOwnStart, false, {},
       started({}, 0, 0, 1, 0, 1), 40, 20, 1, kOff},
      {"a basic attack is never aimed", 1, kOwnStart, false, {}, started({}, 0, 0, 0, 0, 0), 50, 1, 1},
      {"a skill past the rows still records the slot", 400, kOwnStart, false, {}, started({{1, 0, 1}}, 0, 0, 1, 0, 1),
       50, 400, 1},
      {"a negative skill likewise, and marks nothing", -3, kOwnStart, false, {}, started({{1, 0, 1}}, 0, 0, 0, 0, 0),
       50, -3, 1},
  };
  const std::vector<SkillRow> skills = rows();
  for (const StartCase& k : kCases) {
    SCOPED_TRACE(k.name);
    Scene scene = field();
    if (k.setup) k.setup(scene);
    testkit::ScriptedRand rand(k.draws);
    EXPECT_EQ(skill::start(skills, scene, kActor, k.target, k.skill, k.type, k.reset_basic, rand), k.result);
    EXPECT_EQ(scene.at(kActor).sp, k.sp);
    EXPECT_EQ(scene.at(kActor).skill, k.skill_after);
    EXPECT_EQ(scene.at(kActor).skill_mode, k.mode_after);
  }
}

TEST(BattleSkillStart, TargetKindsFollowTheKindBits) {
  std::vector<SkillRow> skills(8, testkit::skill_row({}));
  // Pair i goes to row i + 1, so row 0 keeps its default. The high bits outrank 0x02: alone it
  // gives 1, with 0x10000 it gives 2, with 0x40000 3 and with 0x20000 -2. A lone 0x01 gives -1 and
  // needs a bit such as 0x0400 to give 0.
  const std::pair<std::uint32_t, std::int32_t> kinds[] = {{0x0401, 0}, {0x01, -1}, {0x00, -1}, {0x40002, 3},
                                                          {0x10002, 2}, {0x20002, -2}, {0x02, 1}};
  for (std::size_t i = 0; i < std::size(kinds); ++i) skills[i + 1].flags = kinds[i].first;
  EXPECT_EQ(skill_target_kind(skills, 1), 0);
  for (std::size_t i = 1; i < std::size(kinds); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(skill_target_kind(skills, static_cast<std::int32_t>(i + 1)), kinds[i].second);
  }
  EXPECT_EQ(skill_target_kind(skills, -1), -1);
  EXPECT_EQ(skill_target_kind(skills, 8), -1);
}

// A member at the origin; foes of sides 0x20 at 100, 0x40 at 150, 0x80 at 200 and 0x20
// far off.
Scene area_field() {
  testkit::SceneBuilder b;
  b.slot(testkit::member_fighter(0x02, 1));
  b.last().center = at_xy(0, 0);
  // These become slots 1 to 4 in this order. Slots 1 and 4 share side 0x20, so where 1 is hit and
  // 4 is not, the distance of 5000 keeps it out and not its side.
  const std::pair<std::uint32_t, float> foes[] = {{0x20, 100}, {0x40, 150}, {0x80, 200}, {0x20, 5000}};
  for (const auto& [flags, x] : foes) {
    b.slot(testkit::foe_fighter(flags));
    b.last().center = at_xy(x, 0);
  }
  return b.build();
}

TEST(BattleSkillEffects, AnAreaConditionReachesTheSidesItsVolumeAllows) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::vector<Slot> hit;
  } kCases[] = {
      {"the first volume keeps to the target's side", 0, {1}},
      {"the third volume reaches every foe", 2, {1, 2, 3}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Tables tables = testkit::tables();
    // The range of 500 covers slots 1 to 3 under either volume. With 0 the foes at 150 and 200
    // drop out because their sides differ from the target's 0x20; with 2 they are hit as well.
    tables.volume = k.volume;
    tables.skills[158] = testkit::skill_row({.flags = 0x02, .range = kRange500});
    Scene scene = area_field();
    testkit::ScriptedRand rand({});
    FlowFrameOut out;
    EXPECT_EQ(skill::hit_targets(tables, scene, Slot{0}, 1, 158, kOwnStart, true, rand, out), k.hit.size());
    EXPECT_EQ(out.hit, k.hit);
    for (const Slot s : k.hit) EXPECT_EQ(scene.at(s).speed_timer, 1800);
    EXPECT_EQ(scene.at(4).speed_timer, 0);
  }
}

TEST(BattleSkillEffects, HealsMarksAndSingleConditions) {
  Tables tables = testkit::tables();
  tables.skills[152] = testkit::skill_row({.flags = 0x02});
  tables.skills[295] = testkit::skill_row({.flags = 0x02, .range = kRange500});
  tables.skills[40] = testkit::skill_row({.flags = 0x02, .range = kRange500});
  Scene scene = area_field();
  scene.at(1).max_hp = 1234;

  Notes notes;
  // The 0 passed in is not what skill 152 heals: the note shows 1234, the target's max_hp. Skill
  // 295 passes its 77 through, and reaches slot 0 alone although slot 1 was named and lies within
  // its range.
  skill::heal_targets(tables, scene, 0, 1, 152, 0, notes);
  EXPECT_EQ(testkit::transcript(notes), "Affect kind=7 amount=1234 skill=0 extra=0 on=#1 by=#0\nHealSkill sid=152 on=#1\n");

  notes.clear();
  skill::heal_targets(tables, scene, 0, 1, 295, 77, notes);
  EXPECT_EQ(testkit::transcript(notes), "Affect kind=7 amount=77 skill=0 extra=0 on=#0 by=#0\nHealSkill sid=295 on=#0\n");

  notes.clear();
  // State 2 on the actor stops the heal altogether. It goes back to 0 before the marks, which use
  // the same scene and actor.
  scene.at(0).state = 2;
  skill::heal_targets(tables, scene, 0, 1, 152, 0, notes);
  EXPECT_TRUE(notes.empty());
  scene.at(0).state = 0;

  EXPECT_EQ(skill::mark_targets(tables, scene, 40, 0, 1, notes), 1u);
  EXPECT_EQ(skill::mark_targets(tables, scene, 152, 0, 4, notes), 1u);
  // Row 152 names no range, and here there is no target to fall back on, so nothing is marked,
  // though mark_targets with the same skill has just marked slot 4 at 5000. In the next call slots
  // 1 and 3 are within 500 too, but the mask 0x40 lets slot 2 alone through.
  EXPECT_EQ(skill::mark_around(tables, scene, 152, 0, 0x20, at_xy(0, 0), notes), 0u);
  EXPECT_EQ(skill::mark_around(tables, scene, 40, 0, 0x40, at_xy(150, 0), notes), 1u);
  // The notes are not cleared between the four mark calls, so the transcript holds three lines in
  // call order; the call that returned 0 left none.
  EXPECT_EQ(testkit::transcript(notes),
            "Affect kind=5 amount=0 skill=0 extra=0 on=#1 by=#0\nAffect kind=5 amount=0 skill=0 extra=0 on=#4 by=#0\n"
            "Affect kind=5 amount=0 skill=0 extra=0 on=#2 by=#0\n");
}

TEST(BattleSkillEffects, AResistedConditionIsListedAndLeavesTheSlot) {
  struct Case {
    const char* name;
    std::int32_t skill;
    std::uint8_t type;
    bool no_roll;
    std::vector<std::uint32_t> draws;
    bool held;
  } kCases[] = {
      {"a resistance past 999 refuses without a draw", 158, kOwnStart, false, {}, false},
      {"a low roll is resisted", 158, kOwnStart, false, {0}, false},
      {"a high roll takes hold", 158, kOwnStart, false, {950}, true},
      {"no_roll skips the roll", 158, kOwnStart, true, {}, true},
      {"a plain start of skill 156 is sure", 156, kPlainStart, false, {}, true},
  };
  const Tables tables = testkit::tables();
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Scene scene = area_field();
    // The resistance is 2000 just for the case that is refused without a draw, and 500 for the
    // others. Against 500 a draw of 0 is resisted and 950 takes hold.
    scene.at(1).foe()->shared.write().current[15] = k.draws.empty() && !k.held ? 2000 : 500;
    testkit::ScriptedRand rand(k.draws);
    FlowFrameOut out;
    EXPECT_EQ(skill::hit_one(tables, scene, 1, k.skill, k.type, k.no_roll, rand, out), k.held);
    EXPECT_EQ(out.hit, k.held ? std::vector<Slot>{1} : std::vector<Slot>{});
    EXPECT_EQ(out.resisted, k.held ? std::vector<Slot>{} : std::vector<Slot>{1});
    EXPECT_EQ(scene.at(1).speed_timer != 0, k.held && k.skill == 158);
  }
}

TEST(BattleSkillEffects, SupportSkillsAskForTheirWeaponGlowOnce) {
  // Skill 30 a support skill of the fire element (0x10), 31 one with the sign bit and the
  // lowest element 0x08, 32 a support skill without element, 33 elemental but no support
  // kind, 34 support for self only (no 0x1C00).
  std::vector<SkillRow> skills = rows();
  skills[1] = testkit::skill_row({.flags = 0x02});
  skills[30] = testkit::skill_row({.flags = 0x411});
  skills[31] = testkit::skill_row({.flags = 0x80000889u});
  skills[32] = testkit::skill_row({.flags = 0x801});
  skills[33] = testkit::skill_row({.flags = 0x12});
  skills[34] = testkit::skill_row({.flags = 0x11});
  // 0x1000 is one of the 0x1C00 support bits, and the sign bit is the one element here, giving
  // effect 45. The lower elements give 41 for 0x08, 42 for 0x10 and 43 for 0x20.
  skills[35] = testkit::skill_row({.flags = 0x80001001u});
  using G = WeaponGlow;
  struct Case {
    const char* name;
    std::int32_t skill;
    std::uint32_t skill1_flags;
    // Class 0 asks for two glows, classes 1, 3 and 5 for one, and class 6 for none, which leaves
    // the effect at 0.
    std::uint16_t weapon_class;
    bool member;
    std::uint32_t lit;
    std::vector<G> glows;
    std::uint32_t lit_after;
  } kCases[] = {
      {"a fire support skill lights one weapon", 30, 0x02, 3, true, 0, {{42, 0, 1}}, 42},
      {"the first weapon list lights both weapons", 30, 0x02, 0, true, 0, {{42, 0, 2}, {42, 1, 3}}, 42},
      {"the last weapon list lights one", 30, 0x02, 5, true, 0, {{42, 0, 1}}, 42},
      {"a weapon list past the sixth lights nothing", 30, 0x02, 6, true, 0, {}, 0},
      {"the lowest element bit wins", 31, 0x02, 1, true, 0, {{41, 0, 1}}, 41},
      {"the sign bit alone is the last element", 35, 0x02, 1, true, 0, {{45, 0, 1}}, 45},
      {"a glow already lit asks for nothing", 30, 0x02, 1, true, 44, {}, 44},
      {"a foe asks for nothing", 30, 0x02, 1, false, 0, {}, 0},
      {"a support skill without element asks for nothing", 32, 0x02, 1, true, 7, {}, 7},
      {"an elemental attack is no support skill", 33, 0x02, 1, true, 0, {}, 0},
      {"support for oneself is no glow", 34, 0x02, 1, true, 0, {}, 0},
      {"a skill past the rows asks for nothing", 400, 0x02, 1, true, 7, {}, 7},
      {"a plain basic attack puts the glow out", 1, 0x02, 1, true, 42, {}, 0},
      {"an elemental basic attack glows without the support test", 1, 0x22, 1, true, 0, {{43, 0, 1}}, 43},
      {"an elemental basic attack keeps a lit glow", 1, 0x22, 1, true, 42, {}, 42},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    skills[1].flags = k.skill1_flags;
    Chara slot = k.member ? testkit::member_fighter(0x01, 0) : testkit::foe_fighter(0x20);
    if (Param* p = slot.member()) p->weapon_class = k.weapon_class;
    // The state remembers the lit glow between calls. While it is not 0, a further elemental skill
    // asks for nothing, and skills 32 and 400 leave a 7 in place; a basic attack without an
    // element sets it back to 0.
    WeaponGlowState state{k.lit};
    EXPECT_EQ(weapon_glow_requests(skills, slot, state, k.skill), k.glows);
    EXPECT_EQ(state.effect, k.lit_after);
  }
  // Without a row of skill 1 the basic attack has no element: the glow goes out.
  const std::vector<SkillRow> one_row(1, testkit::skill_row({.flags = 0x22}));
  const Chara member = testkit::member_fighter(0x01, 0);
  WeaponGlowState state{42};
  EXPECT_TRUE(weapon_glow_requests(one_row, member, state, 1).empty());
  EXPECT_EQ(state.effect, 0u);
}

}  // namespace skill_cases
}  // namespace
}  // namespace tovel::battle

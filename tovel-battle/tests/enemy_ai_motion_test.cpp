/*
 * Checks how the enemy AI and the foe step fit together: motion requests turned into foe events,
 * taken and checked actions turned into launch and strike answers, and a foe built from its row.
 * The pure conversions run from tables of cases. MotionFight then puts the real MotionAi into a
 * fight, where update and take_action leave their events in cx.events until flush_events passes
 * them on. The spawn test feeds scripted draws in a fixed order, so a change in which draw is used
 * for what shows up in the expected numbers.
 */
#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "support/entry_kit.h"
#include "support/float_bits.h"
#include "support/foe_kit.h"
#include "tovel/battle/enemy_ai/action.h"
#include "tovel/battle/enemy_ai/motion_ai.h"
#include "tovel/battle/enemy_ai/state.h"
#include "tovel/battle/enemy_motion/events.h"

namespace tovel::battle {
namespace {

using testkit::f32;

// The payload goes to a different member by kind: the level of kind 4 to words[0], the slain row
// of kind 5 to row, the bits of kind 9 to real. The skill of kind 6 is spread over three words as
// tag, list and index, so table skill 77 gives 1, 0, 77. A target also sets flags to 1, so slot 0
// can be told from no target.
TEST(EnemyAiMotion, RequestsBecomeTheFoeEventsOfTheirKind) {
  struct Case {
    const char* name;
    MotionRequest request;
    FoeEvent want;
  } kCases[] = {
      {"perform on a target marks it", {.kind = 1, .target = Slot{4}}, {.kind = 1, .flags = 1, .target = 4}},
      {"perform without a target marks nobody", {.kind = 1}, {.kind = 1}},
      {"action cleared", {.kind = 2}, {.kind = 2}},
      {"left the lists", {.kind = 3}, {.kind = 3}},
      {"the level", {.kind = 4, .value = 23}, {.kind = 4, .words = {23, 0, 0, 0, 0, 0}}},
      {"the slain row", {.kind = 5, .value = 66}, {.kind = 5, .row = 66}},
      {"the action chosen",
       {.kind = 6, .skill = {.tag = SkillRef::kTable, .list = 0, .index = 77}},
       {.kind = 6, .words = {1, 0, 77, 0, 0, 0}}},
      {"the vanish", {.kind = 9, .value = 0xC0000000u}, {.kind = 9, .real = 0xC0000000u}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(enemy_ai::foe_event_of(c.request), c.want);
  }
}

TEST(EnemyAiMotion, StartedAndCheckedActionsAnswerTheFoeStepsQueries) {
  // Only a table skill aimed at its target launches (tag below 2).
  EXPECT_EQ(enemy_ai::launch_of({.outcome = 1, .value = 5, .action_value = 77}), (FoeLaunch{1, 5, 77}));
  // The -1 of an own skill crosses over as unsigned bits, hence 0xFFFFFFFF.
  EXPECT_EQ(enemy_ai::launch_of({.outcome = 4, .value = 1, .action_value = -1}), (FoeLaunch{4, 1, 0xFFFFFFFFu}));
  EXPECT_EQ(enemy_ai::launch_of({}), (FoeLaunch{2, 0, 0}));
  // A table skill puts its row in the upper 32 bits above the tag 1. An own skill puts its list
  // from bit 8 up, so list 4 gives 4 << 8 = 0x400 with tag 0 below it. The last member is 1, 0 or
  // 2 for table, own and no skill.
  struct Case {
    const char* name;
    enemy_ai::CheckedAction checked;
    FoeStrike want;
  } kCases[] = {
      {"a table skill by its row", {4, {.tag = SkillRef::kTable, .list = 0, .index = 77}},
       {4, (std::uint64_t{77} << 32) | 1u, 1}},
      {"an own skill by its list", {5, {.tag = SkillRef::kOwn, .list = 4, .index = -1}}, {5, 0x400u, 0}},
      {"no skill, no hit", {6, {}}, {6, 0, 2}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(enemy_ai::strike_of(c.checked), c.want);
  }
}

// The foe step's fight with the real AI in place of the scripted one.
struct MotionFight : testkit::FoeFight {
  enemy_ai::MotionAi motion;
  Slot foe;
  MotionFight() {
    // The context keeps the address of this object's own motion member, so a fight has to stay
    // where it was built.
    cx.ai = &motion;
    EnemyEntry& e = tables.enemies[66];
    e.ai.search_range = f32(3000.0f);
    e.ai.reach = f32(500.0f);
    e.skills[2] = testkit::skill_row({.range = f32(500.0f), .sp_cost = 15});
    e.skills[2].name = {'s'};
    foe = add_foe(66, 300, 0);
    // 40 SP cover the skill's cost of 15 and leave the 25 that the launch test looks for.
    scene.at(foe).sp = 40;
  }
};

TEST(EnemyAiMotion, ACallLeavesItsRequestsForTheStepAndPutsTheStateBack) {
  MotionFight f;
  // Nobody stands: the foe drops its action (request 2) and rests a frame.
  f.scene.at(0).state = 2;
  EXPECT_FALSE(f.motion.update(f.cx, f.foe));
  // The state is out of the list while the AI works on it, so this proves that the early return
  // put it back too.
  ASSERT_TRUE(f.states[f.foe].present());
  EXPECT_EQ(f.states[f.foe].timer, 1);
  ASSERT_EQ(f.cx.events.size(), 1u);
  EXPECT_EQ(f.cx.events[0].kind, 2);
  // The event waits in cx.events for this flush, after which take_kinds reads it from the fight.
  enemy_motion::flush_events(f.cx, f.foe);
  EXPECT_EQ(f.take_kinds(), std::vector<std::uint16_t>{2});
  // Standing again, the foe finds its target and leaves nothing.
  f.scene.at(0).state = 0;
  EXPECT_TRUE(f.motion.update(f.cx, f.foe));
  EXPECT_TRUE(f.cx.events.empty());
  EXPECT_EQ(f.states[f.foe].target, std::optional<std::uint64_t>{0});
}

TEST(EnemyAiMotion, AnOwnSkillOfKindFourIsPaidForAndReportedAtItsLaunch) {
  MotionFight f;
  EnemyState& s = f.states[f.foe];
  s.action_kind = 4;
  s.action = {.tag = SkillRef::kOwn, .list = 4, .index = -1};
  s.action_value = -1;
  // The action was set by hand, so no choice has to run first. Paying takes 15 from 40 SP, and the
  // event repeats the skill reference as tag 0, list 4, index -1.
  const FoeLaunch launch = f.motion.take_action(f.cx, f.foe);
  EXPECT_EQ(launch, (FoeLaunch{4, 1, 0xFFFFFFFFu}));
  EXPECT_EQ(f.scene.at(f.foe).sp, 25);
  ASSERT_EQ(f.cx.events.size(), 1u);
  EXPECT_EQ(f.cx.events[0], (FoeEvent{.kind = 6, .words = {0, 4, -1, 0, 0, 0}}));
  // Within reach of its target the hit frame names the own skill.
  f.motion.update(f.cx, f.foe);
  // Set after update, so nothing update does to the action target can change what check_action
  // sees.
  f.states[f.foe].action_target = 0;
  EXPECT_EQ(f.motion.check_action(f.cx, f.foe), (FoeStrike{0, 0x400u, 0}));
}

// Foes are tried in slot order and the first match wins, so the searcher in slot 0 beats an
// equally good fellow in slot 1. The fellow is 300 away, inside reach 500 and outside 50.
TEST(EnemyAiAction, TheItemSearchFindsTheFirstFoeInReachWhoseParameterIsSet) {
  struct Case {
    const char* name;
    float reach;
    std::int16_t own, fellow;
    std::uint16_t fellow_state;
    std::optional<Slot> want;
  } kCases[] = {
      {"the fellow in reach", 500, 0, 5, 0, Slot{1}},
      {"the fellow out of reach", 50, 0, 5, 0, std::nullopt},
      {"the searcher itself comes first", 500, 5, 5, 0, Slot{0}},
      {"a downed fellow is passed over", 500, 0, 5, 2, std::nullopt},
      {"nobody with the parameter", 500, 0, 0, 0, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::SceneBuilder b;
    b.foe(testkit::sample_foe(0x20));
    b.last().center = testkit::at_xy(0, 0);
    b.last().cond_b_timer = c.own;
    b.foe(testkit::sample_foe(0x20));
    b.last().center = testkit::at_xy(300, 0);
    b.last().cond_b_timer = c.fellow;
    b.last().state = c.fellow_state;
    const Scene scene = b.build();
    // Code 161 reads the confuse countdown.
    EXPECT_EQ(enemy_ai::item_foe_search(scene, 0, 0, f32(c.reach), 161), c.want);
  }
}

TEST(EnemyAiSpawn, BuildsTheFoeFromItsRowWithTwoDraws) {
  struct Case {
    const char* name;
    std::int32_t row;
    bool marked;
    std::int32_t group, member;
  } kCases[] = {
      {"the first row of race b", 66, false, 5, 0},
      {"a later row of race b", 70, false, 5, 4},
      {"a marked row with a part", 67, true, 5, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Tables tables = testkit::entry_tables();
    EnemyEntry& e = tables.enemies[static_cast<std::size_t>(c.row)];
    e.skills[0] = testkit::skill_row({});
    e.skills[0].name = {'b'};
    if (c.marked) e.ai = {.marker = 64, .override_row = 3, .part_link = 5};
    testkit::ScriptedRand rand({0x45u, 0x12345u});
    const enemy_ai::WorldField flat;
    const FoeSpawn record{.position = testkit::at_xy(100, 200), .pose = {0, 0, f32(1.5f), ps2f::kOne},
                          .row = c.row, .tag = 9};
    const enemy_ai::Spawned made = enemy_ai::spawn(tables, record, 0x0101, 3, flat, rand);
    const EnemyState& s = made.state;
    EXPECT_TRUE(s.present());
    // Of the first draw, 0x45, only low bits count: 5 remains without bit 6, and 5 + 32 = 37.
    EXPECT_EQ(s.cooldown, 0x05 + 32);
    // The second draw is cut to 16 bits, so 0x12345 is kept as 0x2345.
    EXPECT_EQ(s.spawn_draw, 0x2345);
    EXPECT_EQ(s.spawn_value, 3);
    EXPECT_EQ(s.spawn_tag, 9);
    // Rows 66, 67 and 70 share group 5 and are numbered from its first row, so row 70 is member 70
    // - 66 = 4.
    EXPECT_EQ(s.group, c.group);
    EXPECT_EQ(s.group_member, c.member);
    EXPECT_EQ(s.heading, f32(1.5f));
    EXPECT_EQ(s.home, record.position);
    EXPECT_EQ(s.marked_row, c.marked ? 1 : 0);
    EXPECT_EQ(s.presence, c.marked ? 0 : 1);
    EXPECT_EQ(s.extra_part, c.marked ? 1 : 0);
    // Only the first inline skill is there; byte 1 asks for a second one that is not.
    EXPECT_EQ(s.candidate_count, 1);
    EXPECT_EQ(s.candidates[0].kind, 0);
    EXPECT_EQ(made.chara.pos, record.position);
    EXPECT_EQ(made.chara.center, record.position);
    EXPECT_EQ(made.chara.action_target, -1);
    EXPECT_EQ(made.chara.hp, e.row.max_hp);

    // Into the records of another foe that fought, the same foe comes out.
    testkit::ScriptedRand first({0x7u, 0x8u});
    // Starts from a foe with other draws, spent HP and a running timer, so a value that spawn_into
    // leaves behind breaks the whole-record comparisons below. The script named again repeats the
    // draws of the first spawn, because the cooldown and spawn_draw come from them.
    enemy_ai::Spawned used = enemy_ai::spawn(tables, FoeSpawn{.row = 70, .tag = 2}, 0, 0, flat, first);
    used.chara.hp = 1;
    used.state.timer = 77;
    testkit::ScriptedRand again({0x45u, 0x12345u});
    enemy_ai::spawn_into(used.chara, used.state, tables, record, 0x0101, 3, flat, again);
    EXPECT_EQ(used.chara, made.chara);
    EXPECT_EQ(used.state, made.state);
  }
}

}  // namespace
}  // namespace tovel::battle

/*
 * Drives battle actions from start to end and compares the notes they write, as text, with
 * expected transcripts. Most tests build tables and a small scene, call Flow::start, then step
 * run_action with made-up motion input until the action reports it is done. Random numbers come
 * from a scripted list, so a row also states which draws it supplies. Further tests cover
 * current_action, the skill ranges of attack_class, and the direct blows of basic_hit and
 * player_hit, which need no running action.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <array>
#include <bit>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/flow.h"
#include "tovel/battle/refresh.h"

namespace tovel::battle {
namespace {
namespace flow_cases {

using testkit::at_xy;

// Ranges and lengths are passed as the bit patterns of 32-bit floats; 0x43FA0000 is 500.0.
constexpr std::uint32_t kRange500 = 0x43FA0000u;
constexpr Slot kActor = 0, kFoe = 1, kNear = 2;
constexpr std::int32_t kSwing = 193, kSupport = 23;

// Skill 1 and 193 swing on motion events (193 reaches 500 around a point), 23 supports
// others, 150 heals 150 costing 10 (152 likewise, free at start), 178 cures.
Tables flow_tables() {
  Tables t = testkit::tables();
  auto motion = [](testkit::SkillShape shape) {
    SkillRow r = testkit::skill_row(shape);
    // Rows 1 and 193 alone get a motion name here. The heal, support and cure tests step their
    // actions with empty motion input instead.
    r.motion_name = {'s', 'w', 'i', 'n', 'g'};
    return r;
  };
  t.skills[1] = motion({.flags = 0x02});
  t.skills[kSwing] = motion({.flags = 0x02, .range = kRange500});
  t.skills[kSupport] = testkit::skill_row({.flags = 0x0401});
  t.skills[150] = testkit::skill_row({.flags = 0x02, .sp_cost = 10});
  // Differs from row 150 by the bit 0x40000 alone, so the difference in SP after start in the heal
  // test comes from that bit.
  t.skills[152] = testkit::skill_row({.flags = 0x40002, .sp_cost = 10});
  t.skills[kCure] = testkit::skill_row({.flags = 0x02});
  return t;
}

// The player character at the origin with 50 SP, a foe at x 100 and another at 150.
Scene field() {
  testkit::SceneBuilder b;
  b.slot(testkit::member_fighter(0x01, 0));
  b.last().sp = 50;
  b.last().center = at_xy(0, 0);
  b.slot(testkit::foe_fighter(0x20));
  b.last().center = at_xy(100, 0);
  // Both points are set because they serve different measurements: player_hit works from pos,
  // basic_hit from center. A row that moves the foe must move the point its function reads.
  b.last().pos = at_xy(100, 0);
  b.last().hp = 1000;
  b.slot(testkit::foe_fighter(0x20));
  b.last().center = at_xy(150, 0);
  b.last().hp = 1000;
  return b.build();
}

struct Frame {
  // Each pair is an event code and its value, such as kHitEvent with 1.
  std::vector<std::pair<std::int32_t, std::int32_t>> events;
  std::uint8_t clip_ended = 0;
  // Runs after start has taken its target and just ahead of the frame's step, so a row can change
  // the scene under an action already under way.
  std::function<void(Scene&)> before;
};

struct Case {
  const char* name;
  std::int32_t skill;
  std::uint8_t type;
  std::vector<Frame> frames;
  std::vector<std::uint32_t> draws;
  const char* notes;
  // The value expected from the last frame's step; results of earlier frames are not compared.
  std::uint8_t done;
  std::function<void(const Scene&, const FlowFrameOut&)> check;
  // Defaulted members come last so that most rows can leave them out.
  std::uint8_t voiced = 1;
  std::function<void(Scene&)> setup;
};

TEST(BattleFlow, ActionsRunFrameByFrameToTheirEnds) {
  const Case kCases[] = {
      {"a basic attack swings, hits on its event and ends with its clip",
       1,
       kOwnStart,
       {{{{kSwingEvent, 0}, {kHitEvent, 1}}}, {{}, 1}},
       {95},
       "Protect broken=0 kind=-1 on=#1\nSetProtect state=0 on=#1\nAffect kind=1 amount=144 skill=1 extra=0 on=#1 by=#0\n",
       1,
       [](const Scene& s, const FlowFrameOut& out) {
         EXPECT_EQ(out.swings, 1u);
         // A point is noted when the blow has to land around a place instead of on its target, as
         // the next row shows.
         EXPECT_TRUE(out.effect_points.empty()) << "the hit found its target";
         EXPECT_EQ(s.at(kActor).skill, 0);
         EXPECT_EQ(s.at(kActor).skill_mode, 0);
       }},
      {"a swing whose target leaves lands around the remembered point",
       kSwing,
       kOwnStart,
       {{{{kHitEvent, 1}}, 0, [](Scene& s) { s.foes = {kNear}; }}},
       {95},
       "Protect broken=0 kind=-1 on=#2\nSetProtect state=0 on=#2\nAffect kind=1 amount=144 skill=193 extra=0 on=#2 "
       "by=#0\nAffect kind=5 amount=0 skill=0 extra=0 on=#2 by=#0\n",
       0,
       [](const Scene&, const FlowFrameOut& out) {
         // With slot 1 off the foe list, the blow reaches slot 2, which stands at x 150: 50 away
         // from the remembered x 100 and well within the range of 500.
         EXPECT_EQ(out.attack_class, 0);
         // Its effect starts where the foe stood: x 100, y 0.
         EXPECT_EQ(out.effect_points, (std::vector<std::array<std::uint32_t, 2>>{{0x42C80000u, 0}}));
       }},
      {"a hit event of kind 7 does nothing", 1, kOwnStart, {{{{kHitEvent, 7}}}}, {}, "", 0, {}},
      {"a basic attack whose actor went down names nobody",
       1,
       kOwnStart,
       {{{{kHitEvent, 2}}, 0, [](Scene& s) { s.at(kActor).state = 2; }}},
       {},
       "Affect kind=2 amount=1 skill=0 extra=0 on=#1 by=nobody\n",
       0,
       {}},
      {"cue events of a party actor are handed on",
       1,
       kOwnStart,
       {{{{1, 11}, {2, 12}, {3, 13}}}},
       {},
       "",
       0,
       [](const Scene&, const FlowFrameOut& out) { EXPECT_EQ(out.cues, (std::vector<std::int32_t>{11, 12})); }},
      {"a swing on a target that went down ends", kSwing, kOwnStart,
       {{{}, 0, [](Scene& s) { s.at(kFoe).state = 2; }}}, {}, "", 0, {}, 0},
  };
  const Tables tables = flow_tables();
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Scene scene = field();
    if (k.setup) k.setup(scene);
    Flow flow;
    flow.voiced = k.voiced;
    testkit::ScriptedRand rand(k.draws);
    // Asserted, not merely expected, because the loop below reads actions[0], which needs a
    // started action.
    ASSERT_TRUE(flow.start(tables, scene, kActor, 1, kFoe, k.skill, k.type, rand));
    Notes notes;
    FlowFrameOut out;
    std::uint8_t done = 0;
    for (const Frame& f : k.frames) {
      if (f.before) f.before(scene);
      // One rand, notes and out serve all frames of a row, so the transcript and the counts cover
      // the whole run, while done is overwritten by each frame.
      done = run_action(flow.actions[0], tables, scene, MotionInput{f.events, f.clip_ended, 0, {}}, rand, notes, out);
    }
    EXPECT_EQ(testkit::transcript(notes), k.notes);
    // An action started with voiced at 0 is expected to be done whatever the row's own done column
    // says.
    EXPECT_EQ(done, k.voiced ? k.done : 1);
    if (k.check) k.check(scene, out);
  }
}

TEST(BattleFlow, HealsLandOnFrame75AndPayThere) {
  struct Case {
    const char* name;
    std::int32_t skill;
    // Row 150 goes from 50 SP to 40 at start and 30 on landing; row 152 stays at 50 and drops to
    // 40 on landing.
    std::int16_t sp_after_start, sp_after;
    const char* notes;
  } kCases[] = {
      {"a paid heal is charged at start and again on landing", 150, 40, 30,
       "Affect kind=7 amount=150 skill=0 extra=0 on=#1 by=#0\nHealSkill sid=150 on=#1\n"},
      {"a heal free at start is charged once, on landing", 152, 50, 40,
       "Affect kind=7 amount=0 skill=0 extra=0 on=#1 by=#0\nHealSkill sid=152 on=#1\n"},
  };
  const Tables tables = flow_tables();
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Scene scene = field();
    scene.at(kFoe).max_hp = 0;
    Flow flow;
    testkit::ScriptedRand rand({});
    ASSERT_TRUE(flow.start(tables, scene, kActor, 1, kFoe, k.skill, kOwnStart, rand));
    EXPECT_EQ(scene.at(kActor).sp, k.sp_after_start);
    Notes notes;
    FlowFrameOut out;
    // Counts the steps that returned 0. A count of 75 therefore means the 76th call is the one
    // that lands the heal.
    int frames = 0;
    while (run_action(flow.actions[0], tables, scene, {}, rand, notes, out) == 0) ++frames;
    EXPECT_EQ(frames, 75);
    EXPECT_EQ(out.heal_landed, 1);
    EXPECT_EQ(scene.at(kActor).sp, k.sp_after);
    // The heal's marks tag its target every frame until it lands.
    const auto marks = std::erase_if(notes, [](const BattleNote& n) {
      const auto* a = std::get_if<note::Affect>(&n);
      return a != nullptr && a->kind == 5;
    });
    // One mark for each call, the landing one included: 75 + 1 = 76. Skill 152 writes none.
    EXPECT_EQ(marks, k.skill == 150 ? 76u : 0u);
    EXPECT_EQ(testkit::transcript(notes), k.notes);
  }
}

TEST(BattleFlow, ASupportSkillThatNeverLandsEndsAfter450Frames) {
  const Tables tables = flow_tables();
  Scene scene = field();
  // Replaces the player's flag 0x01 from field() with that of a party member.
  scene.at(kActor).head().flags = 0x02;
  Flow flow;
  testkit::ScriptedRand rand({});
  ASSERT_TRUE(flow.start(tables, scene, kActor, 1, kFoe, kSupport, kOwnStart, rand));
  Notes notes;
  FlowFrameOut out;
  int frames = 0;
  while (run_action(flow.actions[0], tables, scene, {}, rand, notes, out) == 0) ++frames;
  // 450 steps return 0 and the next one ends the action, with no motion event ever supplied. The
  // actor's skill must be cleared then too.
  EXPECT_EQ(frames, 450);
  EXPECT_EQ(flow.actions[0].done, 1);
  EXPECT_EQ(scene.at(kActor).skill, 0);
}

TEST(BattleFlow, RecoveryCodesReachALentPart) {
  const Tables tables = flow_tables();
  Scene scene = field();
  // The owner is pushed first because the part's shared parameters have to name its slot.
  const Slot owner = scene.push(testkit::foe_fighter(0x80), 1);
  Chara part = testkit::foe_fighter(0x80);
  part.foe()->shared = SharedParam{SharedState::Elsewhere, owner, {}};
  // Everything on the part is set before the push, which moves it into the scene.
  part.poison_timer = 100;
  const Slot p = scene.push(std::move(part), 1);
  Flow flow;
  testkit::ScriptedRand rand({});
  ASSERT_TRUE(flow.start(tables, scene, kActor, 1, p, kCure, kOwnStart, rand));
  Notes notes;
  FlowFrameOut out;
  // The cure finishes on its very first step.
  EXPECT_EQ(run_action(flow.actions[0], tables, scene, {}, rand, notes, out), 1);
  EXPECT_EQ(scene.at(p).poison_timer, 0);
  // The cure must reach the part without ending the loan: its parameters still live with the owner
  // afterwards.
  EXPECT_EQ(scene.at(p).foe()->shared.state, SharedState::Elsewhere);
  // {0} stands for the part's slot throughout. The kind 16 note names the part as its own cause,
  // while the kind 5 note names the actor, slot 0.
  EXPECT_EQ(testkit::transcript(notes),
            fmt::format("Cure on=#{0}\nAffect kind=16 amount=0 skill=178 extra=0 on=#{0} by=#{0}\nAffect kind=5 amount=0 "
                        "skill=0 extra=0 on=#{0} by=#0\n",
                        p));
}

TEST(BattleFlow, TheCurrentActionFollowsTheVolumesRules) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::uint32_t flags;
    // The skill recorded on the actor's slot, which may differ from the one in the running action.
    // In volume 1, flags 0x01 with 0 recorded refuse 193, while flags 0x20 answer 193 all the
    // same.
    std::int16_t slot_skill;
    std::uint8_t world_flag;
    std::int32_t skill;
    // Matters in the first volume: 193 has bit 1 of its row flags set and is answered for queries
    // 17 and 18 but not for 0, whereas the support row has bit 0 and passes with query 0.
    std::uint32_t query;
    std::uint32_t answer;
  } kCases[] = {
      {"later volumes answer the running skill", 1, 0x20, 0, 0, kSwing, 0, kSwing},
      {"later volumes refuse a skill the actor no longer records", 1, 0x01, 0, 0, kSwing, 0, 0},
      {"later volumes answer a recorded skill", 1, 0x01, kSwing, 0, kSwing, 0, kSwing},
      {"the first volume needs an acting kind", 0, 0x20, kSwing, 1, kSwing, 0, 0},
      {"the first volume answers with the world flag", 0, 0x01, 0, 1, kSwing, 0, kSwing},
      {"the first volume answers a support row's bit 0", 0, 0x01, 0, 0, kSupport, 0, kSupport},
      {"the first volume refuses bit 1 for other queries", 0, 0x01, 0, 0, kSwing, 0, 0},
      {"query 17 takes bit 1 too", 0, 0x01, 0, 0, kSwing, 17, kSwing},
      {"query 18 likewise", 0, 0x01, 0, 0, kSwing, 18, kSwing},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Tables tables = flow_tables();
    tables.volume = k.volume;
    Scene scene = field();
    scene.at(kActor).head().flags = k.flags;
    scene.at(kActor).skill = k.slot_skill;
    Flow flow;
    // Two decoys stand ahead of the real action: one belongs to another slot, the other to the
    // right actor but already done. Answering 5 or 9 would mean one of them was not skipped.
    flow.actions = {{.id = 1, .actor = kFoe, .skill = 5}, {.id = 2, .actor = kActor, .skill = 9, .done = 1}};
    flow.actions.push_back({.id = 3, .actor = kActor, .skill = k.skill});
    flow.actions.back().world_flag = k.world_flag;
    EXPECT_EQ(flow.current_action(tables, scene, kActor, k.query), k.answer);
    // A slot with no action at all gets 0.
    EXPECT_EQ(flow.current_action(tables, scene, 99, k.query), 0u);
  }
}

TEST(BattleFlow, AttackClassesFollowTheirBlocks) {
  // The pairs sit on the borders: 192 and 295 lie just outside and give 255, 196 and 197 are the
  // last of class 0 and the first of class 1, and 276 starts again at 0.
  const std::pair<std::int32_t, std::uint8_t> kEdges[] = {{192, 255}, {193, 0}, {196, 0}, {197, 1},
                                                          {294, 4},   {295, 255}, {276, 0}, {285, 4}};
  for (const auto& [skill, cls] : kEdges) {
    SCOPED_TRACE(skill);
    EXPECT_EQ(attack_class(skill), cls);
  }
}

TEST(BattleFlow, AStartEndsTheActorsBasicAttacks) {
  const Tables tables = flow_tables();
  Scene scene = field();
  Flow flow;
  testkit::ScriptedRand rand({});
  ASSERT_TRUE(flow.start(tables, scene, kActor, 1, kFoe, 1, kOwnStart, rand));
  EXPECT_TRUE(flow.has_basic_attack(kActor));
  scene.at(kActor).skill_mode = 4;
  const auto second = flow.start(tables, scene, kActor, 0, kFoe, 152, kOwnStart, rand);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->first, 1u);
  EXPECT_EQ(second->second.reset_mark, 1);
  // The ended attack stays in the list marked done and is not erased, so the new action sits at
  // index 1 and carries id 1.
  EXPECT_EQ(flow.actions[0].done, 1);
  EXPECT_EQ(flow.actions[1].id, 1u);
  EXPECT_EQ(scene.at(kActor).target, std::nullopt);
  // Skill 0 cannot be started.
  EXPECT_FALSE(flow.start(tables, scene, kActor, 1, kFoe, 0, kOwnStart, rand));
}

TEST(BattleFlow, BasicHitsLandWithinReachAndMissBeyondIt) {
  // Float bit patterns for 200.0, 50.0 and 1000.0. The foe's centre is 100 away, so the first
  // reaches it and the second does not; the third is the gap basic_hit falls back on.
  constexpr std::uint32_t kReach200 = 0x43480000u, kReach50 = 0x42480000u, kGap1000 = 0x447A0000u;
  const std::uint32_t radius60 = std::bit_cast<std::uint32_t>(60.0f);
  enum Who : std::uint8_t { Member, Player };
  struct Case {
    const char* name;
    Who who;
    std::uint32_t reach;
    std::function<void(Scene&)> setup;
    std::vector<std::uint32_t> draws;
    const char* notes;
    // Compared for Player rows alone; left empty, it states that player_hit measured nothing.
    std::optional<std::int32_t> distance = std::nullopt;
  } kCases[] = {
      {"a member within reach strikes its current skill", Member, kReach200, nullptr, {95},
       "Affect kind=1 amount=144 skill=1 extra=0 on=#1 by=#0\n"},
      {"a member out of reach misses without a draw", Member, kReach50, nullptr, {},
       "Affect kind=1 amount=-1 skill=1 extra=0 on=#1 by=#0\n"},
      {"a gap of exactly -1 takes the default", Member, kReach200,
       [](Scene& s) {
         // Both centres coincide and the actor's radius is 1, so the gap is 0 - 1 = -1. That value
         // selects the default gap of 1000, which is beyond the reach of 200, and the blow misses.
         s.at(kActor).head().body_radius = ps2f::kOne;
         s.at(kFoe).center = at_xy(0, 0);
       },
       {}, "Affect kind=1 amount=-1 skill=1 extra=0 on=#1 by=#0\n"},
      {"a member with its chat flag talks of the blow", Member, kReach200, [](Scene& s) { s.at(kActor).ai = 3; },
       {95},
       "Affect kind=1 amount=144 skill=1 extra=0 on=#1 by=#0\n"
       "ChatAttack dmg=144 sid=1 ai=#0 on=#1\n"},
      {"a down target is not hit", Member, kReach200, [](Scene& s) { s.at(kFoe).state = 2; }, {}, ""},
      {"a target at 0 HP is not hit", Member, kReach200, [](Scene& s) { s.at(kFoe).hp = 0; }, {}, ""},
      {"an unlisted target is not hit", Member, kReach200, [](Scene& s) { s.delist(kFoe); }, {}, ""},
      {"nobody aimed at, nothing hit", Member, kReach200, [](Scene& s) { s.at(kActor).target.reset(); }, {}, ""},
      {"the player strikes within 450", Player, 0, nullptr, {95},
       "Affect kind=1 amount=144 skill=1 extra=0 on=#1 by=#0\n", 100},
      {"the player reaches exactly 450", Player, 0, [](Scene& s) { s.at(kFoe).pos = at_xy(450, 0); }, {95},
       "Affect kind=1 amount=144 skill=1 extra=0 on=#1 by=#0\n", 450},
      {"the player misses past 450", Player, 0, [](Scene& s) { s.at(kFoe).pos = at_xy(451, 0); }, {},
       "Affect kind=1 amount=-1 skill=1 extra=0 on=#1 by=#0\n", 451},
      {"the player measures to the target's edge from the positions, not the centres", Player, 0,
       [radius60](Scene& s) {
         // The positions are 500 apart (300 and 400 as the sides of a right triangle), less the
         // radius of 60 gives 440, inside 450. Measured from the centre at 9000 it would miss.
         s.at(kFoe).pos = at_xy(300, 400);
         s.at(kFoe).center = at_xy(9000, 0);
         s.at(kFoe).head().body_radius = radius60;
       },
       {95}, "Affect kind=1 amount=144 skill=1 extra=0 on=#1 by=#0\n", 440},
      {"inside the target's edge the distance is negative", Player, 0,
       [radius60](Scene& s) {
         // 10 less the radius of 60 gives -50, which still counts as within reach.
         s.at(kFoe).pos = at_xy(10, 0);
         s.at(kFoe).head().body_radius = radius60;
       },
       {95}, "Affect kind=1 amount=144 skill=1 extra=0 on=#1 by=#0\n", -50},
      {"a distance below 1 reads as 0", Player, 0, [](Scene& s) { s.at(kFoe).pos = at_xy(0.5f, 0); }, {95},
       "Affect kind=1 amount=144 skill=1 extra=0 on=#1 by=#0\n", 0},
      {"the player without a target hits nothing and measures nothing", Player, 0,
       [](Scene& s) { s.at(kActor).target.reset(); }, {}, ""},
  };
  const Tables tables = flow_tables();
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Scene scene = field();
    // These are the defaults for all rows. They come before setup so that a row can undo them, for
    // example by clearing the target.
    scene.at(kActor).target = kFoe;
    scene.at(kActor).skill = 1;
    scene.at(kActor).pos = at_xy(0, 0);
    // A foe without a gauge: the blows write only their own notes.
    scene.at(kFoe).foe()->shared.write().protect = -1;
    if (k.setup) k.setup(scene);
    testkit::ScriptedRand rand(k.draws);
    Notes notes;
    if (k.who == Member) {
      basic_hit(tables, scene, kActor, k.reach, kGap1000, rand, notes);
    } else {
      EXPECT_EQ(player_hit(tables, scene, kActor, rand, notes), k.distance);
    }
    // An amount of -1 in a transcript is a miss that is still noted; an empty transcript means no
    // blow was tried at all.
    EXPECT_EQ(testkit::transcript(notes), k.notes);
  }
}

}  // namespace flow_cases
}  // namespace
}  // namespace tovel::battle

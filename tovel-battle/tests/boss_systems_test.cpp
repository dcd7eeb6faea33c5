/*
 * Drives the step lists, form change and frame start of a boss body with two stub systems, then
 * checks the smaller pieces beside them: the tween, the placement matrix and the gathering of list
 * results. The stubs write a line to g_system_log at each call, so a test clears the log, makes
 * its call and compares the lines to see which system ran and in what order. g_sub_body and
 * g_form_gives steer what the stubs do; they are globals too, so they must be set before the call
 * that reads them.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/battle_kit.h"
#include "support/boss_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/lists.h"
#include "tovel/battle/boss/systems.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using testkit::kBossSlot;
using testkit::pt;

// What the stub systems saw, in call order: "step id/phase (others)", "prepare id",
// "form id".
std::vector<std::string> g_system_log;
Slot g_sub_body = 0;
bool g_form_gives = false;

// others is the body's list without the system being run, which is taken out for the call: with
// two systems the line ends in (1).
void stub_step(BossSystem& s, std::uint8_t phase, BossPart&, BossSystems& others, BattleCtx&) {
  g_system_log.push_back("step " + std::to_string(s.kind) + "/" + std::to_string(phase) + " (" +
                         std::to_string(others.size()) + ")");
}
void stub_prepare(BossSystem& s, Boss& body, BattleCtx& ctx) {
  g_system_log.push_back("prepare " + std::to_string(s.kind) + " at " + std::to_string(ctx.current));
  // System 1 lists the sub-body for the boss's slot only. The sub-body has a system 1 as well,
  // which would otherwise list the sub-body under itself.
  if (s.kind == 1 && ctx.current == kBossSlot) body.sub_bodies.push_back(g_sub_body);
}
// An empty box is a refusal. Only system 2 can give a body, and 77 marks it as the new one.
Box<Boss> stub_form(BossSystem& s, BossPart&, BattleCtx&) {
  g_system_log.push_back("form " + std::to_string(s.kind));
  if (!g_form_gives || s.kind != 2) return {};
  Boss next;
  next.motion_frame = 77;
  return Box<Boss>(std::move(next));
}
const BossSystemOps kStubOps{stub_prepare, stub_step, stub_form};

BossStep sys(std::uint8_t id, std::uint8_t phase) { return {11, id, phase, nullptr, 0}; }
// The entry keeps a pointer and a length, not the steps themselves, so the list passed in has to
// outlive the entry; hence the static inner lists below.
BossStep nest(const std::vector<BossStep>& list) { return {10, 0, 0, list.data(), list.size()}; }

// A body with stub systems 1 and 2.
void give_stub_systems(Boss& body) {
  for (std::uint8_t id : {1, 2}) body.systems.push_back({id, BossSystem{id, {}, &kStubOps}});
}

// The middle list runs in place, between 1/0 and 2/8, and the inner one between 2/2 and 2/4. With
// hold at 1 the nest entry is skipped with all that it holds, four steps here, while the entries
// around it still run.
TEST(BossStepLists, TheSecondThenTheFirstListRunInPhaseOrderWithANestedListHeldByHold) {
  static const std::vector<BossStep> inner{sys(1, 3)};
  static const std::vector<BossStep> middle{sys(1, 1), sys(2, 2), nest(inner), sys(2, 4)};
  struct Case {
    const char* name;
    std::uint8_t hold;
    std::vector<std::string> log;
  } kCases[] = {
      {"running",
       0,
       {"step 2/5 (1)", "step 1/0 (1)", "step 1/1 (1)", "step 2/2 (1)", "step 1/3 (1)", "step 2/4 (1)",
        "step 2/8 (1)"}},
      {"held", 1, {"step 2/5 (1)", "step 1/0 (1)", "step 2/8 (1)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    BossDef def;
    def.first_steps = {sys(1, 0), nest(middle), sys(2, 8)};
    def.second_steps = {sys(2, 5)};
    f.body.def = &def;
    give_stub_systems(f.body);
    f.body.part.hold = c.hold;
    g_system_log.clear();
    systems::run_second_list(f.body, f.ctx);
    systems::run_first_list(f.body, f.ctx);
    EXPECT_EQ(g_system_log, c.log);
    // Each system went back to its place.
    ASSERT_EQ(f.body.systems.size(), 2u);
    EXPECT_EQ(f.body.systems[0].first, 1);
    EXPECT_EQ(f.body.systems[1].first, 2);
  }
}

TEST(BossStepLists, TheHitListIsWhatTheDefsHitHookRuns) {
  BossFight f;
  BossDef def;
  def.reaction_steps = {sys(2, 9)};
  def.hit_hook = systems::run_hit_list;
  f.body.def = &def;
  give_stub_systems(f.body);
  g_system_log.clear();
  def.hit_hook(f.body, f.ctx);
  EXPECT_EQ(g_system_log, std::vector<std::string>{"step 2/9 (1)"});
}

TEST(BossStepLists, TheSweepFreesEveryDeadObjectWhateverItsKindAndAgesTheRest) {
  struct PlainState final : PoolState {
    std::unique_ptr<PoolState> clone() const override { return std::make_unique<PlainState>(*this); }
    bool same(const PoolState&) const override { return true; }
    void append_words(std::vector<std::uint32_t>&) const override {}
  };
  BossFight f;
  ObjectPool& pool = f.body.part.pool;
  // Eleven kinds, each spawned once to live and once to be dead, fill places 0 to 21 in order: odd
  // places are dead, and place i holds kind i / 2 - 1, so place 5 is the dead object of kind 1.
  // Kind -1 comes from spawn_at and has no state.
  for (std::int64_t kind = -1; kind <= 9; ++kind) {
    for (int dead = 0; dead < 2; ++dead) {
      const std::int32_t i = kind < 0 ? pool.spawn_at(f.ctx, PoolBlueprint::of_type(11), {}, {})
                                      : pool.spawn(f.ctx, kind, PoolBlueprint::of_type(11),
                                                   std::make_unique<PlainState>(), {}, {});
      if (dead != 0) pool.at(static_cast<std::size_t>(i)).alive = 0;
    }
  }
  static const std::vector<BossStep> sweep{{0, 0, 0, nullptr, 0}};
  systems::run_steps(f.body, sweep, f.ctx);
  for (std::size_t i = 0; i < 22; ++i) {
    SCOPED_TRACE(i);
    const PoolObject& o = pool.at(i);
    if (i % 2 == 1) {
      EXPECT_EQ(o.kind, kPoolFree);
      EXPECT_FALSE(o.state);
    } else {
      EXPECT_EQ(o.kind, static_cast<std::int64_t>(i / 2) - 1);
      EXPECT_EQ(o.age, 1);
    }
  }
}

TEST(BossStepLists, TheStunCountClearsStunOnTheSixtyFirstCountedFrameAndStopsTheBodyEachFrame) {
  BossFight f;
  static const std::vector<BossStep> count{{2, 0, 0, nullptr, 0}};
  BossPart& part = f.body.part;
  part.stun = 1;
  for (int n = 1; n <= 61; ++n) {
    SCOPED_TRACE(n);
    // Set again each frame, because the step has to stop the body anew each time, the 61st frame
    // included, on which stun and its counter go back to 0.
    part.speed = f32(5.0f);
    systems::run_steps(f.body, count, f.ctx);
    EXPECT_EQ(part.speed, 0u);
    EXPECT_EQ(part.stun, n == 61 ? 0 : 1);
    EXPECT_EQ(part.stun_counter, n == 61 ? 0 : n);
  }
  part.speed = f32(5.0f);
  part.stun_counter = 9;
  systems::run_steps(f.body, count, f.ctx);
  EXPECT_EQ(part.stun_counter, 0);
  EXPECT_EQ(part.speed, f32(5.0f));
}

TEST(BossStepLists, TheMarkStepClearsTheCurrentSlotsMarkAndTheMoveStepMovesIt) {
  BossFight f;
  f.boss().event_mark = 3;
  f.boss().pos = pt(10, 10);
  BossPart& part = f.body.part;
  part.speed = f32(2.0f);
  part.move_heading = 0;
  part.act_vector = {f32(1.0f), 0, f32(4.0f), 0};
  part.collision = 1;
  // The answer asks for 9 in z as well. From (10, 10, 0) the speed gives y 8, act_vector gives x
  // 11 and z 4, and the push adds 0.5 to x alone: z ends at 4, not 13.
  f.ctx.collision = [](const ps2f::Vec4&) { return std::optional<ps2f::Vec4>(ps2f::Vec4{f32(0.5f), 0, f32(9.0f), 0}); };
  static const std::vector<BossStep> steps{{8, 0, 0, nullptr, 0}, {4, 0, 0, nullptr, 0}};
  systems::run_steps(f.body, steps, f.ctx);
  EXPECT_EQ(f.boss().event_mark, 0);
  // Heading 0 is -y; the push-back never lifts.
  EXPECT_EQ(f.boss().pos, (ps2f::Vec4{f32(11.5f), f32(8.0f), f32(4.0f), f32(1.0f)}));
  EXPECT_EQ(f.boss().center, f.boss().pos);
}

TEST(BossStepLists, EveryStepTypePastTheSystemStepMovesTheBodyAsTypeFourDoes) {
  struct Case {
    std::uint8_t type;
    bool moves;
  } kCases[] = {{4, true}, {12, true}, {13, true}, {255, true}, {8, false}, {7, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    BossFight f;
    f.boss().pos = pt(10, 10);
    f.body.part.speed = f32(2.0f);
    f.body.part.move_heading = 0;
    f.body.part.shown = 0;
    const std::vector<BossStep> steps{{c.type, 0, 0, nullptr, 0}};
    systems::run_steps(f.body, steps, f.ctx);
    // Heading 0 is -y.
    EXPECT_EQ(f.boss().pos, c.moves ? pt(10, 8) : pt(10, 10));
  }
}

TEST(BossFormChange, ARefusingSystemLeavesTheBodyAndTheFirstNewBodyReplacesIt) {
  struct Case {
    const char* name;
    bool gives;
    std::vector<std::string> log;
    std::uint32_t value_after;
  } kCases[] = {
      {"refused", false, {"form 1", "form 2"}, 5},
      {"replaced", true, {"form 1", "form 2"}, 77},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    BossDef def;
    // The type 4 entry leaves no line in the log. The last system entry tells the cases apart: it
    // is reached only if system 2 refuses.
    def.form_steps = {{4, 0, 0, nullptr, 0}, sys(1, 10), sys(2, 10), sys(1, 10)};
    f.body.def = &def;
    give_stub_systems(f.body);
    f.body.motion_frame = 5;
    g_form_gives = c.gives;
    g_system_log.clear();
    systems::change_form(f.body, f.ctx);
    // After a refusal the list goes on to its last entry and logs form 1 once more; dropping that
    // line lets both cases expect the same two. In the replaced case nothing is dropped, so a
    // third line would fail it.
    if (!c.gives) g_system_log.pop_back();
    EXPECT_EQ(g_system_log, c.log);
    EXPECT_EQ(f.body.motion_frame, c.value_after);
    EXPECT_EQ(f.body.systems.size(), c.gives ? 0u : 2u);
  }
  g_form_gives = false;
}

TEST(BossFrameDeathTest, AListNestedPastItsDefAndAPoolObjectOfTheWrongStateStop) {
  BossFight f;
  // Nine lists deep, one more than any def nests.
  static const std::vector<std::vector<BossStep>> levels = [] {
    // Sized once and filled from the innermost list outwards, since each level stores the address
    // and length of the next, which must be final by then. levels[0] is nine lists deep, levels[1]
    // eight.
    std::vector<std::vector<BossStep>> out(9);
    out[8] = {{8, 0, 0, nullptr, 0}};
    for (std::size_t i = 8; i-- > 0;) out[i] = {{10, 0, 0, out[i + 1].data(), out[i + 1].size()}};
    return out;
  }();
  // With hold set, nested lists are skipped and the depth would never be reached.
  f.body.part.hold = 0;
  EXPECT_DEATH(systems::run_steps(f.body, levels[0], f.ctx), "a step list nested past its def");
  // Eight deep runs.
  systems::run_steps(f.body, levels[1], f.ctx);

  ObjectPool& pool = f.body.part.pool;
  EXPECT_DEATH((void)pool.at(pool.size()), "a pool index past the pool");
  // A death statement runs in a child process, so nothing it does to the pool reaches this one;
  // the two spawns below are done outside of one for that reason.
  EXPECT_DEATH((void)pool.spawn(f.ctx, 10, PoolBlueprint::of_type(1), std::make_unique<CueTimer>(), pt(0, 0), {}),
               "a pool state of no kind");
  (void)pool.spawn(f.ctx, 5, PoolBlueprint::of_type(1), std::make_unique<EffectRecordState>(), pt(0, 0), {});
  (void)pool.spawn(f.ctx, 6, PoolBlueprint::of_type(1), std::make_unique<CueTimer>(), pt(0, 0), {});
  // Tessik's cue pass (kind 10) on a kind-5 object that holds no cue timer.
  static const std::vector<BossStep> cue_pass{sys(10, 0)};
  f.body.systems = systems::from_kinds(std::vector<std::uint8_t>{10});
  EXPECT_DEATH(systems::run_steps(f.body, cue_pass, f.ctx), "a kind-5 object without its cue timer");
  EXPECT_DEATH(pool.step_kind6(f.ctx, false, EffectRecordSteps{}, nullptr), "a kind-6 object without its effect record");
}

TEST(BossFrameDeathTest, AStepOrFormEntryNamingAMissingSystemStops) {
  BossFight f;
  static const std::vector<BossStep> steps{sys(5, 1)};
  EXPECT_DEATH(systems::run_steps(f.body, steps, f.ctx), "a system the def names");
  give_stub_systems(f.body);
  EXPECT_DEATH(systems::run_steps(f.body, steps, f.ctx), "a system the def names");
  BossDef def;
  def.form_steps = {sys(5, 10)};
  f.body.def = &def;
  EXPECT_DEATH(systems::change_form(f.body, f.ctx), "a system the def names");
}

TEST(BossBeginFrame, ClearsTheFrameAndBeginsTheListedSubBodiesInTheirOwnSlots) {
  BossFight f;
  Chara extra = testkit::foe_fighter(0x80);
  extra.pos = pt(70, 80);
  const Slot sub = f.scene.push(extra, 1);
  Boss sub_body;
  give_stub_systems(sub_body);
  sub_body.motion_frame = 9;
  f.scene.at(sub).foe()->boss.emplace(std::move(sub_body));
  // Has to be set before begin_frame: system 1's prepare puts this slot in body.sub_bodies, and
  // the sub-body is begun from that list in the same call.
  g_sub_body = sub;

  Boss& body = f.body;
  give_stub_systems(body);
  f.boss().pos = pt(1, 2, 3);
  body.part.rotation = pt(0, 0, 0.25f);
  body.part.shown = 1;
  body.motion_frame = 4;
  body.requests.push_back({"OBJ_x", {1}});
  body.frame_lists[2] = {5};
  body.output.record.emplace();
  body.output.byte = 3;
  body.motion_shown = 6;
  body.act_eight = 7;
  g_system_log.clear();
  body.begin_frame(f.ctx);
  // The boss's own systems are prepared first, in slot 3, and the sub-body's after them with
  // ctx.current set to its slot; current is back at the boss when the call ends.
  EXPECT_EQ(g_system_log, (std::vector<std::string>{"prepare 1 at 3", "prepare 2 at 3", "prepare 1 at " +
                                                        std::to_string(sub), "prepare 2 at " + std::to_string(sub)}));
  EXPECT_EQ(body.motion_frame, 0u);
  EXPECT_TRUE(body.requests.empty());
  EXPECT_TRUE(body.frame_lists[2].empty());
  EXPECT_FALSE(body.output.record);
  EXPECT_EQ(body.output.byte, 0);
  EXPECT_EQ(body.motion_shown, 0u);
  EXPECT_EQ(body.act_eight, 0);
  EXPECT_EQ(body.output.position, pt(1, 2, 3));
  EXPECT_EQ(body.output.rotation, pt(0, 0, 0.25f));
  EXPECT_EQ(body.output.shown, 1);
  EXPECT_EQ(body.sub_bodies, std::vector<Slot>{sub});
  EXPECT_EQ(f.ctx.current, kBossSlot);
  const Boss& back = *f.scene.at(sub).foe()->boss;
  EXPECT_EQ(back.motion_frame, 0u);
  EXPECT_EQ(back.output.position, pt(70, 80));

  // A sub-body whose slot left the lists is not begun.
  f.scene.delist(sub);
  // Marked again, as the first call cleared it: a 9 that survives shows that the delisted body was
  // not begun.
  f.scene.at(sub).foe()->boss->motion_frame = 9;
  g_system_log.clear();
  body.begin_frame(f.ctx);
  EXPECT_EQ(g_system_log.size(), 2u);
  EXPECT_EQ(f.scene.at(sub).foe()->boss->motion_frame, 9u);

  // Nor is one listed past the scene's slots: the frame goes on without it.
  for (const Slot past : {Slot{f.scene.slots.size()}, Slot{f.scene.slots.size() + 40}}) {
    SCOPED_TRACE(past);
    g_sub_body = past;
    g_system_log.clear();
    body.begin_frame(f.ctx);
    EXPECT_EQ(g_system_log, (std::vector<std::string>{"prepare 1 at 3", "prepare 2 at 3"}));
    // The list holds this frame's slot alone, so it was emptied first; the slot past the end stays
    // listed and only its beginning is skipped.
    EXPECT_EQ(body.sub_bodies, std::vector<Slot>{past});
    EXPECT_EQ(f.ctx.current, kBossSlot);
  }
}

TEST(BossTween, SetsStepsAndEnds) {
  Tween t;
  // With no frames to spend, the value goes to its end at once and step reports the end without a
  // run.
  t.set(f32(1.0f), f32(2.0f), 0);
  EXPECT_EQ(t.current, f32(2.0f));
  EXPECT_EQ(t.active, 0);
  EXPECT_TRUE(t.step());
  t.set(f32(1.0f), f32(2.0f), f32(-4.0f));
  EXPECT_EQ(t.active, 0);

  struct Case {
    const char* name;
    float start, end, frames, acceleration;
    std::vector<float> values;
  } kCases[] = {
      {"rising", 0.0f, 1.0f, 4.0f, 0.0f, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
      {"falling and speeding up", 1.0f, 0.0f, 4.0f, -0.25f, {0.75f, 0.25f, 0.0f}},
  };
  // Rising reaches 1.0 on its 4th step but ends on the 5th, as the run ends when the value passes
  // the end, not when it meets it. Falling moves by -0.25, then -0.5, then -0.75: 0.75, 0.25, then
  // -0.5, which is pulled back to 0 and ends the run on that step.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Tween w;
    w.acceleration = f32(c.acceleration);
    w.set(f32(c.start), f32(c.end), f32(c.frames));
    EXPECT_EQ(w.active, 1);
    for (std::size_t n = 0; n < c.values.size(); ++n) {
      SCOPED_TRACE(n);
      const bool ended = w.step();
      EXPECT_EQ(w.current, f32(c.values[n]));
      EXPECT_EQ(ended, n + 1 == c.values.size());
    }
    EXPECT_EQ(w.active, 0);
  }
}

TEST(BossPlacement, EachKindBuildsItsMatrix) {
  const ps2f::Vec4 t = pt(1, 2, 3), r = pt(0.1f, 0.2f, 0.3f);
  // The scale of 2 is passed for every kind but shows up in kind 2 alone.
  EXPECT_EQ(frame::placement_matrix(1, f32(2.0f), t, r), ps2f::Mat4::from_rt_xyz(t, r));
  EXPECT_EQ(frame::placement_matrix(2, f32(2.0f), t, r),
            ps2f::Mat4::from_srt_zyx(t, r, {f32(2.0f), f32(2.0f), f32(2.0f), f32(1.0f)}));
  EXPECT_EQ(frame::placement_matrix(3, f32(2.0f), t, r), ps2f::Mat4::from_translation(t));
  EXPECT_EQ(frame::placement_matrix(0, f32(2.0f), t, r), ps2f::Mat4::from_rotation_translation(t, r));
}

cmd::Instruction list_instruction(std::int32_t v) { return cmd::Instruction::word(1, v); }

TEST(BattleListSteps, InstructionsLeaveTheCommandListInOrder) {
  struct Case {
    const char* name;
    Commands list;
    Commands rest;
    std::vector<cmd::Instruction> words;
  } kCases[] = {
      {"no instruction", {cmd::Cue{1}, cmd::Cue{2}}, {cmd::Cue{1}, cmd::Cue{2}}, {list_instruction(0)}},
      {"only instructions",
       {list_instruction(1), list_instruction(2), list_instruction(3)},
       {},
       {list_instruction(0), list_instruction(1), list_instruction(2), list_instruction(3)}},
      {"mixed",
       {cmd::Cue{1}, list_instruction(1), cmd::Cue{2}, list_instruction(2)},
       {cmd::Cue{1}, cmd::Cue{2}},
       {list_instruction(0), list_instruction(1), list_instruction(2)}},
  };
  for (Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // One word is there beforehand, to show that taking appends and keeps what was gathered
    // earlier.
    std::vector<cmd::Instruction> words{list_instruction(0)};
    take_instructions(c.list, words);
    EXPECT_EQ(c.list, c.rest);
    EXPECT_EQ(words, c.words);
  }
}

TEST(BattleListSteps, PartPointsAreGatheredByKindBelowThreeWithTheLastSliceAfter) {
  const PointEntry a{{1, 2, 10, 4, 5}}, b{{6, 7, 20, 9, 0}};
  // The third value of a point rises by 5 for each step of its kind: kind 2 turns 10 into 20, kind
  // 0 leaves 20, and last, gathered as kind 1, turns 10 into 15. The empty part and the one of
  // kind 3 add nothing, and the point already in out stays as it was.
  const std::optional<PartPoints> parts[] = {
      PartPoints{2, {a, b}}, std::nullopt, PartPoints{3, {a}}, PartPoints{0, {b}}};
  std::vector<PointEntry> out{a};
  const PointEntry last[] = {a};
  gather_part_points(out, parts, last, 1);
  const std::vector<PointEntry> expect{
      a, {{1, 2, 20, 4, 5}}, {{6, 7, 30, 9, 0}}, b, {{1, 2, 15, 4, 5}}};
  EXPECT_EQ(out, expect);
}

TEST(BattleListSteps, GimmickResultsAreWrappedInOrderWithTheirContext) {
  std::vector<GimmickRecord<int, const char*>> records{{"old", 0}};
  std::vector<int> results{3, 1, 2};
  const char* here = "here";
  // The new records follow the old one at 1 to 3, in the order of the results and not sorted, and
  // results is left empty.
  wrap_gimmick_results(records, std::move(results), here);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].result, 3);
  EXPECT_EQ(records[3].result, 2);
  EXPECT_EQ(records[3].context, here);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ((GimmickRecord<int, const char*>::kKind), 30u);
}

}  // namespace
}  // namespace tovel::battle

// Vorrakh's fight: his pattern codes and waits, his random skill, his acts at their exact
// counter values, the single switch to the super list and his def's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "support/battle_kit.h"
#include "support/solo_fight.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

using testkit::SoloFight;
using testkit::kBossSlot;

// Builds a set-up whose three lists are the pattern under test. The default {2, 10, -1} is a wait
// of 10 followed by the wrap to the start, so a list that a test leaves out sets no attack.
Combat vorrakh_lists(std::vector<std::int32_t> normal, std::vector<std::int32_t> super = {2, 10, -1},
             std::vector<std::int32_t> epitaph = {2, 10, -1}) {
  Combat c;
  // The order here is normal, super, epitaph. The fight numbers them 1, 2 and 3 in pattern_set, as
  // the super list test shows, so swapping two entries would swap the fight's phases.
  c.vorrakh_acts = {std::move(normal), std::move(super), std::move(epitaph)};
  c.vorrakh_rand_skills = {161, 162, 163};
  // Every act has a clip, so every act's clip ends.
  static const std::vector<std::string> kClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 22; ++i) v.push_back("ANM_x11_" + std::to_string(i));
    return v;
  }();
  // The names sit in a static vector, so they outlive this call and an element that merely refers
  // to its string stays valid.
  for (const std::string& clip : kClips) c.vorrakh_anims.emplace_back(clip);
  return c;
}

// The idle wait keeps the set-up's first code from acting at once.
const std::vector<std::int32_t> kVorrakhQuiet = {2, 10, -1};


// Gives the newest SkillStarted in the queue, or null when there is none. The pointer leads into
// ctx.commands, so it must be read before another frame or a clear changes that queue.
const cmd::SkillStarted* last_skill(const BattleCtx& ctx) {
  const cmd::SkillStarted* found = nullptr;
  for (const BattleCommand& c : ctx.commands) {
    if (const auto* s = std::get_if<cmd::SkillStarted>(&c)) found = s;
  }
  return found;
}

TEST(Vorrakh, PatternCodesSetTheirActsAndAnswerTheNextPosition) {
  // One call of pattern_step per case: `position` is the index it reads, `next` the index it
  // returns. The other columns are what it leaves in the part.
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    std::int32_t position;
    bool party_down;
    std::int32_t next;
    std::int16_t act;
    std::int32_t wait;
    std::int32_t code;
  };
  // In the first case position 2 holds -1, so the step goes back to index 0, runs code 14 there
  // and returns 1. Outside the list nothing is read: position 5 of a two-entry list gives code 0
  // and still returns 5 + 1 = 6.
  const Case kCases[] = {
      {"-1 wraps to the first code", {14, 15, -1}, 2, false, 1, 3, 0, 14},
      {"past the end idles", {14, -1}, 5, false, 6, 0, 0, 0},
      {"before the start idles", {14, -1}, -1, false, 0, 0, 0, 0},
      {"a wait of n", {2, 40, -1}, 0, false, 2, 0, 40, 2},
      {"-1 waits 30 while a member stands", {2, -1, -1}, 0, false, 2, 0, 30, 2},
      {"-1 waits for good once all are down", {2, -1, -1}, 0, true, 2, 0, -1, 2},
      {"a wait past the end reads 0", {2}, 0, false, 2, 0, 0, 2},
      {"code 1 the wave", {1, -1}, 0, false, 1, 4, 0, 1},
      {"code 14 the grab", {14, -1}, 0, false, 1, 3, 0, 14},
      {"code 15 the rush", {15, -1}, 0, false, 1, 5, 0, 15},
      {"code 16 the magic", {16, -1}, 0, false, 1, 6, 0, 16},
      {"shared code 3 the weave", {3, -1}, 0, false, 1, 16, 0, 3},
      {"shared code 4 the charge", {4, -1}, 0, false, 1, 18, 0, 4},
      {"shared code 5 the return", {5, -1}, 0, false, 1, 17, 0, 5},
      {"shared code 6 the leap", {6, 500, -1}, 0, false, 2, 7, 0, 6},
      {"shared code 7 the back away", {7, -1}, 0, false, 1, 8, 0, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(0, vorrakh_lists(kVorrakhQuiet));
    if (c.party_down) f.party_down();
    // The set-up has already run the quiet list's first code and left its wait of 10 in the part.
    // Without this reset, the cases that expect 0 could not tell a written wait from the old one.
    f.part().wait = 0;
    EXPECT_EQ(vorrakh::pattern_step(f.vorrakh(), f.part(), f.ctx, c.codes, c.position), c.next);
    EXPECT_EQ(f.part().act, c.act);
    EXPECT_EQ(f.part().wait, c.wait);
    EXPECT_EQ(f.part().pattern_code, c.code);
  }
}

TEST(Vorrakh, CodeTenTakesOneDrawAndItsIndexIsTheRemaindersMagnitude) {
  struct Case {
    std::int32_t r;
    std::int32_t skill;
  };
  // The draw is taken as signed: -4 % 3 is -1, its magnitude 1 picks the second entry, 162. An
  // unsigned remainder of the same bits would be 0 and pick 161, so the negative rows guard the
  // signed reading.
  const Case kCases[] = {{-4, 162}, {5, 163}, {3, 161}, {-3, 161}, {-5, 163}, {7, 162}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.r);
    SoloFight f(0, vorrakh_lists(kVorrakhQuiet));
    f.take();
    // Exactly one value is scripted, so left() being 0 afterwards shows that the draw was taken
    // from here.
    testkit::ScriptedRand rand({static_cast<std::uint32_t>(c.r)});
    f.ctx.rand = &rand;
    const std::int32_t codes[] = {10, 0, -1};
    // The list goes on after the code's mode.
    EXPECT_EQ(vorrakh::pattern_step(f.vorrakh(), f.part(), f.ctx, codes, 0), 2);
    const cmd::SkillStarted* s = last_skill(f.ctx);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->skill, c.skill);
    // A wait of -2 is not a count: it holds the pattern until the boss's skill is over, as the
    // waits test below shows.
    EXPECT_EQ(f.part().wait, -2);
    EXPECT_EQ(rand.left(), 0u);
    // `rand` is declared after `f` and so is destroyed first. Putting the fight's own generator
    // back keeps ctx.rand from pointing at a dead object while `f` is torn down.
    f.ctx.rand = &f.rand;
  }
}

TEST(Vorrakh, SkillCodesAimAtTheirTargetsOrWaitThirtyFrames) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    bool party_down;
    std::optional<Slot> target;
    std::int32_t skill;
    std::int32_t wait;
  };
  // Code 9 is followed by a mode and a skill, code 11 by a skill alone, hence the different list
  // lengths. An empty target means that no skill may start, and the skill column is then not
  // compared.
  const Case kCases[] = {
      {"code 9 casts on the chosen member", {9, 0, 170, -1}, false, Slot{0}, 170, -2},
      {"code 11 casts on his own slot once a target stands", {11, 171, -1}, false, kBossSlot, 171, -2},
      {"without a standing member code 11 waits 30 frames", {11, 171, -1}, true, std::nullopt, 0, 30},
      {"without a standing member code 9 waits 30 frames", {9, 0, 170, -1}, true, std::nullopt, 0, 30},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(0, vorrakh_lists(kVorrakhQuiet));
    // The members must be down before the step, since the step looks for a standing target at the
    // moment it reads the code.
    if (c.party_down) f.party_down();
    f.take();
    (void)vorrakh::pattern_step(f.vorrakh(), f.part(), f.ctx, c.codes, 0);
    const cmd::SkillStarted* s = last_skill(f.ctx);
    if (!c.target) {
      EXPECT_EQ(s, nullptr);
    } else {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->target, *c.target);
      EXPECT_EQ(s->skill, c.skill);
    }
    EXPECT_EQ(f.part().wait, c.wait);
  }
}

TEST(Vorrakh, SkillCodesGoOnAfterTheirOperandsOrTryAgainWithoutATarget) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    bool party_down;
    std::int32_t next;
  };
  // Each code stands at position 3, past a wait and an idle, so that neither the wait
  // list's own position (2) nor the list's start can pass for the answer.
  const Case kCases[] = {
      {"code 9 past its mode and skill", {2, 20, 8, 9, 0, 170, 14, -1}, false, 6},
      {"code 10 past its mode", {2, 20, 8, 10, 0, 14, -1}, false, 5},
      {"code 11 past its skill", {2, 20, 8, 11, 171, 14, -1}, false, 5},
      {"code 9 without a target stays", {2, 20, 8, 9, 0, 170, 14, -1}, true, 3},
      {"code 10 without a target stays", {2, 20, 8, 10, 0, 14, -1}, true, 3},
      {"code 11 without a target stays", {2, 20, 8, 11, 171, 14, -1}, true, 3},
  };
  // With a target the answer is 3 plus the code's whole length: 6 for code 9, which has two
  // operands, and 5 for codes 10 and 11, which have one. Without a target it stays 3, so the same
  // code is read again once the 30 frames have passed.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(0, vorrakh_lists(kVorrakhQuiet));
    if (c.party_down) f.party_down();
    f.take();
    EXPECT_EQ(vorrakh::pattern_step(f.vorrakh(), f.part(), f.ctx, c.codes, 3), c.next);
    EXPECT_EQ(f.part().wait, c.party_down ? 30 : -2);
  }
}

// Frames until the pattern's next code sets act 3, or 0 when it never does within `limit`.
std::uint32_t frames_until_grab(SoloFight& f, std::uint32_t limit) {
  // Counting starts at 1 and the act is looked at after the frame, so 1 means the very next frame,
  // and 0 is free to mean that the limit ran out.
  for (std::uint32_t n = 1; n <= limit; ++n) {
    f.frame();
    if (f.part().act == 3) return n;
  }
  return 0;
}

TEST(Vorrakh, WaitsHoldThirtyFramesForGoodOrUntilTheActionEnds) {
  {
    SoloFight f(0, vorrakh_lists({2, -1, 14, -1}));
    EXPECT_EQ(f.part().wait, 30);
    // The set-up itself reads the wait, so all 30 frames are still to come when counting starts.
    // The grab then shows on frame 32, not on frame 30.
    EXPECT_EQ(frames_until_grab(f, 100), 32u);
  }
  {
    // The idle code 8 stands first so that the set-up does not read the wait while members still
    // stand. The restart from position 1 then reads it with everyone down, which turns the 30
    // frames into the endless -1.
    SoloFight f(0, vorrakh_lists({8, 2, -1, 14, -1}));
    f.party_down();
    f.part().pattern_position = 1;
    (void)vorrakh::restart_pattern(f.vorrakh(), f.part(), f.ctx);
    EXPECT_EQ(f.part().wait, -1);
    EXPECT_EQ(frames_until_grab(f, 300), 0u);
  }
  {
    SoloFight f(0, vorrakh_lists({2, -2, 14, -1}));
    // The skill is set by hand to stand for a running action. While it is nonzero the -2 wait
    // holds; once it is 0, a single frame is enough to reach code 14.
    f.boss().skill = 161;
    EXPECT_EQ(frames_until_grab(f, 50), 0u);
    f.boss().skill = 0;
    EXPECT_EQ(frames_until_grab(f, 1), 1u);
  }
}

// The kinds of the commands queued since the last call, in push order.
std::vector<std::size_t> kinds(BattleCtx& ctx) {
  // A command's kind is its index in the BattleCommand variant, so the numbers in the expected
  // lists depend on the order of that variant's alternatives.
  std::vector<std::size_t> out;
  for (const BattleCommand& c : ctx.commands) out.push_back(c.index());
  // Both queues are emptied, so the next call reports only what was pushed in between.
  ctx.commands.clear();
  ctx.notes.clear();
  return out;
}

TEST(Vorrakh, ActsPushTheirCommandsAtExactFrames) {
  using T = SoloFight::Timetable;
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    std::int32_t clip_frames;
    std::uint32_t frames;
    // Only these kinds enter the timetable; whatever else the act pushes is left out of the
    // comparison.
    std::initializer_list<std::size_t> kinds;
    T expected;
  };
  // The act is set at the set-up with its clip at 0, so frame n sees whole frame n - 1.
  const Case kCases[] = {
      {"the grab's cues at whole frames 15, 35 and 40", {14, -1}, 60, 59, {3}, {{16, 3}, {36, 3}, {41, 3}}},
      {"the wave after 73 counted frames, its cues at 10 and 65", {1, -1}, 100, 80, {3, 6, 7},
       {{11, 3}, {66, 3}, {74, 6}, {74, 7}}},
      {"the rush's command 10 at counter 45 and its end", {15, -1}, 60, 48, {10, 11}, {{1, 11}, {47, 10}, {48, 11}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(0, vorrakh_lists(c.codes), c.clip_frames);
    // The idle act before the code would have chosen the first member.
    f.boss().target = Slot{0};
    // Each expected pair is a frame and a command kind. In the wave's row {11, 3} is the cue at
    // whole frame 10, one frame later because the first frame sees the clip at 0.
    EXPECT_EQ(f.timetable(c.frames, c.kinds), c.expected);
  }
}

TEST(Vorrakh, TheMagicKeepsOnlyTheLastMembersBoltAndSpawnsOneBurstWithoutMembers) {
  struct Case {
    const char* name;
    bool members_leave;
    std::size_t bolts, bursts;
  };
  const Case kCases[] = {{"three members standing", false, 3, 3}, {"no member standing", true, 0, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(0, vorrakh_lists({16, -1}));
    f.take();
    f.frame();  // stage 0
    EXPECT_EQ(f.part().act, 6);
    // Stage 0 lasts a single frame: it pushes all its commands and moves on, so the counting of
    // stage 1 starts with the next frame.
    EXPECT_EQ(f.part().act_step(), 1);
    EXPECT_EQ(f.part().defeated, 1);
    // Command 12, the tint, hits off, the spell's object, cue 225 behind its camera
    // snapshot, command 11, then the frame's report of the defeat.
    EXPECT_EQ(kinds(f.ctx), (std::vector<std::size_t>{12, 13, 8, 7, 2, 3, 11, 9}));
    if (c.members_leave) {
      // They leave after stage 0 but before the bolts are made, so the case shows that the members
      // are looked at when the bolts spawn.
      for (std::size_t i = 0; i < 3; ++i) f.member(i).state = 1;
    }
    // These 30 frames cover counter values 0 to 29, which is why no bolt exists yet and the next
    // frame makes them all.
    f.frames(30);
    EXPECT_TRUE(f.objects_of_type(3).empty());
    (void)kinds(f.ctx);
    f.frame();  // c = 30
    // Each bolt is announced with its cue.
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < c.bolts; ++i) expected.insert(expected.end(), {7, 2, 3});
    EXPECT_EQ(kinds(f.ctx), expected);
    const std::vector<std::size_t> bolts = f.objects_of_type(3);
    ASSERT_EQ(bolts.size(), c.bolts);
    if (!bolts.empty()) {
      // Each new bolt overwrites the one stored handle, so after three spawns it names the last.
      EXPECT_EQ(f.vorrakh().bolt.index, static_cast<std::int32_t>(bolts.back()));
      // Only the last bolt holds the stage: the others going changes nothing.
      f.part().pool.at(bolts.front()).alive = 0;
      f.frames(5);
      EXPECT_EQ(f.part().act_step(), 2);
      f.part().pool.at(bolts.back()).alive = 0;
    }
    // With no members there was no bolt to wait for, so this one frame ends stage 2 in both cases.
    f.frame();
    EXPECT_EQ(f.part().act_step(), 3);
    // The objects of type 4 hold stage 3, so they are ended by hand rather than waiting out their
    // lives.
    for (std::size_t i : f.objects_of_type(4)) f.part().pool.at(i).alive = 0;
    f.frame();
    EXPECT_EQ(f.part().act_step(), 4);
    EXPECT_EQ(f.objects_of_type(6).size(), c.bursts);
    EXPECT_EQ(f.part().shown, 0);
  }
}

TEST(Vorrakh, AWholeTurnLeavesTheHeadingsDirection) {
  // The back away from a standing target: its heading plus pi, shifted by a whole turn.
  SoloFight f(0, vorrakh_lists({7, -1}));
  f.boss().target = Slot{0};
  f.frame();
  EXPECT_EQ(f.part().act, 8);
  // Headings are kept as the bits of a float, so they are cast for the comparison. The sum goes
  // through ps2f::add, the added constant being pi, to round as the fight's own arithmetic does.
  const float h = std::bit_cast<float>(f.part().move_heading);
  const float away = std::bit_cast<float>(ps2f::add(f.part().target_heading, 0x40490FDBu));
  // The two values differ by 2 pi, about 6.2831855, and the magnitude accepts a shift either way.
  EXPECT_NEAR(std::abs(h - away), 6.2831855f, 1e-5f);
}

TEST(Vorrakh, TheSuperListIsTakenOnceAtHalfGaugeAndNeverAfterTheDrain) {
  SoloFight f(0, vorrakh_lists(kVorrakhQuiet, {14, -1}, {2, 10, -1}));
  auto& stats = f.boss().foe()->shared.write();
  // One below the threshold: 49 keeps the normal list, and 50 further down switches it.
  stats.protect = 49;
  f.hit(1, 10);
  EXPECT_EQ(f.vorrakh().pattern_stage, 0);
  EXPECT_EQ(f.part().pattern_set, 1);
  f.boss().foe()->shared.write().protect = 50;
  f.hit(1, 10);
  EXPECT_EQ(f.vorrakh().pattern_stage, 1);
  EXPECT_EQ(f.part().pattern_set, 2);
  EXPECT_EQ(f.part().act, 3);
  // The position is kept to show that a second hit with the gauge still at 50 does not start the
  // super list over.
  const std::int32_t position = f.part().pattern_position;
  f.hit(3, 10);
  EXPECT_EQ(f.part().pattern_position, position);
  EXPECT_EQ(f.vorrakh().pattern_stage, 1);
  // The drain: act 11 walks the epitaph list; a later full gauge changes nothing.
  f.part().act_lock = 0;
  f.part().defeated = 0;
  f.hit(13, 0);
  EXPECT_EQ(f.part().act, 11);
  f.frame();
  EXPECT_EQ(f.vorrakh().pattern_stage, 2);
  EXPECT_EQ(f.part().pattern_set, 3);
  EXPECT_EQ(f.part().act, 12);
  EXPECT_EQ(f.part().tough, 0);
  f.hit(21, 0);
  EXPECT_EQ(f.boss().hp, 4500);
  EXPECT_EQ(f.boss().max_hp, 4500);
  // The stage has gone from 0 through 1 to 2, and even a gauge of 100 must not bring it back to
  // the super list.
  f.boss().foe()->shared.write().protect = 100;
  f.hit(1, 10);
  EXPECT_EQ(f.part().pattern_set, 3);
  EXPECT_EQ(f.vorrakh().pattern_stage, 2);
}

TEST(Vorrakh, DefeatLeavesTheListsAndStopsTheBody30FramesAfterTheClip) {
  SoloFight f(0, vorrakh_lists(kVorrakhQuiet), 20);
  f.part().tough = 0;
  f.hit(1, 5000);
  EXPECT_EQ(f.part().act, 14);
  f.frame();
  EXPECT_FALSE(f.scene.contains(kBossSlot));
  EXPECT_TRUE(f.vorrakh().gaze.live(f.part().pool));
  // One frame has already run above, so the count starts at 1. The bound of 400 ends the loop if
  // hold is never set, and the check after it then fails.
  std::uint32_t n = 1;
  while (f.part().hold == 0 && n < 400) {
    f.frame();
    ++n;
  }
  // The remains go in the sweep of frame 121, the clip long over; 30 frames of stage 2
  // later hold is set.
  EXPECT_EQ(f.part().hold, 1);
  EXPECT_EQ(n, 121u + 31u);
}

using VorrakhDeath = ::testing::Test;

TEST(VorrakhDeath, HisDefAndHisWaveAreRequired) {
  // The threadsafe style runs each death statement in a freshly started process instead of a bare
  // fork, so threads of this process cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        testkit::BossFight f;
        BossDef def = *boss_def(0);
        def.kinds = {0};
        (void)vorrakh::setup(f.ctx, testkit::pt(0, 0), {0, 0, 0, ps2f::kOne}, testkit::pt(0, 0), &def);
      },
      "Vorrakh's def has him");
  EXPECT_DEATH(
      {
        SoloFight f(0, vorrakh_lists({1, -1}));
        f.body.systems.erase(f.body.systems.begin());
        f.frame();
      },
      "Vorrakh's def has a wave");
  EXPECT_DEATH(
      {
        SoloFight f(0, vorrakh_lists(kVorrakhQuiet));
        f.part().defeated = 1;
        f.boss().foe()->shared.state = SharedState::Elsewhere;
        f.boss().foe()->shared.slot = kBossSlot;
        f.frame();
      },
      "a shared param written without Scene::lend");
}

}  // namespace
}  // namespace tovel::battle

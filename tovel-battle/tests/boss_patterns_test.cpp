/*
 * Steps a boss's pattern list one code at a time and checks the acts, casts, waits and next
 * position that come out, then runs the idle turn that holds or resumes the pattern. The list is a
 * run of integers in which a code may be followed by its operands. PatternRig ties a party and a
 * boss to one BattleCtx; its owner keeps the acts in order as text, and casts are read back from
 * the context's commands. Each table row builds a new rig, because a step changes the part, the
 * scene and the commands.
 */
#include "tovel/battle/boss/patterns.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/party_kit.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::boss {
namespace {

using testkit::f32;

class OpenField final : public BattleWorld {};

// An owner that writes down every act it is handed, and otherwise runs the interpreter.
class RecordingOwner final : public PatternOwner {
 public:
  void set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) override {
    acts.push_back(fmt::format("act {} mode {}", act, mode));
    PatternOwner::set_act(part, ctx, act, mode, animate);
  }
  // Written down before the base runs, so "single code" stands ahead of any act the base sets in
  // turn. The code 9 test relies on this when it reads acts.front().
  std::int32_t single_code(BossPart& part, BattleCtx& ctx, PatternList list, std::int32_t position) override {
    acts.push_back("single code");
    return PatternOwner::single_code(part, ctx, list, position);
  }
  // Does not call the base, so the idle turn tests see the request to resume without a pattern
  // being run behind it.
  void restart(BossPart&, BattleCtx&) override { acts.push_back("restart"); }
  std::vector<std::string> acts;
};

// The party of three (slots 0 to 2) and the boss in slot 3, stepping its pattern.
struct PatternRig {
  testkit::PartyWorld w = testkit::party_of_three();
  Mt19937 random;
  OpenField field;
  BattleCtx ctx;
  BossPart part;
  RecordingOwner owner;
  // The context keeps pointers to the rig's own members, so a copied rig would still point into
  // the one it came from. Build a rig where it is used and do not copy or move it.
  PatternRig() {
    ctx.tables = &w.tables;
    ctx.scene = &w.scene;
    ctx.party = &w.party;
    ctx.rand = &random;
    ctx.world = &field;
    ctx.current = 3;
  }
  std::int32_t step(std::vector<std::int32_t> list, std::int32_t at) { return pattern::step(owner, part, ctx, list, at); }
  // Picks the SkillStarted commands out of the context in the order they were issued, as pairs of
  // target slot and mode.
  std::vector<std::pair<Slot, std::int32_t>> casts() const {
    std::vector<std::pair<Slot, std::int32_t>> out;
    for (const BattleCommand& c : ctx.commands) {
      if (const auto* s = std::get_if<cmd::SkillStarted>(&c)) out.push_back({s->target, s->mode});
    }
    return out;
  }
};

// Position 1 of {3, -1} holds the closing -1: the step runs entry 0 instead, stores code 3 and
// answers 1, so the next step wraps again. A position outside the list, on either side, runs as
// code 0 and still answers one more than it was given: 4 gives 5, -3 gives -2.
TEST(BossPatterns, EachSharedCodeRunsItsActAndAnswersTheNextPosition) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> list;
    std::int32_t at, next;
    std::vector<std::string> acts;
    std::int32_t code;
  } kCases[] = {
      {"code 3", {3, -1}, 0, 1, {"act 16 mode 3"}, 3},
      {"the closing -1 wraps to code 3", {3, -1}, 1, 1, {"act 16 mode 3"}, 3},
      {"code 4", {4}, 0, 1, {"act 18 mode 3"}, 4},
      {"code 5", {5}, 0, 1, {"act 17 mode 3"}, 5},
      {"code 7", {7}, 0, 1, {"act 8 mode 3"}, 7},
      {"code 8", {8}, 0, 1, {"act 0 mode 3"}, 8},
      {"code 10", {10}, 0, 1, {"act 0 mode 1"}, 10},
      {"code 6 and its distance", {6, 0}, 0, 2, {"act 7 mode 3"}, 6},
      {"an unknown code 0", {0}, 0, 1, {"act 0 mode 1"}, 0},
      {"an unknown code 1", {1}, 0, 1, {"act 0 mode 1"}, 1},
      {"an unknown code 13", {13}, 0, 1, {"act 0 mode 1"}, 13},
      {"an unknown code -5", {-5}, 0, 1, {"act 0 mode 1"}, -5},
      {"past the list", {3}, 4, 5, {"act 0 mode 1"}, 0},
      {"before the list", {3}, -3, -2, {"act 0 mode 1"}, 0},
      {"the empty list", {}, 0, 1, {"act 0 mode 1"}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PatternRig r;
    // No row expects 99 or a speed of 5, so the checks below prove that the step wrote both
    // fields, even for an unknown code.
    r.part.pattern_code = 99;
    r.part.speed = f32(5.0f);
    EXPECT_EQ(r.step(c.list, c.at), c.next);
    EXPECT_EQ(r.owner.acts, c.acts);
    EXPECT_EQ(r.part.pattern_code, c.code);
    EXPECT_EQ(r.part.speed, 0u);
    EXPECT_EQ(r.part.act_vector, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  }
  // In the second phase the idle acts are act 12, held.
  PatternRig r;
  r.part.second_phase = 1;
  EXPECT_EQ(r.step({10}, 0), 1);
  EXPECT_EQ(r.owner.acts, std::vector<std::string>{"act 12 mode 3"});
}

TEST(BossPatterns, CodeTwoWaitsThirtyFramesForMinusOneUntilThePartyIsDown) {
  struct Case {
    const char* name;
    std::int32_t n;
    bool down;
    std::int32_t wait;
  } kCases[] = {{"a party standing", -1, false, 30}, {"the party down", -1, true, -1}, {"a plain wait", 12, true, 12}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PatternRig r;
    if (c.down) {
      for (Slot s = 0; s < 3; ++s) r.w.at(s).state = 2;
    }
    // Starts at 9 so that the reset to 0 shows; a count left from an earlier wait would shorten
    // the new one.
    r.part.wait_counter = 9;
    EXPECT_EQ(r.step({2, c.n}, 0), 2);
    EXPECT_EQ(r.part.wait, c.wait);
    EXPECT_EQ(r.part.wait_counter, 0);
    EXPECT_EQ(r.owner.acts, std::vector<std::string>{"act 0 mode 3"});
  }
}

// Code 9 takes two operands, a mode and a skill, hence the answer 3. With nobody standing it
// answers 0, its own position, so the next step tries the same code again. Skill -1 still aims and
// moves on but casts nothing.
TEST(BossPatterns, CodeNineAimsAndCastsOrWaitsOnItself) {
  struct Case {
    const char* name;
    bool party_standing;
    std::int32_t skill;
    std::int32_t next;
    std::size_t casts;
  } kCases[] = {
      {"a target and a skill", true, 150, 3, 1},
      {"a target and skill -1", true, -1, 3, 0},
      {"no target", false, 150, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PatternRig r;
    if (!c.party_standing) {
      for (Slot s = 0; s < 3; ++s) r.w.at(s).state = 2;
    }
    EXPECT_EQ(r.step({9, 1, c.skill}, 0), c.next);
    EXPECT_EQ(r.casts().size(), c.casts);
    EXPECT_EQ(r.part.wait, 30);
    if (c.party_standing) {
      EXPECT_EQ(r.w.at(3).target, std::optional<Slot>{0}) << "mode 1 takes the farthest";
      EXPECT_EQ(r.part.target_pos, r.w.at(0).pos) << "the target is tracked";
    } else {
      // Looks at the first act alone, since the base's single_code may record more behind it.
      EXPECT_EQ(r.owner.acts.front(), "single code");
    }
  }
}

TEST(BossPatterns, CodeElevenCastsOnItselfAndCodeSixMovesAhead) {
  PatternRig r;
  EXPECT_EQ(r.step({11, 0, 150}, 0), 3);
  // The target is slot 3, the boss itself, cast in mode 1.
  EXPECT_EQ(r.casts(), (std::vector<std::pair<Slot, std::int32_t>>{{3, 1}}));
  EXPECT_EQ(r.part.wait, 30);
  PatternRig m;
  m.w.at(3).pos = {f32(300.0f), f32(40.0f), 0, ps2f::kOne};
  EXPECT_EQ(m.step({6, 0}, 0), 2);
  // No distance: the own place, wrapped; the offset's w of 1.0 adds to the place's.
  EXPECT_EQ(m.part.move_destination, (ps2f::Vec4{f32(300.0f), f32(40.0f), 0, f32(2.0f)}));
  EXPECT_EQ(m.part.move_start, m.w.at(3).pos);
}

// The last standing slot gets mode 2 and becomes the boss's target, the others get mode 1. With
// slots 1 and 2 down, slot 0 is both first and last, so its one cast is in mode 2.
TEST(BossPatterns, CodeTwelveCastsOnThePartyTheChosenLast) {
  struct Case {
    const char* name;
    std::vector<Slot> down;
    std::int32_t skill;
    std::vector<std::pair<Slot, std::int32_t>> casts;
    std::optional<Slot> target;
  } kCases[] = {
      {"three standing", {}, 150, {{0, 1}, {1, 1}, {2, 2}}, Slot{2}},
      {"the leader alone", {1, 2}, 150, {{0, 2}}, Slot{0}},
      {"skill -1", {}, -1, {}, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PatternRig r;
    for (const Slot s : c.down) r.w.at(s).state = 2;
    EXPECT_EQ(r.step({12, c.skill}, 0), 2);
    EXPECT_EQ(r.casts(), c.casts);
    EXPECT_EQ(r.w.at(3).target, c.target);
    // The value -2 holds the idle turn while the boss's slot has a running skill. It is stored
    // even for skill -1, where nothing was cast.
    EXPECT_EQ(r.part.wait, -2);
  }
}

TEST(BossPatterns, ARestartWrapsTheClosingWordAndStoresTheNextPosition) {
  PatternRig r;
  const std::vector<std::int32_t> list = {3, 4, -1};
  r.part.pattern_position = 2;
  // Position 2 holds -1, so entry 0 runs: code 3 gives act 16 and the answer is 1. The idle act
  // comes first. The second restart goes on from the stored 1, runs code 4 and answers 2.
  EXPECT_EQ(restart_pattern(r.owner, r.part, r.ctx, list), 1);
  EXPECT_EQ(r.part.pattern_position, 1);
  EXPECT_EQ(r.owner.acts, (std::vector<std::string>{"act 0 mode 1", "act 16 mode 3"}));
  EXPECT_EQ(restart_pattern(r.owner, r.part, r.ctx, list), 2);
}

// A 16-bit angle in radians as the idle turn writes it back.
std::uint32_t turned(std::int32_t angle) {
  // The cast wraps to 16 bits first, so 32768 is written as -32768. Results are compared bit for
  // bit, so the order, multiply and then divide, matters as well.
  return ps2f::div(ps2f::mul(0x40490FDBu, ps2f::from_i32(static_cast<std::int16_t>(angle))), 0x47000000u);
}

// The step is the difference divided by 16 and cut towards zero: 1608 gives 100, and 8 would give
// 0, so it is raised to 1. Half a turn is stored as a negative angle, yet it turns forward by
// 2048.
TEST(BossIdleTurn, TheFacingTurnsASixteenthAndNeverByNothing) {
  struct Case {
    const char* name;
    std::int32_t from, to, after;
  } kCases[] = {
      {"a sixteenth of the way", 0, 1608, 100},
      {"a step below one turns by one", 0, 8, 1},
      {"back the short way", 0, -1608, -100},
      {"half a turn goes forward", 0, 32768, 2048},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PatternRig r;
    r.part.rotation.z = turned(c.from);
    r.part.target_heading = turned(c.to);
    // With -1 the wait never ends, so no restart mixes with the turn under test.
    r.part.wait = -1;
    idle_turn(r.part, r.owner, r.ctx, true);
    EXPECT_EQ(r.part.rotation.z, turned(c.after));
    EXPECT_EQ(r.part.act_counter(), 1);
    EXPECT_TRUE(r.owner.acts.empty()) << "a wait of -1 holds for good";
  }
  // Facing the target already, nothing turns.
  PatternRig r;
  r.part.rotation.z = r.part.target_heading = turned(700);
  r.part.wait = -1;
  idle_turn(r.part, r.owner, r.ctx, false);
  EXPECT_EQ(r.part.rotation.z, turned(700));
  EXPECT_EQ(r.part.act_counter(), 0);
}

// The wait ends when the counter is greater than it: 3 against 3 still holds, 4 resumes. Resuming
// clears the wait to 0, except for a negative other than -2, which resumes at once and keeps its
// value.
TEST(BossIdleTurn, TheWaitHoldsItsFramesThenTheBossRetargetsAndResumes) {
  struct Case {
    const char* name;
    std::int32_t wait, counter;
    std::int16_t skill;
    bool resumed;
    std::int32_t wait_after;
  } kCases[] = {
      {"within the wait", 3, 3, 0, false, 3},
      {"past the wait", 3, 4, 0, true, 0},
      {"no wait", 0, 0, 0, true, 0},
      {"a running skill", -2, 0, 5, false, -2},
      {"the skill ended", -2, 0, 0, true, 0},
      {"another negative", -7, 0, 0, true, -7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PatternRig r;
    r.part.wait = c.wait;
    r.part.wait_counter = c.counter;
    r.w.at(3).skill = c.skill;
    idle_turn(r.part, r.owner, r.ctx, false);
    EXPECT_EQ(r.owner.acts, c.resumed ? std::vector<std::string>{"restart"} : std::vector<std::string>{});
    EXPECT_EQ(r.part.wait, c.wait_after);
  }
}

TEST(BossPatterns, TheLastStandingIsSearchedFromTheBack) {
  testkit::PartyWorld w = testkit::party_of_three();
  w.at(2).state = 2;
  // Read from the back: 40 is passed over, 2 is down, 1 stands and is answered.
  std::vector<std::optional<Slot>> slots = {Slot{0}, std::nullopt, Slot{1}, Slot{2}, Slot{40}};
  EXPECT_EQ(last_standing(slots, w.scene), std::optional<Slot>{1});
  // The search takes entries off the caller's list, the answered one included, which leaves slot 0
  // and the empty entry. The next call drops the empty one and answers 0; the last finds nothing.
  EXPECT_EQ(slots.size(), 2u);
  EXPECT_EQ(last_standing(slots, w.scene), std::optional<Slot>{0});
  EXPECT_EQ(last_standing(slots, w.scene), std::nullopt);
}

}  // namespace
}  // namespace tovel::battle::boss

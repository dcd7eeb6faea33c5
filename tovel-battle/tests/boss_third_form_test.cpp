// Ulvareth's third form against recording eyes: its set-up, the phases around its act
// machine, the health checks, the steering of the small eyes, the pattern codes with the
// pass-over of code 17, the acts' timetables and the three attacks off the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <fmt/format.h>
#include <set>
#include <string>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "support/float_bits.h"
#include "support/third_battle.h"
#include "support/third_fight.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/scene.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::kBossSlot;
using testkit::pt;
using testkit::third_lists;
using testkit::ThirdFight;
namespace third = ulvareth::third;

// Code 2 with the operand 1000 puts the body into a long wait, and -1 would start the list over.
// Tests that drive the eyes or the act by hand use it so that the pattern does not start an act of
// its own.
const std::vector<std::int32_t> kQuiet = {2, 1000, -1};

// The framework's movement carries the act vector's fourth lane along: places compare by x, y, z.
bool same_place(const ps2f::Vec4& a, const ps2f::Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Runs `run` with both eye sets lent, as phases 11 and 12 do around a frame's work.
template <class F>
void with_eyes(ThirdFight& f, F&& run) {
  // Phase 11 fills the two entry lists of the form and phase 12 empties them again, so code that
  // reaches for form.small_eyes.entries has to run inside the callback. A reference to an entry
  // must not be kept after it returns.
  f.ctx.current = kBossSlot;
  third::step(f.form(), 11, f.part(), f.ctx);
  run(f.form());
  third::step(f.form(), 12, f.part(), f.ctx);
}

void act_once(ThirdFight& f) {
  // This runs the act machine for one step without the rest of a frame, which lets a test read the
  // effect of that step before other phases add to it.
  with_eyes(f, [&](third::ThirdForm& form) { third::fight(f.part(), form, f.ctx); });
}

template <class Command>
std::size_t count_of(const Commands& commands) {
  return static_cast<std::size_t>(
      std::ranges::count_if(commands, [](const BattleCommand& c) { return std::holds_alternative<Command>(c); }));
}

TEST(ThirdForm, TheSetUpSpawnsItsEyesInTheirSlotsAndLeavesThemThere) {
  ThirdFight f(third_lists(kQuiet, kQuiet));
  third::ThirdForm& form = f.form();
  // Three great eyes first, then the sixteen small eyes, each in a slot past the party's.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(form.great_slots[i], kBossSlot + 1 + i);
  for (std::size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const Slot slot = form.small_slots[i];
    // The boss's slot is followed by three great eyes and then the small ones, so small eye 0 sits
    // at kBossSlot + 4 and small eye 15 at kBossSlot + 19.
    EXPECT_EQ(slot, kBossSlot + 4 + i);
    const Boss& eye = *f.scene.at(slot).foe()->boss;
    ASSERT_EQ(eye.systems.size(), 1u);
    EXPECT_EQ(eye.systems[0].first, third::kSmallEyeKind);
    const auto* state = dynamic_cast<const third::SmallEyeState*>(eye.systems[0].second.owned.get());
    // The pointer cast yields null when the system is of another type, so the test must stop here
    // before it reads the state.
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->index, static_cast<std::int32_t>(i));
    EXPECT_EQ(state->owner, kBossSlot);
    EXPECT_EQ(eye.part.act_lock, 3);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    const Boss& eye = *f.scene.at(form.great_slots[i]).foe()->boss;
    const auto* state = dynamic_cast<const third::GreatEyeState*>(eye.systems.at(0).second.owned.get());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->index, static_cast<std::int32_t>(i));
    EXPECT_EQ(state->owner, kBossSlot);
  }
  // Outside a frame's work the eyes live in their scene slots and the lent lists are empty; a
  // leftover entry would mean that an eye was not handed back.
  EXPECT_TRUE(form.small_eyes.entries.empty());
  EXPECT_TRUE(form.great_eyes.entries.empty());
  // The body: 500.0 below the spawn point, listed, on its first code's wait.
  EXPECT_EQ(f.boss().pos, pt(0.0f, 0.0f));
  EXPECT_TRUE(f.scene.contains(kBossSlot));
  EXPECT_EQ(f.part().pattern_set, 1);
  // The set-up has already read the first code: 2 and its operand 1000 take two words, which
  // leaves the position at 2 and the wait at 1000.
  EXPECT_EQ(f.part().pattern_position, 2);
  EXPECT_EQ(f.part().wait, 1000);
  EXPECT_EQ(form.summon_ready, 1);
  EXPECT_EQ(form.wave.name, std::optional<std::string>("ANM_xx11wave"));
  EXPECT_EQ(f.part().view.mode_distance, f32(1000.0f));
  EXPECT_EQ(count_of<cmd::Instruction>(f.ctx.commands), 3u);
  EXPECT_EQ(f.eyes.log.size(), 3u + 16u + 16u);
}

TEST(ThirdForm, EachFrameLendsTheEyesToTheirFollowStepsAndGivesThemBack) {
  ThirdFight f(third_lists(kQuiet, kQuiet));
  f.frames(3);
  EXPECT_EQ(f.eyes.small_follows, 3u * 16u);
  EXPECT_EQ(f.eyes.great_follows, 3u * 3u);
  // The boss pointer must be back in the slot after the frames; an eye that was lent but not
  // returned would leave it empty.
  for (std::size_t i = 0; i < 16; ++i) ASSERT_TRUE(f.scene.at(f.small_slot(i)).foe()->boss);
  for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(f.scene.at(f.great_slot(i)).foe()->boss);
  // Phase 7 places the form while it is shown, and leaves the placement while it is not.
  f.boss().pos = pt(120.0f, 0.0f);
  f.frame();
  // Row 3 of the form's frame holds its position, so its x follows the body's 120. Below, the body
  // moves to 300 while hidden and the row has to keep the 120.
  EXPECT_EQ(f.form().frame.rows[3].x, f32(120.0f));
  f.part().shown = 0;
  f.boss().pos = pt(300.0f, 0.0f);
  f.frame();
  EXPECT_EQ(f.form().frame.rows[3].x, f32(120.0f));
}

TEST(ThirdForm, TheHalfHealthSwitchHappensOnceAtHalfRoundedDown) {
  struct Case {
    const char* name;
    std::int16_t max, hp;
    std::uint8_t hold;
    bool switched;
  } kCases[] = {
      {"exactly half", 1000, 500, 0, true},      {"just above half", 1000, 501, 0, false},
      {"an odd maximum rounds down", 999, 499, 0, true}, {"above the rounded half", 999, 500, 0, false},
      {"not once the hold is set", 1000, 100, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ThirdFight f(third_lists(kQuiet, {1, -1}));
    f.boss().max_hp = c.max;
    // The hit takes 10, so the health starts 10 above the value the row names and lands exactly on
    // it: 510 becomes 500, which switches, and 511 becomes 501, which does not.
    f.boss().hp = static_cast<std::int16_t>(c.hp + 10);
    f.part().hold = c.hold;
    f.take();
    f.hit(1, 10);
    // Half of 999 is taken as 499, so 499 switches and 500 does not. The hold suppresses the
    // switch even at 100 of 1000.
    EXPECT_EQ(f.form().half_done, c.switched);
    EXPECT_EQ(f.part().pattern_set, c.switched ? 2 : 1);
    EXPECT_EQ(std::ranges::any_of(f.ctx.commands, [](const BattleCommand& b) { return b == BattleCommand{cmd::Kind10{88, 0}}; }),
              c.switched);
    f.take();
    if (!c.switched) continue;
    // The second list begins with code 1, so the switch shows at once as act 6, the wave.
    EXPECT_EQ(f.part().act, 6);
    // Healed above half and struck again: no second switch.
    f.boss().hp = 900;
    // The list number is set back to 1 so that a second switch would be visible as a 2. The blow
    // brings 900 down to 400, below half again, and half_done alone has to prevent it.
    f.part().pattern_set = 1;
    f.hit(1, 500);
    EXPECT_EQ(f.part().pattern_set, 1);
  }
}

TEST(ThirdForm, ReachingNoHealthPutsTheBodyAndEverySmallEyeIntoTheDefeatAndCuesTheHurt) {
  ThirdFight f(third_lists(kQuiet, kQuiet));
  f.boss().hp = 50;
  f.take();
  f.hit(1, 80);
  EXPECT_EQ(f.part().act, 14);
  EXPECT_EQ(f.part().act_lock, 2);
  // The defeat reaches the small eyes in the same hit, without a frame in between. They take lock
  // 3, while the body takes lock 2.
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(f.small_eye(i).act, 14);
    EXPECT_EQ(f.small_eye(i).act_lock, 3);
  }
  // The steady draw 2^30 gives the byte 60 + 2^30 mod 5.
  EXPECT_TRUE(std::ranges::any_of(f.ctx.commands, [&](const BattleCommand& b) {
    // 2^4 leaves 1 when divided by 5, so 2^30 = 2^28 * 4 leaves 4, and the byte is 60 + 4 = 64.
    return b == BattleCommand{cmd::CueAtByte{f.boss().pos, 195, 64}};
  }));
}

TEST(ThirdForm, ASmallEyeSteersUntilItsSpeedRunsOutAndThenStays) {
  ThirdFight f(third_lists(kQuiet, kQuiet));
  with_eyes(f, [&](third::ThirdForm& form) {
    // The other eyes are stopped first, so that entry 1 can serve as the one that must not move.
    for (boss::LentPart& eye : form.small_eyes.entries) third::steering(eye).speed = 0;
    boss::LentPart& eye = form.small_eyes.entries[0];
    third::SmallEyeWords& s = third::steering(eye);
    f.scene.at(eye.slot).pos = f.scene.at(eye.slot).center = pt(0.0f, 0.0f);
    s.start = pt(0.0f, 0.0f);
    s.goal = pt(1000.0f, 0.0f);
    // The acceleration is added before the move. Speed 30 becomes 20 and x is 20; then 10 and x is
    // 30; then 0 and x stays at 30, far short of the goal at 1000.
    s.speed = f32(30.0f);
    s.acceleration = f32(-10.0f);
    const ps2f::Vec4 other = f.scene.at(form.small_eyes.entries[1].slot).pos;
    third::steer_small_eyes(form.small_eyes, f.ctx);
    EXPECT_EQ(s.speed, f32(20.0f));
    const float x1 = std::bit_cast<float>(f.scene.at(eye.slot).pos.x);
    EXPECT_NEAR(x1, 20.0f, 0.01f);
    third::steer_small_eyes(form.small_eyes, f.ctx);
    third::steer_small_eyes(form.small_eyes, f.ctx);
    EXPECT_EQ(s.speed, 0u);
    const ps2f::Vec4 stopped = f.scene.at(eye.slot).pos;
    EXPECT_NEAR(std::bit_cast<float>(stopped.x), 30.0f, 0.01f);
    // A further call must change nothing: were the acceleration still added at speed 0, the speed
    // would turn negative and the eye would drift back.
    third::steer_small_eyes(form.small_eyes, f.ctx);
    EXPECT_EQ(f.scene.at(eye.slot).pos, stopped);
    EXPECT_EQ(s.speed, 0u);
    // An eye without speed does not move.
    EXPECT_EQ(f.scene.at(form.small_eyes.entries[1].slot).pos, other);
  });
}

TEST(ThirdForm, PatternCodesStartTheirActsAndCode17PassesOverWhileAGreatEyeIsInPlay) {
  // position is the word the step starts at and next the position it returns. The small eyes are
  // expected in the same act as the body. hidden tells whether the act takes the form off the
  // field, and wait is the count left behind for act 0.
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    std::int32_t position;
    bool eyes_in_play;
    std::int32_t next;
    std::int16_t act;
    bool hidden;
    std::int32_t wait;
  } kCases[] = {
      {"code 1 the wave", {1, -1}, 0, false, 1, 6, false, 0},
      {"code 14 the volley", {14, -1}, 0, false, 1, 3, true, 0},
      {"code 15 the capture", {15, -1}, 0, false, 1, 4, true, 0},
      {"code 16 the plunge", {16, -1}, 0, false, 1, 5, true, 0},
      {"code 17 with every great eye gone revives", {17, -1}, 0, false, 1, 20, false, 0},
      {"code 18 summons and consumes its id", {18, 46, -1}, 0, false, 2, 21, false, 0},
      {"-1 wraps to the first code", {14, 2, 5, -1}, 3, false, 1, 3, true, 0},
      {"[17, 14] runs 14 in the same call", {17, 14, -1}, 0, true, 2, 3, true, 0},
      {"[17, 2, 30] idles after 17", {17, 2, 30, -1}, 0, true, 1, 0, false, 0},
      {"a -1 after 17 restarts at the first word", {1, 17, -1}, 1, true, 1, 6, false, 0},
      {"17 at the end idles", {2, 10, 17}, 2, true, 3, 0, false, 0},
      {"nothing but 17 is bounded and idles", {17, 17, -1}, 0, true, 2, 0, false, 0},
      {"a shared code goes to the interpreter", {2, 40, -1}, 0, false, 2, 0, false, 40},
      {"past the end idles", {14, -1}, 7, false, 8, 0, false, 0},
  };
  // With a great eye in play, code 17 is passed over and one further code may run: [17, 14] starts
  // act 3 and returns 2. In {1, 17, -1} from position 1 the -1 leads back to code 1, so act 6
  // starts and 1 is returned. Before code 2 the step idles instead and returns 1, leaving the wait
  // for the next call.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ThirdFight f(third_lists(kQuiet, kQuiet));
    f.great_eyes_gone(!c.eyes_in_play);
    // The set-up ran kQuiet and left a wait of 1000, which would hide whether the step under test
    // wrote one.
    f.part().wait = 0;
    f.form().summon_id = 0;
    std::int32_t next = 0;
    with_eyes(f, [&](third::ThirdForm& form) {
      next = third::pattern_step(form, f.part(), f.ctx, c.codes, c.position);
      EXPECT_EQ(form.hidden, c.hidden);
    });
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(f.part().act, c.act);
    EXPECT_EQ(f.part().wait, c.wait);
    EXPECT_EQ(f.small_eye(5).act, c.act);
    if (c.act == 21) {
      EXPECT_EQ(f.form().summon_id, 46);
    }
  }
  // After [17, 2, 30] idled, the next call runs the wait.
  ThirdFight f(third_lists(kQuiet, kQuiet));
  f.great_eyes_gone(false);
  const std::vector<std::int32_t> codes = {17, 2, 30, -1};
  with_eyes(f, [&](third::ThirdForm& form) {
    // Starting from the returned position 1, the step reads code 2 and its operand 30 and returns
    // 3. Nothing of the list was lost by idling.
    EXPECT_EQ(third::pattern_step(form, f.part(), f.ctx, codes, 1), 3);
  });
  EXPECT_EQ(f.part().wait, 30);
}

TEST(ThirdForm, NoListHangsThePatternStep) {
  ThirdFight f(third_lists(kQuiet, kQuiet));
  // With the great eyes in play every 17 is passed over, the one case in which a step could run on
  // through a list without starting an act.
  f.great_eyes_gone(false);
  Mt19937 rand;
  // 17 fills five of the nineteen places, so runs of it are common. The table also holds codes
  // that other tests here do not use, such as 99.
  const std::int32_t kCodes[] = {17, 17, 17, 17, 17, -1, 1, 2, 14, 15, 16, 18, 0, 3, 5, 7, 8, 13, 99};
  for (int n = 0; n < 10000; ++n) {
    std::vector<std::int32_t> codes(1 + rand.next_u32() % 12);
    // Every fourth list is nothing but 17, apart from a possible -1 at its end; with that -1 a
    // step without a bound would circle for good.
    const bool long_run = n % 4 == 0;
    for (std::int32_t& c : codes) c = long_run ? 17 : kCodes[rand.next_u32() % std::size(kCodes)];
    if (rand.next_u32() % 2 == 0) codes.back() = -1;
    const auto size = static_cast<std::int32_t>(codes.size());
    const auto position = static_cast<std::int32_t>(rand.next_u32() % static_cast<std::uint32_t>(size));
    // The start value of -1 is outside the accepted range, so a call that failed to give a
    // position would be noticed.
    std::int32_t next = -1;
    with_eyes(f, [&](third::ThirdForm& form) { next = third::pattern_step(form, f.part(), f.ctx, codes, position); });
    ASSERT_GE(next, 0);
    // One past the size is allowed: a code with an operand in the last place starts at size - 1
    // and moves on by two.
    ASSERT_LE(next, size + 1) << n;
    // The same fight serves all 10000 lists, so its commands and notes are dropped each time
    // instead of piling up.
    f.ctx.commands.clear();
    f.ctx.notes.clear();
  }
}

TEST(ThirdForm, TheIdleActWaitsItsCountAndForTheGreatEyes) {
  {
    ThirdFight f(third_lists({1, -1}, kQuiet));
    f.part().act = 0;
    f.part().wait = 5;
    f.part().wait_counter = 0;
    int frames = 0;
    while (f.part().act == 0 && frames < 20) {
      act_once(f);
      ++frames;
    }
    // A wait of 5 ends on the seventh step, two more than the count, so the act has to be left
    // exactly then and not on the fifth or sixth.
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(f.part().act, 6);
  }
  struct Case {
    const char* name;
    bool gone;
    std::int16_t eye_act;
    bool leaves;
  } kCases[] = {
      {"a great eye attacking holds it", false, 4, false},
      {"a great eye idling lets it go", false, 0, true},
      {"a great eye circling lets it go", false, 8, true},
      {"every great eye gone lets it go at once", true, 4, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ThirdFight f(third_lists({1, -1}, kQuiet));
    f.great_eyes_gone(c.gone);
    // One busy great eye is enough to hold the body; the others are left as the set-up made them.
    // In the last row the eye still shows act 4, but the eyes being gone counts first.
    f.great_eye(1).act = c.eye_act;
    f.part().act = 0;
    // A negative wait is over from the start, which leaves the great eyes as the one thing that
    // can still hold act 0 in this single step.
    f.part().wait = -3;
    act_once(f);
    EXPECT_EQ(f.part().act, c.leaves ? 6 : 0);
  }
}

TEST(ThirdForm, TheCircleTakesExactBandEdgesAsTheMiddleBand) {
  // The courses are offsets from the aim: beyond 1000 it is 90 - 10 = 80 degrees, from 500 to 1000
  // it is 90. At 250 it is 90 + 67.5 = 157.5 degrees.
  struct Case {
    const char* name;
    float distance;
    float course;
  } kCases[] = {
      {"far", 1000.5f, 1.5707964f - 0.17453294f},
      {"exactly 1000 is the middle", 1000.0f, 1.5707964f},
      {"exactly 500 is the middle", 500.0f, 1.5707964f},
      {"near", 250.0f, 1.5707964f + 1.5707964f * 0.75f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ThirdFight f(third_lists(kQuiet, kQuiet));
    f.part().act = 8;
    f.part().act_timer = 0;
    f.part().aim_heading = 0;
    f.part().aim_distance = f32(c.distance);
    f.part().rotation.z = f32(-1.0f);
    // The expected turn is made on a copy with the same turn_toward, so the test checks which
    // course was chosen and not how far one step turns. The copy has to be taken before act_once
    // changes the part.
    BossPart expected = f.part();
    expected.turn_toward(f32(c.course));
    act_once(f);
    EXPECT_EQ(f.part().rotation.z, expected.rotation.z);
    EXPECT_EQ(f.part().move_heading, f.part().rotation.z);
    EXPECT_EQ(f.part().speed, f32(15.0f));
  }
}

TEST(ThirdForm, TheWaveCuesOnEveryStepAtItsFramesSoASlowClipRepeatsThem) {
  struct Case {
    std::uint16_t speed;
    std::size_t times;
  } kCases[] = {{128, 2}, {256, 1}, {512, 0}};
  // A speed of 256 is one whole clip frame per step. At 128 the clip shows each frame number for
  // two steps, so the cues sound twice; at 512 it moves two frames at a time and passes over the
  // cue's frame.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.speed);
    ThirdFight f(third_lists({1, 2, 1000, -1}, kQuiet), 200);
    // The wave already began in the set-up, because code 1 opens the list, so the new speed
    // applies to the running clip.
    f.part().motion.speed = c.speed;
    std::size_t cue = 0, flash = 0, objects = 0;
    for (int n = 0; n < 500 && f.part().act == 6; ++n) {
      f.frame();
      for (const BattleCommand& command : f.ctx.commands) {
        if (const auto* at = std::get_if<cmd::CueAt>(&command); at && at->cue == 255) ++cue;
        if (const auto* k = std::get_if<cmd::Kind6>(&command); k && k->a == 15) ++flash;
        if (std::holds_alternative<cmd::ObjectSpawned>(command)) ++objects;
      }
      // The commands are taken after counting, so that a cue is not counted again on the next
      // frame.
      f.take();
    }
    EXPECT_EQ(cue, c.times);
    EXPECT_EQ(flash, c.times);
    EXPECT_EQ(objects, c.times);
    EXPECT_EQ(f.part().act, 0) << "the wave ends with its clip";
  }
}

TEST(ThirdForm, TheDefeatBurstsOnItsFramesAndHoldsTheBodyAtTheEnd) {
  ThirdFight f(third_lists(kQuiet, kQuiet));
  f.boss().hp = 10;
  f.hit(1, 50);
  f.take();
  std::vector<std::pair<int, std::size_t>> table;
  int hold_frame = 0;
  for (int n = 1; n <= 260; ++n) {
    f.frame();
    for (const BattleCommand& c : f.ctx.commands) {
      // The numbers are places in the BattleCommand variant, so adding or moving an alternative
      // ahead of them changes which commands this table collects.
      if (c.index() == 22 || c.index() == 34 || c.index() == 17) table.emplace_back(n, c.index());
    }
    f.take();
    // The first frame with the hold set is kept; the loop runs on to 260, so any further burst
    // after it would still appear in the table.
    if (hold_frame == 0 && f.part().hold != 0) hold_frame = n;
  }
  // Frame 1 takes it off the lists (and each great eye, 17 every one), 2 bursts first,
  // the 36th frame of step 2 and the 61st of step 3 burst again, the 20th of step 4
  // darkens.
  const std::vector<std::pair<int, std::size_t>> expected = {{1, 17}, {1, 17}, {1, 17}, {1, 17}, {2, 22},
                                                             {38, 22}, {99, 22}, {119, 34}, {239, 17},
                                                             {239, 17}, {239, 17}};
  // The bursts follow from the steps' lengths: 2 + 36 = 38, then 38 + 61 = 99, and the darkening
  // at 99 + 20 = 119. The hold and the last three entries come 120 frames later, at 239.
  EXPECT_EQ(table, expected);
  EXPECT_EQ(hold_frame, 239);
  EXPECT_FALSE(f.scene.contains(kBossSlot));
}

// Frames until the act leaves `act`, at most `limit`.
int run_act(ThirdFight& f, std::int16_t act, int limit, const std::function<void(int)>& each = {}) {
  int n = 0;
  while (f.part().act == act && n < limit) {
    f.frame();
    ++n;
    // The callback runs after the frame but before its commands are taken, so it can read them. It
    // is also called for the frame on which the act ends, when the part already shows the next
    // act.
    if (each) each(n);
    f.take();
  }
  // A result equal to the limit can mean that the act did not end, so callers check the act
  // afterwards.
  return n;
}

TEST(ThirdForm, TheVolleySharesSixteenLasersAmongTheLivingMembers) {
  struct Case {
    const char* name;
    std::size_t living;
    std::vector<std::size_t> each;
    std::size_t stored;
  } kCases[] = {
      {"one member takes all sixteen", 1, {16}, 16},
      {"two take eight each", 2, {8, 8}, 16},
      {"three take five each and a place stays empty", 3, {5, 5, 5}, 15},
      {"none: no laser and step 5 ends at once", 0, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ThirdFight f(third_lists({14, 2, 1000, -1}, kQuiet));
    // 99 stands for not yet counted; it cannot be a real result, as at most sixteen lasers are
    // stored.
    std::size_t stored = 99;
    bool downed = false;
    int step5_frames = 0;
    run_act(f, 3, 1000, [&](int) {
      const std::uint16_t step = f.part().act_step();
      // The members fall in step 4, before step 5 hands out the lasers, so the shares are made
      // among those still up. The flag keeps this to one time.
      if (step == 4 && !downed) {
        for (std::size_t m = c.living; m < 3; ++m) f.member(m).state = 2;
        downed = true;
      }
      if (step == 5) {
        ++step5_frames;
        // The shots are counted on the first frame seen in step 5, before beams that finish could
        // free their places. Three members get 16 / 3 = 5 each, so 15 are present and one place
        // stays empty.
        if (stored == 99) stored = static_cast<std::size_t>(std::ranges::count_if(f.form().shots, [](const boss::ObjectRef& s) { return s.presence == 1; }));
      }
    });
    ASSERT_TRUE(downed);
    EXPECT_EQ(f.part().act, 0);
    std::vector<std::size_t> each(c.living, 0);
    for (const std::string& line : f.eyes.log) {
      for (std::size_t m = 0; m < c.living; ++m) {
        // The target is recognised by its place in the log: member m stands at y = 100 * (m + 1),
        // so the second member's lasers end at (0, 200, 0).
        if (line.starts_with("laser") && line.find(fmt::format("to (0, {}, 0)", 100 * (m + 1))) != std::string::npos) ++each[m];
      }
    }
    EXPECT_EQ(each, c.each);
    if (c.living == 0) {
      // With nobody to aim at there is no beam to wait for, so step 5 must not last a second
      // frame.
      EXPECT_EQ(step5_frames, 1) << "step 5 ends on the frame it is first run";
    } else {
      EXPECT_EQ(stored, c.stored);
    }
    // Every path is three to five eyes and never repeats one.
    for (const std::vector<ps2f::Vec4>& path : f.eyes.paths) {
      EXPECT_GE(path.size(), 3u);
      EXPECT_LE(path.size(), 5u);
      std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> seen;
      // The points go into a set as raw coordinates, so an eye used twice on a path would make the
      // set smaller than the path.
      for (const ps2f::Vec4& p : path) seen.insert({p.x, p.y, p.z});
      EXPECT_EQ(seen.size(), path.size());
    }
    // Everything is back: the great eyes shown, the body listed, hittable and in place.
    EXPECT_EQ(f.part().defeated, 0);
    EXPECT_EQ(f.boss().state, 0);
    EXPECT_TRUE(same_place(f.boss().pos, pt(0.0f, 0.0f)));
  }
}

TEST(ThirdForm, TheVolleysEndPutsEverySmallEyeBackWhereItWas) {
  ThirdFight f(third_lists({14, 2, 1000, -1}, kQuiet));
  // The loop stops one step short of the volley's end, while the small eyes are still away, so
  // that their places before and after that step can be compared.
  for (int n = 0; n < 1000 && !(f.part().act_step() == 6 && f.part().act_counter() == 15); ++n) {
    f.frame();
    f.take();
  }
  ASSERT_EQ(f.part().act_step(), 6);
  std::vector<ps2f::Vec4> away;
  for (std::size_t i = 0; i < 16; ++i) away.push_back(f.scene.at(f.small_slot(i)).pos);
  act_once(f);
  EXPECT_EQ(f.part().act, 0);
  with_eyes(f, [&](third::ThirdForm& form) {
    for (std::size_t i = 0; i < 16; ++i) {
      SCOPED_TRACE(i);
      const ps2f::Vec4 back = third::steering(form.small_eyes.entries[i]).back;
      EXPECT_EQ(f.scene.at(f.small_slot(i)).pos, back);
      // Without this check the test would also pass if the eyes had not been moved at all.
      EXPECT_NE(away[i], back) << "the volley left the eye elsewhere";
    }
  });
}

TEST(ThirdForm, TheVolleysCuesCountFromTheStartOfItsGlow) {
  ThirdFight f(third_lists({14, 2, 1000, -1}, kQuiet));
  f.eyes.laser_frames = 200;
  std::vector<std::uint16_t> at;
  run_act(f, 3, 1000, [&](int) {
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* cue = std::get_if<cmd::CueByte>(&c); cue && cue->cue == 61 && cue->byte == 70) {
        // The frame has already advanced the counter by the time the callback reads it, so one is
        // taken off to get the count at which the cue was pushed.
        at.push_back(static_cast<std::uint16_t>(f.part().act_counter() - 1));
      }
    }
  });
  EXPECT_EQ(at, (std::vector<std::uint16_t>{72, 79, 92, 103, 117}));
}

TEST(ThirdForm, TheCaptureNamesItsTargetsPlaceInTheParty) {
  struct Case {
    const char* name;
    // The mask is 1 shifted by the place in the party: id 10 at place 0, 1 or 2 gives 1, 2 or 4.
    // When no place holds it, the expected value is the top bit alone, which as a signed number is
    // -2147483648.
    std::array<std::uint32_t, 3> ids;
    std::int32_t mask;
  } kCases[] = {
      {"the leader", {10, 11, 12}, 1},
      {"the second", {99, 10, 12}, 2},
      {"the third", {99, 98, 10}, 4},
      {"nobody's code", {99, 98, 97}, std::int32_t{1} << 31},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ThirdFight f(third_lists({15, 2, 1000, -1}, kQuiet));
    f.party.ids = c.ids;
    std::vector<std::string> masks;
    // The world's event word holds the capture in act 4 for the full 80 frames; the change to -1
    // further down is what releases it.
    f.situation.event_word = 5;
    run_act(f, 4, 80, [&](int) {
      for (const BattleCommand& command : f.ctx.commands) {
        if (const auto* k = std::get_if<cmd::Kind10>(&command)) masks.push_back(fmt::format("{} {}", k->a, k->b));
      }
    });
    // The comparison with a one-element vector also requires that the mask is sent a single time
    // during the whole wait.
    EXPECT_EQ(masks, std::vector<std::string>{fmt::format("107 {}", c.mask)});
    // The capture waits on the world's event and then lets the target go with its condition.
    EXPECT_EQ(f.part().act, 4);
    f.situation.event_word = -1;
    f.frame();
    EXPECT_NE(f.part().act, 4);
    EXPECT_FALSE(f.form().hidden);
  }
}

TEST(ThirdForm, ThePlungeRisesByLessEachFrameAndDropsItsOrbOnceTheRiseIsSpent) {
  ThirdFight f(third_lists({16, 2, 1000, -1}, kQuiet));
  std::vector<float> rises;
  float last = 0.0f;
  int step3_frame = 0, orb_frame = 0;
  run_act(f, 5, 2000, [&](int n) {
    const float z = std::bit_cast<float>(f.boss().pos.z);
    // Before the counter passes 30 the body has not begun to rise, so those frames are left out.
    // The difference between two frames' heights is the rise of that frame.
    if (f.part().act_step() == 2 && f.part().act_counter() > 30) rises.push_back(z - last);
    if (f.part().act_step() == 3 && step3_frame == 0) {
      // The frame that adds the last rise also moves on to step 3, so it fails the test above and
      // its rise has to be gathered here.
      rises.push_back(z - last);
      step3_frame = n;
    }
    if (orb_frame == 0 && std::ranges::any_of(f.eyes.log, [](const std::string& s) { return s.starts_with("orb"); })) orb_frame = n;
    last = z;
  });
  ASSERT_GE(rises.size(), 3u);
  EXPECT_FLOAT_EQ(rises[0], 100.0f);
  EXPECT_FLOAT_EQ(rises[1], 98.0f);
  EXPECT_FLOAT_EQ(rises[2], 96.0f);
  // 100, 98, ..., 2, 0: the step that adds 0 sees the rise fall below zero.
  EXPECT_EQ(rises.size(), 51u);
  EXPECT_FLOAT_EQ(rises.back(), 0.0f);
  // step3_frame is the frame on which step 3 was entered, and the step first runs on the one after
  // it; hence its 31st frame is 31 later.
  EXPECT_EQ(orb_frame, step3_frame + 31) << "the orb drops on step 3's 31st frame";
  EXPECT_EQ(f.part().act, 0);
  EXPECT_TRUE(same_place(f.boss().pos, pt(0.0f, 0.0f)));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(f.great_eye(i).hold, 1) << "the plunge takes the great eyes out";
}

TEST(ThirdForm, TheReviveAndTheSummonReachTheGreatEyes) {
  ThirdFight f(third_lists({17, 18, 46, 2, 1000, -1}, kQuiet));
  // Reaching act 20 straight from the set-up shows that the great eyes count as gone at that
  // point, since code 17 would otherwise have been passed over.
  EXPECT_EQ(f.part().act, 20);
  run_act(f, 20, 400);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(f.great_eye(i).hold, 0);
  EXPECT_EQ(f.part().act, 21);
  run_act(f, 21, 10);
  // Code 18 took 46 as its operand, and that id reaches great eye 1 alone; eye 0 has to stay in
  // act 0.
  EXPECT_EQ(f.great_eye(1).act, 4) << "member code 46 is the second great eye";
  EXPECT_EQ(f.great_eye(0).act, 0);
  EXPECT_EQ(std::ranges::count_if(f.eyes.log, [](const std::string& s) { return s.starts_with("revive"); }), 3);
}

TEST(ThirdFormDeath, ItsDefItsContextAndItsSlotsStopTheFight) {
  // In this style the child process runs the test again from its start instead of continuing from
  // a fork, which is the sounder choice when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        testkit::BossFight f;
        f.tables.bosses.resize(10);
        testkit::RecordingEyes eyes;
        (void)third::setup(f.ctx, {pt(0, 500), {0, 0, 0, ps2f::kOne}, pt(0, 0), pt(0, 0)}, eyes, boss_def(6));
      },
      "the third form's def has its own");
  // The list opens with code 17, so the fight is in act 20 when the context is taken away, and the
  // next step needs it.
  EXPECT_DEATH(
      {
        ThirdFight f(third_lists({17, -1}, kQuiet));
        f.ctx.settings.context = nullptr;
        act_once(f);
      },
      "a boss's context");
  EXPECT_DEATH(
      {
        ThirdFight f(third_lists(kQuiet, kQuiet));
        f.ctx.current = 99;
        third::fight(f.part(), f.form(), f.ctx);
      },
      "scene slot 99 past the scene's");
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

TEST(ThirdFormBattle, TheScriptedFightReachesEveryActAndEndsInTheDefeat) {
  testkit::ThirdBattle battle(0);
  std::size_t lasers = 0, orbs = 0, revives = 0, summons = 0;
  for (int n = 0; n < 3600; ++n) {
    battle.step();
    // The lines are counted after every step, so an event is missed if the transcript is read only
    // at the end of the run.
    for (const std::string& line : battle.transcript()) {
      lasers += line.starts_with("eyes laser") ? 1 : 0;
      orbs += line.starts_with("eyes orb") ? 1 : 0;
      revives += line.starts_with("eyes revive") ? 1 : 0;
      summons += line.starts_with("eyes summon") ? 1 : 0;
    }
  }
  for (const std::int16_t act : {0, 3, 4, 5, 6, 8, 14, 20, 21}) EXPECT_TRUE(battle.acts().contains(act)) << act;
  EXPECT_GE(lasers, 16u);
  EXPECT_GE(orbs, 1u);
  // A revive logs one line for each of the three great eyes, so six lines mean that they were
  // brought back twice.
  EXPECT_GE(revives, 6u) << "the eyes come back after the plunge takes them";
  EXPECT_GE(summons, 2u);
  EXPECT_EQ(battle.body().part.hold, 1) << "the form is defeated within the run";
  EXPECT_EQ(battle.body().part.act, 14);
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

// Def 7's entry takes the third form when the spawn request's flag is set; with the eyes'
// own parts (the great eyes still bare) its volley ends once its beams have landed.
TEST(ThirdFormEntry, DefSevensFlagPicksTheThirdFormWhoseVolleyEndsWithItsOwnEyes) {
  struct Case {
    std::uint8_t flag;
    bool third;
  } kCases[] = {{0, false}, {1, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.flag));
    testkit::BossFight f;
    f.combat = testkit::third_lists({14, 2, 20, -1}, {14, -1});
    while (f.tables.bosses.size() < 10) f.tables.bosses.push_back(testkit::fighter_row(0x80));
    // Every clip name gets the same answer, so the acts that wait on a clip can end without real
    // animation data.
    f.ctx.anim_lookup = [](std::string_view) { return AnimInfo{30, 0}; };
    Boss body = boss_def(7)->set_up(
        f.ctx, {pt(0.0f, 500.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f), pt(0.0f, 0.0f), c.flag});
    EXPECT_EQ(body.def == &third_form_def(), c.third);
    if (!c.third) continue;
    // The entry was def 7, but the body carries the third form's def with number 9; that is why
    // the boss table is filled up to ten rows first.
    EXPECT_EQ(body.def_number(), std::optional<std::uint16_t>(9));
    // Four slots are taken by the party and the body, and the form adds three great and sixteen
    // small eyes, which makes 23.
    EXPECT_EQ(f.scene.slot_count(), 4u + 19u);
    EXPECT_EQ(body.part.act, 3);
    int frames = 0;
    for (; frames < 600 && body.part.act == 3; ++frames) {
      // The body is a local value and not driven by a battle loop, so this loop runs both system
      // lists and begin_frame itself, and names the slot in hand before them.
      f.ctx.current = kBossSlot;
      systems::run_second_list(body, f.ctx);
      systems::run_first_list(body, f.ctx);
      body.begin_frame(f.ctx);
      f.ctx.commands.clear();
      f.ctx.notes.clear();
    }
    EXPECT_LT(frames, 600) << "the volley ends with the beams' own code";
    EXPECT_EQ(body.part.act, 0);
  }
}

}  // namespace
}  // namespace tovel::battle

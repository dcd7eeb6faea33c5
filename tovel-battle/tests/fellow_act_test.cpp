/*
 * Drives fellow::act, the step that picks a companion's act for a frame, and checks which act,
 * clip, notes and chat come out of it. MemberFight holds the state that lasts from frame to frame,
 * and a new FellowCx is taken over the same fight for each call, so long runs such as fidgeting or
 * fading are plain loops. The act number is read from follow_state, while the motion and stage
 * logs record what the step sent outward.
 */
#include "tovel/battle/fellow_frame.h"

#include <bit>

#include <gtest/gtest.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "fellow_kit.h"

namespace tovel::battle {
namespace fellow_act_test {

using testkit::MemberFight;
constexpr Slot kMember = MemberFight::kMember, kFoe = MemberFight::kFoe;

float fl(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Act 0 counts idle frames to 450, and the next frame starts act 1. The counter then restarts at
// the first draw's signed remainder by 120: 59 and -59 stay, and 120 gives 0.
TEST(FellowAct, AMemberIdleForFourHundredFiftyOneFramesFidgetsAndSpeaks) {
  struct Case {
    const char* name;
    std::uint32_t restart_draw;
    // In these rows a full 8 in the draw adds 11 frames: 7 gives 0, 8 gives 11 and 16 gives 22.
    std::uint32_t delay_draw;
    std::int16_t counter;
    std::uint16_t delay;
  } const kCases[] = {
      {"the counter restarts at 59, said at once", 59, 7, 59, 0},
      {"a negative draw restarts it at -59, said 11 frames on", 0xFFFFFFC5u, 8, -59, 11},
      {"a draw of 120 restarts it at 0, said 22 frames on", 120, 16, 0, 22},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    f.switches[1] = 1;
    // The order matters: the first draw resets the counter and the second sets the delay.
    testkit::ScriptedRand rand({c.restart_draw, c.delay_draw});
    for (int frame = 1; frame <= 451; ++frame) {
      fellow::FellowCx cx = f.cx(rand);
      fellow::act(cx, kMember);
      if (frame == 450) {
        EXPECT_EQ(f.follow(kMember).follow_state, 0);
        EXPECT_EQ(f.follow(kMember).idle_frames, 450);
      }
    }
    EXPECT_EQ(f.follow(kMember).follow_state, 1);
    EXPECT_EQ(f.follow(kMember).idle_frames, c.counter);
    // A message that is already said can have left the board for the history, so both are
    // searched.
    std::vector<BoardMessage> chat;
    for (const BoardMessage& m : f.party_ai.board)
      if (m.in_use != 0) chat.push_back(m);
    for (const BoardMessage& m : f.party_ai.history)
      if (m.kind == 0x10015u) chat.push_back(m);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].kind, 0x10015u);
    EXPECT_EQ(chat[0].due, f.party_ai.now + c.delay);
    EXPECT_EQ(chat[0].about, kMember);
    // Both draws are spent, and the 450 frames before took none, or the values above would have
    // shifted.
    EXPECT_EQ(rand.left(), 0u);
  }
}

// The lowest category bit wins. In these rows the act is the bit number plus 9: bit 8 gives 17,
// bit 9 gives 18 and bit 12 gives 21, so 0x300, with bits 8 and 9 set, gives 17.
TEST(FellowAct, SkillCommandsTakeTheActOfTheFirstCategoryBit) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int16_t act;
    std::vector<int> notes;
  } const kCases[] = {
      {"flags 0x300 take act 17", 0x300, 17, {46, 44, 45}},
      {"flags 0x200 take act 18", 0x200, 18, {46, 44, 45}},
      {"flags 0x1000 take act 21", 0x1000, 21, {46, 44, 45}},
      {"no category bit starts nothing", 0x10, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    f.tables.skills.at(180).flags = c.flags;
    f.at(kMember).skill = 180;
    f.at(kMember).skill_mode = 0x9;
    f.at(kMember).cond_b_timer = 1;
    fellow::FellowCx cx = f.cx();
    fellow::act(cx, kMember);
    EXPECT_EQ(f.follow(kMember).follow_state, c.act);
    EXPECT_EQ(f.take_kinds(), c.notes);
    // When no act starts, the command stays as it was: no notes, no flags and skill_mode still 9.
    const bool started = !c.notes.empty();
    EXPECT_EQ(f.at(kMember).skill_mode, started ? 0xA : 0x9);
    EXPECT_EQ(f.at(kMember).motion_flags & 0x804u, started ? 0x804u : 0u);
  }
}

// The target's state decides before the swing starts. State 2 leaves the member in act 0 after one
// stage call, and motion_arg becomes 1 when a swing does begin.
TEST(FellowAct, ANewAttackCommandOnAValidTargetStartsTheFirstSwing) {
  struct Case {
    const char* name;
    std::uint16_t target_state;
    std::int16_t act;
    std::vector<std::string> stage;
  } const kCases[] = {
      {"a standing target", 0, 15, {}},
      {"a fallen target: the order is called off", 2, 0, {"stage 0 0"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    f.at(kFoe).state = c.target_state;
    f.follow(kMember).target = kFoe;
    f.at(kMember).skill = 1;
    f.at(kMember).skill_mode = 1;
    fellow::FellowCx cx = f.cx();
    fellow::act(cx, kMember);
    EXPECT_EQ(f.follow(kMember).follow_state, c.act);
    EXPECT_EQ(f.at(kMember).motion_arg, c.act == 15 ? 1 : 0);
    // The target marker's stop comes first for a plain attack on a foe.
    std::vector<std::string> want = c.stage;
    EXPECT_EQ(f.stage.log, want);
  }
}

// The level falls by 1/50 a frame, from 1.0 on the first to 0.02 on the fiftieth. The state
// changes one frame later, together with the move to act 2.
TEST(FellowAct, ADownMemberFadesInFiftyStepsAndStandsOnTheFiftyFirstFrame) {
  MemberFight f;
  f.at(kMember).state = 3;
  f.follow(kMember).follow_state = 10;
  // Matches follow_state, so the member starts out already in act 10.
  f.at(kMember).motion_sub = 10;
  for (int frame = 1; frame <= 51; ++frame) {
    fellow::FellowCx cx = f.cx();
    fellow::act(cx, kMember);
    SCOPED_TRACE(frame);
    if (frame <= 50) {
      EXPECT_EQ(f.follow(kMember).follow_state, 10);
      EXPECT_FLOAT_EQ(fl(f.at(kMember).down_level), static_cast<float>(51 - frame) / 50.0f);
    }
  }
  EXPECT_EQ(f.follow(kMember).follow_state, 2);
  EXPECT_EQ(f.at(kMember).state, 4);
  // Compares bits, so the level must be exactly 0.0 and not a small remainder.
  EXPECT_EQ(f.at(kMember).down_level, 0u);
  EXPECT_EQ(f.at(kMember).motion_flags & 0x804u, 0x4u);
}

// The level stays at zero for 17 frames, jumps to 18/78, about 0.23, and climbs to 77/78 before
// the state changes on frame 78.
TEST(FellowAct, ARevivedMemberStandsAfterSeventyEightCountedFrames) {
  MemberFight f;
  f.at(kMember).state = 5;
  f.follow(kMember).follow_state = 2;
  for (int frame = 1; frame <= 78; ++frame) {
    fellow::FellowCx cx = f.cx();
    fellow::act(cx, kMember);
    SCOPED_TRACE(frame);
    if (frame < 18) {
      EXPECT_EQ(f.at(kMember).down_level, 0u);
    }
    if (frame >= 18 && frame < 78) {
      EXPECT_FLOAT_EQ(fl(f.at(kMember).down_level), static_cast<float>(frame) / 78.0f);
    }
    if (frame == 77) {
      EXPECT_EQ(f.at(kMember).state, 5);
    }
  }
  EXPECT_EQ(f.at(kMember).state, 0);
  EXPECT_EQ(f.at(kMember).down_level, ps2f::kOne);
  const std::vector<int> kinds = f.take_kinds();
  // Notes pile up over the whole run, so a count of 1 shows that the hidden note is not sent again
  // on later frames.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), fellow::kHidden), 1);
}

// A clip's end hands over to the next act, and motion_sub follows. After a swing, act 15, the
// flags choose: stopped leads to 0 and moving to 6, and with neither the act holds.
TEST(FellowAct, ClipEndsMoveBetweenActs) {
  struct Case {
    const char* name;
    std::int16_t act;
    std::uint8_t moving;
    std::uint8_t stopped;
    std::int16_t next;
  } const kCases[] = {
      {"the first idle variation leads on", 1, 0, 1, 2},
      {"the second idle variation leads on", 3, 0, 1, 4},
      {"a finished swing of a member that stopped goes idle", 15, 0, 1, 0},
      {"a finished swing while walking walks on", 15, 1, 0, 6},
      {"a finished swing of a member neither stopped nor walking holds", 15, 0, 0, 15},
      {"a vanish ends gone", 12, 0, 1, 14},
      {"an appear ends standing", 13, 0, 1, 2},
      {"act 8 goes idle", 8, 0, 1, 0},
      {"act 9 stays", 9, 0, 1, 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    f.follow(kMember).follow_state = c.act;
    f.follow(kMember).moving = c.moving;
    f.follow(kMember).stopped = c.stopped;
    f.at(kMember).clip_ended = 1;
    fellow::FellowCx cx = f.cx();
    fellow::act(cx, kMember);
    EXPECT_EQ(f.follow(kMember).follow_state, c.next);
    EXPECT_EQ(f.at(kMember).motion_sub, c.next);
  }
}

// Running picks another clip than walking and plays it at 256 * 1.375 = 352.
TEST(FellowAct, TheClipPlaysWhenTheActChangesAndRunsAtItsSpeed) {
  struct Case {
    const char* name;
    std::uint8_t running;
    std::vector<std::string> clips;
    std::uint32_t speed;
  } const kCases[] = {
      {"walking at the speed scale", 0, {"m1a6"}, 256},
      {"running at 1.375 of it", 1, {"m1a5"}, 352},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    f.follow(kMember).moving = 1;
    f.follow(kMember).stopped = 1;
    f.follow(kMember).running = c.running;
    fellow::FellowCx cx = f.cx();
    fellow::act(cx, kMember);
    EXPECT_EQ(f.motion.clips, c.clips);
    EXPECT_EQ(f.motion.speeds, std::vector<std::uint32_t>{c.speed});
    // A second frame in the same act must not start the clip again, or it would not get past its
    // beginning.
    fellow::FellowCx again = f.cx();
    fellow::act(again, kMember);
    EXPECT_EQ(f.motion.clips.size(), 1u);
  }
}

}  // namespace fellow_act_test
}  // namespace tovel::battle

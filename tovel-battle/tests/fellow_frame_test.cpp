/*
 * Tests a companion's frame around the choice of act: timers in upkeep, movement and leaving in
 * update, and the handling of notes, reach and hits. MemberFight carries the state between frames
 * and a new FellowCx is built over it for each call; where timers depend on the frame number, the
 * test advances f.frame.frame by hand. Notes sent outward collect in f.notes until they are
 * cleared or taken, and the motion and stage logs keep calls in order, so several tests compare
 * sequences as well as final values.
 */
#include "tovel/battle/fellow_frame.h"
#include "tovel/battle/affect.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <gtest/gtest.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "fellow_kit.h"
#include "tovel/battle/affect.h"

namespace tovel::battle {
namespace fellow_frame_test {

using testkit::MemberFight;
constexpr Slot kMember = MemberFight::kMember, kFoe = MemberFight::kFoe, kOther = MemberFight::kOther;

// Positions, radii and speeds are stored as bit patterns, so values are converted before they are
// written or compared exactly.
std::uint32_t fb(float v) { return std::bit_cast<std::uint32_t>(v); }

// The gain is the SP maximum divided by 20 at rest or by 33 when walking, in whole numbers and at
// least 1: 40 gives 2 or 1. With the mode flag the share is smaller, 4 for a maximum of 200 where
// 200 / 20 would give 10.
TEST(FellowFrame, NaturalSpComesEverySixtyFramesByRestAndMode) {
  struct Case {
    const char* name;
    std::int16_t max_sp;
    std::uint8_t walking;
    std::uint32_t mode;
    std::int16_t gain;
  } const kCases[] = {
      {"SP maximum 19 resting gains 1 (19 / 20 is 0)", 19, 0, 0, 1},
      {"SP maximum 40 resting gains 2", 40, 0, 0, 2},
      {"SP maximum 40 walking gains 1 (40 / 33)", 40, 1, 0, 1},
      {"SP maximum 200 resting with the mode flag gains 4", 200, 0, 1, 4},
      {"SP maximum 200 walking with the mode flag gains 2", 200, 1, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    f.at(kMember).member()->max_sp = c.max_sp;
    f.at(kMember).sp = 0;
    f.follow(kMember).moving = c.walking;
    f.frame.regen_mode = c.mode;
    // Frames 1 to 180 contain three multiples of 60; starting at 0 would add a fourth.
    for (std::uint32_t frame = 1; frame <= 180; ++frame) {
      f.frame.frame = frame;
      fellow::FellowCx cx = f.cx();
      fellow::upkeep(cx, kMember, 0);
      if (frame == 59) {
        EXPECT_EQ(f.at(kMember).sp, 0);
      }
      if (frame == 60) {
        EXPECT_EQ(f.at(kMember).sp, std::min(c.gain, c.max_sp));
      }
    }
    // 3 * c.gain is an int, so it is cast back to give std::min two values of one type.
    EXPECT_EQ(f.at(kMember).sp, std::min<std::int16_t>(static_cast<std::int16_t>(3 * c.gain), c.max_sp));
  }
}

// A tick falls where the remaining time is a multiple of 60, the final 0 included. It is sent as a
// note and also applied to the member at once.
TEST(FellowFrame, TheTimedConditionTicksAtSixtyFrameMarksAndTheMemberTakesIt) {
  MemberFight f;
  f.at(kMember).sp = 100;
  f.at(kMember).hp_regen_timer = 121;
  std::vector<std::uint32_t> ticks;
  for (std::uint32_t frame = 1; frame <= 130; ++frame) {
    f.frame.frame = frame;
    fellow::FellowCx cx = f.cx();
    fellow::upkeep(cx, kMember, 0);
    for (const fellow::MemberNote& n : f.notes) {
      // The std::get below throws for a note that holds no Affect, so other kinds are skipped
      // first.
      if (n.kind != fellow::kConditionNote) continue;
      const auto& a = std::get<note::Affect>(*n.note);
      EXPECT_EQ(a.kind, 9);
      EXPECT_EQ(a.p.amount, 20);
      EXPECT_EQ(a.on, Who::chara(kMember));
      EXPECT_EQ(a.by, Who::chara(kMember));
      ticks.push_back(frame);
    }
    // Without this a tick would be counted again on the later frames.
    f.notes.clear();
  }
  // 121 counts down to 120 on the first frame, to 60 on the 61st and to 0 on the 121st.
  EXPECT_EQ(ticks, (std::vector<std::uint32_t>{1, 61, 121}));
  // Three ticks of 20 make up 60 of this.
  EXPECT_EQ(f.at(kMember).hp, 660);
  EXPECT_EQ(f.at(kMember).msg_id, static_cast<std::int16_t>(f.party_ai.member_ais.at(kMember).id));
}

TEST(FellowFrame, ConditionTimersFourAndEightNeverRunOutByUpkeep) {
  MemberFight f;
  Param& p = *f.at(kMember).member();
  for (std::size_t i = 0; i < 14; ++i) {
    // Timers of 3 run out well within the ten frames below.
    p.mod_timers[i] = 3;
    p.mods[i] = 5;
  }
  for (std::uint32_t frame = 1; frame <= 10; ++frame) {
    f.frame.frame = frame;
    fellow::FellowCx cx = f.cx();
    fellow::upkeep(cx, kMember, 0);
  }
  for (std::size_t i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    // The test's name counts conditions from 1 and the arrays count from 0, so four and eight are
    // indices 3 and 7.
    const bool kept = i == 3 || i == 7;
    EXPECT_EQ(p.mod_timers[i], kept ? 3 : 0);
    // A condition's value is cleared along with its timer; the two timers that stand still keep
    // theirs.
    EXPECT_EQ(p.mods[i], kept ? 5 : 0);
  }
}

// The last argument of upkeep gates the timers. A negative value is tried beside a positive one,
// so a check for greater than zero would not be enough.
TEST(FellowFrame, AHitStateOtherThanZeroRunsNoTimers) {
  for (const std::int32_t state : {2, -1}) {
    SCOPED_TRACE(state);
    MemberFight f;
    f.at(kMember).cond_a_timer = 5;
    fellow::FellowCx cx = f.cx();
    fellow::upkeep(cx, kMember, state);
    EXPECT_EQ(f.at(kMember).cond_a_timer, 5);
  }
}

// The member's slot is given a foe whose shared param is held elsewhere, so upkeep ends the
// process when it comes to write there. EXPECT_DEATH runs the call in a child process and matches
// the text against its error output.
TEST(FellowFrame, AnUnlentSharedBlockStopsTheUpkeep) {
  MemberFight f;
  Chara c = testkit::foe_fighter(0x02);
  // Has to be set before the assignment to the slot, which copies the state along.
  c.foe()->shared.state = SharedState::Elsewhere;
  f.scene.slots[kMember] = c;
  fellow::FellowCx cx = f.cx();
  EXPECT_DEATH(fellow::upkeep(cx, kMember, 0), "a shared param written without Scene::lend");
}

// One raised bit makes two notes: 36 on the frame that hears it and 37 on the next. The silent
// third frame shows that the signal was used up.
TEST(FellowFrame, ARaisedGuardSignalIsHeardOnceAndLoweredOnTheNextFrame) {
  MemberFight f;
  f.at(kMember).motion_flags |= 0x100;
  std::vector<std::vector<int>> guard_notes;
  for (int frame = 0; frame < 3; ++frame) {
    fellow::FellowCx cx = f.cx();
    fellow::update(cx, kMember);
    std::vector<int> seen;
    // Keeps the guard kinds alone, so other notes from the same frame do not disturb the
    // comparison.
    for (const int k : f.take_kinds())
      if (k == fellow::kGuardRaised || k == fellow::kGuardLowered) seen.push_back(k);
    guard_notes.push_back(seen);
  }
  EXPECT_EQ(guard_notes, (std::vector<std::vector<int>>{{36}, {37}, {}}));
  EXPECT_EQ(f.at(kMember).motion_flags & 0x300u, 0u);
}

// The flags set beforehand turn into act 6, its clip and a step of 3.0 within a single call. The
// height comes from the ground probe, here 12.0.
TEST(FellowFrame, AFrameWalksTheMemberAlongItsFacingAndOntoTheGround) {
  MemberFight f;
  f.motion.ground = fb(12.0f);
  f.at(kMember).motion_flags |= FollowAi::kMovingBit | FollowAi::kStoppedBit;
  fellow::FellowCx cx = f.cx();
  fellow::update(cx, kMember);
  const Chara& c = f.at(kMember);
  // Facing 0 walks along -y at 3.0 a frame.
  EXPECT_EQ(c.pos.y, fb(-3.0f));
  EXPECT_EQ(c.pos.z, fb(12.0f));
  EXPECT_EQ(f.follow(kMember).speed, fb(3.0f));
  EXPECT_EQ(f.follow(kMember).follow_state, 6);
  EXPECT_EQ(f.motion.clips, (std::vector<std::string>{"m1a6"}));
  EXPECT_EQ(f.follow(kMember).clock, 1);
  // The ground probe comes before the wall along the step.
  ASSERT_GE(f.motion.log.size(), 2u);
  EXPECT_EQ(f.motion.log[0], "move 0");
  EXPECT_EQ(f.motion.log[1], "ray 40000001");
}

// The whole step is given up: y stays exactly 0 where a free step would give -3.0.
TEST(FellowFrame, AWallStopsTheStep) {
  MemberFight f;
  f.motion.wall = fb(1.0f);
  f.at(kMember).motion_flags |= FollowAi::kMovingBit;
  fellow::FellowCx cx = f.cx();
  fellow::update(cx, kMember);
  EXPECT_EQ(f.at(kMember).pos.y, 0u);
}

// The gap is the distance less both body radii, 0.5 each: x 50 gives 49 and x 52 gives 51. Two
// fighters on the same spot give exactly -1.0, and then the AI record's range is compared instead.
TEST(FellowFrame, ReachMeasuresTheGapOrTheMemberAisRangeAtExactlyMinusOne) {
  struct Case {
    const char* name;
    float target_x;
    // In the last two rows the range contradicts the gap, 900 for a near target and 0 for a far
    // one, so using the wrong measure would flip the answer.
    float range;
    float reach;
    bool in_reach;
  } const kCases[] = {
      {"a gap of exactly -1.0 takes the range, within reach", 0.0f, 40.0f, 50.0f, true},
      {"a gap of exactly -1.0 takes the range, out of reach", 0.0f, 60.0f, 50.0f, false},
      {"a gap of 49.0 is within a reach of 50.0", 50.0f, 900.0f, 50.0f, true},
      {"a gap of 51.0 is not", 52.0f, 0.0f, 50.0f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    f.at(kMember).head().body_radius = fb(0.5f);
    f.at(kFoe).head().body_radius = fb(0.5f);
    f.at(kFoe).pos.x = fb(c.target_x);
    f.at(kMember).motion_arg = 3;
    f.follow(kMember).target = kFoe;
    MemberAi& ai = f.party_ai.member_ais.at(kMember);
    ai.range = fb(c.range);
    // Points at the second row, so code that read the first one regardless would miss the reach
    // written below.
    ai.reach_row = 1;
    f.tables.ai_params.resize(2);
    const std::uint32_t reach = fb(c.reach);
    // The reach is a float stored 12 bytes into the row, so its bits are copied in.
    std::memcpy(f.tables.ai_params[1].data() + 12, &reach, 4);
    fellow::FellowCx cx = f.cx();
    EXPECT_EQ(fellow::target_in_reach(cx, kMember), c.in_reach);
    EXPECT_EQ(f.stage.log, c.in_reach ? std::vector<std::string>{} : std::vector<std::string>{"stage 0 0"});
    // Out of reach is more than an answer: the call also drops the order, with one stage call and
    // motion_arg back to 0.
    EXPECT_EQ(f.at(kMember).motion_arg, c.in_reach ? 3 : 0);
  }
}

// The note names a member other than the one handling it, and the change has to land on the one
// named. The note is used up there, so nothing is passed on.
TEST(FellowFrame, NotesOnAnotherMembersVolumeRegisterAndWithdrawIt) {
  struct Case {
    const char* name;
    BattleNote note;
    const char* log;
    std::uint8_t registered;
  } const kCases[] = {
      {"kind 22 registers the other member's volume", note::HitEnable{Who::chara(kOther)}, "volume 2 on", 1},
      {"kind 23 withdraws it", note::HitDisable{Who::chara(kOther)}, "volume 2 off", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    // Starts from the opposite state, so the note has something to change: an expected 1 starts at
    // 0.
    f.follow(kOther).volume.registered = 1 - c.registered;
    // Remembered because registering a volume by note must leave up as it was.
    const std::uint8_t up = f.at(kOther).up;
    fellow::FellowCx cx = f.cx();
    fellow::handle_note(cx, kMember, c.note);
    EXPECT_EQ(f.motion.log, std::vector<std::string>{c.log});
    EXPECT_EQ(f.follow(kOther).volume.registered, c.registered);
    EXPECT_EQ(f.at(kOther).up, up);
    EXPECT_TRUE(f.notes.empty());
  }
}

// handle_note acts on some kinds itself and passes others on to f.notes, so the stage and board
// rows expect an empty passed list.
TEST(FellowFrame, NotesRouteToTheStageThePartyAiOrTheWorld) {
  struct Case {
    const char* name;
    BattleNote note;
    std::vector<std::string> stage;
    std::size_t board;
    std::vector<int> passed;
  } const kCases[] = {
      {"kind 21 runs the stage's stop", note::CancelAttack{Who::chara(kFoe)}, {"stage 0 1"}, 0, {}},
      {"kind 30 posts with the note's own sender", note::SysMsgDown{7, Who::chara(kMember)}, {}, 1, {}},
      {"kind 19 is passed on, not rumbled", note::DamageActuate{14, 30}, {}, 0, {19}},
      {"kind 17 is passed on", note::FlyFont{2, 30, Who::chara(kMember)}, {}, 0, {17}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    fellow::FellowCx cx = f.cx();
    fellow::handle_note(cx, kMember, c.note);
    EXPECT_EQ(f.stage.log, c.stage);
    // Counts the places in use, since the board also holds free ones.
    std::size_t busy = 0;
    for (const BoardMessage& m : f.party_ai.board) busy += m.in_use != 0 ? 1 : 0;
    EXPECT_EQ(busy, c.board);
    if (c.board == 1) {
      // The sender is the 7 carried in the note, not the slot that handled it.
      EXPECT_EQ(f.party_ai.board[0].sender, 7);
      EXPECT_EQ(f.party_ai.board[0].due, f.party_ai.now + 30);
    }
    EXPECT_EQ(f.take_kinds(), c.passed);
  }
}

// Erasing the follow record takes the target away with it. The report still goes out, but its
// value is 0 although 1 was passed in, and it names nobody.
TEST(FellowFrame, AHitReportWithoutATargetTellsThePartyAiNothingHit) {
  MemberFight f;
  f.party_ai.follow_ais.erase(kMember);
  fellow::FellowCx cx = f.cx();
  fellow::report_hit(cx, kMember, 1);
  const BoardMessage* m = nullptr;
  for (const BoardMessage& b : f.party_ai.history)
    if (b.kind == 0x10008u) m = &b;
  // Stops the test if no message was found, because m is read next.
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->value, 0);
  EXPECT_FALSE(m->about.has_value());
}

TEST(FellowFrame, AnAttackConnectingOnItsClipFrameHitsTheTarget) {
  MemberFight f;
  f.follow(kMember).target = kFoe;
  f.at(kMember).skill = 1;
  f.tables.ai_params.resize(1);
  // A generous reach keeps the distance to the foe from calling the swing off.
  const std::uint32_t reach = fb(5000.0f);
  std::memcpy(f.tables.ai_params[0].data() + 12, &reach, 4);
  const std::int16_t before = f.at(kFoe).hp;
  fellow::FellowCx cx = f.cx();
  fellow::on_body_event(cx, kMember, 0x8005u, 0);
  // The slot takes its follow record's target before the swing lands.
  EXPECT_EQ(f.at(kMember).target, kFoe);
  // The blow is the member's HP loss on the foe, taken through the member's conditions.
  ASSERT_FALSE(f.notes.empty());
  const auto* blow = std::get_if<note::Affect>(&*f.notes[0].note);
  ASSERT_NE(blow, nullptr);
  EXPECT_EQ(blow->kind, kHpLoss);
  EXPECT_EQ(blow->on, Who::chara(kFoe));
  EXPECT_EQ(blow->by, Who::chara(kMember));
  // A negative amount must not heal: -5 would leave the HP as before.
  EXPECT_EQ(f.at(kFoe).hp, before - std::max<std::int16_t>(blow->p.amount, 0));
}

// Holding the member takes three conditions together: a distance beyond a limit between 6999 and
// 7001, a camera that does not see it, and switches[1] on. The later rows lift one condition
// apiece.
TEST(FellowFrame, AMemberFarFromTheFramesOriginIsNotMovedWhenTheCameraRefusesIt) {
  struct Case {
    const char* name;
    float x;
    bool seen;
    std::uint32_t switch_two;
    bool moved;
  } const kCases[] = {
      {"7001 away, refused, switch on: held", 7001.0f, false, 1, false},
      {"6999 away: moves", 6999.0f, false, 1, true},
      {"seen by the camera: moves", 7001.0f, true, 1, true},
      {"the switch off: moves", 7001.0f, false, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberFight f;
    // The distance lies along x while the step goes along -y, so y alone shows whether the member
    // moved.
    f.at(kMember).pos.x = fb(c.x);
    f.at(kMember).motion_flags |= FollowAi::kMovingBit;
    f.motion.seen = c.seen;
    f.switches[1] = c.switch_two;
    fellow::FellowCx cx = f.cx();
    fellow::update(cx, kMember);
    EXPECT_EQ(f.at(kMember).pos.y, c.moved ? fb(-3.0f) : 0u);
  }
}

// Leaving takes two passes through act 14. The first, asked for by bit 12, clears that bit, sets
// party_bits to 1 and turns to act 13. The second, with party_bits at 6, removes the member. The
// test sets the state between them by hand.
TEST(FellowFrame, ALeavingMemberAppearsOutThenWithdrawsFromThePartyAndTheLists) {
  MemberFight f;
  // Still read after the withdrawal: the member leaves the lists, but its slot stays in the scene.
  Chara& c = f.at(kMember);
  c.motion_flags |= 1u << 12;
  c.party_bits = 4;
  f.follow(kMember).follow_state = 14;
  // motion and motion_sub are set with the act, so update meets a member already in act 14 and not
  // one just changing to it.
  c.motion = 14;
  c.motion_sub = 14;
  {
    fellow::FellowCx cx = f.cx();
    fellow::update(cx, kMember);
  }
  EXPECT_EQ(c.motion_flags & (1u << 12), 0u);
  EXPECT_EQ(c.party_bits, 1u);
  EXPECT_EQ(f.follow(kMember).follow_state, 13);
  EXPECT_EQ(f.party_ai.member_ais.at(kMember).leaving[0], 1);
  EXPECT_EQ(f.party_ai.member_ais.at(kMember).leave_values, (std::array<std::int16_t, 2>{95, -1}));
  // Empties the notes of the first pass, so a kWithdrawn found later belongs to the second.
  f.take_kinds();

  // Gone again with its mode at 6, it leaves the party AI, the scene's lists and the hit set.
  const std::uint16_t id = f.party_ai.member_ais.at(kMember).id;
  f.follow(kMember).follow_state = 14;
  c.motion = 14;
  c.motion_sub = 14;
  c.party_bits = 6;
  // Registered beforehand, so the withdrawal has a volume to switch off.
  f.follow(kMember).volume.registered = 1;
  {
    fellow::FellowCx cx = f.cx();
    fellow::update(cx, kMember);
  }
  EXPECT_FALSE(f.party_ai.member_place(id).has_value());
  EXPECT_FALSE(f.scene.contains(kMember));
  EXPECT_NE(c.motion_flags & (1u << 10), 0u);
  const std::vector<int> kinds = f.take_kinds();
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), fellow::kWithdrawn), kinds.end());
  EXPECT_NE(std::find(f.motion.log.begin(), f.motion.log.end(), "volume 0 off"), f.motion.log.end());
}

// The area's place and the follow record's offset are added: (100, 50) and (10, -5) give (110,
// 45). The moving bit is not set, so no step of 3.0 comes on top.
TEST(FellowFrame, TheAreasPlaceForTheMemberMovesItByItsOffset) {
  MemberFight f;
  f.motion.area = ps2f::Vec4{fb(100.0f), fb(50.0f), 0, ps2f::kOne};
  f.follow(kMember).offset = {fb(10.0f), fb(-5.0f), 0, ps2f::kOne};
  fellow::FellowCx cx = f.cx();
  fellow::update(cx, kMember);
  EXPECT_EQ(f.at(kMember).pos.x, fb(110.0f));
  EXPECT_EQ(f.at(kMember).pos.y, fb(45.0f));
}

}  // namespace fellow_frame_test
}  // namespace tovel::battle

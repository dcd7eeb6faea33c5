// Tessik's fight: its set-up, its hit reaction with the guard and the half-gauge event,
// its pattern codes, act 0's choice, the flinches it comes back from, act 20's headings,
// the stomp without a target, the leaves' names, the laser's beams, its def's failures,
// a soak that never leaves it stuck, and the fight from set-up to defeat.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/battle_kit.h"
#include "support/boss_parts_kit.h"
#include "support/float_bits.h"
#include "support/tessik_battle.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/tessik.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::kBossSlot;
using testkit::pt;
using testkit::TessikBattle;

template <class Command>
std::size_t tessik_count(const BattleCtx& ctx) {
  std::size_t n = 0;
  for (const BattleCommand& c : ctx.commands) n += std::holds_alternative<Command>(c) ? 1 : 0;
  return n;
}

// One act step of Tessik with its own systems, as phase 1 runs it.
void act_once(TessikBattle& b) {
  // The step is called directly here instead of through b.step(), so the slot in hand has to be
  // set first. Other calls in a test may have left a different slot there.
  b.fight.ctx.current = kBossSlot;
  // The wave is looked up among the body's systems and dereferenced without a check, so the body
  // must carry one. The clip, leaves and clock are not advanced here; a test that needs them has
  // to use b.step().
  tessik::act_step(b.part(), b.state(), b.leaves(), b.laser(), *boss::find_wave(b.body().systems), b.fight.ctx);
}

TEST(TessikSetup, PlacesTheSlotSpawnsTwelveLeavesAndDrawsOnce) {
  testkit::ScriptedRand draws({37});
  TessikBattle b(0, false, &draws);
  EXPECT_EQ(draws.left(), 0u);
  EXPECT_EQ(b.fight.boss().pos, pt(100.0f, 1500.0f));
  EXPECT_EQ(b.leaves().slots.size(), 12u);
  // The draw is cut to its low five bits, so the countdown lies between 0 and 31: 37 is 100101 in
  // binary, and masking with 31 leaves 00101, which is 5.
  EXPECT_EQ(b.state().countdown, 37 & 31);
  EXPECT_EQ(b.state().circle_next, 1);
  EXPECT_EQ(b.state().stomp_timer, 100);
  EXPECT_EQ(b.part().act_lock, 3);
  EXPECT_EQ(b.part().tough, 1);
  for (const Slot s : b.leaves().slots) {
    const Boss& leaf = *b.fight.scene.at(s).foe()->boss;
    EXPECT_EQ(leaf.def, &part_def(PartDef::leaf));
    // This has to be an ASSERT, because the next line indexes the first system and an empty list
    // would be read out of bounds.
    ASSERT_EQ(leaf.systems.size(), 1u);
    EXPECT_EQ(leaf.systems[0].first, tessik::kLeafKind);
  }
}

TEST(TessikSetup, PushesItsThreeInstructions) {
  // A bare fight is used so that the commands can be read straight after the set-up. The boss rows
  // and the combat lists have to be in place before tessik::setup runs.
  testkit::BossFight f;
  f.tables.bosses = testkit::part_rows();
  f.combat = testkit::tessik_lists();
  (void)tessik::setup(f.ctx, pt(100.0f, 2000.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f));
  std::vector<cmd::Instruction> got;
  for (const BattleCommand& c : f.ctx.commands) {
    if (const auto* i = std::get_if<cmd::Instruction>(&c)) got.push_back(*i);
  }
  // Comparing whole vectors checks the number of instructions and their order as well as their
  // operands. The last operand travels as an integer word holding the bit pattern of 1.01f, not
  // the number 1 that a numeric conversion would give.
  EXPECT_EQ(got, (std::vector<cmd::Instruction>{cmd::Instruction::plain(0), cmd::Instruction::word(3, 0x48808080),
                                                cmd::Instruction::word(1, static_cast<std::int32_t>(f32(1.01f)))}));
}

// One hit of 100 against a prepared Tessik. guard goes into tough, lock into act_lock and busy
// into defeated; kind is the reaction code handed to land. The last two fields are the health and
// the act expected straight after the hit.
struct HitCase {
  const char* name;
  std::uint8_t guard;
  std::int16_t hp;
  std::uint8_t lock, busy;
  std::uint16_t kind;
  std::int16_t hp_after;
  std::int16_t act_after;
};

// The guard lets a tenth through: 4500 - 100 / 10 = 4490, and 2260 - 10 = 2250, which is half of
// 4500. Unguarded, the full 100 comes off, and 50 - 100 stops at 0 and starts act 14 even under
// lock 3. With lock 2 or the busy mark the hit changes neither health nor act.
TEST(TessikHits, GuardHalfFloorDefeatAndLocks) {
  const HitCase cases[] = {
      {"guarded tenth", 1, 4500, 3, 0, 3, 4490, 0},
      {"guarded half floor", 1, 2260, 3, 0, 3, 2250, 0},
      {"unguarded", 0, 4500, 3, 0, 3, 4400, 0},
      {"defeat under lock 3", 0, 50, 3, 0, 3, 0, 14},
      {"flinch without a lock", 0, 4500, 0, 0, 1, 4400, 2},
      {"lock 2 ignores it", 0, 4500, 2, 0, 1, 4500, 0},
      {"busy ignores it", 0, 4500, 0, 1, 1, 4500, 0},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A hit changes health, act and locks, so every row gets a new battle. The row's values must
    // be written after construction, because the set-up itself leaves tough at 1 and act_lock at
    // 3.
    TessikBattle b(0, false);
    b.part().tough = c.guard;
    b.part().act_lock = c.lock;
    b.part().defeated = c.busy;
    b.fight.boss().hp = c.hp;
    b.land(c.kind, 100);
    EXPECT_EQ(b.fight.boss().hp, c.hp_after);
    EXPECT_EQ(b.part().act, c.act_after);
  }
  // The knock-down is taken even while drained or busy.
  TessikBattle b(0, false);
  b.part().act_lock = 2;
  b.part().defeated = 1;
  b.fight.boss().hp = 10;
  // Lock 2 and the busy mark each made the ordinary hits above do nothing; kind 21 gets past both
  // together. It deals no damage here and raises the health from 10 to 4500.
  b.land(21, 0);
  EXPECT_EQ(b.fight.boss().hp, 4500);
  // 0xFFFF as a signed sixteen-bit value is -1, so the cast is needed to compare like with like;
  // the bare constant would be 65535.
  EXPECT_EQ(b.fight.scene.shared_param(kBossSlot)->protect, static_cast<std::int16_t>(0xFFFF));
}

TEST(TessikHits, HalfGaugeAsksForTheLaserOnce) {
  TessikBattle b(0, false);
  b.fight.boss().foe()->shared.write().protect = 50;
  b.land(3, 100);
  EXPECT_EQ(b.state().laser_due, 1);
  EXPECT_EQ(b.state().half_done, 1);
  // The request is cleared by hand while half_done stays 1. If the second hit asked again,
  // laser_due would return to 1 and the last check would fail.
  b.state().laser_due = 0;
  b.land(3, 100);
  EXPECT_EQ(b.state().laser_due, 0);
}

TEST(TessikHits, AFlinchEndsWithItsClip) {
  TessikBattle b(0, false);
  // The set-up leaves lock 3, so it has to be lifted before a hit can start a flinch.
  b.part().act_lock = 0;
  b.land(1, 100);
  ASSERT_TRUE(b.part().act == 1 || b.part().act == 2);
  std::uint32_t frames = 0;
  // The limit of 100 keeps a flinch that does not end from hanging the test; the check on frames
  // below then reports it. Acts 1 and 2 are both accepted because either may follow the hit.
  while ((b.part().act == 1 || b.part().act == 2) && frames < 100) {
    b.step();
    ++frames;
  }
  EXPECT_LT(frames, 100u);
  EXPECT_NE(b.part().act, 1);
  EXPECT_NE(b.part().act, 2);
}

TEST(TessikPatterns, RoamWrapsAndTheLastWaitIsZero) {
  TessikBattle b(0, false);
  const std::vector<std::int32_t> roam = {3, -1};
  b.fight.ctx.current = kBossSlot;
  EXPECT_EQ(tessik::pattern_step(b.state(), b.part(), b.fight.ctx, roam, 0), 1);
  EXPECT_EQ(b.part().act, 16);
  // Position 1 holds -1, which sends the step back to the first word. Code 3 then runs again
  // within the same call, so act 16 starts and the returned position is 1, not 2.
  EXPECT_EQ(tessik::pattern_step(b.state(), b.part(), b.fight.ctx, roam, 1), 1);
  EXPECT_EQ(b.part().act, 16);
  const std::vector<std::int32_t> wait = {2};
  // Code 2 takes its wait from the next word, but this list ends after the code. The old 7 must
  // not survive: the wait becomes 0, and the position still moves past the absent word, to 2.
  b.part().wait = 7;
  EXPECT_EQ(tessik::pattern_step(b.state(), b.part(), b.fight.ctx, wait, 0), 2);
  EXPECT_EQ(b.part().act, 12);
  EXPECT_EQ(b.part().wait, 0);
}

TEST(TessikChoice, CirclesThenAlternatesTheLaserAndTheGrab) {
  TessikBattle b(0, false);
  b.state().circle_next = 0;
  act_once(b);
  EXPECT_EQ(b.part().act, 20);
  EXPECT_EQ(b.state().circle_next, 1);
  // The laser while no leaf is out: once plainly, then the grab once the gauge was half.
  b.state().circle_flag = 0;
  b.state().laser_due = 1;
  // Every choice is made from act 0, so the act started by the previous choice has to be put back
  // before the next step.
  tessik::set_act(b.part(), b.fight.ctx, 0, 3);
  act_once(b);
  EXPECT_EQ(b.part().act, 25);
  EXPECT_EQ(b.state().laser_count, 1);
  // With half_done set and one laser already counted, the same request leads to act 5 instead of
  // 25, and the count returns to 0 so that the alternation can begin again.
  b.state().half_done = 1;
  b.state().laser_due = 1;
  tessik::set_act(b.part(), b.fight.ctx, 0, 3);
  act_once(b);
  EXPECT_EQ(b.part().act, 5);
  EXPECT_EQ(b.state().laser_count, 0);
}

TEST(TessikCircle, HeadsByTheAimDistance) {
  struct Case {
    float distance, off;
  };
  // The offsets are in radians: 750 gives 90 + 45 = 135 degrees, 1200 gives 90, and 1600 gives 90
  // - 10 = 80. So Tessik opens the circle when near and closes it when far.
  const Case cases[] = {{750.0f, 1.5707964f + 0.7853982f}, {1200.0f, 1.5707964f}, {1600.0f, 1.5707964f - 0.174533f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    TessikBattle b(0, false);
    tessik::set_act(b.part(), b.fight.ctx, 20, 3);
    // With the aim at 0, the heading that act 20 writes is the offset itself and can be compared
    // directly with the table.
    b.part().aim_heading = 0;
    b.part().aim_distance = f32(c.distance);
    act_once(b);
    EXPECT_NEAR(std::bit_cast<float>(b.part().move_heading), c.off, 1e-5f);
  }
}

// Frames of Tessik's act step alone from the act's start, each with the commands and
// cues it pushed: the frame number (1 for the first) of every command of the kinds.
std::vector<std::pair<std::uint32_t, std::string>> act_timetable(TessikBattle& b, std::uint32_t frames) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (std::uint32_t n = 1; n <= frames; ++n) {
    // Clearing before the step drops what the set-up and set_act pushed, and keeps a command from
    // being listed again on later frames. After the return, the context holds the last frame's
    // commands.
    b.fight.ctx.commands.clear();
    act_once(b);
    for (const BattleCommand& c : b.fight.ctx.commands) out.emplace_back(n, battle::describe(c));
  }
  return out;
}

bool has_line(const std::vector<std::pair<std::uint32_t, std::string>>& t, std::uint32_t frame, std::string_view text) {
  for (const auto& [n, line] : t) {
    // The match is on any part of the described line, so a short text such as a cue number also
    // fits where those digits stand inside a longer one. One fitting command on the frame is
    // enough.
    if (n == frame && line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(TessikActs, TheWaveCuesStartsAndHitsOnTime) {
  TessikBattle b(0, false);
  tessik::set_act(b.part(), b.fight.ctx, 4, 3);
  // The run stops at 61 because that is the frame on which the hit is expected; the act and wave
  // checks below therefore see the state right after it.
  const auto t = act_timetable(b, 61);
  EXPECT_TRUE(has_line(t, 1, "223"));
  EXPECT_TRUE(has_line(t, 30, "224"));
  // The wave starts on the 35th frame; its hit lands 25 frames into it.
  EXPECT_TRUE(has_line(t, 35, "Kind6"));
  EXPECT_EQ(b.part().act, 4);
  EXPECT_EQ(*boss::find_wave(b.body().systems)->name, "ANM_xx11wave");
  bool hit_at_61 = false;
  for (const auto& [n, line] : t) hit_at_61 = hit_at_61 || (n == 61 && line.find("Kind1") != std::string::npos);
  EXPECT_TRUE(hit_at_61);
}

TEST(TessikActs, TheRiseSlowsNearItsTopAndTheCameraGrabWithoutATintSkipsItsEnd) {
  // Two rows follow (5000 - height) / 6 + 10: at 3500 it is 1500 / 6 + 10 = 260, at 4999 it is 1 /
  // 6 + 10 = 10.1667. At 1000 the rise is a plain 250, and at 5000 it is zero.
  const std::pair<float, float> heights[] = {{1000.0f, 250.0f}, {3500.0f, 260.0f}, {4999.0f, 10.166667f}, {5000.0f, 0.0f}};
  for (const auto& [height, rise] : heights) {
    SCOPED_TRACE(height);
    TessikBattle b(0, false);
    tessik::set_act(b.part(), b.fight.ctx, 27, 3);
    b.fight.boss().pos.z = f32(height);
    act_once(b);
    EXPECT_NEAR(std::bit_cast<float>(b.part().act_vector.z), rise, 1e-3f);
  }
  TessikBattle b(0, false);
  b.part().tint_switch = 0;
  tessik::set_act(b.part(), b.fight.ctx, 9, 3);
  // Step 1 ends at the counter's 15, step 2 at its 90: the 107th frame is in step 3.
  const auto t = act_timetable(b, 107);
  for (const auto& [n, line] : t) {
    EXPECT_EQ(line.find("TintStart"), std::string::npos);
    EXPECT_EQ(line.find("TintEnd"), std::string::npos);
  }
  EXPECT_EQ(b.part().act, 9);
  EXPECT_EQ(b.part().act_step(), 3);
}

TEST(TessikActs, WaitsAndHiddenMovesEndOnTheirFrames) {
  // Act 12 with a wait of 30 runs the pattern on its 32nd frame.
  TessikBattle b(0, false);
  b.state().drained = 1;
  tessik::set_act(b.part(), b.fight.ctx, 12, 3);
  b.part().wait = 30;
  // Thirty-one steps must leave the pattern untouched; the next one moves pattern_position off 0.
  // Testing both sides of the edge catches an error of one frame in either direction.
  for (int n = 1; n <= 31; ++n) act_once(b);
  EXPECT_EQ(b.part().wait, 30);
  act_once(b);
  EXPECT_NE(b.part().pattern_position, 0);
  // Act 7 whose destination is far away moves on at its 122nd frame and resumes at its 123rd.
  TessikBattle m(0, false);
  m.state().drained = 1;
  tessik::set_act(m.part(), m.fight.ctx, 7, 3);
  // The destination is far enough away that arrival cannot end the step within these frames, which
  // leaves the frame limit as the way out.
  m.part().move_destination = pt(100.0f, 90000.0f);
  for (int n = 1; n <= 121; ++n) act_once(m);
  EXPECT_EQ(m.part().act_step(), 1);
  act_once(m);
  EXPECT_EQ(m.part().act_step(), 2);
  act_once(m);
  EXPECT_NE(m.part().act, 7);
  // Act 28 after a rise with fewer than twelve leaves out does not call the leaves landed.
  TessikBattle l(0, false);
  tessik::set_act(l.part(), l.fight.ctx, 28, 3);
  // The loop stops as soon as the act leaves 28, so the check for act 0 sees the act that directly
  // followed; 40 is just a bound.
  for (int n = 0; n < 40 && l.part().act == 28; ++n) act_once(l);
  EXPECT_EQ(l.part().act, 0);
  EXPECT_EQ(l.state().leaves_landed, 0);
}

TEST(TessikStomp, WithoutATargetFallsBackWithoutAClip) {
  TessikBattle b(0, false);
  for (std::size_t i = 0; i < 3; ++i) {
    b.fight.member(i).state = 2;
    b.fight.scene.delist(i);
  }
  tessik::set_act(b.part(), b.fight.ctx, 31, 3);
  // The motion is copied before the step, so equality afterwards shows that falling back to act 0
  // started no clip.
  const Motion before = b.part().motion;
  act_once(b);
  EXPECT_EQ(b.part().act, 0);
  EXPECT_EQ(b.part().motion, before);
}

TEST(TessikLeaves, NamesTheLeavesOutUnlessRecalledOrDefeated) {
  TessikBattle b(0, false);
  // The return type is spelled out as a reference so that callers can write to the leaf's own
  // field; a plain auto would return a copy. The reference cast throws if the system is not a
  // leaf's state.
  auto armed = [&](std::size_t i) -> std::int32_t& {
    Boss& leaf = *b.fight.scene.at(b.leaves().slots[i]).foe()->boss;
    return dynamic_cast<tessik::LeafState&>(*leaf.systems[0].second.owned.get()).armed;
  };
  auto names = [&] {
    b.fight.ctx.current = kBossSlot;
    b.body().begin_frame(b.fight.ctx);
    return b.body().leaf_objects;
  };
  EXPECT_TRUE(names().empty());
  armed(0) = armed(5) = 1;
  // An armed leaf adds two names, in slot order. Leaf 0 uses the bare names and leaf 5 appends its
  // index in two digits.
  EXPECT_EQ(names(), (std::vector<std::string>{"OBJ_ex31leaf", "OBJ_ex31ligh", "OBJ_ex31leaf05", "OBJ_ex31ligh05"}));
  b.part().act = 26;
  EXPECT_TRUE(names().empty());
  // The act is put back first, so the empty list that follows is due to the marker alone and not
  // to act 26.
  b.part().act = 0;
  b.state().marker = 3;
  EXPECT_TRUE(names().empty());
}

TEST(TessikLeaves, AMissingAnchorKeepsItsPlaceAndAHaltedLeafStillLosesItsHit) {
  TessikBattle b(0, false);
  b.step();
  // The model has no "OBJ_ex31leaf11": its anchor stays where it was.
  EXPECT_EQ(b.leaves().lent.stations[11], ps2f::Vec4{});
  // Station 10 has been filled in by the same step, which shows that station 11 is still zero for
  // want of its anchor and not because the step placed nothing.
  EXPECT_NE(b.leaves().lent.stations[10], ps2f::Vec4{});
  const Slot s = b.leaves().slots[3];
  b.fight.scene.at(s).event_mark = 7;
  b.step();
  EXPECT_EQ(b.fight.scene.at(s).event_mark, 0);
}

// The laser's firing step at a motion frame, `frames` times.
tessik::TessikLaser fire(TessikBattle& b, std::uint32_t frame, std::uint32_t frames, std::vector<std::size_t>* kinds4 = nullptr) {
  tessik::TessikLaser laser;
  // This laser did not come from a set-up, so the timers are given their beam numbers here; left
  // alone they would not tell the beams apart.
  for (std::size_t i = 0; i < tessik::kStations; ++i) laser.timers[i].index = static_cast<std::int32_t>(i);
  BossPart& part = b.part();
  part.act = 25;
  part.act_timer = 2;
  part.shown = 1;
  BossSystems none;
  for (std::uint32_t n = 0; n < frames; ++n) {
    b.fight.ctx.commands.clear();
    // The motion frame carries eight fraction bits, so frame 200 is stored as 200 * 256 = 51200.
    // It is rewritten on every pass, which holds the clip still while the timers run on.
    part.motion.frame = frame << 8;
    tessik::laser_step(laser, 6, part, none, b.fight.ctx);
    // One command per frame is the beams' EffectStart, so the rest are sparks. With no command at
    // all the unsigned subtraction would wrap to a huge count.
    if (kinds4 != nullptr) kinds4->push_back(b.fight.ctx.commands.size() - 1);
  }
  return laser;
}

TEST(TessikLaser, BeamsTakePartByMotionFrame) {
  // The pairs straddle the edges: at 114 one beam takes part and at 115 three, at 189 eleven and
  // at 190 twelve. A beam adds 20 entries to the list, so frame 190 gives 240.
  const std::pair<std::uint32_t, std::size_t> cases[] = {{100, 1}, {114, 1}, {115, 3}, {175, 11}, {189, 11}, {190, 12}};
  for (const auto& [frame, beams] : cases) {
    SCOPED_TRACE(frame);
    TessikBattle b(0, false);
    (void)fire(b, frame, 1);
    const auto& e = std::get<cmd::EffectStart>(b.fight.ctx.commands.front());
    EXPECT_EQ(e.list.size(), beams * 20);
  }
}

TEST(TessikLaser, SparksEverySixthFrameFromTheFourBeamsAndFadesInAHundred) {
  TessikBattle b(0, false);
  std::vector<std::size_t> sparks;
  const tessik::TessikLaser laser = fire(b, 200, 120, &sparks);
  // Beams 0, 3, 6 and 9 spark on the sixth frame and every sixth after.
  for (std::size_t n = 0; n < sparks.size(); ++n) EXPECT_EQ(sparks[n], n % 6 == 5 ? 4u : 0u) << n;
  EXPECT_EQ(laser.timers[0].intensity, 0u);
  EXPECT_EQ(laser.timers[0].faded, 1);
  EXPECT_EQ(laser.timers[1].tick, 120);
  TessikBattle c(0, false);
  // After 95 frames timer 0 has not faded, while 120 frames above were enough, so the two runs
  // together bracket the fade.
  const tessik::TessikLaser early = fire(c, 200, 95);
  EXPECT_EQ(early.timers[0].faded, 0);
}

TEST(TessikLaser, NoEmitterGivesKindZeroAndAnEmptyList) {
  TessikBattle b(0, false);
  b.model.emitters = false;
  b.part().act = 25;
  BossSystems none;
  tessik::TessikLaser laser;
  b.fight.ctx.current = kBossSlot;
  tessik::laser_step(laser, 3, b.part(), none, b.fight.ctx);
  for (const tessik::Beam& beam : laser.beams) EXPECT_EQ(beam.kind, 0);
  b.part().act_timer = 2;
  b.part().motion.frame = 200 << 8;
  b.fight.ctx.commands.clear();
  tessik::laser_step(laser, 6, b.part(), none, b.fight.ctx);
  // The firing step still pushes its one EffectStart without an emitter; what disappears is the
  // content of its list.
  ASSERT_EQ(b.fight.ctx.commands.size(), 1u);
  EXPECT_TRUE(std::get<cmd::EffectStart>(b.fight.ctx.commands[0]).list.empty());
}

TEST(TessikLaser, TheRiseStopsAt1500AndTheLandingComesBackDown) {
  TessikBattle b(0, false);
  b.state().laser_due = 1;
  b.state().circle_flag = 0;
  // The counter runs on through the three loops, so 10, 200 and 1000 bound the total number of
  // frames and not each loop's own.
  std::uint32_t frames = 0;
  while (b.part().act != 25 && frames++ < 10) b.step();
  // The run has to stop here if the laser did not start, since the later loops would end at once
  // and the height checks would mean nothing.
  ASSERT_EQ(b.part().act, 25);
  while (b.part().act == 25 && b.part().act_step() == 0 && frames++ < 200) b.step();
  EXPECT_EQ(b.fight.boss().pos.z, f32(1500.0f));
  while (b.part().act == 25 && frames++ < 1000) b.step();
  EXPECT_EQ(b.part().act, 0);
  // The height is compared as raw bits, so it must be exactly positive zero; a tiny remainder or a
  // negative zero would fail.
  EXPECT_EQ(b.fight.boss().pos.z, 0u);
  EXPECT_EQ(b.part().defeated, 0);
}

TEST(TessikDeathTest, ADefWithoutItsSystemsStops) {
  // Each list leaves out one kind: without 7 the def lacks Tessik's own state, without 8 its
  // leaves. The tables pair the expected message with the kind that is absent.
  const std::pair<std::vector<std::uint8_t>, const char*> at_setup[] = {
      {{0, 8, 9, 10}, "Tessik's def has its own"},
      {{0, 9, 10, 7}, "Tessik's def has its leaves"},
  };
  for (const auto& [kinds, message] : at_setup) {
    EXPECT_DEATH(
        {
          testkit::BossFight f;
          f.tables.bosses = testkit::part_rows();
          BossDef def = *boss_def(2);
          def.kinds = kinds;
          (void)tessik::setup(f.ctx, pt(0.0f, 0.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f), &def);
        },
        message);
  }
  // The act step takes the leaves, the laser and the wave from the others.
  const std::pair<std::vector<std::uint8_t>, const char*> at_step[] = {
      {{0, 9, 10}, "Tessik's def has its leaves"},
      {{0, 8, 10}, "Tessik's def has its laser"},
      {{8, 9, 10}, "Tessik's def has its wave"},
  };
  // Tessik's own state is passed separately here, which is why kind 7 is in none of these lists.
  // Leaving out 8, 9 or 0 takes away the leaves, the laser or the wave.
  for (const auto& [kinds, message] : at_step) {
    EXPECT_DEATH(
        {
          TessikBattle b(0, false);
          BossSystems others = systems::from_kinds(kinds);
          tessik::TessikState state;
          tessik::step(state, 1, b.part(), others, b.fight.ctx);
        },
        message);
  }
}

TEST(TessikDeathTest, AThirteenthLeafSlotOrALeafPastTheListStops) {
  // The stations number twelve, so a thirteenth slot has no place to go to. The statement runs in
  // a child process, and the slot added here does not reach any other test.
  EXPECT_DEATH(
      {
        TessikBattle b(0, false);
        b.leaves().slots.push_back(b.leaves().slots.front());
        b.body().begin_frame(b.fight.ctx);
      },
      "index out of bounds");
  EXPECT_DEATH(
      {
        TessikBattle b(0, false);
        tessik::leaf_order(b.leaves(), 12, 24, b.part(), b.state(), b.fight.ctx);
      },
      "index out of bounds");
}

TEST(TessikSoak, NeverStaysInOneActWhileThePartyIsUp) {
  Mt19937 dice;
  TessikBattle b(7, false);
  std::uint32_t since = 0;
  std::int16_t last = b.part().act;
  for (std::uint32_t n = 0; n < 20000; ++n) {
    const std::uint32_t r = dice.next_u32();
    if (r % 29 == 0 && b.fight.scene.contains(kBossSlot)) b.land(static_cast<std::uint16_t>(r % 2 == 0 ? 1 : 3), 150);
    // The party is down for the last 2000 of every 10000 frames: 8000 to 9999 and 18000 to 19999.
    const bool down = (n / 2000) % 5 == 4;
    for (std::size_t i = 0; i < 3; ++i) b.fight.member(i).state = down ? 2 : 0;
    // Refilling below 500 keeps the defeat from ending the soak: a hit of 150 on 500 still leaves
    // 350.
    if (b.fight.boss().hp < 500) b.fight.boss().hp = 4000;
    // Halfway the party drains it; its epitaph list runs from then on.
    if (n == 10000) {
      b.land(13, 0);
      b.land(21, 0);
    }
    b.step();
    // Frames with the party down restart the count, because Tessik may rightly stay in one act
    // without a target. Otherwise 1199 unchanged frames in a row still pass and the 1200th fails.
    if (b.part().act != last || down) {
      last = b.part().act;
      since = 0;
    } else {
      ASSERT_LT(++since, 1200u) << "stuck in act " << last << " at frame " << n;
    }
  }
}

TEST(TessikFight, FromSetUpToDefeatReachesEveryAct) {
  TessikBattle b(0);
  std::set<std::int16_t> seen;
  for (std::uint32_t n = 0; n < 3600; ++n) {
    b.step();
    seen.insert(b.part().act);
  }
  // Sampling after a step misses an act that is entered and left within the same frame, so the
  // acts recorded by the battle are added.
  seen.insert(b.acts().begin(), b.acts().end());
  // Act 31 is only entered directly (no step lowers the stomp's timer); the flinches need
  // a Tessik without a lock, which this fight never has.
  const std::int16_t expected[] = {0, 4, 5, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 20, 22, 25, 26, 27, 28, 30};
  for (const std::int16_t act : expected) EXPECT_TRUE(seen.contains(act)) << "act " << act;
  EXPECT_EQ(b.part().act, 14);
  EXPECT_EQ(b.fight.boss().hp, 0);
}

}  // namespace
}  // namespace tovel::battle

/*
 * Drives the final boss fight in two ways: by calling its acts and disc steps straight on a rig,
 * or by stepping a whole battle until the wanted moment comes. A rig test lends the core if the
 * act needs it, picks an act with set_act, steps it frame by frame, and then reads the scene, the
 * boss's shared systems or the emitted commands. Commands pile up in the context until cleared, so
 * a test that compares output clears them before the step it watches. The whole-battle tests
 * search for an idle frame first, interfere there, and step on to see how the script recovers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "support/battle_kit.h"
#include "support/zenthra_battle.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/fourth.h"
#include "tovel/battle/boss/zenthra/magic_ball.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::kBossSlot;
using testkit::pt;
using testkit::ZenthraBattle;
namespace fourth = zenthra::fourth;

// Three bytes of a sub-kind 6 effect request. The defaulted equality lets whole vectors be
// compared in one expectation, which checks order and count along with the values.
struct State6 {
  std::uint8_t kind = 0, index = 0, state = 0;
  bool operator==(const State6&) const = default;
};
std::vector<State6> states_of(const Commands& commands) {
  std::vector<State6> out;
  for (const BattleCommand& c : commands) {
    const auto* e = std::get_if<cmd::EffectStart>(&c);
    std::uint32_t sub = 0;
    // The request is raw bytes, so the word is copied out rather than read through a cast pointer.
    // A command that is not an effect start leaves sub at 0, which matches neither sub-kind looked
    // for.
    if (e != nullptr) std::memcpy(&sub, e->request.data(), 4);
    if (sub == 6) out.push_back({e->request[8], e->request[9], e->request[10]});
  }
  return out;
}
std::vector<std::uint32_t> codes_of(const Commands& commands) {
  std::vector<std::uint32_t> out;
  for (const BattleCommand& c : commands) {
    const auto* e = std::get_if<cmd::EffectStart>(&c);
    std::uint32_t sub = 0, code = 0;
    if (e != nullptr) std::memcpy(&sub, e->request.data(), 4);
    if (sub != 5) continue;
    // The code is the 32-bit word at byte 32 of a sub-kind 5 request. Codes are kept in the order
    // sent, so a test can tell which effect came first.
    std::memcpy(&code, e->request.data() + 32, 4);
    out.push_back(code);
  }
  return out;
}

// The fourth fight's body with its systems at hand and its core lent.
struct FourthRig {
  // Clears what building the battle emitted, so a test sees just its own commands. The battle is
  // declared before the systems because they are filled from its body.
  FourthRig() : battle(3, 1) {
    ctx().commands.clear();
    systems = zenthra::take_systems(body().systems);
    systems.places = zenthra::places_among(body().systems);
  }
  // The destructor's body runs while the members still exist, so a lent core goes back to a scene
  // that is still there. Tests that lend the core therefore need no clean-up of their own.
  ~FourthRig() { give_core_back(); }
  Boss& body() { return battle.body(); }
  BattleCtx& ctx() { return battle.fight.ctx; }
  zenthra::ZenthraState& own() { return battle.state(); }
  zenthra::PlacesState& places() { return *systems.places; }
  void lend_core() {
    // The loan is stored in the systems record, because that is where the acts under test look for
    // the core.
    systems.core->held = boss::LentPart::take(battle.fight.scene, systems.core_slot, zenthra::kCoreKind);
  }
  void give_core_back() {
    // Does nothing when no core is lent. Moving out of the optional leaves it engaged, so the
    // reset afterwards is what keeps a second call from giving the same part back twice.
    if (!systems.core->held) return;
    std::move(*systems.core->held).give_back(battle.fight.scene);
    systems.core->held.reset();
  }
  ZenthraBattle battle;
  zenthra::ZenthraSystems systems;
};

TEST(ZenthraFourth, ThePlacesFirstFrameShowsOnlyPlaceZero) {
  FourthRig r;
  fourth::places_step(r.places(), 1, r.body().part, r.body().systems, r.ctx());
  const std::vector<std::uint32_t> codes = codes_of(r.ctx().commands);
  // Four effects for each of four places. The place number starts at bit 16: 0x30213 is place 3
  // with the same low part, 0x213, as the first code of place 0.
  ASSERT_EQ(codes.size(), 16u);
  EXPECT_EQ(std::vector<std::uint32_t>(codes.begin(), codes.begin() + 4),
            (std::vector<std::uint32_t>{0x213, 0x313, 0x13, 0x113}));
  EXPECT_EQ(std::vector<std::uint32_t>(codes.end() - 4, codes.end()),
            (std::vector<std::uint32_t>{0x30213, 0x30313, 0x30013, 0x30113}));
  std::vector<State6> held;
  // Places 1 to 3 get state 1 on keys 6 to 9, twelve entries in that order. Place 0 has no entry,
  // which is what makes it the one shown.
  for (std::uint8_t p = 1; p < 4; ++p) {
    for (std::uint8_t k = 6; k <= 9; ++k) held.push_back({k, p, 1});
  }
  EXPECT_EQ(states_of(r.ctx().commands), held);
  EXPECT_EQ(r.places().pending, 0);
  EXPECT_EQ(r.places().second, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  // The first step used up the pending work, so a second one with the same arguments must send
  // nothing. Without the clear, the first frame's commands would hide that.
  r.ctx().commands.clear();
  fourth::places_step(r.places(), 1, r.body().part, r.body().systems, r.ctx());
  EXPECT_TRUE(r.ctx().commands.empty());
}

TEST(ZenthraFourth, ThePartyArrivesOnlyStrictlyWithin250) {
  // The limit itself and a value just inside it: 250.0 must not count as arrival, 249.5 must. A
  // comparison that included the limit would fail the first round.
  for (const float off : {250.0f, 249.5f}) {
    SCOPED_TRACE(off);
    FourthRig r;
    const ps2f::Vec4 c = r.places().centres[0];
    // The offset goes along x alone while y and z stay the centre's, so the offset is the whole
    // distance from the place.
    r.battle.fight.scene.at(0).pos = {ps2f::add(c.x, f32(off)), c.y, c.z, ps2f::kOne};
    fourth::disc_step(r.body().part, r.own(), r.systems, r.ctx());
    EXPECT_EQ(r.places().arrived, off < 250.0f ? 1 : 0);
    EXPECT_EQ(r.systems.disc->counter, off < 250.0f ? 1 : 0);
  }
}

TEST(ZenthraFourth, TheCoreIsAnchoredAtEachPlaceAndAtZeroPastTheLast) {
  FourthRig r;
  r.lend_core();
  // Five rounds for four places. In the last one, k = 4, there is no centre left, so the anchor
  // must be the zero vector, w included, while the place counter still moves on to 5.
  for (std::uint32_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // reset_core clears the hold and acts on a held core, so the hold has to be set again each
    // round. The call after the loop skips this, and the counter stays at 5.
    r.systems.core->held->body->part.hold = 1;
    fourth::reset_core(nullptr, r.systems, r.ctx());
    const ps2f::Vec4 expected = k < 4 ? r.places().centres[k] : ps2f::Vec4{};
    EXPECT_EQ(zenthra::core_of(*r.systems.core->held).anchor, expected);
    EXPECT_EQ(r.systems.core->held->body->part.hold, 0);
    EXPECT_EQ(r.places().next, k + 1);
  }
  // A core already out is left alone.
  fourth::reset_core(nullptr, r.systems, r.ctx());
  EXPECT_EQ(r.places().next, 5u);
}

TEST(ZenthraFourth, TheLastGateOpensItsSecondEffectOnlyWithItsFlag) {
  for (const std::uint8_t flag : {0, 1}) {
    FourthRig r;
    fourth::open_gates(flag, r.ctx(), 4);
    // At level 4 the gate before the last, index 2, gets state 0 on both effects, while gates 1
    // and 3 get state 2. For gate 3 the second effect, kind 7, is there just when the flag is 1.
    std::vector<State6> want{{6, 2, 0}, {7, 2, 0}, {6, 1, 2}, {7, 1, 2}, {6, 3, 2}};
    if (flag == 1) want.push_back({7, 3, 2});
    EXPECT_EQ(states_of(r.ctx().commands), want);
  }
  FourthRig r;
  // Levels 1 and 5 send nothing even with the flag up. Both calls write to the same list, so one
  // check for emptiness covers the two.
  fourth::open_gates(1, r.ctx(), 1);
  fourth::open_gates(1, r.ctx(), 5);
  EXPECT_TRUE(r.ctx().commands.empty());
}

TEST(ZenthraFourth, TheRebirthLeavesTheBody9999AndTheStageOne) {
  FourthRig r;
  r.lend_core();
  BossPart& part = r.body().part;
  part.set_act(r.ctx(), 24, 0, true);
  std::vector<std::uint16_t> speeds;
  // The frame limit turns an act that never ends into a failed check on the act below instead of a
  // test that hangs.
  for (int frame = 0; frame < 200 && part.act == 24; ++frame) {
    // The loop runs the act and nothing that plays motions, so the motion's end has to be raised
    // by hand once step 30 is reached.
    if (part.act_step() == 30) part.motion_ended = 1;
    fourth::act_24(part, r.own(), r.systems, r.ctx());
    // Sampled after the act has run. The expected list has two entries, so steps 4 and 32 must
    // each be seen at the end of exactly one frame, with speed 128 at the first and 256 at the
    // second.
    if (part.act_step() == 4 || part.act_step() == 32) speeds.push_back(static_cast<std::uint16_t>(part.motion.speed));
  }
  EXPECT_EQ(part.act, 0);
  const Chara& me = r.battle.fight.scene.at(kBossSlot);
  // The new health has to stand in three places: the current value, the maximum, and the maximum
  // in the foe's own row. A rebirth that missed one would leave them disagreeing.
  EXPECT_EQ(me.hp, 9999);
  EXPECT_EQ(me.max_hp, 9999);
  EXPECT_EQ(me.foe()->row.max_hp, 9999);
  EXPECT_EQ(r.own().final_stage->stage, 1);
  EXPECT_EQ(r.own().final_stage->flag, 1);
  EXPECT_EQ(speeds, (std::vector<std::uint16_t>{128, 256}));
}

TEST(ZenthraFourth, TheLastFallWaitsForTheStageThenClimbsTheCoresHealth) {
  FourthRig r;
  r.lend_core();
  BossPart& part = r.body().part;
  part.set_act(r.ctx(), 14, 2, true);
  r.ctx().commands.clear();
  // With the stage still 0 the act must neither advance nor send anything, however often it is
  // called.
  fourth::act_14(part, r.own(), r.systems, r.ctx());
  EXPECT_EQ(part.act_step(), 0);
  EXPECT_TRUE(r.ctx().commands.empty());
  r.own().final_stage->stage = 1;
  Chara& core = r.battle.fight.scene.at(r.systems.core_slot);
  // Starting from zero makes the climb readable: the first values are then the step size and its
  // multiples.
  core.hp = 0;
  // The target is the body's maximum health, not the core's own, so it is read from the boss slot.
  const std::int16_t max = r.battle.fight.scene.at(kBossSlot).max_hp;
  fourth::act_14(part, r.own(), r.systems, r.ctx());
  EXPECT_EQ(part.act_step(), 1);
  std::vector<std::int16_t> climb;
  int frames = 0;
  while (part.act_step() == 1 && frames < 1000) {
    fourth::act_14(part, r.own(), r.systems, r.ctx());
    if (climb.size() < 3) climb.push_back(core.hp);
    ++frames;
  }
  EXPECT_EQ(climb, (std::vector<std::int16_t>{20, 40, 60}));
  EXPECT_EQ(core.hp, max);
  // The division rounds up, as the last step may be a short one. A maximum of 50 would take (50 +
  // 19) / 20 = 3 frames: 20, 40 and 50.
  EXPECT_EQ(frames, (max + 19) / 20);
  // Two more frames bring the act to its end, where the body is held but not marked as defeated.
  fourth::act_14(part, r.own(), r.systems, r.ctx());
  fourth::act_14(part, r.own(), r.systems, r.ctx());
  EXPECT_EQ(part.hold, 1);
  EXPECT_EQ(part.defeated, 0);
}

// The spells' act casts five times, each an entry of the list drawn by |r mod 7|: a list
// shorter than the draw's index casts spell 1, and an entry of -1 casts nothing.
TEST(ZenthraFourth, TheSpellsCastTheirEntrySpellOnePastTheListAndNothingForMinusOne) {
  // Lists with one repeated value take chance out of the result. The index drawn lies between 0
  // and 6, so seven equal entries give the same spell whatever is drawn, and with an empty list no
  // index can be inside it.
  struct Case {
    const char* name;
    std::vector<std::int16_t> list;
    std::vector<std::int32_t> cast;
  } kCases[] = {
      {"every entry 2", std::vector<std::int16_t>(7, 2), {2, 2, 2, 2, 2}},
      {"an empty list", {}, {1, 1, 1, 1, 1}},
      {"every entry -1", std::vector<std::int16_t>(7, -1), {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FourthRig r;
    r.lend_core();
    r.battle.fight.combat.zenthra_skills_various = c.list;
    BossPart& part = r.body().part;
    part.set_act(r.ctx(), 23, 0, true);
    std::vector<std::int32_t> cast;
    for (int frame = 0; frame < 200 && part.act == 23; ++frame) {
      // Nothing here plays the act's motion, so its end is raised by hand at frame 60.
      if (frame == 60) part.motion_ended = 1;
      // Cleared each frame, or a cast would be counted again on the frames after it.
      r.ctx().commands.clear();
      fourth::act_23(part, r.own(), r.systems, r.ctx());
      for (const BattleCommand& command : r.ctx().commands) {
        if (const auto* s = std::get_if<cmd::SkillStartedBy>(&command)) {
          cast.push_back(s->start.skill);
          EXPECT_EQ(s->second, r.systems.core_slot);
        }
      }
    }
    // The act must come back to 0 in each case. Entries of -1 skip the cast but may not leave the
    // act stuck.
    EXPECT_EQ(part.act, 0);
    EXPECT_EQ(cast, c.cast);
  }
}

TEST(ZenthraFourth, TheWarpWaitsOnItsEventCounterUnlessTheCodeIsPastIt) {
  struct Case {
    const char* name;
    std::uint16_t first_value;
    bool waits;
  } kCases[] = {{"counter 0 below its target", 0, true}, {"no counter at 0: code -1", 5, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FourthRig r;
    BossPart& part = r.body().part;
    // Each counter gets the same words, so the result does not depend on which of them the warp
    // looks at.
    for (EventCounter& e : r.ctx().event_counters) e = {c.first_value, 3, 0};
    part.set_act(r.ctx(), 20, 0, true);
    for (int frame = 0; frame < 80; ++frame) fourth::act_20(part, r.own(), r.systems, r.ctx());
    // Eighty frames are enough to tell the cases apart: the waiting warp is still in step 2, while
    // the other has passed on to step 5.
    EXPECT_EQ(part.act_step(), c.waits ? 2 : 5);
  }
}

// The warp's ball flies from the disc and its last strike moves the warp on; with the
// pool full the warp goes on at once.
TEST(ZenthraFourth, TheWarpsBallFliesFromTheDiscAndItsLastStrikeMovesTheWarpOn) {
  FourthRig r;
  BossPart& part = r.body().part;
  part.set_act(r.ctx(), 20, 0, true);
  part.act_timer = 7;  // the warp's step 7: the camera is in place
  fourth::act_20(part, r.own(), r.systems, r.ctx());
  EXPECT_EQ(part.act_step(), 8) << "the ball is out";
  // Finds the ball by its kind, not by a remembered index. The optional is needed because index 0
  // is a valid place in the pool.
  const auto ball_at = [&]() -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < part.pool.size(); ++i)
      if (part.pool.at(i).kind == zenthra::magic_ball::kStateKind) return i;
    return std::nullopt;
  };
  ASSERT_TRUE(ball_at());
  // The fight's pool pass, with the fourth fight's strike as the fight hands it.
  const zenthra::magic_ball::FourthStrike strike = [](BossPart& p, zenthra::ZenthraState&, const zenthra::ZenthraSystems& systems, BattleCtx& ctx,
                                             std::uint32_t kind, const ps2f::Vec4& point) {
    // The pool pass hands over the kind before the point, but fourth::strike takes the point
    // first. The state argument is not needed here and is dropped.
    fourth::strike(p, systems, ctx, point, kind);
  };
  // The warp's act is not called in this loop, so a move from step 8 to 9 can come only from the
  // pool pass and the strike it was handed.
  for (int frame = 0; frame < 2000 && ball_at(); ++frame) zenthra::pool_pass(part, r.own(), r.systems, r.ctx(), strike);
  EXPECT_FALSE(ball_at()) << "the ball ends";
  EXPECT_GE(part.act_step(), 9) << "its last strike moved the warp on";
}

TEST(ZenthraFourth, TheLastFallWaitsWhileEveryMemberIsDown) {
  FourthRig r;
  r.lend_core();
  BossPart& part = r.body().part;
  zenthra::FinalStageRecord& record = *r.own().final_stage;
  record.flag = 1;
  record.stage = 1;
  r.battle.fight.scene.at(r.systems.core_slot).hp = 0;
  // The members' state is set to 2 and their health left alone, so it is the state that keeps the
  // last fall from starting here.
  for (Slot m = 0; m < 3; ++m) r.battle.fight.scene.at(m).state = 2;
  // The flag, the stage and the core's empty health already call for the last fall. Ten frames in
  // act 0 with the fight still running show that the fallen party holds it off.
  for (int frame = 0; frame < 10; ++frame) fourth::own_step(part, r.own(), r.systems, r.ctx());
  EXPECT_EQ(part.act, 0);
  EXPECT_EQ(r.own().running, 1);
  // A member on its feet again, the fight ends.
  r.battle.fight.scene.at(1).state = 5;
  fourth::own_step(part, r.own(), r.systems, r.ctx());
  EXPECT_EQ(part.act, 14);
  EXPECT_EQ(r.own().running, 0);
}

TEST(ZenthraFourth, TheFinaleSoundsTwiceEveryFortyFramesAndChangesTheStageAt280) {
  FourthRig r;
  r.lend_core();
  // Puts the disc at its last level with the party already arrived at the last place, so the
  // finale counts from the first step.
  r.systems.disc->level = 4;
  r.places().next = 3;
  r.places().arrived = 1;
  r.battle.fight.scene.at(0).pos = r.places().centres[3];
  std::vector<std::pair<int, int>> sounds;
  // Counting from 1 makes the frame number equal the steps taken, so the first sound is expected
  // at 40. The loop also ends once the disc goes inactive.
  for (int frame = 1; frame <= 300 && r.systems.disc->active != 0; ++frame) {
    r.ctx().commands.clear();
    fourth::disc_step(r.body().part, r.own(), r.systems, r.ctx());
    int n = 0;
    for (const BattleCommand& c : r.ctx().commands) {
      if (const auto* cue = std::get_if<cmd::Cue>(&c); cue != nullptr && cue->cue == 232) ++n;
    }
    if (n != 0) sounds.emplace_back(frame, n);
  }
  EXPECT_EQ(sounds, (std::vector<std::pair<int, int>>{{40, 2}, {80, 2}, {120, 2}, {160, 2}, {200, 2}, {240, 2}, {280, 2}}));
  // The stage change raises the flag and leaves the stage at 0. Moving the stage to 1 is the
  // rebirth's work in act 24.
  EXPECT_EQ(r.own().final_stage->flag, 1);
  EXPECT_EQ(r.own().final_stage->stage, 0);
  EXPECT_EQ(r.body().part.act_table.front(), std::optional<std::string>("ANM_ex04exa00"));
}

TEST(ZenthraFourth, AStageChangeInStageOneOnlyRefreshesTheCoreAndReturnsToActZero) {
  FourthRig r;
  r.lend_core();
  BossPart& part = r.body().part;
  // A copy taken before the call, so the comparison below can show that the table of acts was not
  // replaced, as it is when the finale changes the stage.
  const auto table = part.act_table;
  r.own().final_stage->stage = 1;
  // Any act other than 0 would do as a start. Without it, the return to act 0 could not be told
  // from no change.
  part.set_act(r.ctx(), 24, 0, true);
  fourth::change_stage(part, r.own(), r.systems, r.ctx());
  EXPECT_EQ(part.act, 0);
  EXPECT_EQ(part.act_table, table);
  EXPECT_EQ(r.own().final_stage->flag, 0);
  EXPECT_EQ(zenthra::core_of(*r.systems.core->held).form_type, 5);
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

// In the harness's last stage the whole party falls: the script holds the body in act 0
// while nobody stands, the harness brings the party back 90 frames later, and the body
// takes its next act soon after.
TEST(ZenthraFourth, TheScriptHoldsWhileThePartyIsDownAndPlaysOnOnceItIsBack) {
  testkit::ZenthraBattle b(3, 0);
  b.record = false;
  // The final stage's record is tested before it is read, so the check can be asked on each frame
  // of the battle.
  const auto last_stage = [&] { return b.state().final_stage && b.state().final_stage->flag != 0; };
  int frame = 0;
  for (; frame < 8000 && !(last_stage() && b.body().part.act == 0); ++frame) b.step();
  ASSERT_TRUE(last_stage());
  // The same fight with its party standing takes an act within those frames.
  {
    // A second battle with the same arguments and the same number of steps reaches the same point.
    // It proves that an act was due within the next 90 frames; without that, a body staying in act
    // 0 below would show nothing.
    testkit::ZenthraBattle twin(3, 0);
    twin.record = false;
    for (int i = 0; i < frame; ++i) twin.step();
    bool acted = false;
    for (int i = 0; i < 90; ++i) {
      twin.step();
      acted = acted || twin.body().part.act != 0;
    }
    ASSERT_TRUE(acted);
  }
  // Both health and state are set, as the battle is stepped whole here and either one may be read.
  for (Slot m = 0; m < 3; ++m) {
    b.fight.scene.at(m).hp = 0;
    b.fight.scene.at(m).state = 2;
  }
  const std::uint32_t before = b.revivals();
  // The fall is seen on the next frame; 90 frames on the party stands again.
  for (int i = 0; i < 90; ++i) {
    b.step();
    ASSERT_EQ(b.body().part.act, 0) << "frame " << i;
    ASSERT_EQ(b.revivals(), before);
  }
  // The 91st step since the fall: one to notice it and 90 to wait. The loop above has shown that
  // no revival came earlier.
  b.step();
  EXPECT_EQ(b.revivals(), before + 1);
  EXPECT_EQ(b.fight.scene.at(0).state, 0);
  EXPECT_EQ(b.fight.scene.at(0).hp, b.fight.scene.at(0).max_hp);
  int waited = 0;
  while (b.body().part.act == 0 && waited < 3000) {
    b.step();
    ++waited;
  }
  EXPECT_NE(b.body().part.act, 0);
  EXPECT_LT(waited, 3000);
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

// Struck down before its rebirth, in the chase or in the final stage, the body gives its
// fall's lock back and rises out of reach; the fight still comes to the rebirth, which makes
// the body hittable again, and to its last fall.
TEST(ZenthraFourth, ABodyStruckDownBeforeItsRebirthIsStillRebornAndFallsLast) {
  struct Case {
    const char* name;
    bool final_stage;
  } kCases[] = {{"in the chase", false}, {"in the final stage", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ZenthraBattle b(3, 1);
    b.record = false;
    const auto in_final = [&] { return b.state().final_stage && b.state().final_stage->flag != 0; };
    std::uint32_t frame = 0;
    for (; frame < 12000; ++frame) {
      const BossPart& p = b.body().part;
      // Idle needs three things at once: act 0, no defeat marked, and the body's state at 0. A
      // blow on any other frame could interrupt an act already under way.
      const bool idle = p.act == 0 && p.defeated == 0 && b.fight.scene.at(kBossSlot).state == 0;
      // The first 200 frames are passed over. After them the search stops at an idle frame in the
      // wanted part of the fight, with the stage still 0, that is, before the rebirth.
      if (frame > 200 && idle && in_final() == c.final_stage && b.state().final_stage->stage == 0) break;
      b.step();
    }
    ASSERT_LT(frame, 12000u);
    // The blow is worth exactly the health left, so it brings the body to 0 whatever the fight has
    // done to it so far.
    b.land(kBossSlot, 1, b.fight.scene.at(kBossSlot).hp);
    ASSERT_EQ(b.body().part.act, 14);
    EXPECT_EQ(b.fight.scene.at(kBossSlot).hp, 0);
    b.step();
    EXPECT_EQ(b.body().part.act_lock, 0);
    EXPECT_NE(b.body().part.act, 14);
    EXPECT_EQ(b.fight.scene.at(kBossSlot).state, 1);
    bool reborn = false;
    // Left empty until the end of act 24 is seen, so a rebirth that never finishes cannot pass for
    // state 0.
    std::optional<std::uint16_t> after_rebirth;
    for (std::uint32_t f = 0; f < 20000; ++f) {
      // The act before the step is kept to catch the one frame on which act 24 gives way to act 0.
      // The state is read there, before later frames can change it.
      const std::int16_t before = b.body().part.act;
      b.step();
      const BossPart& p = b.body().part;
      if (p.act == 24) reborn = true;
      if (before == 24 && p.act == 0) after_rebirth = b.fight.scene.at(kBossSlot).state;
      // Act 14 alone does not end the loop. The hold must be set as well, which marks the last
      // fall as finished.
      if (p.act == 14 && p.hold != 0) break;
    }
    EXPECT_TRUE(reborn);
    EXPECT_EQ(after_rebirth, std::optional<std::uint16_t>{0});
    EXPECT_EQ(b.state().final_stage->stage, 1);
    EXPECT_EQ(b.body().part.act, 14);
    EXPECT_EQ(b.body().part.hold, 1);
  }
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

// Without its places, or with its disc past the four of them, the warp stops with what is
// broken when it scatters the party round the disc's place, rather than read past them.
TEST(ZenthraFourthDeathTest, MissingPlacesOrADiscPastThemStopWithTheirSentences) {
  struct Case {
    const char* name;
    bool places;
    // Levels 1 to 4 name the four places, so 0 and 5 are the nearest values outside on either
    // side. The case without places uses the valid level 1, so its message can come only from the
    // missing places.
    std::uint16_t level;
    const char* message;
  } kCases[] = {{"no places", false, 1, "the fourth fight's def has its places"},
                {"level 0", true, 0, "a disc level past the places"},
                {"level 5", true, 5, "a disc level past the places"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The block runs in a child process, so the rig is built inside it and the damage done there
    // does not reach the next case. The message is matched against what the child writes to its
    // error stream.
    EXPECT_DEATH(
        {
          FourthRig r;
          if (!c.places) r.systems.places = nullptr;
          r.systems.disc->level = c.level;
          BossPart& part = r.body().part;
          part.set_act(r.ctx(), 20, 0, true);
          for (int frame = 0; frame < 40; ++frame) fourth::act_20(part, r.own(), r.systems, r.ctx());
        },
        c.message);
  }
}

}  // namespace
}  // namespace tovel::battle

// A foe's frame on a made-up fight: walking in, leaving, standing down, being drained and
// asking for its successor, and the battle wrapper running it.
#include <bit>

#include <gtest/gtest.h>

#include "support/entry_kit.h"
#include "support/foe_kit.h"
#include "tovel/battle/enemy_motion/step.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/spawn.h"

namespace tovel::battle {
namespace enemy_step_test {

constexpr std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

using testkit::FoeFight;
using Kinds = std::vector<std::uint16_t>;

// The entrance counts spawn_timer down from 30, and scene state 1 turns into 0 when it runs out.
// So 29 frames end still walking in and the thirtieth ends in play.
TEST(FoeStep, ThirtyEntranceFramesMarkTheFoeOnTwentyNineAndPutItInPlayOnTheLast) {
  FoeFight fight;
  const Slot foe = fight.add_foe(1, 500, 0);
  fight.scene.at(foe).state = 1;
  fight.states[foe].spawn_timer = 30;
  for (int frame = 1; frame <= 30; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_FALSE(enemy_motion::step(fight.cx, foe));
    EXPECT_EQ(fight.scene.at(foe).state, frame < 30 ? 1 : 0);
    // The mark is the frame's own: the motion clears it once it has read it.
    EXPECT_EQ(fight.scene.at(foe).event_mark, 0);
  }
  // The scripted AI notes the mark once a frame while step is running. That is the only way to see
  // it here, because step has cleared it again by the time it returns.
  ASSERT_EQ(fight.ai.marks.size(), 30u);
  EXPECT_EQ(std::count(fight.ai.marks.begin(), fight.ai.marks.end(), 1), 29);
  EXPECT_EQ(fight.ai.marks.back(), 0);
  EXPECT_EQ(fight.states[foe].spawn_timer, 0);
}

// The order is fixed: tracking comes before the decision and post_step after it. Setting
// think_select to 1 swaps only the middle call, think for think_leashed.
TEST(FoeStep, TheAiIsCalledInItsOrderAndLeashedWhenItThinksSo) {
  FoeFight fight;
  const Slot foe = fight.add_foe(1, 500, 0);
  enemy_motion::step(fight.cx, foe);
  EXPECT_EQ(fight.ai.calls, (std::vector<std::string>{"track 1", "think 1", "post_step 1"}));
  fight.ai.calls.clear();
  fight.states[foe].think_select = 1;
  enemy_motion::step(fight.cx, foe);
  EXPECT_EQ(fight.ai.calls, (std::vector<std::string>{"track 1", "think_leashed 1", "post_step 1"}));
}

TEST(FoeStep, TheAisRequestsAreDrainedAfterEachCall) {
  FoeFight fight;
  const Slot foe = fight.add_foe(1, 500, 0);
  // Keeps the condition note of each frame out of the sent events, so that the list can be
  // compared whole.
  fight.frame.show_conditions = 0;
  // A hit that marks the player, a world event, the list's end and one never read.
  fight.ai.script = [](FoeMotionCx& cx, Slot) {
    enemy_motion::push(cx, FoeEvent{.kind = 1, .flags = 1, .target = 0});
    enemy_motion::push(cx, FoeEvent{.kind = 3});
    enemy_motion::push(cx, FoeEvent{.kind = FoeEvent::kEnd});
    enemy_motion::push(cx, FoeEvent{.kind = 18});
  };
  enemy_motion::step(fight.cx, foe);
  // The hit was used up inside the step, which set the mark on slot 0, so it is not among the
  // events sent on.
  EXPECT_EQ(fight.scene.at(0).event_mark, 1);
  // Kind 3 goes out and the end marker stops the reading, so the 18 behind it is dropped; the
  // queue is emptied all the same and nothing is left for the next frame.
  EXPECT_EQ(fight.take_kinds(), (Kinds{3}));
  EXPECT_TRUE(fight.cx.events.empty());
}

// step returns true when the foe leaves. Standing down keeps it in the fight only if its body is
// neither downed (state 2) nor drained (gone set).
TEST(FoeStep, LeavingAndStandingDown) {
  struct Case {
    const char* name;
    std::uint16_t body;
    std::uint8_t stand_down, gone;
    bool leaves;
    Kinds kinds;
  } kCases[] = {
      {"a removed foe leaves at once", 3, 0, 0, true, {7}},
      {"standing down drops its conditions and stands", 0, 1, 0, false, {2}},
      {"a downed foe standing down leaves", 2, 1, 0, true, {2}},
      {"a drained foe standing down leaves", 0, 1, 1, true, {2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FoeFight fight;
    fight.frame.show_conditions = 0;
    const Slot foe = fight.add_foe(1, 500, 0);
    Chara& body = fight.scene.at(foe);
    body.state = c.body;
    body.cond_a_timer = 40;
    body.speed = f(0.5f);
    EnemyState& s = fight.states[foe];
    s.stand_down = c.stand_down;
    s.gone = c.gone;
    s.has_target = 1;
    s.heading = f(1.0f);
    s.course = f(2.0f);
    s.speed = f(7.0f);
    s.state = 3;
    s.clip_no = 7;
    s.clip_shown = 7;
    EXPECT_EQ(enemy_motion::step(fight.cx, foe), c.leaves);
    EXPECT_EQ(fight.take_kinds(), c.kinds);
    // Without standing down the conditions and the pose are not reset, so the checks below do not
    // apply to the removed foe.
    if (c.stand_down == 0) continue;
    EXPECT_EQ(body.cond_a_timer, 0);
    EXPECT_EQ(body.speed, ps2f::kOne);
    EXPECT_EQ(body.look, -1);
    // A foe that leaves has had its conditions dropped, but only one that stays is checked for
    // being put back to standing.
    if (c.leaves) continue;
    EXPECT_EQ(s.has_target, 0);
    // Course and aim both take the heading of 1.0, so the foe stops facing where it already faced
    // instead of turning on.
    EXPECT_EQ(s.course, f(1.0f));
    EXPECT_EQ(s.aim_heading, f(1.0f));
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.speed, 0u);
    // Clip 6 is the standing clip of state 0, and clip_shown goes back from 7 to 0.
    EXPECT_EQ(s.clip_no, 6);
    EXPECT_EQ(s.clip_shown, 0);
  }
}

// Row 129 opens the weaving race. With think_select set, the request to stand down is cleared
// rather than obeyed, the foe is put back on the lists it had been taken from, and the frame goes
// on to the AI as usual, with no event sent.
TEST(FoeStep, AWeavingFoeOfTheRunnersNeverStandsDownAndStaysListed) {
  FoeFight fight;
  fight.frame.show_conditions = 0;
  const Slot foe = fight.add_foe(129, 500, 0);
  fight.scene.delist(foe);
  fight.states[foe].stand_down = 1;
  fight.states[foe].think_select = 1;
  EXPECT_FALSE(enemy_motion::step(fight.cx, foe));
  EXPECT_EQ(fight.states[foe].stand_down, 0);
  EXPECT_TRUE(fight.scene.contains(foe));
  EXPECT_EQ(fight.ai.calls.front(), "track 1");
  EXPECT_EQ(fight.take_kinds(), Kinds{});
}

TEST(FoeStep, TheSuccessorOfADrainedRow) {
  FoeFight fight;
  struct Case {
    std::int32_t row;
    std::uint32_t flags;
    std::int32_t source;
    // With flag 0x20 the row itself picks the successor: 204 and 206 give 203, 193 and 195 give
    // 193. With 0x40 alone the source row does, 7 coming in 30 frames and 13 in 60, and a source
    // of -1 falls back to 13. With both flags set, source 7 is passed over, so 0x20 goes first.
    enemy_motion::Successor next;
  } kCases[] = {
      {204, 0x20, -1, {203, 30}}, {206, 0x20, -1, {203, 30}}, {193, 0x20, -1, {193, 60}},
      {195, 0x20, -1, {193, 60}}, {20, 0x40, 7, {7, 30}},     {20, 0x40, 13, {13, 60}},
      {20, 0x40, -1, {13, 60}},   {20, 0x60, 7, {13, 60}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.row << " " << c.flags << " " << c.source);
    CharaHead& head = fight.tables.enemies[static_cast<std::size_t>(c.row)].row.head;
    // Flags and source are both written for each case because row 20 comes up four times in the
    // same tables.
    head.flags = c.flags;
    head.kind_source = c.source;
    EXPECT_EQ(enemy_motion::successor_of(fight.tables, c.row), c.next);
  }
}

TEST(FoeStep, ADrainedFoeLeavesTheListsOnceAndAsksForItsSuccessor) {
  FoeFight fight;
  fight.frame.show_conditions = 0;
  const Slot foe = fight.add_foe(204, 500, -250);
  Chara& body = fight.scene.at(foe);
  // This flag is what marks the foe as drained for the next step.
  body.react_flags = 4;
  body.poison_timer = 300;
  fight.states[foe].body_angles = {0, 0, f(0.5f), 0};
  EXPECT_TRUE(enemy_motion::step(fight.cx, foe));
  // The order is part of the check: the defeat, the conditions dropped, the lists left, then the
  // request for a successor at the foe's own place, where 0x43fa0000 is 500 and 0xc37a0000 is
  // -250.
  ASSERT_EQ(fight.sent.size(), 4u);
  EXPECT_EQ(testkit::describe(fight.sent[0]), "defeat row=204");
  EXPECT_EQ(fight.sent[1].kind, 2);
  EXPECT_EQ(fight.sent[2].kind, 3);
  EXPECT_EQ(testkit::describe(fight.sent[3]), "successor row=203 frames=30 at=(0x43fa0000,0xc37a0000)");
  // The successor's facing comes from the third body angle, not from the foe's heading.
  EXPECT_EQ(fight.sent[3].vectors[1].z, f(0.5f));
  EXPECT_FALSE(fight.scene.contains(foe));
  EXPECT_EQ(fight.states[foe].gone, 1);
  EXPECT_EQ(body.poison_timer, 0);
  // The AI decides nothing for a drained foe, and the lists are left once.
  EXPECT_EQ(fight.ai.calls, (std::vector<std::string>{"track 1"}));
  fight.sent.clear();
  EXPECT_TRUE(enemy_motion::step(fight.cx, foe));
  // Stepped again, the foe sends its defeat (5), its conditions (2) and its request (8) once more;
  // only the leaving of the lists (3) is held to one time by gone. The caller therefore has to
  // take the foe out when step first returns true.
  EXPECT_EQ(fight.take_kinds(), (Kinds{5, 2, 8}));
}

TEST(FoeStepDeathTest, AFoeWithoutItsStateStops) {
  FoeFight fight;
  const Slot foe = fight.add_foe(1, 500, 0);
  fight.states[foe] = EnemyState{};
  // A death test runs its statement in a child process, so the fight here is unchanged for the
  // second check. An emptied entry and a slot past the list stop with the same message.
  EXPECT_DEATH(enemy_motion::step(fight.cx, foe), "an enemy's state");
  EXPECT_DEATH(enemy_motion::step(fight.cx, 9), "an enemy's state");
}

TEST(FoeStepDeathTest, ADrainedRowPastTheEntriesStops) {
  FoeFight fight;
  const Slot foe = fight.add_foe(1, 500, 0);
  // The row is changed only after add_foe, so the foe is built from a valid row and the bad number
  // is first met in the step. The list has 303 entries, so 400 is well past its end.
  fight.states[foe].row = 400;
  fight.scene.at(foe).react_flags = 4;
  EXPECT_DEATH(enemy_motion::step(fight.cx, foe), "index 400 out of range for a list of 303");
}

// Nearly every field gets a value of its own, with negative and very large words among them, so a
// field lost or swapped on the way through the command and back breaks the equality.
TEST(FoeEvents, APostedFoeEventCarriesItsWholeRecord) {
  FoeEvent e{.kind = 23, .flags = 1, .target = 4, .row = 77, .frames = 60};
  e.vectors = {testkit::point(1, 2, 3), testkit::point(4, 5), testkit::point(6, 7), testkit::point(8, 9),
               testkit::point(10, 11)};
  e.words = {-1, 2, 3, 0x7FFFFFFF, -5, 6};
  e.real = f(2.5f);
  e.name = "eet1DustInfo";
  const PostedCommand c = enemy_motion::foe_command(e);
  // Foe events are told apart from other commands by the base kFoeCommand added to their kind, and
  // foe_event_of has to undo it.
  EXPECT_EQ(c.head.kind, enemy_motion::kFoeCommand + 23);
  EXPECT_EQ(enemy_motion::foe_event_of(c), e);
  // A note goes as the world's own note command.
  const FoeEvent note{.kind = 0, .note = note::DispCondition{Who::chara(3)}};
  const PostedCommand n = enemy_motion::foe_command(note);
  EXPECT_EQ(n.head.kind, 0);
  EXPECT_EQ(n.note, std::optional<BattleNote>(note.note));
  EXPECT_EQ(enemy_motion::foe_event_of(n), note);
}

// The foe's own entry gives the key and the cell, the event gives the rest: the position from its
// first vector, the tilt from the x and y of the second and the heading from its z.
TEST(FoeEvents, ASuccessorStandsWhereTheFoeStoodInItsAreasKey) {
  EnemyState own;
  own.placement.key = {1, 7, 0, 0};
  own.placement.cell = {3, 4};
  own.placement.save_bit = 12;
  FoeEvent e{.kind = 8, .row = 203, .frames = 30};
  e.vectors[0] = testkit::point(100, 200, 5);
  e.vectors[1] = {f(0.1f), f(0.2f), f(0.3f), 0};
  const enemy_motion::Event out = enemy_motion::entry_event(e, own, FrameInfo::defaults());
  EXPECT_EQ(out.kind, 8);
  EXPECT_EQ(out.value, 30);
  EXPECT_EQ(out.placement.kind, 203);
  EXPECT_EQ(out.placement.mode, 0);
  // The save bit of the old foe, 12, is not handed on; the successor gets -1.
  EXPECT_EQ(out.placement.save_bit, -1);
  EXPECT_EQ(out.placement.position, testkit::point(100, 200, 5));
  EXPECT_EQ(out.placement.tilt, (std::array<std::uint32_t, 2>{f(0.1f), f(0.2f)}));
  EXPECT_EQ(out.placement.heading, f(0.3f));
  EXPECT_EQ(out.placement.key, own.placement.key);
  EXPECT_EQ(out.placement.cell, own.placement.cell);
  // A defeat, kind 5, carries its row as foe_kind and not in the placement.
  EXPECT_EQ(enemy_motion::entry_event(FoeEvent{.kind = 5, .row = 9}, own, FrameInfo::defaults()).foe_kind, 9);
}

TEST(FoeFrameInTheWrapper, ADrainedFoeIsReplacedByItsSuccessorWalkingIn) {
  testkit::EntryArea a;
  testkit::ScriptedAi ai;
  BattleEntryObject hooks(a.hooks, enemy_motion::FoeFrame{.ai = &ai});
  const Slot foe = entry::spawn_foe(a.chains, a.cx, a.hooks, a.at(0, 0, 0, 204));
  // Forgets the events of the spawn itself, so that the last one seen below comes from the steps.
  a.cx.events.clear();
  // Puts the foe in play at once instead of running through its entrance.
  a.scene.at(foe).state = 0;
  // A quiet frame first: the foe stays and its state is back in the list.
  EXPECT_FALSE(hooks.step_foe(a.chains, a.cx, foe));
  EXPECT_TRUE(a.states[foe].present());
  // One quiet frame makes exactly three AI calls: track, think and post_step.
  EXPECT_EQ(ai.calls.size(), 3u);
  a.scene.at(foe).react_flags = 4;
  const std::size_t slots = a.scene.slot_count();
  EXPECT_TRUE(hooks.step_foe(a.chains, a.cx, foe));
  ASSERT_EQ(a.scene.slot_count(), slots + 1);
  // The successor is added at the end, so its slot equals the count taken before the step. The
  // drained foe's slot is not used again.
  const Slot next = slots;
  EXPECT_EQ(a.states[next].row, 203);
  EXPECT_EQ(a.states[next].spawn_timer, 30);
  EXPECT_EQ(a.states[next].summon, 30);
  EXPECT_EQ(a.scene.at(next).state, 1);
  EXPECT_EQ(a.event_kinds().back(), 17);
  // The defeat is counted for row 204, the foe that was drained, and not for the 203 that follows
  // it.
  EXPECT_EQ(entry_save::defeats(a.save, a.tables, 204), 1);
  // The world heard of the conditions shown each frame, of the foe's conditions going
  // and of its leaving the lists.
  const std::string at = "post " + std::to_string(foe);
  // One post of kind 0 for each of the two frames, then 258 and 259, which are foe kinds 2 and 3
  // on a base of 256. The defeat and the successor are not posted; they show up as the saved count
  // and the new slot.
  EXPECT_EQ(a.world.lines("post "), (std::vector<std::string>{at + " 0", at + " 0", at + " 258", at + " 259"}));
}

}  // namespace enemy_step_test
}  // namespace tovel::battle

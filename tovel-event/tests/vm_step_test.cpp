// The event machine's passes: which events start, which blocks run and are recorded, the
// pass protocol with the scene, the restart and the companion time.
#include <gtest/gtest.h>

#include "vm_driver.h"

namespace tovel::event {
namespace step_cases {

using test::block;
using test::cond;
using test::event;
using test::ins;
using test::VmDriver;

using test::kDone;
using test::kEnded;

// Writes straight to the save, as if the event had run earlier; no script or pass is involved.
void set_word(VmDriver& d, std::uint32_t n, std::uint64_t w) { state::set_event_word(d.host.save, n, w); }

// Steps until the machine has scanned once at the given phase.
void play(VmDriver& d, std::int32_t phase, int frames = 2) {
  // With a new machine the first step only goes from Idle to PassStart and the second makes the
  // pass, which is why two frames are the default. The phase has to be set first, since at -1 no
  // pass is made.
  d.vm.state.phase = phase;
  d.run(frames);
}

TEST(EventVm, StoppedMachineReadsNoEventWord) {
  // An event whose only block would end it: with phase -1 it never runs.
  VmDriver d({event(52, {block({ins(0, {-1})})})}, 0);
  d.vm.state.operated = 1, d.vm.state.operate_now = 4, d.vm.state.area_code_now = {1, 2, 3};
  for (int k = 0; k < 6; ++k) {
    d.step();
    EXPECT_EQ(d.vm.state.operated, 0u);
    EXPECT_EQ(d.vm.state.operate_now, -1);
    // Set again after each step, so that every step has to clear it and not just the first.
    d.vm.state.operated = 1;
  }
  EXPECT_EQ(d.word(52), 0u);
  EXPECT_EQ(d.vm.cursor.mode, VmMode::PassStart);
  for (const std::string& line : d.host.lines) EXPECT_NE(line, "play_pass_done");
}

TEST(EventVm, EventsOutsideTheVolumesRangesNeverStart) {
  // The volume field counts from zero while the names count from one: volume 4 is 3. Each script
  // ends its own event, so the ended bit tells whether it started.
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::uint16_t number;
    bool starts;
  } kCases[] = {
      {"volume 4, event 120", 3, 120, false}, {"volume 4, event 310", 3, 310, true},
      {"volume 1, event 10", 0, 10, true},    {"volume 2, event 10", 1, 10, false},
      {"volume 3, event 210", 2, 210, true},  {"volume 1, event 499", 0, 499, true},
      {"volume 2, event 120", 1, 120, true},  {"volume 3, event 120", 2, 120, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({event(c.number, {block({ins(0, {-1})})})}, c.volume);
    play(d, 5, 3);
    EXPECT_EQ((d.word(c.number) & kEnded) != 0, c.starts);
  }
}

TEST(EventVm, EmptyBlockIsRecordedAndItsEventStartsAgain) {
  VmDriver d({event(52, {block({})}), event(53, {block({ins(1, {5})})})}, 0);
  d.vm.trace.emplace();
  play(d, 5, 2);
  EXPECT_EQ(d.word(52), 1u);
  // Bit 0 records the block itself and bit 5 comes from its set_block, so the word is 0x21.
  EXPECT_EQ(d.word(53), 1u | (1u << 5)) << "the scan went on after event 52 in the same step";
  d.run(2);
  // Started again, but its recorded block is passed over.
  const auto records = d.vm.trace->records();
  int begun = 0;
  for (const TraceRecord& r : records) begun += r.kind == TraceRecord::Kind::BlockBegun;
  // One for each event: the later passes find both blocks recorded and begin nothing.
  EXPECT_EQ(begun, 2);
  // Three passes and two blocks, five records in all.
  EXPECT_EQ(records.size(), 3u + 2u) << "a pass in each of frames 2 to 4";
}

TEST(EventVm, BlocksPastSixtyOneNeverRun) {
  std::vector<ScriptBlock> blocks;
  // Bit numbers wrap at 64, so 70 clears bit 6.
  for (int b = 0; b < 70; ++b) blocks.push_back(block({ins(2, {70})}));  // clear bit 6: harmless
  // Were block 63 to run, it would end the event, so a clear ended bit proves that it was never
  // reached. The ended flag is itself bit 63 of the word, which a record of this block would
  // collide with.
  blocks[63] = block({ins(0, {-1})});
  VmDriver d({event(52, blocks)}, 0);
  play(d, 5, 2);
  EXPECT_EQ(d.word(52) & kEnded, 0u);
  // Blocks 0 to 61 ran; block 6 cleared its own bit and each later block cleared bit 6 again.
  EXPECT_EQ(d.word(52), ((std::uint64_t{1} << 62) - 1) & ~(std::uint64_t{1} << 6));
}

TEST(EventVm, RepeatableBlockRunsInEveryPass) {
  VmDriver d({event(52, {block({ins(3), ins(1, {20})})})}, 0);
  play(d, 5, 2);
  // Bit 0 is missing because a repeatable block is not recorded; only its set_block shows.
  EXPECT_EQ(d.word(52), 1u << 20);
  // Bit 20 is already set, so it is cleared here: it can come back only if the block runs once
  // more.
  set_word(d, 52, 0);
  d.run(2);
  EXPECT_EQ(d.word(52), 1u << 20) << "ran again";
}

// The gate is worked out from the done flags of other events. With 203 done it is mode 2 and only
// 406 and 411 start; with 308 done as well it is mode 1 and all five start. Event 100 alone closes
// it and 101 opens it again. The parody flag closes it even where 203 would give mode 2.
TEST(EventVm, CommonEventsFollowTheirGate) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> done;
    bool parody;
    std::vector<std::uint16_t> started;
  } kCases[] = {
      {"mode 2 passes over 407 to 410", {203}, false, {406, 411}},
      {"the parody flag stops them", {203}, true, {}},
      {"mode 1", {}, false, {406, 407, 408, 410, 411}},
      {"mode 0 from event 100", {100}, false, {}},
      {"mode 1 again once 101 is done", {100, 101}, false, {406, 407, 408, 410, 411}},
      {"mode 0 while 200 is done and 203 not", {200}, false, {}},
      {"308 done turns mode 2 back to mode 1", {203, 308}, false, {406, 407, 408, 410, 411}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ScriptEvent> events;
    // Each event ends itself in its first block, so the ended bit serves as the sign that it
    // started.
    for (std::uint16_t n : {406, 407, 408, 410, 411}) events.push_back(event(n, {block({ins(0, {-1})})}));
    VmDriver d(events, 1);
    for (std::uint32_t n : c.done) set_word(d, n, kDone);
    d.host.save.set_u8(33835, c.parody ? 1 : 0);
    play(d, 5, 2);
    std::vector<std::uint16_t> started;
    for (std::uint16_t n : {406, 407, 408, 410, 411}) {
      if (d.word(n) & kEnded) started.push_back(n);
    }
    EXPECT_EQ(started, c.started);
  }
}

// The scene sets an even phase and the machine answers with the next number once its pass is made:
// 0 gives 1, 2 gives 3, 4 gives 5. After an answer of 1 it stays in PassDone until the scene
// changes the phase.
TEST(EventVm, PassProtocolAnswersTheScene) {
  VmDriver d({}, 0);
  d.vm.state.phase = 0;
  d.step();  // Idle -> PassStart
  d.step();  // the pass at 0
  EXPECT_EQ(d.vm.state.phase, 1);
  EXPECT_EQ(d.vm.cursor.mode, VmMode::PassDone);
  d.run(3);
  EXPECT_EQ(d.vm.state.phase, 1) << "waits for the scene";
  d.vm.state.phase = 2;
  // Leaving PassDone takes a step of its own; the pass at phase 2 is made in the step after it.
  d.step();
  EXPECT_EQ(d.vm.cursor.mode, VmMode::PassStart);
  d.step();
  EXPECT_EQ(d.vm.state.phase, 3);
  d.vm.state.phase = 4;
  d.run(6);
  EXPECT_EQ(d.vm.state.phase, 5);
  // Six frames at phases 4 and 5 report to the host once, although passes go on at 5.
  EXPECT_EQ(std::ranges::count(d.host.lines, std::string("play_pass_done")), 1);
}

TEST(EventVm, RestartCopiesEndedIntoDoneBelowFourHundredFifty) {
  VmDriver d({event(60, {block({ins(0, {-1})})}, {cond(0, {30})})}, 0);
  // Ended but not yet done: the condition on event 60 looks at the done flag, which only the
  // restart sets. Event 460 is there to show that numbers from 450 up keep just the ended flag.
  set_word(d, 30, kEnded);
  set_word(d, 460, kEnded);
  play(d, 5, 2);
  EXPECT_EQ(d.word(60), 0u) << "event_done 30 waits for the restart";
  d.vm.restart(d.host);
  EXPECT_EQ(d.word(30), kEnded | kDone);
  EXPECT_EQ(d.word(460), kEnded);
  EXPECT_EQ(d.vm.state.phase, -1);
  EXPECT_EQ(d.host.lines.back(), "clear_gate_murk");
  // The restart left the phase at -1, so it has to be set again before event 60 can start.
  play(d, 5, 2);
  EXPECT_NE(d.word(60) & kEnded, 0u);
}

TEST(EventVm, TraceRecordsPassesAndBlocksWithTheirFrames) {
  // Blocks 1 and 2 wait on conditions that never hold; block 3 follows block 0.
  VmDriver d({event(52, {block({ins(4, {0})}), block({}, {cond(3, {9})}), block({}, {cond(3, {9})}),
                         block({})})},
             0);
  d.vm.trace.emplace();
  d.vm.state.phase = 5;
  d.run(4);
  // The last number is the frame. The wait in block 0 holds the machine until the next frame even
  // with a count of 0, so block 3 begins in frame 3 and the next pass comes in frame 4. Blocks
  // whose conditions fail leave no record.
  const std::vector<TraceRecord> want = {
      {TraceRecord::Kind::PassBegun, 5, 0, 0, 2},
      {TraceRecord::Kind::BlockBegun, 0, 52, 0, 2},
      {TraceRecord::Kind::BlockBegun, 0, 52, 3, 3},
      {TraceRecord::Kind::PassBegun, 5, 0, 0, 4},
  };
  EXPECT_EQ(d.vm.trace->records(), want);
}

TEST(EventVm, TraceKeepsItsLastRecords) {
  VmDriver d({}, 0);
  d.vm.trace.emplace();
  d.vm.state.phase = 5;
  d.run(5000);  // a pass in every frame from the second on
  const auto records = d.vm.trace->records();
  ASSERT_EQ(records.size(), TraceLog::kCapacity);
  EXPECT_EQ(records.back().frame, 5000u);
  // With no events each pass adds one record, so the kept records are the last consecutive frames
  // up to 5000.
  EXPECT_EQ(records.front().frame, 5000u - (TraceLog::kCapacity - 1));
}

TEST(EventVm, CompanionTimeAndFriendship) {
  // Each pass adds the rate to the time of the members in the second and third slots, and the
  // first slot gets nothing. From 7558 a rate of 2 reaches the mark at 7560 and friendship rises
  // by 1. At rate 0 the time already stands on the mark, but nothing is added and so no point is
  // given. The capped row would come to 215999941 and is held at 215999940.
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> party;
    std::int32_t rate;
    std::uint32_t time_before;
    std::uint32_t time_after;
    std::uint16_t friendship_after;
  } kCases[] = {
      {"capped", {0, 3, -1}, 2, 215999939, 215999940, 0},
      {"a mark of 7560", {0, 3, -1}, 2, 7558, 7560, 1},
      {"member 0 gets nothing", {3, 0, -1}, 2, 100, 100, 0},
      {"an empty slot gets nothing", {3, -1, -1}, 2, 100, 100, 0},
      {"the third slot counts", {0, -1, 3}, 1, 7559, 7560, 1},
      {"rate 0 stays off the mark", {0, 3, -1}, 0, 7560, 7560, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({}, 0);
    d.host.members.slots = c.party;
    d.host.rate = c.rate;
    // One four-byte counter for each member, found by the member's number; 3 is the member under
    // test in every row.
    d.host.save.set_u32(29620 + 4 * 3, c.time_before);
    d.vm.state.phase = 5;
    d.run(2);  // one pass
    EXPECT_EQ(d.host.save.u32_at(29620 + 4 * 3), c.time_after);
    EXPECT_EQ(state::member_points(d.host.save, 3), c.friendship_after);
  }
}

TEST(EventVm, CompanionTimeStopsForGameOverAndHeldTime) {
  for (const bool over : {true, false}) {
    VmDriver d({event(52, {block({ins(0, {-1})})})}, 0);
    d.host.members.slots = {0, 3, -1};
    d.host.rate = 2;
    d.host.over = over;
    // Exactly one of the two stops is active in each round: held time blocks the counter but lets
    // the event run, while a game over blocks both.
    d.host.held = !over;
    play(d, 5, 2);
    EXPECT_EQ(d.host.save.u32_at(29620 + 12), 0u);
    EXPECT_EQ(d.word(52) != 0, !over) << "a game over ends the step before the scan";
  }
}

TEST(EventVm, LateMembersKeepTheirTimeInTheLateTable) {
  VmDriver d({}, 0);
  d.host.members.slots = {0, 19, -1};
  d.host.rate = 2;
  play(d, 5, 2);
  // The late table is also indexed by the full member number, 19, and not by a place counted from
  // the first late member. One pass at rate 2 leaves 2.
  EXPECT_EQ(d.host.save.u32_at(35204 + 4 * 19), 2u);
}

}  // namespace step_cases
}  // namespace tovel::event

namespace tovel::event {
namespace work_state_cases {

using test::VmDriver;

TEST(EventVmWork, PositionsAndSetPointsAreFoundByNumber) {
  VmDriver d({}, 0);
  // The numbers run 0 to 7 twice and then 0 again. Slot 15 therefore holds 7, and a seventeenth
  // store that replaced it would leave 0 there. Number 3 sits in slots 3 and 11.
  for (std::int32_t k = 0; k < 17; ++k) d.vm.store_position(1, 2, k % 8, 10, 20, 30, 40);
  const EventState& s = d.vm.state;
  EXPECT_EQ(s.positions[15].posnum, 7) << "sixteen slots, the seventeenth store ignored";
  const PositionSlot* p = s.position(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, &s.positions[3]) << "the first slot with the number";
  EXPECT_EQ(*p, (PositionSlot{10, 20, 30, 0x3F800000u, 3, 40, 1, 2}));
  EXPECT_EQ(s.position(-1), nullptr) << "a free slot's number is never found";
  EXPECT_EQ(s.position(9), nullptr);

  d.vm.state.set_points[4] = {12, 5, 6};
  d.vm.state.set_points[9] = {12, 7, 8};
  // Slots 4 and 9 share the number 12, and the lower slot wins.
  EXPECT_EQ(d.vm.state.set_point_room(12), (RoomPoint{5, 6}));
  EXPECT_EQ(d.vm.state.set_point_room(-1), std::nullopt);
  d.vm.reset_state();
  EXPECT_EQ(d.vm.state, EventState{});
  // Checked by value as well, because comparing with EventState{} alone would not notice a changed
  // default.
  EXPECT_EQ(d.vm.state.phase, -1);
  EXPECT_EQ(d.vm.state.area_code_now, (std::array<std::int16_t, 3>{-1, -1, -1}));
}

TEST(EventVmWork, ANewMachineIsIdleWithNothingKept) {
  VmDriver d({}, 2);
  EXPECT_EQ(d.vm.cursor.mode, VmMode::Idle);
  EXPECT_EQ(d.vm.frame, 0u);
  EXPECT_TRUE(d.vm.problems.empty());
  // Nothing is traced until a caller puts a log in place, so a test that reads records has to do
  // that before it steps.
  EXPECT_FALSE(d.vm.trace.has_value());
  EXPECT_EQ(d.vm.state.current_settings, BlockSettings{});
  // The budget has this floor even with no scripts loaded.
  EXPECT_GE(d.vm.step_budget(), 1000u);
}

}  // namespace work_state_cases
}  // namespace tovel::event

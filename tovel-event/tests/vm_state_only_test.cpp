// Events applied to the save image without being played: one event state-only, the
// new-game carry-over of the earlier volumes and a story start's events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tovel/event/vm/state_only.h"
#include "vm_diff.h"
#include "vm_driver.h"
#include "vm_input.h"

namespace tovel::event {
namespace state_only_cases {

using test::block;
using test::event;
using test::ins;
using test::save_diff;
using test::VmDriver;

// A difference reads offset:old>new in hex. Event words are eight bytes each from 21752, so event
// 5 is at 21792 and the top byte of event 62 at 22255.
TEST(EventStateOnly, CarryEarlierVolumes) {
  // Event 120 clears the crisis flag, so it stays clear only when the flag was set before
  // it ran; event 30 is done already and event 250 lies past the carried ranges.
  const std::vector<ScriptEvent> events = {
      event(5, {block({ins(137, {1, 7})})}),
      event(30, {block({ins(138, {2, 1})})}),
      event(120, {block({ins(115, {0})})}),
      event(249, {block({ins(138, {1, 1})})}),
      event(250, {block({ins(138, {1, 100})})}),
  };
  // For volume 4, event 5 sets the byte at 25849 to 7 and event 249 adds 1, giving 08; event 250
  // would have added 100. The byte at 33834 ends one below the volume number. Volumes 0 and 5 lie
  // outside the carried range and change nothing.
  struct Case {
    std::uint8_t volume;
    const char* diff;
  } kCases[] = {
      {1, "21759:00>40"},
      {2, "21792:00>01 22255:00>40 22559:00>40 25849:00>07 33834:00>01"},
      {3, "21792:00>01 22255:00>40 22712:00>01 23063:00>40 23359:00>40 25849:00>07 33834:00>02"},
      {4, "21792:00>01 22255:00>40 22712:00>01 23063:00>40 23744:00>01 23863:00>40 24159:00>40 25849:00>08 "
          "33834:00>03"},
      {0, ""},
      {5, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.volume);
    VmDriver d(events, 3);
    // Marked before the snapshot, so event 30's word stays out of the difference and only a
    // wrongly repeated run of its block would show.
    state::set_event_word(d.host.save, 30, test::kEnded);
    const SaveData before = d.host.save;
    d.vm.carry_earlier_volumes(c.volume, d.host);
    EXPECT_EQ(save_diff(before, d.host.save), c.diff);
    EXPECT_EQ(d.vm.state.block_running, 0);
    EXPECT_EQ(d.vm.cursor, WalkCursor{}) << "the walk is not touched";
  }
}

// The carry-over marks its events and sets the crisis flag at 26482 whether or not a script
// exists. In the table above that flag is missing from the volume 4 row because event 120 cleared
// it again.
TEST(EventStateOnly, CarryOverWithNoScriptsMarksTheRows) {
  VmDriver d({}, 3);
  const SaveData before = d.host.save;
  d.vm.carry_earlier_volumes(4, d.host);
  EXPECT_EQ(save_diff(before, d.host.save),
            "22255:00>40 23063:00>40 23863:00>40 24159:00>40 26482:00>01 33834:00>03");
}

// Every row runs event 52 (word at 22168) once by both state-only operations.
TEST(EventStateOnly, BlocksRunOnceAndAreMarked) {
  // Each block adds 1 to the byte at 25849, which therefore counts the blocks that ran: 3e is 62.
  // The word agrees, with seven full bytes and six bits more, 56 + 6.
  std::vector<ScriptBlock> seventy;
  for (int k = 0; k < 70; ++k) seventy.push_back(block({ins(138, {1, 1})}));
  // Ending the event does not cut the run short here: in the first row all three blocks are
  // recorded (07), the ended bit is set (80 in the top byte) and block 1 still does its write. A
  // repeatable block does its work but leaves its own bit clear, hence 02 in the second row.
  struct Case {
    const char* name;
    std::vector<ScriptBlock> blocks;
    const char* diff;
    std::size_t problems = 0;
  } kCases[] = {
      {"end_event -1 in the first of three blocks", {block({ins(0, {-1})}), block({ins(137, {1, 1})}), block({})},
       "22168:00>07 22175:00>80 25849:00>01"},
      {"repeatable and empty blocks", {block({ins(3), ins(137, {1, 1})}), block({})}, "22168:00>02 25849:00>01"},
      {"set_block 40", {block({ins(1, {40})})}, "22168:00>01", 1},
      {"set_block -1 in block 2", {block({}), block({}), block({ins(3), ins(1, {-1})})}, "22168:00>03"},
      {"sixty-two blocks at most", seventy, "22168:00>ff 22169:00>ff 22170:00>ff 22171:00>ff 22172:00>ff "
                                            "22173:00>ff 22174:00>ff 22175:00>3f 25849:00>3e"},
      {"presentation does nothing", {block({ins(5, {0}), ins(21, {1, 2, 3}), ins(100, {1, 2, 3, 4, 5, 6}), ins(147)})},
       "22168:00>01"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<ScriptEvent> events = {event(52, c.blocks)};
    VmDriver d(events, 0);
    const SaveData before = d.host.save;
    d.vm.run_state_only(d.host, 52);
    EXPECT_EQ(save_diff(before, d.host.save), c.diff);
    EXPECT_TRUE(d.take_lines().empty()) << "the host is asked for nothing";
    ASSERT_EQ(d.vm.problems.size(), c.problems);
    if (c.problems) {
      EXPECT_EQ(d.vm.problems[0], (Problem{"set_block with a bit of 30 or more stores to address 0", 52, 0}));
    }

    // The second way in needs no host, only a save and the area table. Its result is compared with
    // the driver's snapshot, which works because the driver's save also starts zeroed.
    SaveData save = SaveData::zeroed();
    const StoryAreaTable areas;
    EventVm vm(std::make_shared<const ScriptSet>(events, 0));
    vm.apply_event_state(52, StoryContext{save, areas});
    EXPECT_EQ(save_diff(before, save), c.diff) << "applied at a story start";
    EXPECT_EQ(vm.problems.size(), c.problems);
  }
}

TEST(EventStateOnly, DoneAndMissingEventsArePassedOver) {
  const std::vector<ScriptEvent> events = {event(52, {block({ins(137, {1, 1})})})};
  // Either flag alone is enough to pass the event over. Events 53 and 600 have no script in the
  // set, and asking for them must change nothing as well.
  for (std::uint64_t word : {test::kEnded, test::kDone}) {
    VmDriver d(events, 0);
    state::set_event_word(d.host.save, 52, word);
    const SaveData before = d.host.save;
    d.vm.run_state_only(d.host, 52);
    d.vm.run_state_only(d.host, 53);
    d.vm.run_state_only(d.host, 600);
    EXPECT_EQ(save_diff(before, d.host.save), "");
  }
}

TEST(EventStateOnly, StoryStartEvents) {
  // Both area records carry one of item 7, so the virus_core rows can show whether the key items
  // are taken.
  const auto entry = [](std::int32_t kind, std::int32_t server) {
    StoryAreaRecord r;
    r.kind = kind;
    r.entry.server = server;
    r.entry.key_items[0] = {7, 1};
    return r;
  };
  // The byte at 22952 is the start of event 150's word, so 00>01 there says that block 0 ran and
  // was recorded, even where the command itself wrote nothing. The gate and core marks are single
  // bits numbered by the argument: 13 is bit 5 of the second byte (20), 14 is bit 6 (40).
  struct Case {
    const char* name;
    std::uint32_t event;
    ScriptInstruction instruction;
    std::uint8_t clear_count;
    const char* diff;  // event 150's block bit among it
  } kCases[] = {
      {"mail_vol in event 150, clear count 2", 150, ins(108, {12}), 2, "22952:00>01"},
      {"mail_vol in event 150, clear count 1", 150, ins(108, {12}), 1, "8816:00>04 22952:00>01"},
      {"gate_mark with server 7", 150, ins(90, {12}), 0, "22952:00>01"},
      {"gate_mark of a kind 2 record counts as list 0", 150, ins(90, {13}), 0, "20553:00>20 22952:00>01"},
      {"gate_mark without a record", 150, ins(90, {14}), 0, "20553:00>40 22952:00>01"},
      {"virus_core takes the key items", 150, ins(124, {12}), 0, "3331:02>01 22952:00>01 26057:00>10"},
      {"virus_core of a kind 2 record", 150, ins(124, {13}), 0, "22952:00>01 26057:00>20"},
      {"save_party", 150, ins(87), 0, "22952:00>01"},
      {"clear_count", 150, ins(147), 0, "22952:00>01"},
      {"item_add_menu", 150, ins(93, {0, 15, 7, 1}), 0, "3331:02>03 22952:00>01"},
      {"bbs_post7", 150, ins(106, {2, 5}), 0, "10569:00>03 22952:00>01"},
      {"moggle_mail", 150, ins(167), 0, "22952:00>01"},
      {"ending_kanji", 150, ins(168), 0, "22952:00>01"},
  };
  // Area 14 is left out on purpose, for the row that marks a gate without a record.
  const StoryAreaTable areas = {{12, entry(0, 7)}, {13, entry(2, 7)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    save.set_u8(33834, c.clear_count);
    // Item 7's count starts at 2 so that both directions show: virus_core takes it to 1 and
    // item_add_menu to 3.
    save.set_u8(3331, 2);
    const SaveData before = save;
    EventVm vm(std::make_shared<const ScriptSet>(std::vector{event(static_cast<std::uint16_t>(c.event), {block({c.instruction})})}, 1));
    vm.apply_event_state(c.event, StoryContext{save, areas});
    EXPECT_EQ(save_diff(before, save), c.diff);
  }
}

// A volume-4 new game over a small fixed script set that writes through every family that
// reaches the save image; the diff is kept as a checked golden file.
TEST(EventStateOnly, VolumeFourNewGameGolden) {
  // Event 250 lies past what volume 4 carries over, so its write must not reach the result.
  const std::vector<ScriptEvent> events = {
      event(0, {block({ins(78, {3}), ins(80, {3}), ins(83), ins(85, {5})}),
                block({ins(92, {0, 15, 9, 4}), ins(95, {0, 500}), ins(125, {2}), ins(154, {2})})}),
      event(10, {block({ins(137, {5, 9}), ins(139, {6, 1}), ins(141, {2, 3}), ins(148, {1, 20})}),
                 block({ins(3), ins(128, {1, 2, 3, 4}), ins(140, {33})})}),
      event(49, {block({ins(102, {4}), ins(103, {40}), ins(104, {0, 1}), ins(107, {5}), ins(111, {6})})}),
      event(100, {block({ins(166, {2, 3}), ins(108, {6}), ins(0, {-2})}), block({ins(138, {5, 1})})}),
      event(149, {block({ins(90, {12}), ins(126), ins(1, {5})})}),
      event(200, {block({ins(115, {0}), ins(84), ins(147), ins(87)})}),
      event(250, {block({ins(137, {7, 7})})}),
  };
  // Every call builds a new driver, so the second run shares no save or machine state with the
  // first.
  const auto run = [&] {
    VmDriver d(events, 3);
    const SaveData before = d.host.save;
    d.vm.carry_earlier_volumes(4, d.host);
    std::string out = save_diff(before, d.host.save);
    // One changed byte to a line, so that a change in the golden file can be read byte by byte.
    for (char& ch : out) ch = ch == ' ' ? '\n' : ch;
    return out + "\n";
  };
  const std::string first = run();
  EXPECT_EQ(run(), first) << "the same on a second run";
  const char* path = TOVEL_SOURCE_ROOT "/tovel-event/tests/golden/carry_volume_4.txt";
  // Written before it is read, so a run with the variable set compares the file with the result it
  // has just stored. Look over the file's changes before keeping them, since that run cannot fail
  // on the contents.
  if (std::getenv("TOVEL_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << first;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(first, golden.str());
}

TEST(EventStateOnly, EverySeedRunsStateOnlyTheSameTwice) {
  // Taken by value because the loop switches the input to state-only.
  for (auto s : test::seed_inputs()) {
    SCOPED_TRACE(s.name);
    s.input.state_only = true;
    const std::uint64_t first = test::run_state_only_input(s.input);
    EXPECT_EQ(test::run_state_only_input(s.input), first);
  }
}

}  // namespace state_only_cases
}  // namespace tovel::event

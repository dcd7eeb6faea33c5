// The executor's flow and block instructions, and the message, announcement and task
// instructions call by call: what each call asks of the host and when it is done.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "vm_driver.h"

namespace tovel::event {
namespace exec_cases {

using test::block;
using test::event;
using test::ins;
using test::kDone;
using test::kEnded;
using test::VmDriver;

// The expected host lines spell this number out as "event=52", so changing it means changing those
// strings too.
constexpr std::uint32_t kEvent = 52;

// Records one instruction run to its end. Each line carries the number of the call that produced
// it, counted from 1, so a test can pin timing as well as order.
struct Timeline {
  int calls = -1;  // the call that answered done; -1 when none did within the limit
  std::vector<std::string> lines;
};

// Drives a single instruction by calling execute until it stops asking to stay. This bypasses the
// block loop, so the call count belongs to the instruction alone. Mode 2 is the normal
// frame-by-frame run, and mode 1 applies the effect at once.
Timeline run_instruction(VmDriver& d, const ScriptInstruction& i, std::uint64_t block_index = 0, int mode = 2,
                         int limit = 2000) {
  Timeline t;
  // Created once, outside the loop, because the same run is handed to each call; a new one per
  // call would lose the progress of an instruction that takes several calls.
  InstructionRun run{};
  std::uint8_t mark = 1;
  for (int k = 1; k <= limit; ++k) {
    // True means the instruction wants another call, false that it is finished.
    const bool stay = d.vm.execute(d.host, mode, kEvent, block_index, i, run, mark);
    // The lines are drained before the finish test, so those of the last call are kept, and after
    // each call, so none is credited to a later one.
    for (const std::string& line : d.take_lines()) t.lines.push_back(fmt::format("{}: {}", k, line));
    if (!stay) {
      t.calls = k;
      return t;
    }
  }
  // Reached when the limit runs out: calls is still -1, but the lines gathered so far are returned
  // for comparison.
  return t;
}

// Builds event 52 with one message record per mode, in order, so the position in the list is the
// operand that message instructions use. An empty list gives an event without records, and index 4
// with a single mode tests a missing record.
ScriptEvent talking_event(std::vector<std::uint32_t> modes) {
  ScriptEvent e = event(kEvent, {block({})});
  for (std::uint32_t m : modes) e.messages.push_back(make_message(m, std::nullopt, std::vector<std::string>{"a line"}));
  return e;
}

TEST(EventExec, FlowInstructions) {
  struct Case {
    const char* name;
    ScriptInstruction instruction;
    // The index of the block the instruction runs in. It matters for set_block -1, which sets the
    // bits of the blocks before it: block 3 gives binary 111, or 7, and block 0 gives nothing.
    std::uint64_t block;
    // Event 52's word before the run. Rows start from a non-zero value where the point is which
    // bits survive.
    std::uint64_t before;
    // The event whose word is read back. "end_event 7" appears twice, once reading word 7, which
    // gains the ended flag, and once reading word 52, which has to stay 0.
    std::uint32_t word_of;
    // Bit numbers for clear_block wrap around: 70 is 64 + 6, so 0xFF loses bit 6 and becomes 0xBF,
    // while 256 lands on bit 0 and leaves 0xFE. For set_block 29 is the last usable bit; 30 leaves
    // the word at 5 and reports a problem.
    std::uint64_t after;
    std::size_t problems;
  } kCases[] = {
      {"end_event -1", ins(0, {-1}), 0, 0, kEvent, kEnded, 0},
      {"end_event -2", ins(0, {-2}), 0, 0, kEvent, kEnded | kDone, 0},
      {"end_event 7", ins(0, {7}), 0, 0, 7, kEnded, 0},
      {"end_event 7 leaves the running event", ins(0, {7}), 0, 0, kEvent, 0, 0},
      {"set_block 29", ins(1, {29}), 0, 0, kEvent, 1u << 29, 0},
      {"set_block 30", ins(1, {30}), 3, 5, kEvent, 5, 1},
      {"set_block -1 in block 0", ins(1, {-1}), 0, 0, kEvent, 0, 0},
      {"set_block -1 in block 3", ins(1, {-1}), 3, 0, kEvent, 7, 0},
      {"clear_block 70", ins(2, {70}), 0, 0xFF, kEvent, 0xBF, 0},
      {"clear_block 256", ins(2, {256}), 0, 0xFF, kEvent, 0xFE, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({}, 0);
    state::set_event_word(d.host.save, kEvent, c.before);
    const Timeline t = run_instruction(d, c.instruction, c.block);
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(d.word(c.word_of), c.after);
    // A fatal check, because the next lines index the first problem.
    ASSERT_EQ(d.vm.problems.size(), c.problems);
    if (c.problems) {
      // The last two values are the event and the block, 52 and the 3 given by the row.
      EXPECT_EQ(d.vm.problems[0], (Problem{"set_block with a bit of 30 or more stores to address 0", kEvent, 3}));
    }
  }
}

// A count of n from 0 up takes n + 2 calls: n + 1 that stay and one that answers done, so 3 gives
// 5. A negative count is done in the first call.
TEST(EventExec, WaitStaysItsCountAndOneMore) {
  struct Case {
    std::int32_t count;
    int calls;
  } kCases[] = {{0, 2}, {3, 5}, {-1, 1}, {-32768, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    VmDriver d({}, 0);
    EXPECT_EQ(run_instruction(d, ins(4, {c.count})).calls, c.calls);
  }
  VmDriver d({}, 0);
  // The longest count needs 32767 + 2 calls, far above the default limit of 2000, which would
  // report -1 instead.
  EXPECT_EQ(run_instruction(d, ins(4, {32767}), 0, 2, 40000).calls, 32769) << "the longest wait";
}

// Instruction 3 makes block 0 repeatable. Both blocks set their bits 9 and 10, but just block 1
// gets its own done bit, the 2u; bit 0 has to stay clear so that block 0 can run in later passes.
TEST(EventExec, RepeatableLeavesTheBlockUnmarked) {
  VmDriver d({event(kEvent, {block({ins(3), ins(1, {9})}), block({ins(1, {10})})})}, 0);
  d.vm.state.phase = 5;
  d.run(2);
  EXPECT_EQ(d.word(kEvent), (1u << 9) | (1u << 10) | 2u);
  // Wiping the word removes the traces of the first passes, so the bits seen below can only come
  // from the next one. A single pass is enough to run both blocks.
  state::set_event_word(d.host.save, kEvent, 0);
  d.run(1);
  EXPECT_EQ(d.word(kEvent), (1u << 9) | (1u << 10) | 2u) << "block 0 ran again";
}

using Arrange = std::function<void(VmDriver&)>;
// Rows with nothing to arrange name this function because the loop calls arrange without testing
// it, and calling an empty std::function throws.
void plain(VmDriver&) {}

// Pins the call in which each host request is made and the call in which the instruction ends.
// Host answers are scripted, so a delay can be read by comparing rows: an unhindered mode 3
// message ends in call 17, and three unanswered checks move that to 20.
TEST(EventWaits, CallByCall) {
  struct Case {
    const char* name;
    ScriptInstruction instruction;
    std::vector<std::uint32_t> messages;  // the modes of event 52's records
    // Phase 0 is a set-up pass and 5 is the field; the opened message prints this as Setup or
    // Field. A host status of 2 turns the field into Desktop in the same line.
    std::int32_t phase;
    // Scripts the host before the run. Queued menus are used up call by call: three answers of 40
    // hold a message back until call 4, three of 62 do not delay it, yet one 62 delays an info
    // message to call 2.
    Arrange arrange;
    // The finishing call, or -1 for a row that must never finish, such as lesson 2 without its
    // input. A busy count adds to it: stream ends in call 1 by default and in call 3 with two busy
    // answers.
    int calls;
    // Lines in order, prefixed with their call. The match is exact, so an unexpected or missing
    // request fails the row. Queries are not recorded here, so no line starts with "?".
    std::vector<std::string> lines;
  } kCases[] = {
      {"message in a set-up pass", ins(5, {0}), {0}, 0, plain, 28,
       {"1: message_open event=52 msg=0 Speech Setup", "28: message_close"}},
      {"message without a record in a set-up pass", ins(5, {4}), {0}, 0, plain, 28,
       {"1: message_open event=52 msg=4 Speech Setup"}},
      {"message mode 3 in the field", ins(5, {0}), {3}, 5, [](VmDriver& d) { d.host.check_answer = 2; }, 17,
       {"1: message_open event=52 msg=0 Speech Field"}},
      {"message mode 1 in the field", ins(5, {0}), {1}, 5, [](VmDriver& d) { d.host.check_answer = 2; }, 7,
       {"1: message_open event=52 msg=0 Speech Field"}},
      {"message waits for the answer", ins(5, {0}), {0}, 5, [](VmDriver& d) { d.host.checks = {0, 0, 0}; }, 20,
       {"1: message_open event=52 msg=0 Speech Field"}},
      {"message behind menu 40", ins(5, {0}), {0}, 5, [](VmDriver& d) { d.host.menus = {40, 40, 40}; }, 20,
       {"4: message_open event=52 msg=0 Speech Field"}},
      {"message over menu 62", ins(5, {0}), {0}, 5, [](VmDriver& d) { d.host.menus = {62, 62, 62}; }, 17,
       {"1: message_open event=52 msg=0 Speech Field"}},
      {"message on the desktop", ins(5, {0}), {0}, 5, [](VmDriver& d) { d.host.status = 2; }, 17,
       {"1: message_open event=52 msg=0 Speech Desktop", "6: desktop_message_done"}},
      {"info_now in the field", ins(8, {0}), {0}, 5, plain, 21,
       {"1: message_open event=52 msg=0 InfoNow Field", "11: message_close"}},
      {"info in the field", ins(7, {0}), {0}, 5, plain, 16,
       {"1: message_open event=52 msg=0 Info Field", "6: message_close"}},
      {"info without a record in a set-up pass", ins(7, {3}), {0}, 0, plain, 12,
       {"1: message_open event=52 msg=3 Info Setup"}},
      {"info behind menu 62", ins(7, {0}), {0}, 5, [](VmDriver& d) { d.host.menus = {62}; }, 17,
       {"2: message_open event=52 msg=0 Info Field", "7: message_close"}},
      {"lesson 3 with the default input", ins(38), {}, 0, plain, 46,
       {"1: message_open event=52 msg=11 Teach(3) Setup", "46: message_close"}},
      {"lesson 1 with the camera", ins(36), {}, 5, [](VmDriver& d) { d.host.camera_kind = 1; }, 151,
       {"1: message_open event=52 msg=55 Teach(1) Field", "151: message_close"}},
      {"lesson 2 without its input", ins(37), {}, 5, [](VmDriver& d) { d.host.input = {1, 0, 1}; }, -1,
       {"1: message_open event=52 msg=9 Teach(2) Field"}},
      {"stream with the default busy", ins(9, {3}), {}, 5, plain, 1, {"1: stream 3", "1: reload_file_list"}},
      {"stream while busy", ins(9, {3}), {}, 5, [](VmDriver& d) { d.host.busy_calls[0] = 2; }, 3,
       {"1: stream 3", "3: reload_file_list"}},
      {"overlay 4", ins(114, {4}), {}, 5, plain, 1, {}},
      {"overlay 100", ins(114, {100}), {}, 5, plain, 1, {}},
      {"overlay 3 while busy", ins(114, {3}), {}, 5, [](VmDriver& d) { d.host.busy_calls[1] = 2; }, 3,
       {"1: load_overlay Gcmn"}},
      {"remove_trap", ins(123), {}, 5, plain, 21, {"1: sound_effect 228", "1: remove_trap", "21: remove_trap_done"}},
      {"menu 5 closed at once", ins(149, {5}), {}, 5, plain, 3, {"1: open_menu 5"}},
      {"menu 5 open two more calls", ins(149, {5}), {}, 5, [](VmDriver& d) { d.host.menus = {5, 5}; }, 5,
       {"1: open_menu 5"}},
      {"show_map", ins(122), {}, 5, [](VmDriver& d) { d.host.maps = {false, false}; }, 3, {"1: sound_effect 97"}},
      {"hodrin_colour answered false", ins(136, {7}), {}, 5, plain, 1,
       {"1: hodrin_colour 7", "1: begin HodrinColour", "1: end HodrinColour"}},
      {"hodrin_colour answered true", ins(136, {7}), {0}, 5, [](VmDriver& d) { d.host.colours = {true}; }, 16,
       {"1: hodrin_colour 7", "1: sound_effect 74", "1: info_lines 1", "6: message_close", "16: begin HodrinColour",
        "16: end HodrinColour"}},
      {"name_entry with the default step", ins(155), {}, 5, plain, 4, {"1: name_entry_start", "4: name_entry_end"}},
      {"gate_murk_anim with the default busy", ins(156), {}, 5, plain, 1,
       {"1: begin GateMurkAnim", "1: end GateMurkAnim"}},
      {"player_skill while busy", ins(152), {}, 5, [](VmDriver& d) { d.host.busy_calls[5] = 1; }, 2,
       {"1: begin PlayerSkill", "2: player_skill_step", "2: end PlayerSkill"}},
      {"ending_kanji", ins(168), {}, 5, plain, 1,
       {"1: pause_block true", "1: begin EndingKanji", "1: end EndingKanji"}},
      {"item_add_menu", ins(93, {0, 1, 2, 3}), {}, 5, [](VmDriver& d) { d.host.menus = {1}; }, 3,
       {"1: item_get_menu 0 1 2 3", "3: item_get_menu_end"}},
      {"member_add_msg", ins(79, {4}), {}, 5, plain, 16,
       {"1: sound_effect 74", "1: announce Member { pc: 4 }", "6: message_close"}},
      {"gate_add_msg on the desktop", ins(89, {7}), {}, 5, [](VmDriver& d) { d.host.status = 3; }, 17,
       {"1: sound_effect 74", "1: announce GateAddress { area: 7 }", "6: message_close", "6: desktop_message_done"}},
      {"clear_answer", ins(6), {}, 5, [](VmDriver& d) { d.vm.state.answer = {2, 4}; }, 1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The driver holds event 52 with the row's messages and runs in volume index 1, neither the
    // first nor the last, whose staff rolls are tested separately below.
    VmDriver d({talking_event(c.messages)}, 1);
    d.vm.state.phase = c.phase;
    c.arrange(d);
    // Rows that never finish stop after 400 calls, which is still well beyond the longest
    // finishing row, 151 calls for lesson 1.
    const Timeline t = run_instruction(d, c.instruction, 0, 2, c.calls < 0 ? 400 : 2000);
    EXPECT_EQ(t.calls, c.calls);
    EXPECT_EQ(t.lines, c.lines);
  }
}

// The kept answer is a pair: what the host answered, then the message index. Message 1 answered
// with 2 gives {2, 1}. Modes 0 and 1 leave the pair at zero although the host gives the same
// answer.
TEST(EventWaits, AnswersAreKeptForModeThreeOnly) {
  struct Case {
    const char* name;
    std::uint32_t mode;
    std::int32_t phase;
    Answer want;
  } kCases[] = {
      {"mode 3 in the field", 3, 5, {2, 1}},
      {"mode 3 in a set-up pass", 3, 0, {2, 1}},
      {"mode 1 in the field", 1, 5, {0, 0}},
      {"mode 0 in the field", 0, 5, {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The message under test is the second record, so its index 1 is distinguishable from the zero
    // of a cleared answer.
    VmDriver d({talking_event({0, c.mode})}, 0);
    d.vm.state.phase = c.phase;
    d.host.check_answer = 2;
    run_instruction(d, ins(5, {1}));
    EXPECT_EQ(d.vm.state.answer, c.want);
    // Instruction 6 puts both halves of the pair back to zero; the mode 3 rows are the ones with
    // something to clear.
    run_instruction(d, ins(6));
    EXPECT_EQ(d.vm.state.answer, (Answer{0, 0}));
  }
}

// Both lists have a record at index 0, but the ordinary one has mode 0 and the parody one mode 3.
// Just the latter keeps the answer, so {2, 0} shows which list was read.
TEST(EventWaits, ParodyMessagesComeFromTheParodyList) {
  ScriptEvent e = talking_event({0});
  e.parody.push_back(make_message(3, std::nullopt, std::vector<std::string>{"twin"}));
  VmDriver d({e}, 0);
  // This save byte switches parody on, and it has to be set before the message runs.
  d.host.save.set_u8(33835, 1);
  d.host.check_answer = 2;
  d.vm.state.phase = 5;
  run_instruction(d, ins(5, {0}));
  EXPECT_EQ(d.vm.state.answer, (Answer{2, 0})) << "the parody record's mode 3 kept the answer";
}

TEST(EventWaits, StaffRollOfTheLastVolumeAwardsNineWallpapers) {
  VmDriver d({talking_event({})}, 3);
  d.vm.state.phase = 5;
  const Timeline t = run_instruction(d, ins(146));
  // The exact length is not pinned here; the checks below count back from the finishing call
  // instead.
  EXPECT_GT(t.calls, 0);
  std::vector<std::string> announced;
  for (const std::string& line : t.lines) {
    // Cuts off the call prefix, because the order of the awards matters here and not their timing.
    if (line.find("announce") != std::string::npos) announced.push_back(line.substr(line.find("announce")));
    // No task may be started in this volume, unlike the first one, which begins StaffRoll.
    EXPECT_EQ(line.find("begin"), std::string::npos) << line;
  }
  std::vector<std::string> want;
  // The doubled braces are how fmt prints a literal brace. The announced numbers 77 to 85 are one
  // higher than the wallpaper bits 76 to 84 checked below.
  for (int w = 77; w <= 85; ++w) want.push_back(fmt::format("announce DesktopItem {{ ty: 0, id: {} }}", w));
  EXPECT_EQ(announced, want);
  // The range reaches past both ends of the nine bits, so an award too many on either side is
  // caught.
  for (int bit = 70; bit < 90; ++bit) {
    // Bit 76 is bit 12 of the third word, at 8768.
    const bool set = (d.host.save.u32_at(8760 + 4 * (bit / 32)) >> (bit % 32)) & 1;
    EXPECT_EQ(set, bit >= 76 && bit <= 84) << bit;
  }
  EXPECT_EQ(t.lines.front(), "1: staff_roll_sleep");
  EXPECT_EQ(t.lines[1], "1: set_frame_rate 2");
  EXPECT_EQ(t.lines.back(), fmt::format("{}: staff_roll_done", t.calls));
  // The menu has to open two calls before the end, wherever the end falls.
  EXPECT_NE(std::ranges::find(t.lines, fmt::format("{}: desktop_menu_open", t.calls - 2)), t.lines.end());
}

TEST(EventWaits, StaffRollOfTheFirstVolumeWaitsOnItsTask) {
  VmDriver d({talking_event({})}, 0);
  d.vm.state.phase = 5;
  // Two busy answers keep the StaffRoll task running from call 1 to call 3. The desktop menu then
  // follows 30 calls after the task ends, and the roll is done two calls later, in call 35.
  d.host.busy_calls[3] = 2;
  const Timeline t = run_instruction(d, ins(146));
  const std::vector<std::string> want = {
      "1: staff_roll_sleep", "1: begin StaffRoll", "3: end StaffRoll", "33: set_frame_rate 2",
      "33: desktop_menu_open", "34: bgm_control",  "35: staff_roll_done"};
  EXPECT_EQ(t.lines, want);
  EXPECT_EQ(t.calls, 35);
}

// In mode 1 an instruction finishes in its first call and sends the host nothing. Lasting effects
// still reach the save image: member_add_msg sets bit 4 of the word at 8736 without its sound or
// message.
TEST(EventExec, StateOnlyModeAppliesAtOnce) {
  struct Case {
    const char* name;
    ScriptInstruction instruction;
    // Rows without an effect look at the same member word and expect 0.
    std::size_t offset;
    std::uint32_t want;
  } kCases[] = {
      {"member_add_msg adds the member", ins(79, {4}), 8736, 1u << 4},
      {"message does nothing", ins(5, {0}), 8736, 0},
      {"wait does nothing", ins(4, {100}), 8736, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({talking_event({0})}, 0);
    d.vm.state.phase = 5;
    // The last argument is mode 1. In mode 2 the wait of 100 would take 102 calls, so finishing in
    // one shows that it is skipped.
    const Timeline t = run_instruction(d, c.instruction, 0, 1);
    EXPECT_EQ(t.calls, 1);
    EXPECT_TRUE(t.lines.empty());
    EXPECT_EQ(d.host.save.u32_at(c.offset), c.want);
  }
}

TEST(EventExec, HostCommandsAnswerDone) {
  VmDriver d({}, 0);
  // These types run without operands, against a driver that holds no events, and still have to
  // finish in one call.
  for (std::uint16_t type : {21, 163, 134, 157, 12, 10, 78, 102}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(run_instruction(d, ins(type)).calls, 1);
  }
  EXPECT_EQ(family_of(0), Family::Flow);
  EXPECT_EQ(family_of(168), Family::Messages);
  EXPECT_EQ(family_of(163), Family::Actors);
  EXPECT_EQ(family_of(167), Family::Desktop);
  // Inert instructions do nothing in mode 1. Instruction 1 cannot be one of them because it sets
  // bits in the event word.
  EXPECT_TRUE(inert_at_once(114));
  EXPECT_FALSE(inert_at_once(93));
  EXPECT_FALSE(inert_at_once(1));
}

TEST(EventVm, ProblemsKeepTheirFirstAndCountTheRest) {
  // A repeatable block with set_block 30 meets its problem in every pass.
  VmDriver d({event(kEvent, {block({ins(3), ins(1, {30})})})}, 0);
  d.vm.state.phase = 5;
  d.run(1000);
  // The list stops growing at its cap and later problems are just counted. Kept and dropped
  // together make 999 for the 1000 passes.
  EXPECT_EQ(d.vm.problems.size(), EventVm::kProblemCap);
  EXPECT_EQ(d.vm.problems_dropped, 999u - EventVm::kProblemCap);
}

}  // namespace exec_cases
}  // namespace tovel::event

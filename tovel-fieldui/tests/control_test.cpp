// The control sequence as a recording host sees it: the events each frame, the held
// frames and the way each end mode leaves the menus.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "drain.h"
#include "fieldui_fixture.h"
#include "tovel/desktop/message_slot.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace control_test {

namespace step = battle::item::step;
using battle::item::ItemStep;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Drives control_step directly, without the rest of the update. The input, the pad and the context
// stay in the rig between frames, so a test changes a member and the next step sees it.
struct ControlRig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();
  std::int32_t counter = 0;
  FieldUiFrame frame;

  ControlRig() {
    state->ctrl.started = true;
    // With this set a step can also run the display pass, whose dim event kinds() leaves out.
    state->ctrl.display_made = true;
  }
  // End mode 2, the default, leaves the step without a result and the requested menu as it was, so
  // a test sees just what its commands did.
  void start(ControlCommands commands, std::uint8_t end_mode = 2) {
    state->ctrl.queue = std::deque<ControlCommand>(commands.begin(), commands.end());
    state->ctrl.end_mode = end_mode;
    // Waits keep their progress in the control state, so a new sequence starts from 0.
    state->ctrl.control_state = 0;
  }
  // One frame of the step, with this frame's events only.
  std::optional<MenuStep> step() {
    state->events.clear();
    // The frame is built anew from the input each time; otherwise a flag changed between two steps
    // would not be noticed.
    frame = FieldUiFrame::build(input);
    state->fill_context(frame, pad, context, ++counter);
    return control_step(*state, frame);
  }
  // Kind 14 is the step of a held frame. No result at all means that nothing is held.
  bool held(const std::optional<MenuStep>& s) const { return s && s->kind() == 14; }
  // An empty queue still counts as running; it takes one step to turn it into NoSequence.
  bool running() const { return !std::holds_alternative<NoSequence>(state->ctrl.queue); }
  std::vector<std::uint64_t> kinds() const { return testing::kinds_but_dim(state->events); }
  std::ptrdiff_t sounds() const {
    const std::vector<std::uint64_t> k = kinds();
    return std::count(k.begin(), k.end(), event_kind::kSound);
  }
  // The confirm button is read from the save, so the tests press whatever the save has set.
  std::uint32_t confirm() const { return desktop::confirm_mask_of(*context.save); }
};

// Hold matters in mode 0: without it b1 is set and no event is sent, with it b1 is clear and event
// 6 goes out. Mode 5 sends event 6 even with hold at 0.
TEST(ControlSequence, AnEmptyQueueEndsAtItsFirstStepByEachEndMode) {
  struct Case {
    std::uint8_t end_mode;
    std::int16_t hold;
    std::optional<std::uint8_t> step_kind;
    std::vector<std::uint64_t> events;
    MenuId requested;
  } kCases[] = {
      {0, 0, 3, {}, 5},  {0, 1, 3, {6}, 5},           {1, 1, 0, {6}, kNoMenu}, {2, 0, std::nullopt, {}, 5},
      {3, 0, 10, {}, kNoMenu}, {4, 0, std::nullopt, {}, 5}, {5, 0, 10, {6}, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.end_mode));
    ControlRig rig;
    // Both words start at 5, so a mode that closes the menus shows as kNoMenu; here modes 1 and 3
    // do.
    rig.state->ctrl.current = rig.state->ctrl.requested = 5;
    rig.state->ctrl.hold = c.hold;
    rig.start({}, c.end_mode);
    const auto s = rig.step();
    EXPECT_FALSE(rig.running());
    // Presence has to agree first, since the kind is read through both optionals below.
    ASSERT_EQ(s.has_value(), c.step_kind.has_value());
    if (s) {
      EXPECT_EQ(s->kind(), *c.step_kind);
    }
    EXPECT_EQ(rig.kinds(), c.events);
    EXPECT_EQ(rig.state->ctrl.requested, c.requested);
    if (c.end_mode == 0) {
      EXPECT_EQ(s->b1(), c.hold == 0 ? 1 : 0);
    }
    if (c.end_mode == 4) {
      EXPECT_EQ(rig.state->ctrl.phase, 12);
    }
  }
  // A marker the host never answered also ends the sequence.
  ControlRig rig;
  // The queue can hold a marker in place of commands. It ends like an empty queue, here by mode 2.
  rig.state->ctrl.queue = ItemUseMarker{};
  rig.state->ctrl.end_mode = 2;
  EXPECT_FALSE(rig.step());
  EXPECT_FALSE(rig.running());
  // Without a sequence the step does nothing.
  EXPECT_FALSE(rig.step());
  EXPECT_TRUE(rig.kinds().empty());
}

TEST(ControlSequence, TheWorldsStepsReachTheHostInQueueOrderInOneFrame) {
  ControlRig rig;
  // Eleven commands run in one step. Eight are passed on whole, the two sounds become events 2 and
  // 3 with their numbers in a and b, and Frames{0} neither holds nor sends anything.
  const ControlCommands commands = {
      {step::EffHeal{}},    {step::VoicesOff{}}, {step::Se{42}},       {step::SysMsg{.kind = 1, .id = 7}},
      {step::Affect{}},     {step::RemoveTrap{}}, {step::SeNote{3, 4}}, {step::NoDeath{}},
      {step::Pause{}},      {step::Frames{0}},    {step::PlwPause{}},
  };
  rig.start(commands);
  EXPECT_FALSE(rig.step());
  EXPECT_FALSE(rig.running());
  const std::vector<FieldUiEvent>& events = rig.state->events;
  std::vector<ItemStep> passed;
  std::vector<std::uint64_t> others;
  for (const FieldUiEvent& e : events) {
    if (e.kind == event_kind::kCommand) passed.push_back(*e.step);
    else if (e.kind != event_kind::kDim) others.push_back(e.kind);
  }
  // The indices left out are 2 and 6, the sounds, and 9, the wait of no frames.
  const std::vector<ItemStep> expected = {commands[0], commands[1], commands[3], commands[4],
                                          commands[5], commands[7], commands[8], commands[10]};
  EXPECT_EQ(passed, expected);
  EXPECT_EQ(others, (std::vector<std::uint64_t>{2, 3}));
  const auto of_kind = [&events](std::uint64_t kind) {
    return *std::find_if(events.begin(), events.end(), [kind](const FieldUiEvent& e) { return e.kind == kind; });
  };
  EXPECT_EQ(of_kind(2).a, 42);
  EXPECT_EQ(of_kind(3).a, 3);
  EXPECT_EQ(of_kind(3).b, 4);
}

// Each wait is followed by a sound, which marks the frame in which it ends. Each wait with a flag
// runs once with the flag clear and once with it set.
TEST(ControlSequence, WaitsHoldForTheirFramesAndFlags) {
  struct Case {
    const char* name;
    ControlCommand wait;
    // Points to the input flag that the wait looks at, or is null for the plain count of frames,
    // which has no flagged run.
    bool HostInput::*flag;
    int held_without_flag;
  } kCases[] = {
      {"frames", {step::Frames{3}}, nullptr, 3},
      {"timed", {step::WaitMap{}}, &HostInput::host_operation_pending, 20},
      {"party hold", {step::WaitParty{}}, &HostInput::world_hold, 0},
      {"party down", {step::WaitParty{}}, &HostInput::party_down, 0},
      {"creature", {step::Mogglesu{}}, &HostInput::creature_call_pending, 1},
      {"ride", {step::WaitRide{}}, &HostInput::riding, 0},
  };
  for (const Case& c : kCases) {
    for (const bool flagged : {false, true}) {
      if (!c.flag && flagged) continue;
      SCOPED_TRACE(std::string(c.name) + (flagged ? " flagged" : ""));
      ControlRig rig;
      rig.start({c.wait, {step::Se{7}}});
      // The flag stays set for 30 frames; the wait holds at least that long.
      int held = 0;
      // The limit of 100 ends the loop should a wait not let go.
      for (int f = 0; f < 100; ++f) {
        // The flag is set in frames 0 to 29 and clear from frame 30 on.
        if (c.flag) rig.input.*c.flag = flagged && f < 30;
        const auto s = rig.step();
        if (!rig.held(s)) break;
        ++held;
        EXPECT_EQ(rig.sounds(), 0) << "frame " << f;
      }
      // A wait with its own minimum holds for the longer of the two: the timed one needs 20 frames
      // without the flag, but with it max(30, 20) = 30.
      EXPECT_EQ(held, flagged ? std::max(30, c.held_without_flag) : c.held_without_flag);
      // The next command comes in the frame the wait ends.
      EXPECT_EQ(rig.sounds(), 1);
      EXPECT_FALSE(rig.running());
    }
  }
}

TEST(ControlSequence, InformationTextsOpenTheOwnBox) {
  const auto first_line = [](const ControlRig& rig) {
    const auto& l = rig.state->ctrl.box.lines;
    return l[0] ? *l[0] : Bytes{};
  };
  // An amount of 0 counts as an increase. The smallest 32-bit amount must come out as 2147483648,
  // which does not fit in 32 bits with a sign, so its size cannot be had by negating it in that
  // type.
  struct Case {
    battle::item::ItemInfo info;
    std::string line;
  } kCases[] = {
      {battle::item::StatusUp{.stat = 3, .amount = -5}, "VITdecreased by 5."},
      {battle::item::StatusUp{.stat = 4, .amount = -5}, "decreased by 5."},
      {battle::item::StatusUp{.stat = 2, .amount = -5}, "STRdecreased by 5."},
      {battle::item::StatusUp{.stat = 2, .amount = 12}, "STRincreased by 12."},
      {battle::item::StatusUp{.stat = -4, .amount = 0}, "increased by increased by 0."},
      {battle::item::StatusUp{.stat = 9, .amount = -2147483647 - 1}, "decreased by 2147483648."},
      {battle::item::InstallWarn{}, "w1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ControlRig rig;
    // The name goes to the end of the list, where stat 3 finds it. Stats 4 and 9 lie past the end,
    // and their lines begin without a name.
    rig.state->personal.control.status_up.push_back(bytes("VIT"));
    // The wait for the message keeps the box open after the step, so its lines can be read.
    rig.start({{step::OpenInfo{c.info}}, {step::WaitMessage{}}});
    EXPECT_TRUE(rig.held(rig.step()));
    EXPECT_EQ(first_line(rig), bytes(c.line));
  }
  // The install warning shows its pieces as lines; the box waits for the answer.
  ControlRig rig;
  rig.start({{step::OpenInfo{battle::item::InstallWarn{}}}, {step::WaitMessage{}}, {step::Se{9}}});
  rig.step();
  EXPECT_EQ(rig.state->ctrl.box.lines[1], bytes("w2"));
  int frames = 0;
  for (; frames < 200 && rig.running(); ++frames) {
    // Confirm is pressed in every second frame, which leaves a frame without it between two
    // presses.
    rig.pad.pressed = frames % 2 ? rig.confirm() : 0;
    rig.step();
  }
  EXPECT_LT(frames, 200);
  // The last event is the sound behind the wait, so the answer has let the sequence go on.
  EXPECT_EQ(rig.kinds().back(), 2u);
}

TEST(ControlSequence, AReadableItemShowsItsPagesUntilEachIsConfirmed) {
  const auto message = [](std::string_view a, std::string_view b = {}) {
    return std::array<Bytes, 3>{bytes(a), bytes(b), {}};
  };
  ControlRig base;
  ControlTexts& texts = base.state->personal.control;
  // Each row has an item number and two lists of pages, and the flag in Epitaph chooses the
  // second. The texts belong to the base rig and are copied into the rig of each case.
  texts.item_pages = {{42, {message("one"), message("two", "more")}, {message("parody")}},
                      {287, {message("m")}, {message("m")}}};
  struct Case {
    const char* name;
    step::Epitaph epitaph;
    std::vector<std::string> pages;
  } kCases[] = {
      {"first list", {42, false}, {"one", "two"}},
      {"second list", {42, true}, {"parody"}},
      {"one page", {287, false}, {"m"}},
      {"no row", {43, false}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ControlRig rig;
    rig.state->personal.control = texts;
    rig.start({{c.epitaph}});
    std::vector<std::string> shown;
    // (0, 8): eight frames count the delay down, the ninth opens the page.
    for (int f = 0; f < 8; ++f) ASSERT_TRUE(rig.held(rig.step()));
    // Each page takes 16 held frames: one to open, 14 until the confirm and one for the confirm
    // itself. With 8 before the first page and 9 after the last, two pages hold for 49 frames and
    // an item without a row for 17.
    for (std::size_t page = 0; page < c.pages.size(); ++page) {
      ASSERT_TRUE(rig.held(rig.step()));
      ASSERT_TRUE(rig.state->ctrl.pages);
      EXPECT_EQ(rig.state->ctrl.pages->phase, 1);
      EXPECT_EQ(rig.state->ctrl.pages->delay, 5);
      const auto& l = rig.state->ctrl.box.lines[0];
      shown.emplace_back(l->begin(), l->end());
      // (1, 5) runs down to 1, then the page waits for confirm as long as it takes.
      for (int f = 0; f < 4 + 10; ++f) ASSERT_TRUE(rig.held(rig.step()));
      EXPECT_EQ(rig.state->ctrl.pages->phase, 2);
      rig.pad.pressed = rig.confirm();
      ASSERT_TRUE(rig.held(rig.step()));
      rig.pad.pressed = 0;
      // The confirm moves the index on, and the step after it opens the next page or finds that
      // there is none.
      EXPECT_EQ(rig.state->ctrl.pages->index, page + 1);
    }
    EXPECT_EQ(shown, c.pages);
    // Past the last page the box closes and the list ends after eight more frames.
    ASSERT_TRUE(rig.held(rig.step()));
    EXPECT_EQ(rig.state->ctrl.pages->phase, 3);
    // An item without pages goes through the same phases but has opened no box, so there is no
    // closing state to check.
    if (!c.pages.empty()) {
      EXPECT_EQ(rig.state->ctrl.box.text_state, 4);
    }
    for (int f = 0; f < 8; ++f) ASSERT_TRUE(rig.held(rig.step()));
    // The pages are dropped in the last held frame, and the sequence ends in the frame after it.
    EXPECT_FALSE(rig.state->ctrl.pages);
    EXPECT_FALSE(rig.step());
    EXPECT_FALSE(rig.running());
  }
}

TEST(ControlSequence, MenuAndWindowCommandsChangeTheControllerWords) {
  ControlRig rig;
  MenuController& c = rig.state->ctrl;
  // Without the display pass the words stay as the commands left them.
  c.display_made = false;
  // The list of menu 9 is written to when the menu changes, so it has to exist beforehand.
  c.lists.resize(20);
  c.current = c.requested = 4;
  c.host_open = 1;
  // Two slots are running so that the effect of CloseChat on each can be told apart.
  c.chat.slots[0].timer = 50, c.chat.slots[3].timer = 60;
  // A book that has already finished: the wait drops it and the sequence goes on.
  rig.state->handlers.open_book = [](FieldUiState&, std::uint32_t) -> std::unique_ptr<RecordBook> {
    struct Finished final : RecordBook {
      DrawList step(FieldUiState&, FieldUiFrame&) override { return {}; }
      // Phase 0 means finished, so the wait finds nothing to wait for.
      std::uint8_t phase() const override { return 0; }
    };
    return std::make_unique<Finished>();
  };
  rig.start({{step::PanelStatus{2}}, {step::BgStatus{1}}, {step::StillOn{}}, {step::ChangeMenu{9}},
             {step::CloseChat{}}, {step::BookStart{3}}, {step::WaitBook{}}, {step::CloseMenuDisp{}},
             {step::Se{1}}});
  // The close holds; with the field paused it also lets it go on.
  EXPECT_TRUE(rig.held(rig.step()));
  EXPECT_EQ(rig.kinds(), (std::vector<std::uint64_t>{8, 23, 6}));
  EXPECT_EQ(c.requested, 9);
  // The new menu gets the one that was current, 4, as its parent.
  EXPECT_EQ(menu_list(c.lists, 9).parent, 4);
  EXPECT_EQ(c.host_open, 0);
  EXPECT_EQ(c.cover_state, 3);
  EXPECT_EQ(c.allow_state, 1);
  EXPECT_EQ(c.window_offset, -24);
  // CloseChat ends the line in slot 0 but leaves slot 3 with its 60 frames.
  EXPECT_EQ(c.chat.slots[0].timer, 0);
  EXPECT_EQ(c.chat.slots[3].timer, 60);
  EXPECT_FALSE(c.book) << "a finished record book is dropped";
  // The next frame releases the hold and goes on.
  EXPECT_FALSE(rig.step());
  // Event 8 comes again, now with 0 in a, and the sound behind the close follows in the same
  // frame.
  EXPECT_EQ(rig.kinds(), (std::vector<std::uint64_t>{8, 2}));
  EXPECT_EQ(rig.state->events[0].a, 0);
  EXPECT_EQ(c.hold, 0);
}

// The phase the test's book reports: 1 open, 2 its cover stream plays, 0 finished.
std::uint8_t g_book_phase = 1;

TEST(ControlSequence, TheBookWaitHoldsWhileTheBookIsOpenOrItsStreamPlays) {
  ControlRig rig;
  // A local class cannot use the test's own variables, so the phase is read from a variable
  // outside. That also lets the test change it after the controller has taken over the book.
  rig.state->handlers.open_book = [](FieldUiState&, std::uint32_t) -> std::unique_ptr<RecordBook> {
    struct PhasedBook final : RecordBook {
      DrawList step(FieldUiState&, FieldUiFrame&) override { return {}; }
      std::uint8_t phase() const override { return g_book_phase; }
    };
    return std::make_unique<PhasedBook>();
  };
  rig.start({{step::BookStart{5}}, {step::WaitBook{}}, {step::Se{1}}});
  // The dim event serves as the sign that the display pass ran in this step.
  const auto passed = [&] {
    return std::any_of(rig.state->events.begin(), rig.state->events.end(),
                       [](const FieldUiEvent& e) { return e.kind == event_kind::kDim; });
  };
  struct Case {
    std::uint8_t phase;
    // Phase 1 holds and still draws, phase 2 holds without the display pass, and going back to 1
    // brings the pass back. Phase 0 ends the wait and drops the book.
    bool held, display_pass;
  } kCases[] = {{1, true, true}, {2, true, false}, {1, true, true}, {0, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.phase));
    g_book_phase = c.phase;
    const auto result = rig.step();
    EXPECT_EQ(rig.held(result), c.held);
    EXPECT_EQ(passed(), c.display_pass);
    EXPECT_EQ(rig.state->ctrl.book != nullptr, c.phase != 0);
  }
  // The variable outlives the test, so it gets its start value back for any later user.
  g_book_phase = 1;
}

TEST(ControlSequence, AResumedUseRunsItsCommandsOnTheSavedFrame) {
  ControlRig rig;
  testing::RecordingHost host;
  // The host answers the use with a sequence of its own: a sound, a wait of two frames and a
  // command that shows the sequence was finished.
  host.carry_out = [](const testing::ItemUse&) -> std::optional<ControlCommands> {
    return ControlCommands{{step::Se{30}}, {step::Frames{2}}, {step::EffHeal{}}};
  };
  MenuController& c = rig.state->ctrl;
  c.current = c.requested = 5;
  c.lists.resize(10);
  FieldUiFrame frame = FieldUiFrame::build(rig.input);
  rig.state->fill_context(frame, rig.pad, rig.context, 0);
  push_item_use(*rig.state, frame, 0x1000000, 0x000A0005, 1);
  // The sequence resumes on the saved frame, so that has to be in place before the host answers.
  rig.state->saved = FieldUiFrame::build(rig.input);
  std::uint64_t value = 5;
  // The drain carries out the one use and runs its commands up to the wait, which is why the
  // pending step is a held one.
  EXPECT_EQ(host.drain(*rig.state, rig.pad, rig.context, value, 1), 1);
  ASSERT_TRUE(c.pending);
  EXPECT_EQ(c.pending->kind(), 14);
  // Two held frames, then the rest in the same frame and the menus close (end mode 1).
  for (int f = 0; f < 2; ++f) rig.state->run(rig.pad, rig.input, rig.context, value, 2 + f);
  // What was passed on so far is forgotten, so the command found below must come from the last
  // frame.
  host.passed.clear();
  rig.state->run(rig.pad, rig.input, rig.context, value, 4);
  host.drain(*rig.state, rig.pad, rig.context, value, 4);
  EXPECT_FALSE(rig.running());
  EXPECT_EQ(c.requested, kNoMenu);
  ASSERT_FALSE(host.passed.empty());
  EXPECT_TRUE(std::any_of(host.passed.begin(), host.passed.end(),
                          [](const FieldUiEvent& e) { return e.kind == event_kind::kCommand; }));
}

}  // namespace control_test
}  // namespace tovel::fieldui

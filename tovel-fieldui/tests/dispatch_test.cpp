// Menu dispatch by id and the steps a handler leaves for the next frame, against
// recording handlers and continuations; the item-use round trip through a test drain.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "drain.h"
#include "fieldui_fixture.h"
#include "tovel/data/rng.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace dispatch_test {

// What the recording handlers saw, in order.
struct Record {
  std::vector<std::string> log;
  std::optional<MenuStep> answer;       // every update handler's
  std::optional<MenuStep> cont_answer;  // every continuation's
  int item_uses = 0;                    // update handlers push an item use while above 0
};
Record g;  // the handlers are plain functions

// The call is logged before the push, so the log shows it even when it starts an item use. The
// answer is copied out, not consumed: once a test sets it, each later call returns it again.
std::optional<MenuStep> update(FieldUiState& s, FieldUiFrame& frame) {
  g.log.push_back(fmt::format("update {}", s.ctrl.current));
  // A budget that drops before the push: with 1, the first call pushes a use and later calls push
  // none.
  if (g.item_uses > 0) {
    --g.item_uses;
    push_item_use(s, frame, 0x1000000, 0x000A0005, 1);
  }
  return g.answer;
}
void draw(FieldUiState& s, FieldUiFrame&) { g.log.push_back(fmt::format("draw {}", s.ctrl.current)); }
// A plain function pointer carries no state, so the slot is a template argument and each
// instantiation can log which slot it was reached through. The logged b1 shows whether the
// argument arrived with it.
template <Continuation C>
std::optional<MenuStep> cont(FieldUiState&, FieldUiFrame&, const MenuStep& step) {
  g.log.push_back(fmt::format("cont {} {}", int(C), step.b1()));
  return g.cont_answer;
}
template <std::size_t... I>
void install_continuations(MenuHandlers& h, std::index_sequence<I...>) {
  ((h.continuations[I] = &cont<Continuation(I)>), ...);
}

struct MenuRig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  PadFrame pad;
  HostInput input = testing::town_input();
  std::int32_t counter = 0;

  // A later volume's 93 lists, every slot and continuation recording.
  explicit MenuRig(bool slots = true, bool continuations = true) {
    // The recorder is shared by all rigs, so building one wipes the log, the answers and the use
    // count. Set fields of g after the rig exists, and read them before building a second rig.
    g = {};
    // Ids 0 to 92 get a record. The last index matters beyond its size, since the dispatch treats
    // an id equal to it as a change still pending.
    state->ctrl.lists.resize(93);
    // Skips the frame that only notes the party; otherwise the first run() would call no handler.
    state->ctrl.started = true;
    if (slots)
      for (MenuSlot& s : state->handlers.menus) s = {&update, &draw};
    // When this is skipped the slots keep whatever small_state() put there, which need not be
    // empty, so a test that needs an empty slot has to clear it itself.
    if (continuations) install_continuations(state->handlers, std::make_index_sequence<std::size_t(Continuation::kCount)>{});
  }
  // The counter rises before the call, so the first frame is number 1 and a drain that is passed
  // the counter afterwards sees the number of the frame it follows.
  void run() { state->run(pad, input, context, value, ++counter); }
  std::vector<std::uint64_t> kinds() const { return testing::kinds_but_dim(state->events); }
};

// Ids are unsigned but are clamped as signed 16-bit values. 0x8000 reads as -32768 and lands on
// record 0, while 93 and 0x7FFF are above the last index and land on record 92.
TEST(MenuLists, LookupsClampByTheSignedId) {
  MenuRig rig;
  auto& lists = rig.state->ctrl.lists;
  // Distinct widths act as labels: the width that comes back tells which record the clamp chose.
  lists[0].width = 10, lists[92].width = 92, lists[5].width = 5;
  struct Case {
    MenuId id;
    std::int16_t width;
  } kCases[] = {{kNoMenu, 10}, {0x8000, 10}, {5, 5}, {92, 92}, {93, 92}, {0x7FFF, 92}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(menu_list(lists, c.id).width, c.width);
  }
  EXPECT_STREQ(menu_module(62), "menus/murk");
  // Menu 9 has no draw handler in the table; the dispatch test below uses it for that reason.
  EXPECT_FALSE(menu_draws(9));
  EXPECT_TRUE(menu_draws(91));
  EXPECT_EQ(menu_module(92), nullptr);
}

// With no records the upper bound is size minus one, which is -1, so there is no index to clamp to
// and the lookup aborts. Handler slots are not clamped at all: 92 is one past the last slot and
// aborts too.
TEST(MenuListsDeathTest, AnEmptyListOrAnUnknownSlotStops) {
  std::vector<MenuList> none;
  EXPECT_DEATH(menu_list(none, 0), "min > max. min = 0, max = -1");
  MenuHandlers h;
  EXPECT_DEATH(h.slot(92), "menu id 92 has no handler slot");
}

TEST(MenuDispatch, AnOpenedMenuRunsItsHandlersFromTheFrameItIsTaken) {
  MenuRig rig;
  // Only the request is set; the dispatch has to make it current and run update, then draw, in
  // this same frame.
  rig.state->ctrl.requested = 5;
  rig.run();
  EXPECT_EQ(g.log, (std::vector<std::string>{"update 5", "draw 5"}));
  EXPECT_EQ(rig.state->ctrl.current, 5);
  EXPECT_EQ(rig.state->ctrl.window_state, 1);
  // A menu without a draw handler in the table draws nothing through the dispatch.
  g.log.clear();
  // Setting both ids leaves no change pending, so the handler runs at once. The rig did install a
  // draw function for 9, so its absence from the log comes from the table and not from an empty
  // slot.
  rig.state->ctrl.requested = rig.state->ctrl.current = 9;
  rig.run();
  EXPECT_EQ(g.log, (std::vector<std::string>{"update 9"}));
}

// Three ways for an id to have no handler: just past the slots, far past the records, and inside
// the table with its slot emptied. Each reports the id, drops the request and leaves a kind-0 step
// for the next frame.
TEST(MenuDispatch, IdsPastTheTableCloseInTheFrameTheyBecomeCurrent) {
  struct Case {
    const char* name;
    MenuId id;
    bool slots;
    std::int16_t hold;
  } kCases[] = {{"92", 92, true, 0}, {"400 held", 400, true, 1}, {"an empty slot", 88, false, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuRig rig(c.slots);
    if (!c.slots) rig.state->handlers.slot(c.id) = {};  // whatever the table installs there
    // With 93 records, 92 would be the last one and count as a pending change, so it would never
    // be dispatched. A list of 94 moves the last record to 93 and lets 92 reach the unknown-menu
    // path.
    rig.state->ctrl.lists.resize(c.id == 92 ? 94 : 93);
    rig.state->ctrl.requested = c.id;
    rig.state->ctrl.hold = c.hold;
    rig.run();
    EXPECT_TRUE(g.log.empty());
    ASSERT_FALSE(rig.state->events.empty());
    // The report has to be the first event of the frame, and it carries the id as requested, so
    // 400 stays 400 and is not clamped to a record.
    EXPECT_EQ(rig.state->events.front().kind, event_kind::kUnknownMenu);
    EXPECT_EQ(rig.state->events.front().a, c.id);
    EXPECT_EQ(rig.state->ctrl.requested, kNoMenu);
    EXPECT_EQ(rig.state->ctrl.window_state, 0);  // closed within the pass: the window never opened
    ASSERT_TRUE(rig.state->ctrl.pending);
    EXPECT_EQ(rig.state->ctrl.pending->kind(), 0);
    // The step's complete byte copies the hold. A menu that held nothing therefore finishes
    // without a release event, as the 92 and 88 rows show in the next frame.
    EXPECT_EQ(rig.state->ctrl.pending->complete, c.hold);
    // The next frame completes it: the hold released with kind 8.
    rig.state->events.clear();
    rig.run();
    EXPECT_FALSE(rig.state->ctrl.pending);
    EXPECT_EQ(rig.state->ctrl.hold, 0);
    EXPECT_EQ(rig.kinds(), c.hold ? std::vector<std::uint64_t>{8} : std::vector<std::uint64_t>{});
  }
}

// 92 is the last index of 93 records, so the dispatch waits as if a switch were under way. Three
// frames show that the state is stable: no handler is called and the menu still counts as open.
TEST(MenuDispatch, TheLastRecordCountsAsAPendingChange) {
  MenuRig rig;
  rig.state->ctrl.current = rig.state->ctrl.requested = 92;
  for (int i = 0; i < 3; ++i) rig.run();
  EXPECT_TRUE(g.log.empty());
  EXPECT_EQ(rig.state->open_menu_id(), 92);
}

// Handlers of menu 84 must tolerate two updates within one frame. 85 is the neighbour that shows
// the rule covers one id and not a range.
TEST(MenuDispatch, Id84RunsTwiceAFrameAnd85Once) {
  for (const MenuId id : {MenuId{84}, MenuId{85}}) {
    SCOPED_TRACE(id);
    MenuRig rig;
    rig.state->ctrl.current = rig.state->ctrl.requested = id;
    rig.run();
    const auto updates = std::count(g.log.begin(), g.log.end(), fmt::format("update {}", id));
    EXPECT_EQ(updates, id == 84 ? 2 : 1);
  }
}

// The first frame has no party and must not set started. The second has one, sets started and
// stops there, drawing nothing. Only the third reaches the dispatch.
TEST(MenuDispatch, TheFirstFrameWithAPartyOnlyNotesIt) {
  MenuRig rig;
  rig.state->ctrl.started = false;
  rig.state->ctrl.current = rig.state->ctrl.requested = 5;
  rig.input.party[0].reset();
  rig.run();
  rig.input = testing::town_input();
  rig.run();
  EXPECT_TRUE(g.log.empty());
  EXPECT_TRUE(rig.state->draw.empty());
  EXPECT_TRUE(rig.state->ctrl.started);
  rig.run();
  EXPECT_EQ(g.log.front(), "update 5");
}

// Each row puts one step in pending and runs a frame. A completing step clears the hold, host_open
// and both sub lists and sends one kind-8 event. The others leave all of that as it was, even
// though every row sets the complete byte, so the continuation decides when to let go.
TEST(MenuSteps, EachKindCompletesOrContinues) {
  constexpr int kNone = -1;
  struct Case {
    const char* name;
    MenuStep step;
    int continuation;  // the slot reached, or none
    bool completes;
  };
  // Builds a step that has a kind, with b1 and b2 in payload bytes 1 and 2.
  auto with = [](std::uint8_t kind, std::uint8_t b1, std::uint8_t b2) {
    MenuStep s = MenuStep::make(kind, 0, b1);
    s.payload[2] = b2;
    s.complete = 1;
    s.reset = 1;
    return s;
  };
  // Builds a talk record instead: the tag in byte 0, b1 in byte 1, the action in byte 8 and its
  // argument in byte 9. The tag picks the continuation here.
  auto talk = [](std::uint8_t tag, std::uint8_t b1, std::uint8_t action, std::uint8_t arg) {
    MenuStep s;
    s.payload[0] = tag, s.payload[1] = b1, s.payload[8] = action, s.payload[9] = arg;
    s.complete = 1;
    s.reset = 1;
    return s;
  };
  using C = Continuation;
  const Case kCases[] = {
      {"0 close", with(0, 0, 0), kNone, true},
      {"1 help", with(1, 0, 0), int(C::TopHelp), true},
      {"2 entry 5", with(2, 0, 0), int(C::TopEntry5), true},
      {"3 target", with(3, 4, 0), int(C::Target), false},
      {"4 chat close", with(4, 0, 0), int(C::ChatClose), true},
      {"5 gate, b2 4", with(5, 0, 4), int(C::Gate), true},
      {"5 gate, b2 1", with(5, 0, 1), int(C::Gate), false},
      {"6 chat tutorial", with(6, 2, 0), int(C::ChatTutorial), false},
      {"7 allow", with(7, 1, 0), kNone, true},
      {"8 get-item", with(8, 3, 0), int(C::GetItem), true},
      {"11 murk", with(11, 0, 0), int(C::Murk), false},
      {"12 drain", with(12, 0, 0), int(C::Drain), false},
      {"13 option", with(13, 0, 0), int(C::Option), false},
      {"15 scene wait", with(15, 0, 0), int(C::SceneWait), false},
      {"16 fountain", with(16, 0, 0), int(C::Fountain), true},
      {"tag 1 merchant", talk(1, 6, 0, 0), int(C::Merchant), false},
      {"tag 2 talk", talk(2, 0, 0, 0), int(C::Talk), false},
      {"tag 3 trade", talk(3, 0, 0, 0), int(C::TradeFinish), false},
      {"tag 4 shop", talk(4, 0, 0, 0), int(C::Shop), false},
      {"tag 5 record", talk(5, 0, 0, 0), int(C::RecordReturn), false},
      {"tag 6 breeder", talk(6, 0, 0, 0), int(C::Breeder), false},
      {"tag 7 creature", talk(7, 0, 0, 0), int(C::CreatureAnswer), false},
      {"tag 8 registry", talk(8, 0, 0, 0), int(C::Registry), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuRig rig;
    MenuController& ctrl = rig.state->ctrl;
    ctrl.current = ctrl.requested = 5;
    // The hold, host_open and the sub lists start nonzero so that clearing them can be seen.
    ctrl.hold = 1;
    ctrl.host_open = 1;
    ctrl.sub_lists = {1, 1};
    ctrl.pending = c.step;
    rig.run();
    std::vector<std::string> expected;
    if (c.continuation != kNone) expected.push_back(fmt::format("cont {} {}", c.continuation, c.step.b1()));
    // Compares only as many entries as both sides have, so an empty log gives a readable mismatch
    // and no iterator past the end. The size check that follows catches extra calls.
    EXPECT_EQ(std::vector<std::string>(g.log.begin(), g.log.begin() + std::min(g.log.size(), expected.size())),
              expected);
    EXPECT_EQ(g.log.size(), expected.size()) << "the menu's own handler waits for the next frame";
    EXPECT_EQ(ctrl.hold, c.completes ? 0 : 1);
    EXPECT_EQ(ctrl.host_open, c.completes ? 0 : 1);
    EXPECT_EQ(ctrl.sub_lists, c.completes ? (std::array<std::int16_t, 2>{}) : (std::array<std::int16_t, 2>{1, 1}));
    EXPECT_EQ(rig.kinds(), c.completes ? std::vector<std::uint64_t>{8} : std::vector<std::uint64_t>{});
    EXPECT_FALSE(ctrl.pending);
    // Kind 7 reaches no continuation; its effect is on allow_state, here with b1 set to 1.
    if (c.step.kind() == 7) {
      EXPECT_EQ(ctrl.allow_state, 3);
    }
    // The next frame runs the menu's own handler again.
    g.log.clear();
    rig.run();
    EXPECT_EQ(g.log.front(), "update 5");
  }
}

// A tag-0 record does two things in order: a nonzero byte 1 drops the hold, then the action in
// byte 8 runs with byte 9 as its argument. Action 3 reaches Talk, which is tag 2, and action 8
// reaches tag 7, so in both rows the action is the tag plus one. The argument arrives as the
// continuation's b1: 7 and 2.
TEST(MenuSteps, TalkRecordsOfTagZeroReleaseThenAct) {
  struct Case {
    const char* name;
    std::uint8_t release, action, arg;
    std::vector<std::string> log;
    std::int16_t hold;
  } kCases[] = {
      {"nothing", 0, 0, 0, {}, 1},
      {"release, talk", 1, 3, 7, {fmt::format("cont {} 7", int(Continuation::Talk))}, 0},
      {"box close", 0, 1, 0, {}, 1},
      {"action 8 is tag 7", 0, 8, 2, {fmt::format("cont {} 2", int(Continuation::CreatureAnswer))}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuRig rig;
    MenuController& ctrl = rig.state->ctrl;
    ctrl.current = ctrl.requested = 5;
    ctrl.hold = 1;
    ctrl.host_open = 1;
    MenuStep step;
    step.payload[1] = c.release, step.payload[8] = c.action, step.payload[9] = c.arg;
    ctrl.pending = step;
    rig.run();
    EXPECT_EQ(g.log, c.log);
    EXPECT_EQ(ctrl.hold, c.hold);
    // host_open is cleared in each row, also in those that keep the hold.
    EXPECT_EQ(ctrl.host_open, 0);
  }
}

TEST(MenuSteps, AContinuationsAnswerIsTheNextStepAndAnEmptySlotCompletes) {
  MenuRig rig;
  MenuController& ctrl = rig.state->ctrl;
  ctrl.current = ctrl.requested = 5;
  // The answer differs from the step that is run only in b1, 9 against 1, so the comparison below
  // can tell the continuation's answer from the original step left in place.
  g.cont_answer = MenuStep::make(11, 0, 9);
  ctrl.pending = MenuStep::make(11, 0, 1);
  rig.run();
  ASSERT_TRUE(ctrl.pending);
  EXPECT_EQ(*ctrl.pending, *g.cont_answer);
  // Without continuations the step completes.
  MenuRig bare(true, false);
  // The gate skill's screen fills kind 11's slot; emptied, it stands for any empty one.
  bare.state->handlers.at(Continuation::Murk) = nullptr;
  bare.state->ctrl.current = bare.state->ctrl.requested = 5;
  bare.state->ctrl.hold = 1;
  MenuStep step = MenuStep::make(11);
  // The complete byte makes the release visible: the hold of 1 must fall to 0 although no
  // continuation ran.
  step.complete = 1;
  bare.state->ctrl.pending = step;
  bare.run();
  EXPECT_FALSE(bare.state->ctrl.pending);
  EXPECT_EQ(bare.state->ctrl.hold, 0);
}

// The frame that pushes a use is saved, the drain carries the use out, and the menu resumes with
// the commands that come back. With no user there are no commands, yet both cases must end in the
// same closed state.
TEST(FieldUiItemUseDrain, AUseRoundTripsAndResumesWithItsCommands) {
  struct Case {
    const char* name;
    bool resolves;
  } kCases[] = {{"resolves", true}, {"no user", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuRig rig;
    rig.state->ctrl.current = rig.state->ctrl.requested = 5;
    g.item_uses = 1;
    testing::RecordingHost host;
    host.carry_out = [&c](const testing::ItemUse&) -> std::optional<ControlCommands> {
      if (!c.resolves) return std::nullopt;
      return ControlCommands{testing::step_of_tag(4)};
    };
    rig.run();
    // The saved frame is what the drain resumes, so it must exist after the run and be gone once
    // the drain is done.
    ASSERT_TRUE(rig.state->saved);
    EXPECT_EQ(host.drain(*rig.state, rig.pad, rig.context, rig.value, rig.counter), 1);
    EXPECT_EQ(host.uses, (std::vector<testing::ItemUse>{{0x1000000, 0x000A0005, 0}}));
    // Uses are consumed by the drain; only other events are handed on.
    for (const FieldUiEvent& e : host.passed) EXPECT_FALSE(is_item_use(e.kind));
    // End mode 1 closes the menu through a kind-0 step.
    EXPECT_TRUE(std::holds_alternative<NoSequence>(rig.state->ctrl.queue));
    EXPECT_EQ(rig.state->ctrl.requested, kNoMenu);
    ASSERT_TRUE(rig.state->ctrl.pending);
    EXPECT_EQ(rig.state->ctrl.pending->kind(), 0);
    EXPECT_FALSE(rig.state->saved);
  }
  // Without the marker a use goes to the world like any event.
  MenuRig rig;
  testing::RecordingHost host;
  rig.state->events.push_back({event_kind::kItemUse, 1, 2});
  EXPECT_EQ(host.drain(*rig.state, rig.pad, rig.context, rig.value, 0), 0);
  ASSERT_EQ(host.passed.size(), 1u);
  EXPECT_EQ(host.passed[0].kind, event_kind::kItemUse);
}

// A stand-in control sequence that starts the next use at once, as a chain of items would.
std::optional<MenuStep> chaining_control(FieldUiState& s, FieldUiFrame& frame) {
  // The queue is emptied first, so the current sequence counts as finished when the next use is
  // pushed.
  s.ctrl.queue = NoSequence{};
  // item_uses serves as the item number here. The update handler has taken it from 1 to 0, so the
  // chained uses are items 1, 2, 3 and so on.
  push_key_item_use(s, frame, 0x1000000, ++g.item_uses, 3, 1);
  return std::nullopt;
}

// One drain stops after sixteen uses, so an endless chain cannot hold up a frame. Use 0 comes from
// the update handler with item 0x000A0005 and uses 1 to 15 carry items 1 to 15, which is why the
// last of the first batch is 15 and uses[16] is item 16.
TEST(FieldUiItemUseDrain, SixteenUsesAFrameAndTheRestNextFrame) {
  MenuRig rig;
  FieldUiState& s = *rig.state;
  s.ctrl.current = s.ctrl.requested = 5;
  s.handlers.control = &chaining_control;
  g.item_uses = 1;
  testing::RecordingHost host;
  rig.run();
  EXPECT_EQ(host.drain(s, rig.pad, rig.context, rig.value, rig.counter), 16);
  EXPECT_EQ(host.uses.size(), 16u);
  EXPECT_EQ(host.uses.back(), (testing::ItemUse{0x1000000, 15, 3}));
  // The seventeenth waits in the list for the next frame's drain.
  ASSERT_TRUE(std::any_of(s.events.begin(), s.events.end(), [](const FieldUiEvent& e) { return is_item_use(e.kind); }));
  EXPECT_TRUE(s.saved);
  EXPECT_EQ(host.drain(s, rig.pad, rig.context, rig.value, rig.counter), 16);
  EXPECT_EQ(host.uses[16].item, 16);
}

// The soak's scripted menus: a generator picks each call's act.
struct Script {
  std::uint64_t x = 99;
  int calls = 0;  // this frame's handler and continuation calls
  // Gives 0 to n - 1 and advances x; n must not be 0. The seed is fixed, so a failing frame number
  // can be reached again.
  std::uint32_t next(std::uint32_t n) { return std::uint32_t(lcg64_next(x)) % n; }
};
Script soak;

// One call in six on average gives a step of kind 0 to 16, including 9, 10 and 14, which the table
// test above does not list. One in six gives a talk record with tag and action up to 8, and the
// rest give no step.
std::optional<MenuStep> scripted_step() {
  switch (soak.next(6)) {
    case 0: {
      MenuStep step = MenuStep::make(std::uint8_t(soak.next(17)), soak.next(1u << 20), std::uint8_t(soak.next(4)));
      step.payload[2] = std::uint8_t(soak.next(6));
      step.complete = std::uint8_t(soak.next(2));
      step.reset = std::uint8_t(soak.next(3));
      return step;
    }
    case 1: {
      MenuStep talk;
      talk.payload[0] = std::uint8_t(soak.next(9));
      talk.payload[1] = std::uint8_t(soak.next(2));
      talk.payload[8] = std::uint8_t(soak.next(9));
      return talk;
    }
    default: return std::nullopt;
  }
}

std::optional<MenuStep> scripted_update(FieldUiState& s, FieldUiFrame& frame) {
  ++soak.calls;
  switch (soak.next(8)) {
    // Ids run up to 99, past both slots and records, so the unknown-menu close is exercised as
    // well.
    case 0: s.ctrl.requested = MenuId(soak.next(100)), s.ctrl.window_state = 3; break;
    case 1: s.ctrl.requested = kNoMenu, s.ctrl.window_state = 3; break;
    case 2: push_item_use(s, frame, 0x1000000, std::int32_t(soak.next(50)), std::uint8_t(soak.next(6))); break;
    case 3: s.ctrl.hold = std::int16_t(soak.next(2)); break;
    default: break;
  }
  return scripted_step();
}
void scripted_draw(FieldUiState& s, FieldUiFrame&) {
  ++soak.calls;
  s.ctrl.layers.plain[soak.next(kLayerCount)].push_sprite(std::uint8_t(soak.next(256)));
}
// A continuation may answer with another step, so chains of steps can form across frames.
std::optional<MenuStep> scripted_continuation(FieldUiState&, FieldUiFrame&, const MenuStep&) {
  ++soak.calls;
  return scripted_step();
}

// Guards against dispatch, steps and item uses feeding each other without end: however the script
// falls, a frame and its drain may make at most 64 handler and continuation calls together.
TEST(FieldUiSoak, TenThousandScriptedFramesEachReturn) {
  MenuRig rig(false, false);
  FieldUiState& s = *rig.state;
  for (MenuSlot& slot : s.handlers.menus) slot = {&scripted_update, &scripted_draw};
  for (ContinuationFn& c : s.handlers.continuations) c = &scripted_continuation;
  s.ctrl.lists.resize(93);
  testing::RecordingHost host;
  host.carry_out = [](const testing::ItemUse& u) -> std::optional<ControlCommands> {
    // Items 0, 7, 14 and so on find no user, which mixes the path without commands into the run.
    if (u.item % 7 == 0) return std::nullopt;
    return ControlCommands{testing::step_of_tag(std::size_t(u.item % 32))};
  };
  std::array<bool, kMenuIds> seen{};
  for (int frame = 0; frame < 10000; ++frame) {
    soak.calls = 0;
    rig.pad.pressed = soak.next(0x10000);
    // The world asks for a menu now and then, as its requests would.
    if (frame % 20 == 0) s.ctrl.requested = MenuId(soak.next(96)), s.ctrl.window_state = 3;
    // The current id can be kNoMenu or past the table, so it is checked before it is used as an
    // index.
    if (s.ctrl.current < kMenuIds) seen[s.ctrl.current] = true;
    rig.run();
    host.drain(s, rig.pad, rig.context, rig.value, rig.counter);
    // Leftover events, item uses over the limit included, are dropped so that each frame starts
    // with an empty list.
    s.events.clear();
    host.passed.clear();
    ASSERT_LE(soak.calls, 64) << "frame " << frame;
  }
  // The script reaches every id's slot.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), std::ptrdiff_t{kMenuIds});
}

}  // namespace dispatch_test
}  // namespace tovel::fieldui

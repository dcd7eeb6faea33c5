// The update driver's frame order against recording handlers: deferred opens, switches
// while a window closes, the return to the field with the menu ban and the flag race, a
// handler's step in place of the display pass, the menus' close with its bytes, the leave
// menu's lock, the rebuild and a scripted run whose hashes repeat.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fieldui_fixture.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace driver_test {

struct Record {
  std::vector<std::string> log;
  std::optional<MenuStep> answer;  // the update handlers' answer, once
  std::vector<MenuStep> continued;
};
Record g;

// The answer is taken out as it is returned, so a test's step is given by one call only and does
// not come back in later frames.
std::optional<MenuStep> update(FieldUiState& s, FieldUiFrame&) {
  g.log.push_back(fmt::format("update {}", s.ctrl.current));
  return std::exchange(g.answer, std::nullopt);
}
void draw(FieldUiState& s, FieldUiFrame&) { g.log.push_back(fmt::format("draw {}", s.ctrl.current)); }
// Keeps a copy of the step, because pending is already cleared when the test looks at the payload.
std::optional<MenuStep> talk(FieldUiState&, FieldUiFrame&, const MenuStep& step) {
  g.log.push_back("talk");
  g.continued.push_back(step);
  return std::nullopt;
}

// Logs the hold as it is at the moment of the call, which shows whether the step was completed
// before the gate or not.
std::optional<MenuStep> gate(FieldUiState& s, FieldUiFrame&, const MenuStep& step) {
  g.log.push_back(fmt::format("gate {} hold {}", step.payload[2], s.ctrl.hold));
  return std::nullopt;
}

struct DriverRig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  PadFrame pad;
  HostInput input = testing::town_input();
  std::int32_t counter = 0;

  DriverRig() {
    // The recorder outlives each rig, so it is reset here; g.answer has to be set after the rig is
    // built.
    g = {};
    state->ctrl.lists.resize(93);
    for (MenuSlot& s : state->handlers.menus) s = {&update, &draw};
    state->handlers.at(Continuation::Talk) = &talk;
    state->handlers.at(Continuation::Gate) = &gate;
    // Past the first frame, which only notes the party.
    run();
    state->events.clear();
    g.log.clear();
  }
  void run() { state->run(pad, input, context, value, ++counter); }
  MenuController& c() { return state->ctrl; }
  std::vector<std::uint64_t> kinds() const { return testing::kinds_but_dim(state->events); }
  // The display pass sends a dim level, so the presence of that event tells whether the pass ran.
  // kinds() filters it out to keep the expected lists short.
  bool passed() const {
    return std::any_of(state->events.begin(), state->events.end(),
                       [](const FieldUiEvent& e) { return e.kind == event_kind::kDim; });
  }
};

// Three frames: with nobody in the party nothing starts, the first frame with a party sets started
// but makes no display state and sends nothing, and the next one makes it and runs the pass.
TEST(UpdateDriver, TheDisplayStateIsMadeFromTheFrameAfterTheFirstParty) {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 1;
  PadFrame pad;
  HostInput nobody;
  state->run(pad, nobody, context, value, 0);
  state->run(pad, testing::town_input(), context, value, 1);
  EXPECT_TRUE(state->ctrl.started);
  EXPECT_FALSE(state->ctrl.display_made);
  EXPECT_TRUE(state->events.empty());
  state->run(pad, testing::town_input(), context, value, 2);
  EXPECT_TRUE(state->ctrl.display_made);
  EXPECT_FALSE(state->events.empty());  // the pass's dim level
}

// The low twelve bits of a request are the menu id and 0x1000 asks for a quiet open, so 0x1005
// opens menu 5 without sound or window. Taking the hold sends 5, 8 and 23; if it is already held
// only the sound, kind 2, is left. The handler runs in the same frame, since opens come before the
// dispatch.
TEST(UpdateDriver, DeferredOpensRunBeforeTheDispatch) {
  struct Case {
    const char* name;
    std::uint16_t request;
    std::int16_t hold;
    std::int16_t window;
    std::vector<std::uint64_t> kinds;
  } kCases[] = {
      {"with the sound", 5, 0, 1, {5, 8, 23, 2}},
      {"quiet", 0x1005, 0, 0, {5, 8, 23}},  // the window is the menu's own business
      {"held already", 5, 1, 1, {2}},
      {"silent id 75", 75, 0, 1, {5, 8, 23}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DriverRig rig;
    rig.c().open_request = c.request;
    rig.c().hold = c.hold;
    rig.run();
    const MenuId id = c.request & 0xFFF;
    // 0xFFFF stands for no request; it must be put back or the menu would open again in the next
    // frame.
    EXPECT_EQ(rig.c().open_request, 0xFFFF);
    EXPECT_EQ(rig.c().current, id);
    EXPECT_EQ(rig.c().requested, id);
    EXPECT_EQ(rig.c().allow_state, 3);
    EXPECT_EQ(rig.c().hold, 1);
    EXPECT_EQ(rig.c().window_state, c.window);
    EXPECT_EQ(rig.kinds(), c.kinds);
    for (const FieldUiEvent& e : rig.state->events) {
      if (e.kind == event_kind::kSound) {
        EXPECT_EQ(e.a, 16);
      }
    }
    EXPECT_EQ(g.log.front(), fmt::format("update {}", id));
  }
}

// The new menu becomes current only when the old window has closed. The level goes 100, 72, 44,
// 16, 0 in five frames and the sixth makes the switch, with the new window already at 24.
TEST(UpdateDriver, ASwitchWaitsForTheClosingWindow) {
  DriverRig rig;
  rig.c().current = rig.c().requested = 5;
  rig.c().window_state = 2;
  // One frame with the window fully open before the switch, so that the fall starts from 128.
  rig.run();
  goto_menu(*rig.state, 6);
  rig.c().sub_lists = {3, 3};
  // The parent is noted at the request, before the switch, so the way back is known.
  EXPECT_EQ(menu_list(rig.c().lists, 6).parent, 5);
  g.log.clear();
  int frames = 0;
  // The limit turns a switch that never comes into a failed count and not an endless loop.
  while (rig.c().current == 5 && frames < 20) {
    rig.run();
    ++frames;
    if (rig.c().current == 5) {
      EXPECT_EQ(rig.c().sub_lists, (std::array<std::int16_t, 2>{}));
    }
  }
  // The window fell by 28 a frame from 128 to 0, then the switch took the next frame.
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(rig.c().window_state, 1);
  EXPECT_EQ(rig.c().levels.window, 24);
  EXPECT_EQ(std::count(g.log.begin(), g.log.end(), "update 5"), 0) << "no handler runs while a change is pending";
  EXPECT_EQ(g.log.back(), "draw 6");
}

// The panel comes back, allow_state 1, when there is no ban or it is overridden, and there is no
// race or race_hold is nonzero. Otherwise it stays at 3. In the racing rows the flag alone blocks
// it, and a word of 2 lets it through.
TEST(UpdateDriver, ClosingToTheFieldBringsThePanelBackUnlessBannedOrRacing) {
  struct Case {
    const char* name;
    std::int16_t ban, override_, race, race_hold;
    std::int16_t panel;
  } kCases[] = {
      {"plain", 0, 0, 0, 0, 1},       {"banned", 1, 0, 0, 0, 3},          {"banned, overridden", 1, 1, 0, 0, 1},
      {"racing", 0, 0, 1, 0, 3},      {"racing, word set", 0, 0, 1, 2, 1}, {"word alone", 0, 0, 0, 2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DriverRig rig;
    MenuController& ctrl = rig.c();
    ctrl.current = 5;
    ctrl.requested = kNoMenu;
    // Starts at 3, so a 1 afterwards can only come from this close.
    ctrl.allow_state = 3;
    ctrl.menu_ban = c.ban, ctrl.ban_override = c.override_;
    ctrl.race_flag = c.race, ctrl.race_hold = c.race_hold;
    rig.run();
    EXPECT_EQ(ctrl.current, kNoMenu);
    EXPECT_EQ(ctrl.allow_state, c.panel);
    ASSERT_FALSE(rig.state->events.empty());
    EXPECT_EQ(rig.state->events.front(), (FieldUiEvent{.kind = event_kind::kMenuOpen, .a = 0}));
    EXPECT_TRUE(g.log.empty());
  }
}

// Follows a close through two frames. The close bytes land two places further on in the payload:
// bytes 6 and 7 become the action 3 and argument 9 in payload 8 and 9, and byte 10 becomes payload
// 12. In the next frame the record releases the hold, then talks with 9 as b1.
TEST(UpdateDriver, AHandlersStepTakesThePlaceOfTheDisplayPassAndRunsFirstNextFrame) {
  DriverRig rig;
  rig.c().current = rig.c().requested = 5;
  rig.c().hold = 1;
  std::array<std::uint8_t, MenuStep::kCloseBytes> bytes{};
  bytes[6] = 3;  // the talk's step with its argument and record
  bytes[7] = 9;
  for (std::size_t i = 10; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  FieldUiFrame frame = FieldUiFrame::build(rig.input);
  rig.state->fill_context(frame, rig.pad, rig.context, 0);
  g.answer = close_menu(*rig.state, frame, bytes);
  EXPECT_EQ(g.answer->payload[0], 0);
  EXPECT_EQ(g.answer->b1(), 1);
  EXPECT_EQ(rig.c().requested, kNoMenu);
  EXPECT_EQ(rig.c().window_state, 3);
  EXPECT_EQ(rig.c().cover_state, 3);
  EXPECT_EQ(testing::kinds_but_dim(rig.state->events), std::vector<std::uint64_t>{6});
  rig.state->events.clear();
  // close_menu() has just cleared the request and begun closing the window; both are put back, as
  // no handler would run with a change pending.
  rig.c().requested = 5;  // the handler runs again this frame and hands the close on
  rig.c().window_state = 2;
  rig.run();
  EXPECT_EQ(g.log, std::vector<std::string>{"update 5"});
  EXPECT_FALSE(rig.passed()) << "a returned step skips the frame's display pass";
  EXPECT_TRUE(rig.state->draw.empty());
  ASSERT_TRUE(rig.c().pending);
  g.log.clear();
  rig.run();
  EXPECT_EQ(g.log, std::vector<std::string>{"talk"});
  EXPECT_EQ(rig.kinds(), std::vector<std::uint64_t>{8});
  // A kind-8 event with a at 0 reports the release; taking the hold sends the same kind with a at
  // 1.
  EXPECT_EQ(rig.state->events.front().a, 0);
  EXPECT_EQ(rig.c().hold, 0);
  ASSERT_EQ(g.continued.size(), 1u);
  EXPECT_EQ(g.continued[0].b1(), 9);
  for (std::size_t i = 12; i < MenuStep::kPayloadBytes; ++i) EXPECT_EQ(g.continued[0].payload[i], i - 2);
  EXPECT_TRUE(rig.passed());
}

// Actions 4 and 5 release the hold first, so the gate sees hold 0 and one kind-8 event goes out.
// With action 0 the gate is called with the hold still at 1, although the complete byte is set.
TEST(UpdateDriver, GateActionsFourAndFiveCompleteFirstAndOthersGoStraightToTheGate) {
  struct Case {
    std::uint8_t action;
    std::string log;
    std::vector<std::uint64_t> kinds;
  } kCases[] = {{4, "gate 4 hold 0", {8}}, {5, "gate 5 hold 0", {8}}, {0, "gate 0 hold 1", {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.action));
    DriverRig rig;
    rig.c().current = rig.c().requested = 5;
    rig.c().hold = 1;
    MenuStep step = MenuStep::make(5);
    step.payload[2] = c.action;
    step.complete = 1;
    rig.c().pending = step;
    rig.run();
    EXPECT_EQ(g.log, std::vector<std::string>{c.log});
    EXPECT_EQ(rig.kinds(), c.kinds);
    EXPECT_FALSE(rig.c().pending);
  }
}

// The cursor is on row 1, item 10, whose lock is bit 14. The first try writes 14 as the trigger id
// even when nothing is locked, but an earlier note such as 3 is kept. Only the mask decides on
// closing; bit 13 does not matter here. A locked menu that holds nothing closes without the kind-6
// event.
TEST(MenuCalls, TheLeaveMenuNotesItsTryAndClosesWhileLocked) {
  struct Case {
    const char* name;
    std::uint64_t mask;
    std::int16_t tried, hold;
    bool closes;
    std::int16_t tried_after;
    std::vector<std::uint64_t> kinds;
  } kCases[] = {
      {"free", 0, -1, 1, false, 14, {}},
      {"locked", 1ull << 14, -1, 1, true, 14, {6}},
      {"locked, not held", 1ull << 14, -1, 0, true, 14, {}},
      {"locked, tried before", 1ull << 14 | 1, 3, 1, true, 3, {6}},
      {"another lock", 1ull << 13, -1, 1, false, 14, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DriverRig rig;
    MenuController& ctrl = rig.c();
    ctrl.current = ctrl.requested = 1;
    ctrl.hold = c.hold;
    ctrl.window_state = 2;
    menu_list(ctrl.lists, 1).items = {4, 10};
    menu_list(ctrl.lists, 1).cursor_row = 1;
    rig.context.set_lock_mask(c.mask);
    rig.context.set_trigger_id(c.tried);
    FieldUiFrame frame = FieldUiFrame::build(rig.input);
    rig.state->fill_context(frame, rig.pad, rig.context, 0);
    const std::optional<MenuStep> step = open_child_menu(*rig.state, frame);
    EXPECT_EQ(rig.context.trigger_id(), c.tried_after);
    EXPECT_EQ(step.has_value(), c.closes);
    EXPECT_EQ(ctrl.window_state, 3);
    EXPECT_EQ(testing::kinds_but_dim(rig.state->events), c.kinds);
    if (c.closes) {
      EXPECT_EQ(step->kind(), 0);
      // The close step takes its complete byte from the hold, so a menu without one has nothing to
      // release later.
      EXPECT_EQ(step->complete, c.hold);
      EXPECT_EQ(ctrl.requested, kNoMenu);
      EXPECT_EQ(ctrl.cover_state, 3);
    } else {
      EXPECT_EQ(ctrl.requested, 10);
      EXPECT_EQ(menu_list(ctrl.lists, 10).parent, 1);
    }
  }
}

TEST(MenuCalls, PushersCarryTheirPayloads) {
  DriverRig rig;
  FieldUiFrame frame = FieldUiFrame::build(rig.input);
  rig.state->fill_context(frame, rig.pad, rig.context, 0);
  push_event_21(frame, 0x1000007, 11);
  // Sixteen bytes are read as four little-endian words: 1, 2, 3, 4 give 0x04030201, and FF, 0, 0,
  // 80 give 0x800000FF, which is negative as a signed value. The high bytes guard against sign or
  // order mistakes.
  const std::array<std::uint8_t, 16> record{1, 2, 3, 4, 0xFF, 0, 0, 0x80, 9, 0, 0, 0, 0, 0, 0, 0xFE};
  push_event_58(frame, record);
  push_getitem_events(*rig.state, frame);
  const std::vector<FieldUiEvent> want{
      {.kind = 21, .a = 0x1000007, .b = 11},
      {.kind = 58, .a = 0x04030201, .b = std::int32_t(0x800000FFu), .c = 9, .d = std::int32_t(0xFE000000u)},
      {.kind = 5},
      {.kind = 8, .a = 1},
      {.kind = 23},
  };
  EXPECT_EQ(rig.state->events, want);
  EXPECT_EQ(rig.c().hold, 1);
}

// reset_keep() carries over what the player has done in each list but leaves the layout, meaning
// rows_shown, display and width, to the fresh table. With 95 fresh records the last two keep their
// defaults; with 40 the old records from 40 on are dropped.
TEST(MenuRebuild, AFreshCoreKeepsTheOldListsUpToTheShorterTable) {
  for (const std::size_t fresh_size : {std::size_t{95}, std::size_t{40}}) {
    SCOPED_TRACE(fresh_size);
    DriverRig rig;
    MenuController& old = rig.c();
    old.current = old.requested = 5;
    old.window_state = 2;
    old.book_words = {7, 8};
    for (std::size_t i = 0; i < old.lists.size(); ++i) {
      MenuList& l = old.lists[i];
      // The index is part of the name and the items, so a record copied to the wrong place is
      // noticed.
      l.name = {'n', std::uint8_t(i)};
      l.items = {std::int16_t(i)};
      l.parent = 3, l.cursor_row = 4, l.cursor_column = 1, l.extra_a = 5, l.extra_b = 6;
      l.value_x = 7, l.value_y = 8, l.first_row = 2, l.item_count = 9;
      l.rows_shown = 11, l.display = 12, l.width = 13;
    }
    MenuController fresh = build_core(rig.state->personal, std::uint64_t{3});
    fresh.lists.resize(fresh_size);
    // Values unlike the old 11, 12 and 13, to show which side the layout came from.
    for (MenuList& l : fresh.lists) l.rows_shown = 21, l.display = 22, l.width = 23;
    EXPECT_EQ(fresh.current, kNoMenu);
    EXPECT_EQ(fresh.open_request, 0xFFFF);
    EXPECT_EQ(fresh.allow_state, 1);
    EXPECT_EQ(fresh.levels.panel, -48);
    EXPECT_EQ(fresh.window_state, 0);
    EXPECT_FALSE(fresh.started);
    EXPECT_FALSE(fresh.display_made);
    EXPECT_FALSE(fresh.pending);
    EXPECT_EQ(fresh.glow.last_key, -2);
    reset_keep(fresh, old);
    const std::size_t kept = std::min(fresh_size, std::size_t{93});
    ASSERT_EQ(fresh.lists.size(), fresh_size);
    for (std::size_t i = 0; i < fresh_size; ++i) {
      const MenuList& l = fresh.lists[i];
      if (i < kept) {
        EXPECT_EQ(l.name, (Bytes{'n', std::uint8_t(i)}));
        EXPECT_EQ(l.items, std::vector<std::int16_t>{std::int16_t(i)});
        EXPECT_EQ(std::tuple(l.parent, l.cursor_row, l.cursor_column, l.extra_a, l.extra_b),
                  std::tuple(3, 4, 1, 5, 6));
        EXPECT_EQ(std::tuple(l.value_x, l.value_y, l.first_row, l.item_count), std::tuple(7, 8, 2, 9));
      } else {
        EXPECT_TRUE(l.name.empty());
      }
      EXPECT_EQ(std::tuple(l.rows_shown, l.display, l.width), std::tuple(21, 22, 23));
    }
    EXPECT_EQ(fresh.book_words, (std::vector<std::uint32_t>{7, 8}));
    // The old controller had menu 5 open; the rebuilt one must start with none.
    EXPECT_EQ(fresh.current, kNoMenu);
  }
}

TEST(MenuRebuild, ASnapshotCopiesTheListsAndWords) {
  DriverRig rig;
  rig.c().book_words = {1, 2, 3};
  rig.c().lists[4].cursor_row = 2;
  const MenuListSnapshot snap = menu_snapshot(*rig.state);
  EXPECT_EQ(snap.lists, rig.c().lists);
  EXPECT_EQ(snap.words, rig.c().book_words);
}

// The amount is stored per slot as given, 9 and 30, while the flash is 4 for both. Slots run from
// 0 to 2 and a higher one aborts.
TEST(MenuCalls, AShakenPanelSetsItsShakeAndFlash) {
  DriverRig rig;
  shake_member_panel(*rig.state, 2, 9);
  shake_member_panel(*rig.state, 0, 30);
  EXPECT_EQ(rig.c().panel_shake, (std::array<std::uint8_t, 3>{30, 0, 9}));
  EXPECT_EQ(rig.c().panel_flash, (std::array<std::uint8_t, 3>{4, 0, 4}));
  EXPECT_DEATH(shake_member_panel(*rig.state, 3, 1), "party panel slot 3 is not 0 to 2");
}

// A scripted run: pads, opens, closes and steps by frame number.
std::vector<std::uint64_t> scripted_hashes() {
  DriverRig rig;
  std::vector<std::uint64_t> hashes;
  for (int f = 0; f < 600; ++f) {
    // The first test wins where both fit, so frame 77 gives 0x4000.
    rig.pad.repeat = (f % 7 == 0) ? 0x4000 : (f % 11 == 0) ? 0x1000 : 0;
    // The id varies between 5 and 7: frame 10 opens 6 and frame 107 opens 7.
    if (f % 97 == 10) rig.c().open_request = std::uint16_t(5 + f % 3);
    if (f % 97 == 40) rig.c().open_request = std::uint16_t(0x1000 | 7);
    if (f % 97 == 60) goto_menu(*rig.state, 8);
    if (f % 97 == 80) {
      rig.c().requested = kNoMenu;
      // Alternates between closes: frame 80 is even and clears the flag, frame 177 is odd and sets
      // it.
      rig.c().race_flag = std::int16_t(f % 2);
    }
    if (f % 131 == 50) g.answer = MenuStep::make(5, 0, 0);  // a gate step with b2 0
    if (f % 131 == 90) {
      MenuStep gate = MenuStep::make(5, 0, 0);
      // Action 4 completes before the gate, the other path from the step above.
      gate.payload[2] = 4;
      g.answer = gate;
    }
    rig.run();
    // The shift binds before the exclusive or, so the log's length goes into the top 16 bits. The
    // log is not cleared during the run, so a difference in the number of handler calls alters the
    // hash even if the controller looks the same.
    hashes.push_back(testing::controller_hash(*rig.state) ^ std::uint64_t(g.log.size()) << 48);
    rig.state->events.clear();
  }
  return hashes;
}

// Building a new rig resets the recorder, so both runs start alike. More than 20 different hashes
// must appear, since two runs that do nothing would also agree.
TEST(UpdateDriver, AScriptedRunRepeatsItsHashes) {
  const std::vector<std::uint64_t> first = scripted_hashes();
  const std::vector<std::uint64_t> second = scripted_hashes();
  EXPECT_EQ(first, second);
  EXPECT_GT(std::set<std::uint64_t>(first.begin(), first.end()).size(), 20u);
}

}  // namespace driver_test
}  // namespace tovel::fieldui

// The top field menus driven a frame at a time: what phase 0 greys, the refusal, the
// two ways cancel leaves, the unfit player's message and the help rows.
#include <gtest/gtest.h>

#include <string>

#include "fieldui_fixture.h"
#include "tovel/desktop/mail.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/top_menu.h"

namespace tovel::fieldui {
namespace top_menu_test {

// Steps a top menu one call at a time through top_menu_update and checks the controller fields,
// events and messages that each call leaves. TopRig starts with the list already open, and a
// test's first step is the entering pass, which works out the greyed rows and moves the menu from
// step 0 to 1. Tests therefore set the cursor and press buttons only after that step. The display
// pass is not run here, so a test that needs the window closed writes window_state itself. The
// help line and the row 5 follow-up are also called directly.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Holds everything one update reads, so input, context and controller fields can be edited between
// steps and the next step sees them.
struct TopRig {
  std::unique_ptr<FieldUiState> state;
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();
  std::int32_t counter = 0;
  FieldUiFrame frame;

  // A later volume (or the first) with a top list of seven rows over the menus 3 to 9.
  explicit TopRig(MenuId id = 0, std::int32_t volume = testing::kSmallVolume) {
    state = testing::small_state(volume);
    MenuController& c = state->ctrl;
    c.started = c.display_made = true;
    // The resize comes before any reference into lists is taken, and 20 entries cover the highest
    // top list, 12, and the children 3 to 9.
    c.lists.resize(20);
    for (MenuId top : {MenuId{0}, MenuId{1}, MenuId{2}, MenuId{12}}) {
      MenuList& l = c.lists[top];
      l.items = {3, 4, 5, 6, 7, 8, 9};
      l.rows_shown = 7;
      l.item_count = 7;
    }
    // Equal values mean no switch is pending, so a test can later read requested to see what a
    // press opened.
    c.current = c.requested = id;
    // Open and shown: a close takes the display pass a few frames.
    c.window_state = 2;
    c.levels.window = c.levels.cover = 128;
  }
  // Events are cleared first, so kinds() and sounds() report the last step alone. The frame is
  // rebuilt from input on each call, and the counter rises by one before the update.
  std::optional<MenuStep> step(std::uint32_t pressed = 0) {
    state->events.clear();
    pad.pressed = pressed;
    frame = FieldUiFrame::build(input);
    state->fill_context(frame, pad, context, ++counter);
    return top_menu_update(*state, frame);
  }
  // Looks up current on each call, so it needs current to be a valid index into the 20 lists.
  MenuList& list() { return state->ctrl.lists[state->ctrl.current]; }
  std::uint32_t confirm() const { return desktop::confirm_mask(context); }
  std::uint32_t cancel() const { return desktop::cancel_mask(context); }
  std::vector<std::uint64_t> kinds() const { return testing::kinds_but_dim(state->events); }
  std::vector<std::int32_t> sounds() const { return testing::sounds_of(state->events); }
};

TEST(TopMenu, EnteringBuildsTheRowsAndGreysWhatCannotBeUsedNow) {
  struct Case {
    const char* name;
    MenuId id;
    std::int32_t volume, area, encounter;
    bool unfit, event_keeps;
    // Bit n greys row n: 0x07 covers rows 0 to 2 and 0x40 covers row 6.
    std::uint32_t mask;
  } kCases[] = {
      {"all open", 0, 1, 3, 0, false, false, 0},
      {"unfit", 0, 1, 3, 0, true, false, 0x07},
      {"area 8", 1, 1, 8, 0, false, false, 0x40},
      {"area 13 first volume", 1, 0, 13, 0, false, false, 0},
      {"encounter", 1, 1, 3, 1, false, false, 0x80},
      {"event keeps the area", 1, 1, 3, 0, false, true, 0x80},
      {"encounter on list 2", 2, 1, 3, 1, false, false, 0},
      {"options unfit in area 8", 12, 1, 8, 0, true, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TopRig rig(c.id, c.volume);
    rig.input.area_number = c.area;
    rig.input.encounter = c.encounter;
    rig.input.player_condition = c.unfit;
    if (c.event_keeps) rig.context.words[1] = 1u << 14;
    // Row 11 is past the seven items, so entering must pull the cursor back to the last row, 6.
    rig.list().cursor_row = 11;
    EXPECT_FALSE(rig.step());
    EXPECT_EQ(rig.state->ctrl.top_disabled, c.mask);
    EXPECT_EQ(rig.state->ctrl.step, 1);
    EXPECT_EQ(rig.list().cursor_row, 6);
    EXPECT_EQ(rig.state->ctrl.cover_state, 1);
    EXPECT_EQ(rig.kinds(), (std::vector<std::uint64_t>{11, 12}));
    // This reads the unfiltered event list, while kinds() above leaves the dim events out.
    EXPECT_EQ(rig.state->events[0].a, 1);
    // Seven children's names, 16 cells each.
    EXPECT_EQ(rig.state->ctrl.layers.texts[5].size(), 7u * 16u);
  }
}

TEST(TopMenu, LeavingIsRefusedInTheAreasThatAllowNone) {
  struct Case {
    const char* name;
    MenuId id;
    std::int32_t volume, area;
    bool refused;
  } kCases[] = {
      {"area 8", 0, 1, 8, true},           {"area 13", 1, 1, 13, true},  {"area 7", 0, 1, 7, false},
      {"first volume", 0, 0, 8, false},    {"options", 12, 1, 8, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TopRig rig(c.id, c.volume);
    rig.input.area_number = c.area;
    rig.step();
    // Row 6 holds item 9, so an accepted confirm requests menu 9 and records this list as its
    // parent.
    rig.list().cursor_row = 6;
    const auto s = rig.step(rig.confirm());
    if (c.refused) {
      EXPECT_FALSE(s);
      EXPECT_EQ(rig.sounds(), (std::vector<std::int32_t>{20}));
      EXPECT_EQ(rig.state->ctrl.requested, c.id);
    } else {
      EXPECT_EQ(rig.sounds(), (std::vector<std::int32_t>{18}));
      EXPECT_EQ(rig.state->ctrl.requested, 9);
      EXPECT_EQ(rig.state->ctrl.lists[9].parent, c.id);
    }
  }
}

TEST(TopMenu, CancelReturnsToTheParentOrClosesTheFieldMenuInOneFrame) {
  struct Case {
    const char* name;
    // A parent of -1 means there is no list to go back to; hold is 1 while the field is paused.
    std::int16_t parent, hold;
  } kCases[] = {{"no parent", -1, 0}, {"no parent, field paused", -1, 1}, {"parent", 12, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TopRig rig(1);
    rig.list().parent = c.parent;
    rig.state->ctrl.hold = c.hold;
    rig.step();
    const auto s = rig.step(rig.cancel());
    EXPECT_EQ(rig.sounds(), (std::vector<std::int32_t>{19}));
    EXPECT_EQ(rig.state->ctrl.window_state, 3);
    if (c.parent == -1) {
      ASSERT_TRUE(s);
      EXPECT_EQ(s->kind(), 1);
      // hold doubles as the expected value: a paused field gives complete 1 and one resume event,
      // an unpaused one gives 0 and none.
      EXPECT_EQ(s->complete, c.hold);
      EXPECT_EQ(rig.state->ctrl.requested, kNoMenu);
      EXPECT_EQ(rig.state->ctrl.cover_state, 3);
      const auto k = rig.kinds();
      EXPECT_EQ(std::count(k.begin(), k.end(), event_kind::kResume), c.hold);
    } else {
      EXPECT_FALSE(s);
      EXPECT_EQ(rig.state->ctrl.requested, 12);
      // Step 0 makes the parent run its entering pass again.
      EXPECT_EQ(rig.state->ctrl.step, 0);
    }
  }
}

TEST(TopMenu, AnUnfitPlayerIsToldWhyAndTheListReopensTwelveFramesAfterTheAnswer) {
  TopRig rig(0);
  rig.input.player_condition = true;
  rig.step();
  rig.list().cursor_row = 1;
  EXPECT_FALSE(rig.step(rig.confirm()));
  EXPECT_EQ(rig.state->ctrl.window_state, 3);
  EXPECT_EQ(rig.state->ctrl.step, 2);
  EXPECT_EQ(rig.state->ctrl.requested, 0) << "nothing opens";
  // The message waits for the window to close.
  rig.step();
  EXPECT_EQ(rig.state->ctrl.step, 2);
  // Stands in for the display pass finishing the close; until window_state is 0 the menu stays at
  // step 2.
  rig.state->ctrl.window_state = 0;
  rig.step();
  EXPECT_EQ(rig.state->ctrl.step, 3);
  EXPECT_EQ(rig.state->ctrl.box.lines[0], bytes("down"));
  int frames = 0;
  // Confirm goes down on odd frames only, so each press follows a frame without one. The 300 frame
  // limit ends the loop if the message never finishes, and the assertion after it then fails.
  for (; frames < 300 && rig.state->ctrl.step == 3; ++frames) rig.step(frames % 2 ? rig.confirm() : 0);
  ASSERT_EQ(rig.state->ctrl.step, 4);
  EXPECT_EQ(rig.state->ctrl.box.text_state, 4);
  // Eleven steps stay at 4, and the twelfth, after the loop, reopens the list.
  for (int f = 1; f < 12; ++f) {
    rig.step();
    EXPECT_EQ(rig.state->ctrl.step, 4) << "frame " << f;
  }
  rig.step();
  EXPECT_EQ(rig.state->ctrl.step, 1);
  EXPECT_EQ(rig.state->ctrl.window_state, 1);
}

TEST(TopMenu, TheHelpLineFollowsTheCursorRow) {
  struct Case {
    MenuId id;
    std::int16_t row;
    std::optional<std::string> help;
  } kCases[] = {
      {0, 3, "p3"}, {0, 6, "p6"},  {0, 7, "p8"}, {1, 6, "p9"}, {1, 5, "p5"}, {1, 7, "p7"},
      {2, 5, "p5"}, {2, 6, "p9"},  {12, 6, "o6"}, {12, 9, "o7"}, {12, -3, "o0"}, {5, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("id {} row {}", c.id, c.row));
    TopRig rig(c.id);
    rig.state->personal.personal_help.clear();
    rig.state->personal.option_help.clear();
    for (int i = 0; i < 10; ++i) {
      rig.state->personal.personal_help.push_back({bytes(fmt::format("p{}", i)), bytes("second"), {}});
      rig.state->personal.option_help.push_back({bytes(fmt::format("o{}", i)), {}, bytes("third")});
    }
    rig.state->ctrl.box.lines = {};
    // No step has run, so the entered state is set by hand.
    rig.state->ctrl.step = 1;
    rig.list().cursor_row = c.row;
    top_menu_help(*rig.state, rig.frame);
    if (c.help) {
      EXPECT_EQ(rig.state->ctrl.box.lines[0], bytes(*c.help));
    } else {
      EXPECT_FALSE(rig.state->ctrl.box.lines[0]);
    }
  }
  // A row past the table, or a row whose first two texts are empty, shows nothing.
  TopRig rig(2);
  Message first, second;
  first[0] = bytes("p0");
  second[2] = bytes("only third");
  rig.state->personal.personal_help = {first, second};
  rig.state->ctrl.step = 1;
  // Row 1 has only a third text, and row 4 is past the two entries.
  for (const std::int16_t row : {1, 4}) {
    rig.list().cursor_row = row;
    top_menu_help(*rig.state, rig.frame);
    EXPECT_FALSE(rig.state->ctrl.box.lines[0]) << row;
  }
}

TEST(TopMenu, RowFiveMarksItsChildAsAskedFor) {
  TopRig rig(0);
  rig.state->ctrl.second_cursor = 4;
  rig.step();
  rig.list().cursor_row = 5;
  EXPECT_FALSE(rig.step(rig.confirm()));
  // Row 5 holds item 8.
  EXPECT_EQ(rig.state->ctrl.requested, 8);
  EXPECT_EQ(rig.state->ctrl.host_open, 1);
  EXPECT_EQ(rig.state->ctrl.second_cursor, 0);
  // On another row the follow-up leaves both.
  rig.state->ctrl.host_open = 0;
  rig.list().cursor_row = 4;
  // Called without a confirm, so only the follow-up's own row check is tested.
  top_menu_entry5(*rig.state);
  EXPECT_EQ(rig.state->ctrl.host_open, 0);
}

}  // namespace top_menu_test
}  // namespace tovel::fieldui

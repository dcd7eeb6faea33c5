// The shared cursor steps: rows and columns moved by the repeat bits, clamped or wrapped,
// the scrolled window following the row, the sounds and the help line's fade restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "fieldui_fixture.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {
namespace {

// Puts a list at a known position, sets the repeat bits, calls one cursor function and compares
// the returned bits, the new position and the sounds. In the result, bit 1 stands for the row or y
// axis and bit 2 for the column or x axis. The flags use the same layout to choose clamping over
// wrapping for each axis. The three functions differ in small ways, such as which direction wins
// and whether a blocked move sounds, and the tables pin those differences down.
constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000, kRight = 0x2000;

// The frame points at this object's own pad and events, so a rig must stay where it was built; a
// moved one would still point into the old object. current and list() both name list 3 and have to
// change together.
struct CursorRig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  PadFrame pad;
  std::vector<FieldUiEvent> events;
  FieldUiFrame frame;
  CursorRig() {
    state->ctrl.lists.resize(8);
    state->ctrl.current = 3;
    frame.pad = &pad;
    frame.events = &events;
  }
  MenuList& list() { return state->ctrl.lists[3]; }
  long sounds() const {
    return std::count_if(events.begin(), events.end(),
                         [](const FieldUiEvent& e) { return e.kind == event_kind::kSound && e.a == 17; });
  }
};

TEST(CursorSteps, ListsAndGridsMoveClampOrWrap) {
  enum Step { kList, kGrid };
  // Some rows hold rules that are easy to lose. At a clamped end the list still reports its bit
  // and sounds, while the grid returns 0 and stays silent. With up and down both held the list
  // goes up. The grid posts one sound for each axis that moves, so down with right gives bits 3
  // and two sounds.
  struct Case {
    const char* name;
    Step step;
    std::uint32_t flags;
    std::int32_t margin, columns;
    std::uint32_t repeat;
    std::int16_t cursor, column, first;
    std::uint32_t want_bits;
    std::int16_t want_cursor, want_column, want_first;
    long want_sounds;
  } kCases[] = {
      {"list down at the clamped end still sounds", kList, 2, 0, 1, kDown, 4, 0, 2, 1, 4, 0, 2, 1},
      {"list down at the end wraps to the top", kList, 0, 0, 1, kDown, 4, 0, 2, 1, 0, 0, 0, 1},
      {"list up at the top wraps and scrolls to the last row", kList, 0, 0, 1, kUp, 0, 0, 0, 1, 4, 0, 2, 1},
      {"list up wins over down", kList, 0, 0, 1, kUp | kDown, 2, 0, 0, 1, 1, 0, 0, 1},
      {"list margin 2 at row 1 keeps row 0 visible", kList, 0, 2, 1, kDown, 0, 0, 1, 1, 1, 0, 0, 1},
      {"list margin 1 scrolls one row early", kList, 0, 1, 1, kDown, 3, 0, 0, 1, 4, 0, 1, 1},
      {"list column right wraps", kList, 0, 0, 3, kRight, 0, 2, 0, 2, 0, 0, 0, 1},
      {"list column right clamps with a sound", kList, 1, 0, 3, kRight, 0, 2, 0, 2, 0, 2, 0, 1},
      {"list columns ignored below two", kList, 0, 0, 1, 0x0008, 0, 0, 0, 0, 0, 0, 0, 0},
      {"list left by its second bit", kList, 0, 0, 2, 0x0004, 0, 1, 0, 2, 0, 0, 0, 1},
      {"grid down at the clamped end is silent", kGrid, 2, 0, 1, kDown, 2, 0, 0, 0, 2, 0, 0, 0},
      {"grid down at the end wraps over its shown rows", kGrid, 0, 0, 1, kDown, 2, 0, 0, 1, 0, 0, 0, 1},
      {"grid up at the top wraps", kGrid, 0, 0, 1, kUp, 0, 0, 0, 1, 2, 0, 0, 1},
      {"grid column left clamped is silent", kGrid, 1, 0, 4, kLeft, 1, 0, 0, 0, 1, 0, 0, 0},
      {"grid column left wraps", kGrid, 0, 0, 4, kLeft, 1, 0, 0, 2, 1, 3, 0, 1},
      {"grid row and column together", kGrid, 3, 0, 4, kDown | kRight, 0, 0, 0, 3, 1, 1, 0, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CursorRig rig;
    MenuList& l = rig.list();
    // With five items and three rows the list can scroll to first_row 2 at most, so going up from
    // row 0 lands on row 4 with the window at 2. The grid ignores the item count and wraps over
    // the three shown rows, from row 2 to 0.
    l.item_count = 5, l.rows_shown = 3;
    l.cursor_row = c.cursor, l.cursor_column = c.column, l.first_row = c.first;
    rig.pad.repeat = c.repeat;
    rig.state->ctrl.levels.text = 128;
    const std::uint32_t bits =
        c.step == kList ? cursor_step_list(*rig.state, c.columns, c.flags, c.margin, rig.frame)
                        : cursor_step_grid(*rig.state, c.columns, c.flags, true, rig.frame);
    EXPECT_EQ(bits, c.want_bits);
    EXPECT_EQ(l.cursor_row, c.want_cursor);
    EXPECT_EQ(l.cursor_column, c.want_column);
    EXPECT_EQ(l.first_row, c.want_first);
    EXPECT_EQ(rig.sounds(), c.want_sounds);
    // Every event must be the cursor sound, so a step that posted anything else would fail here.
    EXPECT_EQ(rig.events.size(), static_cast<std::size_t>(c.want_sounds));
    // Compares positions and not the returned bits: a list held at its clamped end returns 1 and
    // sounds, but the row is unchanged and the help line must not restart its fade.
    const bool moved = l.cursor_row != c.cursor || l.cursor_column != c.column;
    EXPECT_EQ(rig.state->ctrl.box.text_level, moved ? -32 : 0);
    // Only a grid column move restarts the other text level. A list column move also returns bit
    // 2, yet leaves this level at 128.
    const bool column_moved = c.step == kGrid && (bits & 2);
    EXPECT_EQ(rig.state->ctrl.levels.text, column_moved ? -24 : 128);
  }
}

TEST(CursorSteps, GridWithoutRowsOrNoticeLeavesTheHelpLine) {
  CursorRig rig;
  // A grid with no rows has nothing to wrap over, so a held direction must return 0 and post
  // nothing.
  rig.list().rows_shown = 0;
  rig.pad.repeat = kDown;
  EXPECT_EQ(cursor_step_grid(*rig.state, 1, 0, true, rig.frame), 0u);
  EXPECT_TRUE(rig.events.empty());
  rig.list().rows_shown = 4;
  // Without the notice argument the row still moves and is reported, but the help line's level
  // stays at 0.
  EXPECT_EQ(cursor_step_grid(*rig.state, 1, 0, false, rig.frame), 1u);
  EXPECT_EQ(rig.list().cursor_row, 1);
  EXPECT_EQ(rig.state->ctrl.box.text_level, 0);
}

TEST(CursorSteps, ValuePairsStepClampOrWrap) {
  struct Case {
    const char* name;
    std::uint32_t flags, repeat;
    std::int16_t x, y;
    std::uint32_t want_bits;
    std::int16_t want_x, want_y;
  } kCases[] = {
      {"down adds the step", 0, kDown, 0, 10, 1, 0, 15},
      {"down past the top wraps to the bottom", 0, kDown, 0, 18, 1, 0, 0},
      {"down past the top clamps", 2, kDown, 0, 18, 1, 0, 20},
      {"up below the bottom wraps", 0, kUp, 0, 2, 1, 0, 20},
      {"down is tested before up", 0, kDown | kUp, 0, 5, 1, 0, 10},
      {"right past the end clamps", 1, kRight, 9, 0, 2, 10, 0},
      {"left below the start wraps", 0, kLeft, 0, 0, 2, 10, 0},
      {"the list's left bit alone does not move a value", 0, 0x0004, 5, 5, 0, 5, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CursorRig rig;
    rig.list().value_x = c.x, rig.list().value_y = c.y;
    rig.pad.repeat = c.repeat;
    // x runs from 0 to 10 in steps of 2 and y from 0 to 20 in steps of 5, and down raises y. A
    // wrap lands exactly on the opposite end and carries no remainder: 18 + 5 = 23 is past 20 and
    // gives 0, and 2 - 5 = -3 gives 20.
    EXPECT_EQ(adjust_values(*rig.state, 0, 10, 0, 20, c.flags, 2, 5, rig.frame), c.want_bits);
    EXPECT_EQ(rig.list().value_x, c.want_x);
    EXPECT_EQ(rig.list().value_y, c.want_y);
    // One sound for each set bit, so an input that moves nothing is silent.
    EXPECT_EQ(rig.sounds(), std::popcount(c.want_bits));
  }
}

}  // namespace
}  // namespace tovel::fieldui

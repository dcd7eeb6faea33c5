// The menu frame's painters: the cells each pushes, where and how large, and the pen they
// leave behind; the highlight's pulse, fade and trail over a run of frames.
#include "tovel/fieldui/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovel::fieldui {
namespace {

// Keeps the order of pushing, so comparisons check what is drawn over what as well as which cells
// are used.
std::vector<int> cells_of(const SprList& list) {
  std::vector<int> out;
  for (const auto& r : list.records) out.push_back(r.cell);
  return out;
}

// Position is written after the grid, so x and y hold whatever the grid call sets. The standard
// cell is 14 by 16, the unit behind most numbers below.
SprList list_at(float x, float y) {
  SprList list;
  set_standard_grid(list.pen);
  list.pen.x = x, list.pen.y = y;
  return list;
}

TEST(MenuWindow, BarStylesStretchTheirOwnCodeAndStopAtTheBufferEnd) {
  struct Case {
    const char* name;
    int style, n;
    std::vector<std::uint8_t> cells;
    // In style 1, code 6 takes the next byte as its count, so 6, 3 is one cell 42 wide, and 0, 1
    // is a gap that pushes nothing. The stretched code is 7 in style 2, 1 in style 3 and 21 in
    // style 4. In style 6, 102 draws cell 2 and 113 cell 3.
    std::vector<int> want_cells;
    std::vector<float> want_widths;
    // Rows are 20 apart with 4 taken off the last, so style 3 over 4 rows is 4 * 20 - 4 = 76 high
    // and the pen goes from 100 to 176. Style 5 draws two bars of 16, hence 132.
    float want_height, want_y;
  } kCases[] = {
      {"style 1", 1, 0, {2, 6, 3, 3, 0, 1, 9}, {2, 6, 3, 9}, {14, 42, 14, 14}, 16, 116},
      {"style 2", 2, 0, {4, 7, 2, 5}, {4, 7, 5}, {14, 28, 14}, 16, 116},
      {"style 3 of 4 rows", 3, 4, {8, 1, 5, 9}, {8, 1, 9}, {14, 70, 14}, 76, 176},
      {"style 4", 4, 0, {21, 2, 6}, {21, 6}, {28, 14}, 16, 116},
      {"style 4 ends at a count past the buffer", 4, 0, {3, 21}, {3}, {14}, 16, 116},
      {"style 5 ignores the string", 5, 3, {9, 9}, {1, 2, 3, 4, 5, 6}, {14, 42, 14, 14, 42, 14}, 16, 132},
      {"style 6 picks a grid a cell", 6, 0, {3, 102, 2, 113}, {3, 2, 3}, {14, 28, 14}, 16, 116},
      {"style 7 draws nothing", 7, 0, {1, 2}, {}, {}, 0, 100},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SprList list = list_at(10, 100);
    draw_bar(list, c.style, c.n, c.cells);
    EXPECT_EQ(cells_of(list), c.want_cells);
    std::vector<float> widths;
    for (const auto& r : list.records) widths.push_back(r.width);
    EXPECT_EQ(widths, c.want_widths);
    if (!list.records.empty()) {
      EXPECT_EQ(list.records[0].height, c.want_height);
    }
    // The pen returns to the left edge and moves down by the bar's height, so the next bar can be
    // drawn straight below.
    EXPECT_EQ(list.pen.x, 10.0f);
    EXPECT_EQ(list.pen.y, c.want_y);
    EXPECT_EQ(list.pen.width, 14.0f);
    EXPECT_EQ(list.pen.height, 16.0f);
  }
  // The gap moves by whole cells; the tab strip's cells live in their own grids.
  SprList list = list_at(0, 0);
  // The pair 0, 2 skips two cells, 28 pixels, before cell 5; 255 ends the string, so 7 is not
  // drawn.
  draw_bar(list, 1, 0, std::vector<std::uint8_t>{0, 2, 5, 255, 7});
  ASSERT_EQ(list.records.size(), 1u);
  EXPECT_EQ(list.records[0].x, 28.0f);
  SprList tabs = list_at(0, 0);
  draw_bar(tabs, 6, 0, std::vector<std::uint8_t>{104, 112, 1});
  ASSERT_EQ(tabs.records.size(), 2u);
  EXPECT_EQ(tabs.records[0].cell_v, 48 * 16);
  EXPECT_EQ(tabs.records[0].height, 20.0f);
  EXPECT_EQ(tabs.records[1].cell_v, 68 * 16);
  EXPECT_EQ(tabs.pen.y, 16.0f);  // the last grid's height
}

TEST(MenuWindow, WindowsSpanTheirRowsAndTagsAndBars) {
  struct Case {
    const char* name;
    int rows;
    // Top and bottom take 16 each and the rows 20 each less 4: eight rows give 32 + 156 = 188.
    // With no rows the middle bar is left out, which saves its three records.
    float want_y;
    std::size_t want_records;
  } kCases[] = {{"no rows: top and bottom only", 0, 32, 6}, {"one row", 1, 48, 9}, {"eight rows", 8, 188, 9}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SprList list = list_at(40, 0);
    draw_window(list, 5, c.rows);
    EXPECT_EQ(list.records.size(), c.want_records);
    EXPECT_EQ(list.pen.y, c.want_y);
    EXPECT_EQ(list.pen.x, 40.0f);
    EXPECT_EQ(list.records[1].width, 70.0f);
  }
  SprList tagged = list_at(40, 20);
  const std::string tag = "A9-z";
  draw_window(tagged, 2, 1, std::vector<std::uint8_t>(tag.begin(), tag.end()));
  // A is cell 0 and 9 is cell 37. The dash and the lower-case z both fall to cell 38, which also
  // pads each side, and 26 and 27 close the strip.
  std::vector<int> want_tag{26, 38, 0, 37, 38, 38, 38, 27};
  std::vector<int> got;
  for (std::size_t i = 9; i < tagged.records.size(); ++i) got.push_back(tagged.records[i].cell);
  EXPECT_EQ(got, want_tag);
  // The tag starts 6 left of and 8 above the window's corner at 40, 20, and leaves the pen's y
  // where the window put it: 20 + 48 = 68.
  EXPECT_EQ(tagged.records[9].x, 34.0f);
  EXPECT_EQ(tagged.records[9].y, 12.0f);
  EXPECT_EQ(tagged.records[10].x, 43.0f);  // nine pixels a letter
  EXPECT_EQ(tagged.pen.y, 68.0f);
  EXPECT_EQ(tagged.pen.page, 18);

  SprList split = list_at(0, 0);
  draw_window_split(split, 2, 3, 2);
  const auto split_cells = cells_of(split);
  std::vector<int> divider(split_cells.begin() + 9, split_cells.end());
  EXPECT_EQ(divider, (std::vector<int>{10, 22, 18}));
  // One edge cell and two more of 14 put the divider at 42. It is pushed after the nine records of
  // the window itself.
  EXPECT_EQ(split.records[9].x, 42.0f);
  EXPECT_EQ(split.pen.y, 68.0f);
}

TEST(MenuWindow, ScrollBarKnobFollowsTheFirstRow) {
  struct Case {
    const char* name;
    int rows, first, count;
    // The track is 20 * (rows - 1) long, 60 for four rows. The knob takes the shown share of it
    // plus 0.5, at most the whole track: 4 of 8 gives 30.5. It starts at 8 plus the scrolled
    // share, 8 + 60 * 4 / 8 = 38.
    float knob_top, knob_len;
  } kCases[] = {
      {"fits", 4, 0, 3, 8, 60.5f},
      {"half shown, scrolled", 4, 4, 8, 38, 30.5f},
      {"one row: no track", 1, 0, 5, 8, 0.5f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SprList list = list_at(10, 0);
    draw_scroll_bar(list, 3, c.rows, c.first, c.count);
    ASSERT_EQ(list.records.size(), 6u);
    EXPECT_EQ(cells_of(list), (std::vector<int>{3, 4, 5, 0, 1, 2}));
    // Track and knob share one x, four cells of 14 right of the pen: 10 + 56.
    for (const auto& r : list.records) EXPECT_EQ(r.x, 66.0f);
    EXPECT_EQ(list.records[3].y, c.knob_top);
    EXPECT_EQ(list.records[4].height, c.knob_len);
    EXPECT_EQ(list.pen.x, 10.0f);
  }
  SprList scrolled = list_at(0, 0);
  draw_window_scrolled(scrolled, 4, 3, 0, 9);
  EXPECT_EQ(scrolled.records.size(), 15u);
  // Nine window records come first, then the bar's six. The bar stands at the window's outer right
  // side: two edges and four cells, 6 * 14 = 84.
  EXPECT_EQ(scrolled.records[9].x, 84.0f);
  EXPECT_EQ(scrolled.pen.y, 88.0f);
  EXPECT_EQ(scrolled.pen.width, 14.0f);
}

TEST(MenuWindow, TabStripsSpanTheWindowsTopRow) {
  struct Case {
    int selected, count;
    // Selected -1 means no tab is picked: then there is one cell a tab, 4 for the last and 3 for
    // those before it. Selected 2 of 1 tries a number past the count.
    std::vector<int> tops;
  } kCases[] = {
      {-1, 1, {4}}, {0, 1, {0, 2, 4}}, {2, 1, {0}},
      {-1, 3, {3, 3, 4}}, {0, 3, {0, 2, 3, 3, 4}}, {2, 3, {0, 1, 1, 2, 4}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "selected " << c.selected << " of " << c.count);
    SprList list = list_at(0, 40);
    draw_window_tabs(list, 12, 2, c.selected, c.count, 3);
    std::vector<int> tops;
    float edge_width = 0;
    for (const auto& r : list.records) {
      // The strip lies 20 above the window's top row, so y alone tells the two apart.
      if (r.y == 20.0f) tops.push_back(r.cell);
      if (r.y == 40.0f) edge_width += r.width;
    }
    EXPECT_EQ(tops, c.tops);
    // However the tabs split the top row, its pieces must add up to twelve cells and two edges,
    // with no hole or overlap in the sum.
    EXPECT_EQ(edge_width, 14.0f * 14);
    EXPECT_EQ(list.pen.y, 108.0f);
  }
}

// The large gauge draws 1 just as it draws 0, while the small one gains cells 3 and 5 at 1. Cell
// 4, the long stretch, appears at 50 in both.
TEST(MenuWindow, GaugeFillsByValue) {
  struct Case {
    int value;
    bool large;
    std::vector<int> cells;
    std::vector<float> widths;
  } kCases[] = {
      {0, true, {1, 0, 5, 1, 0}, {90, 90, 16, 100, 8}},
      {1, true, {1, 0, 5, 1, 0}, {90, 90, 16, 100, 8}},
      {50, true, {1, 0, 4, 5, 0}, {90, 90, 388, 16, 8}},
      {0, false, {0, 1, 2}, {16, 130, 16}},
      {1, false, {0, 3, 5, 1, 2}, {16, 16, 16, 108, 16}},
      {50, false, {0, 3, 4, 5, 2}, {16, 16, 382, 16, 16}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "value " << c.value << (c.large ? " large" : " small"));
    SprList list = list_at(100, 50);
    draw_gauge(list, c.value, c.large);
    EXPECT_EQ(cells_of(list), c.cells);
    std::vector<float> widths;
    for (const auto& r : list.records) widths.push_back(r.width);
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(list.pen.x, 100.0f);
  }
}

TEST(MenuWindow, PointerPulsesOverItsPeriod) {
  // At the period's start the pointer is largest (s = 16), at its half plain size.
  const float big = 1.37333333f;
  struct Case {
    int kind;
    std::vector<int> cells;
    float size;
    // Minus half the drawn width, so the pointer grows about its centre. Kinds 4 and 7 are two
    // cells of 16 side by side, so their offset is a full 16.
    float offset_x;
  } kCases[] = {
      {0, {16}, 16, -8}, {3, {19}, 16, -8}, {4, {32, 33}, 16, -16}, {7, {38, 39}, 16, -16},
      {8, {8}, 16, -8},  {9, {9}, 16, -8},  {10, {24}, 14, -7},     {13, {27}, 14, -7},
      {14, {}, 0, 0},
  };
  for (const auto& c : kCases) {
    for (int mode : {0, 2}) {
      SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " mode " << mode);
      // The period is 48 frames in mode 0 and 24 in mode 2.
      const std::uint32_t half = mode == 2 ? 12 : 24;
      // The last frame is 1002 halves, or 501 whole periods, so the pulse must be back at its
      // largest and not have drifted.
      for (std::uint32_t frame : {0u, half, 2 * half + 1000 * half}) {
        SprList list = list_at(30, 30);
        draw_list_cursor(list, c.kind, frame, mode);
        EXPECT_EQ(cells_of(list), c.cells);
        if (c.cells.empty()) continue;
        const float scale = frame == half ? 1.0f : big;
        EXPECT_NEAR(list.records[0].width, c.size * scale, 1e-4);
        EXPECT_NEAR(list.records[0].extra_x, c.offset_x * scale, 1e-4);
        EXPECT_EQ(list.records.back().x, 30.0f);
        EXPECT_EQ(list.pen.extra_x, 0.0f);
        EXPECT_EQ(list.pen.x, 30.0f);
      }
    }
  }
}

// Only row 7 has its own colour, so a painter that reads another row shows up in the colour
// checks.
std::vector<ColourRow> glow_colours() {
  std::vector<ColourRow> rows(24, ColourRow{1, 2, 3, 0x80});
  rows[7] = {200, 100, 50, 0x80};
  return rows;
}

TEST(CursorGlow, BarsPulseFadeAndFreeTheirSlots) {
  const auto table = glow_colours();
  for (int speed : {0, 1, 2}) {
    SCOPED_TRACE(::testing::Message() << "speed " << speed);
    CursorGlow glow;
    SprList list = list_at(0, 0);
    glow.draw(list, table, 6, 0, 128, CursorGlow::kBars, 100, 50, speed);
    EXPECT_EQ(glow.current, 0u);
    EXPECT_EQ(glow.width[0], 70.0f);
    EXPECT_EQ(glow.x[0], 106.0f);
    EXPECT_EQ(glow.y[0], 48.0f);
    // Integer division gives a loss of 2, 3 or 6 a frame at speeds 0, 1 and 2, so the first draw
    // leaves 126, 125 or 122.
    EXPECT_EQ(glow.alpha[0], 128 - std::max(1, 6 / (3 - speed)));
    ASSERT_EQ(list.records.size(), 3u);
    EXPECT_EQ(list.records[1].x, 122.0f);
    EXPECT_EQ(list.records[2].x, 192.0f);
    // The row changes: the old bar fades by an eighth (at least 4) until 7 or less frees it.
    glow.draw(list, table, 6, 1, 128, CursorGlow::kBars, 100, 70, speed);
    // A new key takes a new slot; the old bar stays in slot 0 and fades there while the new one is
    // drawn.
    EXPECT_EQ(glow.current, 1u);
    std::int32_t a = 128 - std::max(1, 6 / (3 - speed));
    // At speed 0, 126 / 8 is 15 and a third of that is 5, leaving 121. At speed 2 the whole 15
    // goes, from 122 to 107.
    a -= std::max(4, (a / 8) / (3 - speed));
    EXPECT_EQ(glow.alpha[0], a);
    int frames = 0;
    // Alpha 0 marks the slot as free. The limit of 30 keeps a bar that never fades from looping
    // forever.
    while (glow.alpha[0] != 0 && frames < 30) {
      glow.draw(list, table, 6, 1, 128, CursorGlow::kBars, 100, 70, speed);
      ++frames;
    }
    EXPECT_EQ(glow.alpha[0], 0);
    EXPECT_LT(frames, 30);
    // The kept row's bar pulses back up to 96 once it falls below 48.
    for (int i = 0; i < 30; ++i) {
      glow.draw(list, table, 6, 1, 128, CursorGlow::kBars, 100, 70, speed);
      EXPECT_GE(glow.alpha[1], 47);
      EXPECT_LE(glow.alpha[1], 127);
    }
  }
}

TEST(CursorGlow, TrailEasesTowardTheRowAndTheHeadStandsAtSpeedZero) {
  const auto table = glow_colours();
  for (int speed : {0, 1, 2}) {
    SCOPED_TRACE(::testing::Message() << "speed " << speed);
    CursorGlow glow;
    SprList list = list_at(5, 5);
    for (int frame = 0; frame < 30; ++frame) {
      // Cleared each frame so that the seven records counted below belong to one draw.
      list.records.clear();
      // The row jumps from 0 to 3 and back to 1, so the trail is pulled both down and up.
      const int key = frame < 10 ? 0 : frame < 20 ? 3 : 1;
      glow.draw(list, table, 4, key, 100, CursorGlow::kTrail | CursorGlow::kPointer, 60, 40 + 20.0f * key, speed);
      ASSERT_EQ(list.records.size(), 7u);
      EXPECT_EQ(list.records[5].colour, (std::array<std::uint8_t, 3>{200, 100, 50}));
      EXPECT_EQ(list.records[4].colour, (std::array<std::uint8_t, 3>{120, 120, 120}));
      EXPECT_EQ(list.records[4].alpha, 40);
      EXPECT_EQ(list.records[6].cell, 26);
      EXPECT_EQ(list.records[6].x, 50.0f);
      EXPECT_EQ(list.pen.x, 5.0f);
      if (speed == 0) {
        // At speed 0 the head keeps 22, which is 18 above the first row's 40, even after the key
        // moves to 3 and 1.
        EXPECT_EQ(glow.trail_x[0], 44.0f);
        EXPECT_EQ(glow.trail_y[0], 22.0f);
      }
    }
    if (speed > 0) {
      // Asks only that the trail has left its starting height, not how far it has eased.
      EXPECT_NE(glow.trail_y[0], 22.0f);
    }
  }
}

}  // namespace
}  // namespace tovel::fieldui

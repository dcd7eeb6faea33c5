// The list window in each of its shapes, held to a text golden of its sprite records, with
// the strips, the highlight and the disabled rows checked where the layout puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "fieldui_fixture.h"
#include "tovel/fieldui/list_window.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace list_window_test {

constexpr MenuId kList = 3;

// Entry i is (i, 2i, 3i): a record's colour names the entry it was drawn with.
const std::array<tovel::Rgba, 24>& colour_table() {
  // Built once on first use. The largest entry is 23, whose 69 still fits a byte.
  static const auto table = [] {
    std::array<tovel::Rgba, 24> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = {std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i), 128};
    return t;
  }();
  return table;
}

struct Shape {
  const char* name;
  std::int16_t disp, width, rows, first, cursor, count, column = 0;
  // Bit i stands for screen row i, so 0b1010 disables rows 1 and 3.
  std::uint32_t disabled = 0;
  std::int16_t level = 72;
  std::optional<std::uint32_t> focus = std::nullopt;
  // Expected: the strips' x and first y (none when no row is drawn), the highlight's y.
  std::optional<float> strip_x = std::nullopt, strip_y = std::nullopt, highlight_y = std::nullopt;
};

// Rows are 20 apart, and the highlight stands on the cursor's screen row. The scrolled title bar
// has first row 3 and cursor 4, so screen row 1, and 112 + 20 gives 132. The centred shape ignores
// its scroll: cursor 1 gives 264 + 20 = 284 although the first row is 2. For the tabs the strip's
// x moves with the column, 67 + 14 * 3 = 109. Shapes that end before the last three values expect
// no strips.
const Shape kShapes[] = {
    {"title bar without rows", 7, 10, 0, 0, 0, 0},
    {"indented title bar without rows", 8, 10, 0, 0, 0, 0},
    {"centred without rows", 11, 10, 0, 0, 0, 0},
    {"scrolled title bar, cursor on screen row 1", 7, 10, 5, 3, 4, 9, 0, 0, 72, {}, 53, 112, 132},
    {"indented title bar", 8, 8, 3, 0, 2, 3, 0, 0, 72, {}, 67, 112, 152},
    {"centred, width 10, scroll ignored", 11, 10, 4, 2, 1, 6, 0, 0, 72, {}, 186, 264, 284},
    {"under the focus panel", 6, 9, 2, 0, 0, 2, 0, 0, 72, {}, 53, 130, 130},
    {"under the focus panel, low bits", 6, 9, 2, 0, 1, 2, 0, 0, 72, 0x4u, 53, 169, 189},
    {"under the focus panel, high bits", 6, 9, 2, 0, 0, 2, 0, 0, 72, 0x40u, 53, 149, 149},
    {"under the focus panel, scrolled", 6, 9, 2, 1, 1, 4, 0, 0, 72, {}, 53, 130, 130},
    {"no frame, indented", 10, 6, 2, 0, 1, 2, 0, 0, 72, {}, 14, 0, 20},
    {"no frame", 5, 6, 2, 0, 0, 2, 0, 0, 72, {}, 0, 0, 0},
    {"disabled rows 1 and 3", 7, 10, 4, 0, 0, 4, 0, 0b1010, 72, {}, 53, 112, 112},
    {"tabs", 9, 12, 4, 0, 2, 6, 3, 0, 72, {}, 109, 84, 152},
    {"nothing for disp 4", 4, 10, 3, 0, 0, 3},
    {"nothing at window level 0", 7, 10, 3, 0, 0, 3, 0, 0, 0},
};

struct Rig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();

  explicit Rig(const Shape& s) {
    state->font.colours = colour_table();
    MenuController& c = state->ctrl;
    // The lists are grown before a reference to one is taken, since growing the vector later could
    // leave that reference dangling.
    if (c.lists.size() <= kList) c.lists.resize(kList + 1);
    MenuList& list = menu_list(c.lists, kList);
    list.title = {'L', 'I', 'S', 'T'};
    list.display = s.disp, list.width = s.width, list.rows_shown = s.rows, list.first_row = s.first;
    list.cursor_row = s.cursor, list.cursor_column = s.column, list.item_count = s.count;
    c.current = c.requested = kList;
    c.top_disabled = s.disabled;
    c.levels.window = s.level;
    // Differs from the window level of 72, so a strip's alpha shows which of the two levels it was
    // drawn with.
    c.levels.text = 64;
    // The pass leaves layer 0's pen this way before the list window draws.
    SprPen& pen = c.layers.plain[0].pen;
    pen.alpha = s.level, pen.width = 14, pen.height = 16, pen.cell_w = 14, pen.cell_h = 16, pen.page = 18;
  }
  void draw(std::optional<std::uint32_t> focus) {
    FieldUiFrame f = FieldUiFrame::build(input);
    state->fill_context(f, pad, context, 40);
    draw_list_window(*state, f, focus);
  }
};

// Turns the records of layers 0 and 5 into text, one line each under a heading with the shape's
// name, so a difference in the golden can be traced to its shape. A change to this format changes
// every line of the golden.
std::vector<std::string> dump(const Shape& s, const MenuLayers& l) {
  std::vector<std::string> lines{fmt::format("# {}", s.name)};
  for (const std::size_t n : {std::size_t{0}, std::size_t{5}})
    for (const SprRecord& r : l.plain[n].records)
      lines.push_back(fmt::format("{} cell {} at {},{} size {}x{} cell {}x{} at {},{} page {} colour {},{},{} alpha {}",
                                  n, r.cell, r.x, r.y, r.width, r.height, r.cell_w, r.cell_h, r.cell_u, r.cell_v,
                                  r.page, r.colour[0], r.colour[1], r.colour[2], r.alpha));
  return lines;
}

TEST(ListWindow, EachShapeDrawsItsFrameRowsAndHighlightWhereTheLayoutPutsThem) {
  std::vector<std::string> lines;
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    Rig r(s);
    r.draw(s.focus);
    const MenuLayers& l = r.state->ctrl.layers;
    const std::vector<SprRecord>& strips = l.plain[5].records;
    // Collected before the checks below, so shapes that draw little or nothing still have their
    // place in the golden.
    const std::vector<std::string> shape_lines = dump(s, l);
    lines.insert(lines.end(), shape_lines.begin(), shape_lines.end());
    // Two ways to draw nothing: a display number without a layout, and a window level of 0.
    if (s.disp == 4 || s.level == 0) {
      EXPECT_TRUE(l.plain[0].records.empty());
      EXPECT_TRUE(strips.empty());
      continue;
    }
    if (!s.strip_x) {
      // A frame and nothing else.
      EXPECT_FALSE(l.plain[0].records.empty());
      EXPECT_TRUE(strips.empty());
      EXPECT_EQ(r.state->ctrl.glow.last_key, -2);  // no highlight drawn
      continue;
    }
    // The tab shape draws a single strip, cell 0, however many rows it has; the others draw one
    // strip for each row, with the row as the cell.
    const std::size_t rows = s.disp == 9 ? 1 : std::size_t(s.rows);
    ASSERT_EQ(strips.size(), rows);
    for (std::size_t i = 0; i < rows; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(strips[i].cell, s.disp == 9 ? 0 : i);
      EXPECT_EQ(strips[i].x, *s.strip_x);
      EXPECT_EQ(strips[i].y, *s.strip_y + (s.disp == 9 ? 0.0f : 20.0f * float(i)));
      EXPECT_EQ(strips[i].alpha, 64);
      // An enabled row takes colour entry 7, which is (7, 14, 21), and a disabled one entry 0,
      // which is all zeros.
      const std::uint8_t entry = ((s.disabled >> i) & 1u) ? 0 : 7;
      EXPECT_EQ(strips[i].colour, (std::array<std::uint8_t, 3>{entry, std::uint8_t(2 * entry), std::uint8_t(3 * entry)}));
    }
    // The highlight's bar stands 6 right of and 2 above the point it is drawn at.
    const CursorGlow& glow = r.state->ctrl.glow;
    // The highlight starts 14 left of the strips, or 28 left in the two indented shapes, so both
    // 53 - 14 and 67 - 28 come to 39. The tabs use 39 whatever the column, because their strip
    // moves and the rows do not.
    const float highlight_x =
        s.disp == 9 ? 39.0f : *s.strip_x - (s.disp == 8 || s.disp == 10 ? 28.0f : 14.0f);
    EXPECT_EQ(glow.x[glow.current], highlight_x + 6);
    // For the scrolled title bar this is 132 - 2 = 130.
    EXPECT_EQ(glow.y[glow.current], *s.highlight_y - 2);
  }
  // The whole dump is compared at once after every shape has run. A golden that can't be opened
  // reads as no lines and so fails as well.
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-fieldui/tests/golden/list_window.txt");
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  if (golden != lines) {
    // The run's dump goes to the temporary directory and the golden is left alone, so taking over
    // a new layout is a deliberate copy.
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/list_window.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the list window differs from its golden dump; this run's is in " TOVEL_TEST_TMP "/list_window.txt";
  }
}

TEST(ListWindow, TheCentredFramesPenStandsHalfItsWidthLeftOfTheMiddle) {
  const Shape s{"centred", 11, 10, 2, 0, 0, 2};
  Rig r(s);
  r.draw(std::nullopt);
  const std::vector<SprRecord>& frame = r.state->ctrl.layers.plain[0].records;
  ASSERT_FALSE(frame.empty());
  // The same 172 from which the centred shape's highlight starts, 14 left of its strips at 186.
  EXPECT_EQ(frame.front().x, 172.0f);
  // The frame begins 16 above the first strip, which stands at 264.
  EXPECT_EQ(frame.front().y, 248.0f);
}

}  // namespace list_window_test
}  // namespace tovel::fieldui

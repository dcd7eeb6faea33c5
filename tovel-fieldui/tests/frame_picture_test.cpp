// The menu frame as a player sees it: a list window with its scroll bar and the cursor's
// glow, and two balloons, run through the driver and the display pass, rendered into
// layers and drawn headless; each cell is at the rectangle its record computed. Then a
// long run of random pads through every cursor step, every frame returning.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "fieldui_fixture.h"
#include "frame_menu.h"
#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/list_window.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace frame_picture_test {

struct FrameRig {
  ArchiveRef archive = testing::field_archive();
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  HostInput input = testing::town_input();
  PadFrame pad;
  std::int32_t counter = 0;
  FrameRig() {
    const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
    state->textures = TextureSet::load(*archive, faces, std::nullopt);
    // A grey colour table: every cell shows its texture's own colour.
    static const std::vector<Rgba> grey(24, Rgba{128, 128, 128, 128});
    state->font.colours = grey;
    testing::install_frame_menu(*state);
  }
  void run() {
    state->run(pad, input, context, value, ++counter);
    state->events.clear();
  }
};

bool lit(const desktop::testing::Px& p) { return p[0] + p[1] + p[2] > 60; }

TEST(MenuFramePicture, AListWindowAndTwoBalloonsLandAtTheirRectangles) {
  FrameRig rig;
  testing::add_four_balloons(*rig.state, rig.input);
  rig.input.speakers.resize(2);  // two speakers stay: the other balloons end
  for (int i = 0; i < 30; ++i) {
    rig.pad.repeat = i == 5 || i == 9 ? 0x4000 : 0;
    rig.run();
  }
  const MenuList& list = menu_list(rig.state->ctrl.lists, testing::kFrameMenu);
  EXPECT_EQ(list.cursor_row, 2);
  // The window layer's batch holds the frame, the scroll bar and the balloons' cells.
  std::vector<SprRecord> cells;
  for (const DrawEntry& e : rig.state->draw)
    if (e.kind == DrawKind::Sprites)
      for (const SprRecord& r : e.records)
        if (r.sheet == 0 && r.width >= 6 && r.height >= 6) cells.push_back(r);
  ASSERT_GT(cells.size(), 20u);
  const auto& slots = rig.state->ctrl.chat.slots;
  EXPECT_GT(slots[0].timer, 0);
  EXPECT_GT(slots[1].timer, 0);
  EXPECT_EQ(slots[2].timer, 0);
  desktop::Layers layers;
  rig.state->render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), rig.archive);
  if (!picture) return;
  // Every cell is lit at its centre and just inside two opposite corners.
  float left = 512, top = 448, right = 0;
  for (const SprRecord& r : cells) {
    if (r.x < 2 || r.y < 2 || r.x + r.width > 510 || r.y + r.height > 446) continue;
    SCOPED_TRACE(fmt::format("cell at ({}, {}) {} x {}", r.x, r.y, r.width, r.height));
    const auto x0 = static_cast<std::uint32_t>(r.x), y0 = static_cast<std::uint32_t>(r.y);
    const auto x1 = static_cast<std::uint32_t>(r.x + r.width), y1 = static_cast<std::uint32_t>(r.y + r.height);
    EXPECT_TRUE(lit(picture->at((x0 + x1) / 2, (y0 + y1) / 2)));
    EXPECT_TRUE(lit(picture->at(x0 + 1, y0 + 1)));
    EXPECT_TRUE(lit(picture->at(x1 - 2, y1 - 2)));
    if (r.y < 200) left = std::min(left, r.x), top = std::min(top, r.y), right = std::max(right, r.x + r.width);
  }
  // Outside the window's top corners and above its top edge nothing is drawn.
  const auto l = static_cast<std::uint32_t>(left), t = static_cast<std::uint32_t>(top);
  const auto r = static_cast<std::uint32_t>(right);
  EXPECT_FALSE(lit(picture->at(l - 3, t - 3)));
  EXPECT_FALSE(lit(picture->at(r + 2, t - 3)));
  EXPECT_FALSE(lit(picture->at((l + r) / 2, t - 3)));
  // The balloon frames sit at the slot's anchor: cell 0 at (X - 14, Y - 8).
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(fmt::format("balloon {}", i));
    EXPECT_TRUE(lit(picture->at(std::uint32_t(slots[i].x - 7), std::uint32_t(slots[i].y))));
  }
  EXPECT_FALSE(lit(picture->at(500, 20))) << "nothing is drawn in the top right corner";
  desktop::testing::keep_if_failed(*picture, "fieldui_frame_picture");
}

TEST(MenuFramePicture, AScrolledListWindowShowsItsFrameScrollBarAndHighlightWhereTheyWereComputed) {
  FrameRig rig;
  MenuController& c = rig.state->ctrl;
  MenuList& list = menu_list(c.lists, testing::kFrameMenu);
  list.display = 7, list.width = 12, list.rows_shown = 5, list.first_row = 3, list.cursor_row = 4;
  list.item_count = 20;
  c.levels.window = 128, c.levels.text = 128;
  SprPen& pen = c.layers.plain[0].pen;
  pen.alpha = 128, pen.width = 14, pen.height = 16, pen.cell_w = 14, pen.cell_h = 16, pen.page = 18;
  FieldUiFrame frame = FieldUiFrame::build(rig.input);
  rig.state->fill_context(frame, rig.pad, rig.context, 1);
  draw_list_window(*rig.state, frame, std::nullopt);
  const std::vector<SprRecord> cells = c.layers.plain[0].records;
  ASSERT_GT(cells.size(), 12u);
  c.batches.clear();
  take_layer(*rig.state, 0, 0);
  rig.state->draw = std::move(c.batches);
  desktop::Layers layers;
  rig.state->render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), rig.archive);
  if (!picture) return;
  // The frame and scroll bar cells (the glow's faint sparkles aside) are lit where their
  // records put them.
  for (const SprRecord& r : cells) {
    if (r.width < 6 || r.height < 6 || r.alpha < 64) continue;
    SCOPED_TRACE(fmt::format("cell {} at ({}, {}) {} x {}", r.cell, r.x, r.y, r.width, r.height));
    const auto x0 = static_cast<std::uint32_t>(r.x), y0 = static_cast<std::uint32_t>(r.y);
    const auto x1 = static_cast<std::uint32_t>(r.x + r.width), y1 = static_cast<std::uint32_t>(r.y + r.height);
    EXPECT_TRUE(lit(picture->at((x0 + x1) / 2, (y0 + y1) / 2)));
  }
  // The highlight's bar is on screen row 1 (cursor 4, first row 3): y 132, drawn 2 higher.
  const CursorGlow& glow = c.glow;
  EXPECT_EQ(glow.y[glow.current], 130.0f);
  EXPECT_EQ(glow.x[glow.current], 45.0f);
  EXPECT_FALSE(lit(picture->at(20, 20))) << "nothing left of and above the window";
  desktop::testing::keep_if_failed(*picture, "fieldui_list_window");
}

TEST(MenuFrameSoak, TenThousandRandomPadsThroughEveryCursorStep) {
  FrameRig rig;
  std::mt19937 rng(7);
  for (int f = 0; f < 10000; ++f) {
    const std::uint32_t r = static_cast<std::uint32_t>(rng());
    rig.pad.repeat = r & 0xF00C;
    rig.pad.pressed = (r >> 16) % 5 == 0 ? 0x0040 : 0;
    if (f % 100 == 0) testing::add_four_balloons(*rig.state, rig.input);
    rig.run();
    const MenuList& list = menu_list(rig.state->ctrl.lists, testing::kFrameMenu);
    ASSERT_GE(list.cursor_row, 0);
    ASSERT_LT(list.cursor_row, list.item_count);
    ASSERT_GE(list.cursor_column, 0);
    ASSERT_LE(list.cursor_column, 2);
    ASSERT_GE(list.first_row, 0);
    ASSERT_LT(list.first_row, list.item_count);
    ASSERT_GE(list.value_y, -4);
    ASSERT_LE(list.value_y, 4);
  }
  EXPECT_EQ(rig.state->ctrl.current, testing::kFrameMenu);
}

}  // namespace frame_picture_test
}  // namespace tovel::fieldui

// The top menu as the player sees it: opened by the host, run through the driver and the
// display pass over a scrolled list window, rendered into layers and drawn headless. The
// frame, the scroll bar and the cursor's highlight are where their records put them, over
// the cover the menu fades in.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fieldui_fixture.h"
#include "menu_picture.h"
#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace top_menu_picture_test {

bool lit(const desktop::testing::Px& p) { return p[0] + p[1] + p[2] > 60; }

TEST(TopMenuPicture, TheTopMenuOverItsListWindowShowsTheHighlightAndScrollBarWhereComputed) {
  ArchiveRef archive = testing::field_archive();
  std::unique_ptr<FieldUiState> state = testing::small_state();
  const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
  state->textures = TextureSet::load(*archive, faces, std::nullopt);
  static const std::vector<Rgba> grey(24, Rgba{128, 128, 128, 128});
  state->font.colours = grey;
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  HostInput input = testing::town_input();
  PadFrame pad;
  MenuController& c = state->ctrl;
  c.lists.resize(30);
  MenuList& top = c.lists[0];
  top.items.assign(20, 3);
  top.display = 7, top.width = 12, top.rows_shown = 5, top.first_row = 3, top.cursor_row = 4;
  top.item_count = 20;
  std::int32_t counter = 0;
  const auto run = [&] {
    state->run(pad, input, context, value, ++counter);
    state->events.clear();
  };
  run();
  state->open_menu(0);
  for (int i = 0; i < 20; ++i) run();
  ASSERT_EQ(c.current, 0);
  ASSERT_EQ(c.step, 1) << "the top menu takes the pad";
  EXPECT_EQ(c.levels.window, 128);
  // The list window's frame and scroll bar cells, as the pass moved them into the list.
  std::vector<SprRecord> cells;
  for (const DrawEntry& e : state->draw)
    if (e.kind == DrawKind::Sprites && e.sheet == 0)
      for (const SprRecord& r : e.records)
        if (r.width >= 6 && r.height >= 6 && r.alpha >= 64) cells.push_back(r);
  ASSERT_GT(cells.size(), 12u);
  desktop::Layers layers;
  state->render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  // The cover dims the whole field; every cell shows over it in its own colour.
  const auto cover = picture->at(20, 20);
  EXPECT_EQ(cover, picture->at(500, 400)) << "the cover is even";
  for (const SprRecord& r : cells) {
    if (r.x < 2 || r.y < 2 || r.x + r.width > 510 || r.y + r.height > 446) continue;
    SCOPED_TRACE(fmt::format("cell {} at ({}, {}) {} x {}", r.cell, r.x, r.y, r.width, r.height));
    const auto x0 = static_cast<std::uint32_t>(r.x), y0 = static_cast<std::uint32_t>(r.y);
    const auto x1 = static_cast<std::uint32_t>(r.x + r.width), y1 = static_cast<std::uint32_t>(r.y + r.height);
    EXPECT_TRUE(lit(picture->at((x0 + x1) / 2, (y0 + y1) / 2)));
    EXPECT_NE(picture->at((x0 + x1) / 2, (y0 + y1) / 2), cover);
  }
  // Cursor 4 under first row 3 is screen row 1: the highlight's bar at y 130.
  EXPECT_EQ(c.glow.y[c.glow.current], 130.0f);
  // Each of the five rows shown holds its entry's letters in its own box, one under
  // another 20 pixels apart from (67, 112).
  const std::vector<testing::TextBox> texts = testing::text_boxes(*state);
  ASSERT_EQ(texts.size(), 5u);
  for (std::size_t r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(texts[r].box.y0, 20 * r + 112);
    EXPECT_EQ(texts[r].text.substr(0, 4), "Talk");
  }
  EXPECT_GE(testing::expect_texts_drawn(*state, *picture), 5);
  // The bar over the cursor's row and the scroll bar's track and knob in their colours.
  testing::expect_highlight_and_scroll_bar(*state, *picture, 3, 6);

  desktop::testing::keep_if_failed(*picture, "fieldui_top_menu");
}

}  // namespace top_menu_picture_test
}  // namespace tovel::fieldui

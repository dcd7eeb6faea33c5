// The item menu as the player sees it: a page of five items run through the driver and
// the display pass, rendered into layers and drawn headless over the synthetic checker
// files. Each row's icon, name strip and count are where the list places row r (icons at
// (51, 20r + 110), names at (67, 20r + 112), counts at (235, 20r + 112)), the window's
// cells are lit, the description of the item under the cursor is in the box, each row's
// name shows letters.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "item_rig.h"
#include "menu_picture.h"
#include "picture.h"
#include "tovel/desktop/layers.h"

namespace tovel::fieldui {
namespace item_menu_picture_test {

bool lit(const desktop::testing::Px& p) { return p[0] + p[1] + p[2] > 60; }

std::vector<SprRecord> records_of(const FieldUiState& state, std::uint32_t sheet) {
  std::vector<SprRecord> out;
  for (const DrawEntry& e : state.draw)
    for (const SprRecord& r : e.records)
      if (!r.text && (r.sheet & 0xFF) == sheet) out.push_back(r);
  return out;
}

TEST(ItemMenuPicture, APageOfFiveRowsPutsEachRowsPiecesAtItsPlace) {
  ArchiveRef archive = testing::field_archive();
  testing::ItemRig rig(5);
  const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
  rig.state->textures = TextureSet::load(*archive, faces, std::nullopt);
  static const std::vector<Rgba> grey(24, Rgba{128, 128, 128, 128});
  rig.state->font.colours = grey;
  for (std::size_t j = 0; j < 5; ++j) rig.set_slot(0, j, std::int16_t(2 * j), 10, std::uint8_t(10 + j));
  rig.list(5).cursor_row = 2;
  for (int i = 0; i < 20; ++i) rig.run();
  ASSERT_EQ(rig.state->ctrl.step, 1);
  EXPECT_EQ(rig.box_line(), "c10i4");
  EXPECT_EQ(rig.box_line(1), "about c10i4");
  const std::vector<SprRecord> names = records_of(*rig.state, 6), icons = records_of(*rig.state, 4);
  ASSERT_EQ(names.size(), 5u);
  ASSERT_EQ(icons.size(), 5u);
  for (std::size_t r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(icons[r].x, 51.0f);
    EXPECT_EQ(icons[r].y, float(20 * r + 110));
    EXPECT_EQ(names[r].x, 67.0f);
    EXPECT_EQ(names[r].y, float(20 * r + 112));
    EXPECT_EQ(names[r].cell, r);
  }
  std::vector<SprRecord> counts;
  for (const DrawEntry& e : rig.state->draw)
    for (const SprRecord& r : e.records)
      if (r.text && r.x == 235.0f) counts.push_back(r);
  ASSERT_EQ(counts.size(), 5u);
  for (std::size_t r = 0; r < 5; ++r) {
    EXPECT_EQ(counts[r].y, float(20 * r + 112));
    EXPECT_EQ(std::string(counts[r].text->begin(), counts[r].text->end()), fmt::format("{}", 10 + r));
  }
  const std::vector<SprRecord> frame = records_of(*rig.state, 0);
  desktop::Layers layers;
  rig.state->render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  int checked = 0;
  for (const SprRecord& r : frame) {
    if (r.width < 6 || r.height < 6 || r.alpha < 64 || r.x < 2 || r.y < 2 || r.x + r.width > 510 ||
        r.y + r.height > 446)
      continue;
    SCOPED_TRACE(fmt::format("cell {} at ({}, {})", r.cell, r.x, r.y));
    EXPECT_TRUE(lit(picture->at(std::uint32_t(r.x + r.width / 2), std::uint32_t(r.y + r.height / 2))));
    ++checked;
  }
  EXPECT_GT(checked, 8);
  // Each row's name strip holds its item's letters at (67, 20r + 112).
  const std::vector<testing::TextBox> texts = testing::text_boxes(*rig.state);
  for (std::size_t r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    const auto row = std::ranges::find_if(texts, [&](const testing::TextBox& t) {
      return t.box.x0 == 67 && t.box.y0 == 20 * r + 112;
    });
    ASSERT_NE(row, texts.end());
    testing::expect_text_in(*picture, row->box, row->text);
  }
  EXPECT_GE(testing::expect_texts_drawn(*rig.state, *picture), 5);
  desktop::testing::keep_if_failed(*picture, "fieldui_item_menu");
}

}  // namespace item_menu_picture_test
}  // namespace tovel::fieldui

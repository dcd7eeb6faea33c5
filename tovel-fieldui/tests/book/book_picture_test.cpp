// The areas-and-time book as the player sees it: its page stepped through the field UI's
// frame, rendered into layers over the field UI's textures and drawn headless. The window
// frame is lit where its records put it, the book's picture fills the screen around it,
// and the counter rows' cells stand at their computed places.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "book_fixture.h"
#include "picture.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/items.h"

namespace tovel::fieldui {
namespace {

bool lit(const desktop::testing::Px& p) { return p[0] + p[1] + p[2] > 60; }


TEST(BookPicture, TheAreasPageShowsItsWindowPictureAndCellsWhereComputed) {
  ArchiveRef archive = testing::field_archive();
  testing::BookRig rig(0);
  rig.ui->textures = TextureSet::load(*archive, {}, std::nullopt);
  ASSERT_TRUE(rig.ui->textures.extra_sheet) << "the book's picture";
  rig.save().set_u16(26722, 12);
  rig.open();
  rig.book().content->page_motion = 0;
  const DrawList items = rig.frame();

  // The cells of the two counter rows.
  FieldUiFrame frame = FieldUiFrame::build(rig.input);
  rig.ui->fill_context(frame, rig.pad, rig.context, 0);
  const float w = float(text_width_with_names(frame, sjis::encode("Areas")));
  const book::BookContent& c = *rig.book().content;
  struct Cell {
    std::size_t index;
    float x, y;
  } kCells[] = {{1, 130, 90}, {2, 130 + w + 14, 90}, {3, 130, 110}, {4, 130 + w - 18, 110}};
  for (const Cell& cell : kCells) {
    SCOPED_TRACE(cell.index);
    EXPECT_FLOAT_EQ(c.cells[cell.index].x, cell.x);
    EXPECT_FLOAT_EQ(c.cells[cell.index].y, cell.y);
    const bool drawn = std::any_of(items.begin(), items.end(), [&](const DrawEntry& e) {
      return e.kind == DrawKind::LaidText && e.records.front().x == cell.x && e.records.front().y == cell.y;
    });
    EXPECT_TRUE(drawn);
  }

  // The window's nine pieces come first in the frame layer's batch, then the highlight.
  const auto window = std::find_if(items.begin(), items.end(), [](const DrawEntry& e) {
    return e.kind == DrawKind::Sprites && e.sheet == 24;
  });
  ASSERT_NE(window, items.end());
  const std::vector<SprRecord> frame_cells(window->records.begin(),
                                           window->records.begin() + std::min<std::ptrdiff_t>(9, std::ptrdiff_t(window->records.size())));
  EXPECT_FLOAT_EQ(frame_cells.front().x, 102.0f);
  EXPECT_FLOAT_EQ(frame_cells.front().y, 40.0f);
  ASSERT_GE(frame_cells.size(), 9u);

  desktop::Layers layers;
  const desktop::PlayerNames names{};
  render_draw_list(items, {.textures = &rig.ui->textures, .font = &rig.ui->font, .names = &names}, layers);
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  for (const SprRecord& r : frame_cells) {
    SCOPED_TRACE(fmt::format("cell at ({}, {}) {} x {}", r.x, r.y, r.width, r.height));
    const auto x = static_cast<std::uint32_t>(r.x + r.width / 2), y = static_cast<std::uint32_t>(r.y + r.height / 2);
    EXPECT_TRUE(lit(picture->at(x, y)));
  }
  EXPECT_TRUE(lit(picture->at(20, 20))) << "the book's picture behind the window";
  desktop::testing::keep_if_failed(*picture, "fieldui_book_areas");
}

}  // namespace
}  // namespace tovel::fieldui

namespace tovel::fieldui::book_picture_tests {
namespace {

// The enemy book's detail view drawn headless: its level and hit-point cells stand at the
// window's computed places, with their texts, and the frame renders over the book's picture.
TEST(BookPicture, TheEnemyDetailShowsItsLevelAndHitPointsWhereComputed) {
  ArchiveRef archive = testing::field_archive();
  testing::BookRig rig(3, 0);
  rig.ui->textures = TextureSet::load(*archive, {}, std::nullopt);
  const std::vector<book::EnemyFacts> facts{{.kind = 1, .level = 27, .hp = 4321, .sp = 8}};
  rig.book().ctx.enemy_facts = facts;
  rig.save().set_u8(26807, 1);
  rig.open();
  book::BookContent& c = *rig.book().content;
  c.page_motion = 0;
  c.page_mode = 1;
  c.row_shown = 0;
  const DrawList items = rig.frame();

  // Book 3's window is 20 cells wide at y 40: x 102.
  struct Cell {
    const char* text;
    std::size_t index;
    float x, y;
  } kCells[] = {{"  27", 4, 102 + 84, 40 + 110}, {"4321", 6, 102 + 84, 40 + 130}};
  const auto all = testing::laid_texts(items);
  for (const Cell& cell : kCells) {
    SCOPED_TRACE(cell.text);
    EXPECT_FLOAT_EQ(c.cells[cell.index].x, cell.x);
    EXPECT_FLOAT_EQ(c.cells[cell.index].y, cell.y);
    const auto* t = testing::laid_text(all, cell.text);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->x, cell.x);
    EXPECT_FLOAT_EQ(t->y, cell.y);
  }

  desktop::Layers layers;
  const desktop::PlayerNames names{};
  render_draw_list(items, {.textures = &rig.ui->textures, .font = &rig.ui->font, .names = &names}, layers);
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  EXPECT_TRUE(lit(picture->at(20, 20))) << "the book's picture behind the window";
  desktop::testing::keep_if_failed(*picture, "fieldui_book_enemy_detail");
}

}  // namespace
}  // namespace tovel::fieldui::book_picture_tests

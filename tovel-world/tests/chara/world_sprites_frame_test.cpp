// World sprites drawn from a sprite entry through the layers and the GS renderer
// headless: each cell shows at its own pen, all of them in one batch.
#include <gtest/gtest.h>

#include <memory>

#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"
#include "tovel/world/chara/layers_target.h"
#include "tovel/world/systems/items.h"

namespace tovel::chara {
namespace {

constexpr std::int16_t kSpriteLayer = 60;
constexpr float kSide = 24;  // each cell's side, design units

// An untextured red sheet of 24-unit cells, set up away from the cells' pens.
std::shared_ptr<desktop::Sprite> red_sheet() {
  auto s = std::make_shared<desktop::Sprite>();
  s->red = 0xFF;
  s->green = s->blue = 0;
  s->alpha = 0x80;
  s->width = s->height = kSide;
  s->cell_w = s->cell_h = static_cast<std::int32_t>(kSide);
  s->tex_height = static_cast<std::int32_t>(kSide);
  s->layer = kSpriteLayer;
  s->x = 7;
  s->y = 9;
  return s;
}

// The frame pixel at the middle of a cell drawn at the pen (x, y).
std::pair<std::uint32_t, std::uint32_t> middle(float x, float y) {
  const auto [gx, gy] = desktop::Viewport::full_screen().to_gs(x + kSide / 2, y + kSide / 2);
  return {static_cast<std::uint32_t>(gx / 16 - 1792), static_cast<std::uint32_t>(gy / 16 - 1824)};
}

TEST(WorldSprites, CellsShowAtTheirPensInOneBatch) {
  const std::shared_ptr<desktop::Sprite> sheet = red_sheet();
  const std::vector<SpriteCell> cells = {{100, 100, 0}, {200, 100, 1}, {100, 200, 0}};
  systems::SpriteItem item;
  item.sprite = sheet;
  item.cells = cells;
  desktop::Layers layers;
  LayersTarget target(layers);
  std::vector<systems::EffectDraw> requests;
  systems::draw_entry(target, ps2f::Mat4::identity(), item, requests);

  ASSERT_EQ(layers.layers[kSpriteLayer].batches.size(), 1u) << "the cells go out as one batch";
  EXPECT_EQ(layers.layers[kSpriteLayer].batches[0].size(), 3u);
  EXPECT_TRUE(sheet->pending.empty());
  EXPECT_EQ(sheet->x, 7.0f) << "the sheet's own pen comes back";
  EXPECT_EQ(sheet->y, 9.0f);

  auto pic = desktop::testing::draw_headless(std::move(layers).into_frame());
  if (!pic) return;
  const auto at = [&](std::pair<std::uint32_t, std::uint32_t> p) { return pic->at(p.first, p.second); };
  for (const SpriteCell& c : cells) {
    const auto p = middle(c.x, c.y);
    EXPECT_GT(at(p)[0], 200) << "the cell at " << p.first << ", " << p.second;
  }
  EXPECT_LT(at(middle(150, 100))[0], 20) << "between the cells";
  EXPECT_LT(at(middle(200, 200))[0], 20) << "where no cell is";
  EXPECT_LT(at(middle(7, 9))[0], 20) << "at the sheet's own pen";
  desktop::testing::keep_if_failed(*pic, "world_sprites");
}

}  // namespace
}  // namespace tovel::chara

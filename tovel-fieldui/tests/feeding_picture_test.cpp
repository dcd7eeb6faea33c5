// The feeding screen as a player sees it while counting: the host opens it, the driver
// and the display pass draw it, and it is rendered into layers and drawn headless. The
// stat preview's digits, signed and coloured by the food's change, and the count sit at
// the cells their rows compute.
#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "picture.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/mail.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/breeder.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace feeding_picture_tests {

TEST(FeedingPicture, ThePreviewDigitsSitAtTheirRowsCells) {
  ArchiveRef archive = testing::field_archive();
  testing::UiRunner run;
  run.ui->textures = TextureSet::load(*archive, {}, std::nullopt);
  MenuController& c = run.ui->ctrl;
  if (c.lists.size() < 92) c.lists.resize(92);
  c.lists[56].parent = 27;
  run.input.previous_subject = CharaView{.name = {'M'}, .reference = 0x05000003, .shown = 1};
  run.input.town_index = 3;
  run.ui->personal.menu_texts.breeder.food.assign(16, {});
  run.ui->personal.menu_texts.breeder.food[4] = {4, -6, 0, 1, -1, 0};  // key item 30
  SaveData& save = *run.context.save;
  save.set_u8(kKeyItemCounts + 30, 9);
  const std::int16_t stats[6] = {10, 20, 30, -40, 50, 999};
  for (std::size_t k = 0; k < 6; ++k) save.set_u16(kMoggleStats + 24 * 3 + 2 * k, std::uint16_t(stats[k]));
  run.run();
  run.ui->open_menu(56);
  // Shown as the switch from the breeder's list leaves it.
  c.levels.menu_shown = 1;
  for (int i = 0; i < 20; ++i) run.run();
  run.pad.pressed = desktop::confirm_mask(run.context);
  run.run();
  run.pad.pressed = 0;
  for (int i = 0; i < 4; ++i) {
    run.pad.repeat = i % 2 == 0 ? 0x1000 : 0;
    run.run();
  }
  run.pad.repeat = 0;
  run.run();
  ASSERT_EQ(c.step, 2);
  ASSERT_EQ(c.sub_counter, 3);
  // The draw list's texts at the stat column and the count's cell.
  struct Want {
    float x, y;
    std::int64_t value;
    std::int32_t columns;
    std::uint8_t colour;  // the test font's entry i is (i, 2i, 3i)
  } kWant[] = {{434, 52, 22, 3, 20},  {434, 72, 2, 3, 23},   {434, 92, 30, 3, 7},
               {434, 112, -37, 3, 20}, {434, 132, 47, 3, 23}, {434, 152, 999, 3, 7}};
  std::vector<SprRecord> texts;
  for (const DrawEntry& e : run.ui->draw)
    for (const SprRecord& r : e.records)
      if (r.text) texts.push_back(r);
  for (const Want& w : kWant) {
    SCOPED_TRACE(w.y);
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const SprRecord& r) {
      return r.x == w.x && r.y == w.y && *r.text == signed_digits_text(w.columns, w.value);
    });
    ASSERT_NE(found, texts.end());
    EXPECT_EQ(found->colour[0], w.colour);
  }
  const auto count = std::find_if(texts.begin(), texts.end(), [](const SprRecord& r) {
    return r.x == 277 && r.y == 54 && *r.text == digits_text(2, 3, false);
  });
  ASSERT_NE(count, texts.end());
  EXPECT_EQ(count->colour[0], 22);
  desktop::Layers layers;
  run.ui->render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  desktop::testing::keep_if_failed(*picture, "fieldui_feeding");
}

}  // namespace feeding_picture_tests
}  // namespace tovel::fieldui

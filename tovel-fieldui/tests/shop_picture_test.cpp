// The buy list as the player sees it with its count window open: run through the driver
// and the display pass, rendered into layers and drawn headless over the synthetic checker
// files. The prices, the money, the total, the count and the bag's count are at their
// computed cells; the caption bars' and the windows' cells are lit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "item_rig.h"
#include "menu_picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/menus/shop.h"

namespace tovel::fieldui {
namespace shop_picture_test {

using testing::drawn_text_at;
using testing::record_text;

TEST(ShopPicture, TheBuyListsCountWindowShowsItsNumbersAtTheirCells) {
  ArchiveRef archive = testing::field_archive();
  testing::ItemRig rig(52);
  const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
  rig.state->textures = TextureSet::load(*archive, faces, std::nullopt);
  // Entry 22 (the total the money covers) stands out.
  static const std::vector<Rgba> colours = [] {
    std::vector<Rgba> v(24, Rgba{128, 128, 128, 128});
    v[22] = Rgba{200, 40, 40, 128};
    return v;
  }();
  rig.state->font.colours = colours;
  FieldUiState& s = *rig.state;
  s.personal.menu_texts.shop.item_stock = {{0x0A0001u, 0x0A0002u, 0x0A0003u}};
  rig.save().set_u32(kMoneyAt, 4321);
  rig.set_slot(0, 0, 2, 10, 7);  // seven of row 1's item in the bag
  rig.list(52).cursor_row = 1;
  rig.run();
  rig.run(rig.confirm());
  rig.run(0, 0x1000);
  rig.run();
  rig.run(0, 0x1000);
  for (int i = 0; i < 6; ++i) rig.run();
  ASSERT_EQ(s.ctrl.step, 2);
  ASSERT_EQ(s.ctrl.sub_counter, 3);
  // The rows' prices: item i costs 100 i + 1.
  for (std::int32_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(record_text(drawn_text_at(s, 187, float(112 + 20 * r))), fmt::format("{:>7}GP", 100 * (r + 1) + 1));
  }
  EXPECT_EQ(record_text(drawn_text_at(s, 107, 298)), "   4321GP");
  // The window beside row 1 of a list 18 cells wide: x0 = 87 + 14 x 18, y0 = 96 + 20.
  const float x0 = 87 + 14 * 18, y0 = 116;
  EXPECT_EQ(record_text(drawn_text_at(s, x0 + 8, y0 + 16)), "    603GP");
  EXPECT_EQ(record_text(drawn_text_at(s, x0 + 134, y0 + 16)), " 3");
  EXPECT_EQ(record_text(drawn_text_at(s, x0 + 134, y0 + 56)), " 7");
  EXPECT_EQ(record_text(drawn_text_at(s, 87, 56)), " 1/40");
  const SprRecord* total = drawn_text_at(s, x0 + 8, y0 + 16);
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->colour[0], 200);
  testing::expect_picture_lit(s, archive, "fieldui_shop_buy");
}

}  // namespace shop_picture_test
}  // namespace tovel::fieldui

// A frame of the load dialog's slot list and summary drawn headless: the big cursor sits
// at its pixels with the coverage of its blink at that frame, and holds still while a
// question waits.
#include <gtest/gtest.h>

#include <cmath>

#include "picture.h"
#include "title_kit.h"

namespace tovel::demo {
namespace {

struct Shot {
  desktop::testing::Picture picture;
  std::uint8_t alpha = 0;
};

std::optional<Shot> slot_list_frame(std::uint32_t frame, std::uint32_t status) {
  const TitleTexts texts = testing::title_texts();
  const auto pictures = testing::title_pictures();
  RamCard card(desktop::kSlotBytesLater);
  testing::put_save(card, 3, testing::slot_image(1, 2, 34, 1, 0, 0));
  desktop::SaveSys sys;
  sys.volume = 1;
  std::copy(card.header.begin(), card.header.end(), sys.directory.begin());
  CardDialog d = CardDialog::load_dialog();
  d.state = CardDialog::kStateSlots, d.list_max = 11, d.cursor = 3;
  desktop::Layers layers;
  const CardDraw draw{layers, &texts, frame};
  d.draw_slot_list(draw, status);
  d.draw_slot_info(layers, &texts, sys, 3, 3);
  EXPECT_EQ(d.drawn.size(), 12u + 4u);
  // The sprite's coverage as drawn: its one batch at the dialog's layer.
  Shot shot;
  const auto& batches = layers.layers.at(std::int16_t(d.layer)).batches;
  for (const auto& batch : batches)
    for (const gs::GsItem& item : batch)
      if (const auto* b = std::get_if<gs::GsBatch>(&item); b && b->texture && !b->vertices.empty())
        if (const auto* named = std::get_if<gs::texref::Named>(&*b->texture); named && named->file == "xgtcur00")
          shot.alpha = b->vertices[0].rgba[3];
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), pictures.archive);
  if (!picture) return std::nullopt;
  shot.picture = std::move(*picture);
  return shot;
}

TEST(CardDialogFrame, TheBigCursorBlinksAtItsPlaceOnTheSlotList) {
  // Frame 10: t = 40 of the 160-step wave, coverage 48 + 40; a question holds it at 128.
  const auto blinking = slot_list_frame(10, 16), held = slot_list_frame(10, 0x8011);
  ASSERT_TRUE(blinking && held);
  EXPECT_EQ(blinking->alpha, 88);
  EXPECT_EQ(held->alpha, 128);
  // The cell's top left is (75 - 14, 102 + 3 * 17 + 3), 14 x 11: the design screen's 384
  // lines fill the picture's 448 through the viewport's 384/448 scale.
  const float left = 61, top = 156;
  const auto x = std::uint32_t(left + 7), y = std::uint32_t(top + 5);
  const auto lit = blinking->picture.at(x, y), full = held->picture.at(x, y);
  EXPECT_GT(full[0], 100) << "the cell at (" << x << ", " << y << ")";
  EXPECT_NEAR(float(lit[0]), float(full[0]) * 88.0f / 128.0f, 4.0f) << "the blink's coverage";
  for (const auto& [px, py] : {std::pair{left - 4, top + 4}, std::pair{left + 18, top + 4}}) {
    const auto outside = held->picture.at(std::uint32_t(px), std::uint32_t(py));
    EXPECT_LT(outside[0], 8) << "nothing beside the cell at (" << px << ", " << py << ")";
  }
  desktop::testing::keep_if_failed(blinking->picture, "card_dialog_slot_list");
}

}  // namespace
}  // namespace tovel::demo

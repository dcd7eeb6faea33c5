// The offer screen as the player sees it: three offers, two items put up, run through the
// driver and the display pass, rendered into layers and drawn headless. Every window cell
// of the two sides and of the box is lit where its record puts it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fieldui_fixture.h"
#include "picture.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/trade.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace trade_picture_test {

bool lit(const desktop::testing::Px& p) { return p[0] + p[1] + p[2] > 60; }

constexpr std::uint32_t word(std::uint32_t kind, std::uint32_t id, std::uint32_t count) {
  return id | kind << 16 | count << 24;
}

TEST(TradePicture, TheOfferScreenWithThreeOffersAndTwoGivenItemsShowsItsWindowsWhereComputed) {
  ArchiveRef archive = testing::field_archive();
  std::unique_ptr<FieldUiState> state = testing::small_state();
  const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
  state->textures = TextureSet::load(*archive, faces, std::nullopt);
  static const std::vector<Rgba> grey(24, Rgba{128, 128, 128, 128});
  state->font.colours = grey;
  desktop::SaveContext context = desktop::SaveContext::make_default();
  SaveData& s = *context.save;
  constexpr std::size_t kEntries = 3580 + 64 * 2;
  for (std::size_t i = 0; i < 40; ++i) s.set_u32(inventory_offset(0) + 4 * i, 0x00FFFFFFu);
  for (std::size_t e = 0; e < 16; ++e) s.set_u32(kEntries + 4 * e, e < 3 ? word(10, std::uint32_t(e), 1) : 0x00FFFFFFu);
  s.set_u32(inventory_offset(0), word(10, 5, 4));
  s.set_u32(inventory_offset(0) + 4, word(10, 6, 2));
  s.set_u32(29832 + 220 * 2 + 8, kPartyMemberFlag);
  s.set_u16(29832 + 220 * 2 + 12, 2);
  std::uint64_t value = 5;
  HostInput input = testing::town_input();
  CharaView partner;
  partner.reference = 0x1000002;
  input.subject = partner;
  PadFrame pad;
  MenuController& c = state->ctrl;
  c.lists.resize(std::max<std::size_t>(c.lists.size(), kMenuIds));
  c.talk_partner = {1, 2, 0x1000002};
  c.trade.greeted = {true, true};
  c.trade.wanted = 10 << 16 | 1, c.trade.wanted_count = 1, c.trade.offer_index = 1;
  c.trade.given = {10 << 16 | 5, 10 << 16 | 6, -1};
  c.trade.given_counts = {2, 1, 0};
  std::int32_t counter = 0;
  const auto run = [&] {
    state->run(pad, input, context, value, ++counter);
    state->events.clear();
  };
  run();
  c.current = c.requested = 49;
  c.window_state = 1;
  c.levels.menu_shown = 1;
  for (int i = 0; i < 20; ++i) run();
  ASSERT_EQ(c.current, 49);
  ASSERT_EQ(c.step, 3) << "the offer screen takes the pad";
  ASSERT_EQ(c.trade.mode, 2);
  // The window frames of the asked, given and box windows and of both lists.
  std::vector<SprRecord> cells;
  for (const DrawEntry& e : state->draw)
    if (e.kind == DrawKind::Sprites && e.sheet == 0)
      for (const SprRecord& r : e.records)
        if (r.width >= 6 && r.height >= 6 && r.alpha >= 64) cells.push_back(r);
  ASSERT_GT(cells.size(), 40u);
  const auto has_cell_near = [&](float x, float y) {
    return std::any_of(cells.begin(), cells.end(), [&](const SprRecord& r) { return r.x == x && r.y == y; });
  };
  EXPECT_TRUE(has_cell_near(24, 56)) << "the asked window";
  EXPECT_TRUE(has_cell_near(306, 56)) << "the given window";
  EXPECT_TRUE(has_cell_near(214, 56)) << "the box";
  EXPECT_TRUE(has_cell_near(24, 128)) << "the offers";
  EXPECT_TRUE(has_cell_near(278, 128)) << "the inventory";
  desktop::Layers layers;
  state->render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  for (const SprRecord& r : cells) {
    if (r.x < 2 || r.y < 2 || r.x + r.width > 510 || r.y + r.height > 446) continue;
    SCOPED_TRACE(fmt::format("cell {} at ({}, {}) {} x {}", r.cell, r.x, r.y, r.width, r.height));
    const auto x0 = static_cast<std::uint32_t>(r.x), y0 = static_cast<std::uint32_t>(r.y);
    const auto x1 = static_cast<std::uint32_t>(r.x + r.width), y1 = static_cast<std::uint32_t>(r.y + r.height);
    EXPECT_TRUE(lit(picture->at((x0 + x1) / 2, (y0 + y1) / 2)));
  }
  desktop::testing::keep_if_failed(*picture, "fieldui_trade_screen");
}

}  // namespace trade_picture_test
}  // namespace tovel::fieldui

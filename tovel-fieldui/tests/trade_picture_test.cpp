// The offer screen as the player sees it: three offers, two items put up, run through the
// driver and the display pass, rendered into layers and drawn headless. Every window cell
// of the two sides and of the box is lit where its record puts it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fieldui_fixture.h"
#include "kanji_fixture.h"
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

// The offer screen of a party member with three offers (kind `kind`, ids 0 to 2) and the
// two items held and given, run through the driver until it takes the pad.
struct OfferScreen {
  ArchiveRef archive = testing::field_archive();
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  HostInput input = testing::town_input();
  PadFrame pad;
  std::int32_t counter = 0;

  OfferScreen(std::uint32_t kind, std::array<std::int32_t, 2> given, std::array<std::int32_t, 2> held,
              std::array<std::int32_t, 2> counts) {
    const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
    state->textures = TextureSet::load(*archive, faces, std::nullopt);
    static const std::vector<Rgba> grey(24, Rgba{128, 128, 128, 128});
    state->font.colours = grey;
    SaveData& s = *context.save;
    constexpr std::size_t kEntries = 3580 + 64 * 2;
    for (std::size_t i = 0; i < 40; ++i) s.set_u32(inventory_offset(0) + 4 * i, 0x00FFFFFFu);
    for (std::size_t e = 0; e < 16; ++e)
      s.set_u32(kEntries + 4 * e, e < 3 ? word(kind, std::uint32_t(e), 1) : 0x00FFFFFFu);
    for (std::size_t j = 0; j < 2; ++j)
      s.set_u32(inventory_offset(0) + 4 * j, std::uint32_t(given[j] & 0xFFFFFF) | std::uint32_t(held[j]) << 24);
    s.set_u32(29832 + 220 * 2 + 8, kPartyMemberFlag);
    s.set_u16(29832 + 220 * 2 + 12, 2);
    CharaView partner;
    partner.reference = 0x1000002;
    input.subject = partner;
    MenuController& c = state->ctrl;
    c.lists.resize(std::max<std::size_t>(c.lists.size(), kMenuIds));
    c.talk_partner = {1, 2, 0x1000002};
    c.trade.greeted = {true, true};
    c.trade.wanted = std::int32_t(kind) << 16 | 1, c.trade.wanted_count = 1, c.trade.offer_index = 1;
    c.trade.given = {given[0], given[1], -1};
    c.trade.given_counts = {counts[0], counts[1], 0};
  }
  void run() {
    state->run(pad, input, context, value, ++counter);
    state->events.clear();
  }
  void open() {
    run();
    MenuController& c = state->ctrl;
    c.current = c.requested = 49;
    c.window_state = 1;
    c.levels.menu_shown = 1;
    for (int i = 0; i < 20; ++i) run();
  }
};

TEST(TradePicture, TheOfferScreenWithThreeOffersAndTwoGivenItemsShowsItsWindowsWhereComputed) {
  OfferScreen screen(10, {10 << 16 | 5, 10 << 16 | 6}, {4, 2}, {2, 1});
  screen.open();
  FieldUiState* state = screen.state.get();
  MenuController& c = state->ctrl;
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
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), screen.archive);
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

TEST(TradePicture, TheMetersLitStepsAreDrawnInTheLitColour) {
  // Of an asked price of 100, given 30 and 20 light two of the four 16-pixel steps.
  OfferScreen screen(14, {14 << 16 | 2, 14 << 16 | 3}, {1, 1}, {1, 1});
  FieldUiState& state = *screen.state;
  auto& prices = state.personal.menus.item_tables.prices[14];
  prices.assign(4, 0);
  prices[1] = 100, prices[2] = 30, prices[3] = 20;
  std::array<std::int16_t, 14> tens;
  tens.fill(10);
  state.personal.menu_texts.trade.member_rates = {tens, tens};
  // The meter is the screen's first strip: sixteen solid glyphs, white in the font, drawn
  // red where lit and blue where not.
  state.personal.menu_texts.trade.menu_str = Bytes(16, 'M');
  desktop::testing::fill_small(state.font, std::uint32_t('M' - 32), 0, 15, {0x11, 0x11, 0x11, 0x11});
  state.font.palette = {0, 0x80FFFFFFu};
  static const std::vector<Rgba> colours = [] {
    std::vector<Rgba> out(24, Rgba{128, 128, 128, 128});
    out[6] = Rgba{128, 0, 0, 128};
    out[0] = Rgba{0, 0, 128, 128};
    return out;
  }();
  state.font.colours = colours;
  screen.open();
  ASSERT_EQ(state.ctrl.step, 3);
  desktop::Layers layers;
  state.render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), screen.archive);
  if (!picture) return;
  struct Spot {
    const char* what;
    std::uint32_t x;
    bool lit;
  } kSpots[] = {
      {"the first step", 229, true},
      {"the second step", 252, true},
      {"the third step", 261, false},
      {"the fourth step", 284, false},
  };
  for (const Spot& spot : kSpots) {
    SCOPED_TRACE(spot.what);
    const auto px = picture->at(spot.x, 100);
    if (spot.lit) {
      EXPECT_GT(px[0], 200);
      EXPECT_LT(px[2], 60);
    } else {
      EXPECT_LT(px[0], 60);
      EXPECT_GT(px[2], 200);
    }
  }
  desktop::testing::keep_if_failed(*picture, "fieldui_trade_meter");
}

}  // namespace trade_picture_test
}  // namespace tovel::fieldui

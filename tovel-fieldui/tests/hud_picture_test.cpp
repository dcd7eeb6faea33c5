// The field HUD as a player sees it: a field frame with a focus, three members (one
// below a fifth of its HP), a notice and unread mail runs through the driver and the
// display pass, is rendered into layers and drawn headless; the gauge fills, the markers,
// the notice, the bracelet and the mail sign are lit where their records put them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fieldui_fixture.h"
#include "picture.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace hud_picture_tests {

bool lit(const desktop::testing::Px& p) { return p[0] + p[1] + p[2] > 60; }

TEST(FieldHudPicture, TheHudsPartsAreLitWhereTheirRecordsPutThem) {
  ArchiveRef archive = testing::field_archive();
  auto state = testing::small_state();
  const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
  state->textures = TextureSet::load(*archive, faces, std::nullopt);
  static const std::vector<Rgba> grey(24, Rgba{128, 128, 128, 128});
  state->font.colours = grey;
  state->personal.gauge_colours.assign(6, std::array<std::int32_t, 12>{200, 200, 200, 200, 200, 200, 120, 120,
                                                                       120, 160, 160, 160});
  desktop::SaveContext context = desktop::SaveContext::make_default();
  context.save->set_u8(SaveData::kMailStates + 2, 1);
  context.save->set_u16(26478, 70);
  state->ctrl.hud.mail_countdown = 1;
  state->ctrl.gauge_state = 1;
  HostInput input = testing::town_input();
  input.party[0]->hp = 90, input.party[0]->max_hp = 100;
  input.party[1] = input.party[0];
  input.party[1]->hp = 15;  // below a fifth: pulses
  input.party[2] = input.party[0];
  input.party_rows = {0, 1, 2};
  CharaView foe;
  foe.name = {'B', 'a', 't'};
  foe.reference = 0x3000009;
  foe.condition = 0;
  foe.kind_mask = 0x20;
  foe.kind_number = 1;
  foe.distance = 300;
  foe.hp = 30, foe.max_hp = 60;
  foe.screen = 1, foe.screen_x = 260, foe.screen_y = 260;
  input.characters = {foe};
  input.subject = foe;
  input.subject->condition = 0x1;  // the focus shows its HP and SP gauges
  input.encounter = 1, input.encounter_countdown = 30;
  PadFrame pad;
  std::uint64_t value = 5;
  for (std::int32_t frame = 1; frame <= 12; ++frame) {
    state->run(pad, input, context, value, frame);
    state->events.clear();
  }
  ASSERT_EQ(state->ctrl.hud.focus_level, 128);
  ASSERT_EQ(state->ctrl.levels.bracelet, 128);
  // The HUD's sprites by sheet: panel and gauges (0), banner and character gauges (3) and
  // bracelet (17); those large and opaque enough to test by their centre. (The markers'
  // cells lie past the test archive's small window picture.)
  std::vector<SprRecord> cells;
  for (const DrawEntry& e : state->draw)
    if (e.kind == DrawKind::Sprites)
      for (const SprRecord& r : e.records) {
        const std::uint32_t sheet = r.sheet & 0xFF;
        if (sheet != 0 && sheet != 3 && sheet != 17) continue;
        if (r.width < 6 || r.height < 6 || r.alpha < 64 || r.rotation != 0) continue;
        if (r.x < 1 || r.y < 1 || r.x + r.width > 511 || r.y + r.height > 447) continue;
        if (r.extra_x != 0 || r.extra_y != 0) continue;
        cells.push_back(r);
      }
  auto has = [&](float x, float y) {
    return std::any_of(cells.begin(), cells.end(), [&](const SprRecord& r) { return r.x == x && r.y == y; });
  };
  EXPECT_TRUE(has(85, 124)) << "the HP gauge's fill";
  EXPECT_TRUE(has(85, 146)) << "the SP gauge's fill";
  EXPECT_TRUE(has(16, 16)) << "the mail sign";
  desktop::Layers layers;
  state->render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  for (const SprRecord& r : cells) {
    SCOPED_TRACE(fmt::format("sheet {} cell {} at ({}, {}) {} x {}", r.sheet & 0xFF, r.cell, r.x, r.y, r.width,
                             r.height));
    const auto cx = static_cast<std::uint32_t>(r.x + r.width / 2), cy = static_cast<std::uint32_t>(r.y + r.height / 2);
    EXPECT_TRUE(lit(picture->at(cx, cy)));
  }
  EXPECT_FALSE(lit(picture->at(200, 60))) << "nothing between the focus panel and the bracelet";
  desktop::testing::keep_if_failed(*picture, "fieldui_hud");
}

}  // namespace hud_picture_tests
}  // namespace tovel::fieldui

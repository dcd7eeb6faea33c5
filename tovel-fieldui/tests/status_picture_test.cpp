// The Status page as the player sees it: run through the driver and the display pass,
// rendered into layers and drawn headless over the synthetic face and window checkers.
// The parameter digits, the panel's numbers and bars and the skill cells are at their
// computed cells, and the frames' cells are lit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "picture.h"
#include "status_rig.h"
#include "tovel/battle/param.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/menus/status.h"

namespace tovel::fieldui {
namespace status_picture_test {

bool lit(const desktop::testing::Px& p) { return p[0] + p[1] + p[2] > 60; }

const SprRecord* text_at(const FieldUiState& state, float x, float y) {
  for (const DrawEntry& e : state.draw)
    for (const SprRecord& r : e.records)
      if (r.text && r.x == x && r.y == y) return &r;
  return nullptr;
}

std::string text_of(const SprRecord* r) { return r && r->text ? std::string(r->text->begin(), r->text->end()) : "?"; }

TEST(StatusPicture, TheStatusPageShowsItsValuesAtTheirCells) {
  ArchiveRef archive = testing::field_archive();
  testing::StatusRig rig(1);
  const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
  rig.state->textures = TextureSet::load(*archive, faces, std::nullopt);
  static const std::vector<Rgba> colours(24, Rgba{128, 128, 128, 128});
  rig.state->font.colours = colours;
  FieldUiState& s = *rig.state;
  rig.input.party[0]->hp = 21, rig.input.party[0]->max_hp = 84;
  const std::size_t r = battle::Param::save_offset(0);
  // Parameter i of the block is 10 (i + 1) + 5, shown as the tenth i + 1.
  for (std::size_t i = 0; i < 16; ++i) rig.save().set_u16(r + 72 + 2 * i, std::uint16_t(10 * (i + 1) + 5));
  SkillList skills;
  skills.fill(0xFFFF);
  skills[0] = 3, skills[1] = 7;
  testing::set_skills(rig.save(), 0, skills);
  rig.menu().value_x = 1, rig.menu().value_y = 1;
  for (int i = 0; i < 4; ++i) rig.run();
  constexpr float kColumns[] = {98, 224, 314, 406};
  for (std::size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text_of(text_at(s, kColumns[i / 4], float(288 + 17 * (i % 4)))), fmt::format("{:>4}", i + 1));
  }
  // Two skills from (230, 48), one a row.
  EXPECT_NE(text_at(s, 230, 48), nullptr);
  EXPECT_NE(text_at(s, 230, 65), nullptr);
  EXPECT_EQ(text_at(s, 230, 82), nullptr);
  // The HP bar of a quarter: 21 x 56 / 84 = 14 pixels.
  bool quarter = false;
  for (const SprRecord& b : s.ctrl.layers.panels[0].records) quarter |= !b.text && b.height == 8 && b.width == 14;
  for (const DrawEntry& e : s.draw)
    for (const SprRecord& b : e.records) quarter |= !b.text && b.height == 8 && b.width == 14;
  EXPECT_TRUE(quarter);
  desktop::Layers layers;
  s.render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  int checked = 0;
  for (const DrawEntry& e : s.draw)
    for (const SprRecord& c : e.records) {
      if (c.text || (c.sheet & 0xFF) != 0) continue;
      if (c.width < 6 || c.height < 6 || c.alpha < 64 || c.x < 2 || c.y < 2 || c.x + c.width > 510 ||
          c.y + c.height > 446 || c.extra_x != 0 || c.extra_y != 0)
        continue;
      SCOPED_TRACE(fmt::format("cell {} at ({}, {})", c.cell, c.x, c.y));
      EXPECT_TRUE(lit(picture->at(std::uint32_t(c.x + c.width / 2), std::uint32_t(c.y + c.height / 2))));
      ++checked;
    }
  EXPECT_GT(checked, 8);
  desktop::testing::keep_if_failed(*picture, "fieldui_status_page");
}

}  // namespace status_picture_test
}  // namespace tovel::fieldui

// The Status page as the player sees it: run through the driver and the display pass,
// rendered into layers and drawn headless over the synthetic face and window checkers.
// The parameter digits, the panel's numbers and bars and the skill cells are at their
// computed cells, and the frames' cells are lit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "menu_picture.h"
#include "equip_rig.h"
#include "status_rig.h"
#include "tovel/battle/param.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/menus/status.h"

namespace tovel::fieldui {
namespace status_picture_test {

using testing::drawn_text_at;
using testing::record_text;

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
    EXPECT_EQ(record_text(drawn_text_at(s, kColumns[i / 4], float(288 + 17 * (i % 4)))), fmt::format("{:>4}", i + 1));
  }
  // Two skills from (230, 48), one a row.
  EXPECT_NE(drawn_text_at(s, 230, 48), nullptr);
  EXPECT_NE(drawn_text_at(s, 230, 65), nullptr);
  EXPECT_EQ(drawn_text_at(s, 230, 82), nullptr);
  // The HP bar of a quarter: 21 x 56 / 84 = 14 pixels.
  bool quarter = false;
  for (const SprRecord& b : s.ctrl.layers.panels[0].records) quarter |= !b.text && b.height == 8 && b.width == 14;
  for (const DrawEntry& e : s.draw)
    for (const SprRecord& b : e.records) quarter |= !b.text && b.height == 8 && b.width == 14;
  EXPECT_TRUE(quarter);
  // The page's values are ASCII-sheet cells of other grids than the kit sheet's.
  testing::expect_picture_lit(s, archive, "fieldui_status_page", 0);
}

}  // namespace status_picture_test
}  // namespace tovel::fieldui

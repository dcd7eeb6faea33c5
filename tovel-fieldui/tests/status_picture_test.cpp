// The Status page as the player sees it: run through the driver and the display pass,
// rendered into layers and drawn headless over the synthetic face and window checkers.
// The parameter digits, the panel's numbers and bars and the skill cells are at their
// computed cells, and the frames' cells are lit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include <fmt/format.h>

#include "menu_picture.h"
#include "equip_rig.h"
#include "status_rig.h"
#include "tovel/battle/param.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/menu_texts.h"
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

// A line of the page: a text on a text-strip pen (128 x 16 cells), which is a line of the
// game font where the pen stood.
bool is_strip_line(const SprRecord& r) {
  return r.text && r.cell_w == 128 && r.cell_h == 16 &&
         std::any_of(r.text->begin(), r.text->end(), [](std::uint8_t c) { return c > 32; });
}

desktop::testing::Picture drawn(FieldUiState& s, const DrawList& list, const ArchiveRef& archive) {
  s.draw = list;
  desktop::Layers layers;
  s.render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  return picture ? *picture : desktop::testing::Picture{};
}

bool differs(const desktop::testing::Px& a, const desktop::testing::Px& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
}

// The page's names and labels are the game font's glyphs where each line stands: the
// ink the lines add to the page is the ink of their texts laid out alone, as the strips
// of a layer's text are. Drawn as cells of the ASCII sheet at the strip's size, each
// character of a line would be a run of sixteen letters of the sheet. Its figures are
// letters too.
TEST(StatusPicture, ItsLinesAreTheFontsGlyphsAndItsFiguresAreLetters) {
  ArchiveRef archive = testing::field_archive({.figure_cells = true});
  testing::StatusRig rig(1);
  const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
  rig.state->textures = TextureSet::load(*archive, faces, std::nullopt);
  const auto fields = [](std::initializer_list<std::string_view> names) {
    Bytes out;
    for (std::string_view n : names) append_menu_text(out, Bytes(n.begin(), n.end()), 16);
    return out;
  };
  rig.state->personal.status_labels = {testing::text_of("Summary"),
                                       fields({"Ability", "Power", "Atk", "Def", "Mag", "Res", "Element"}),
                                       testing::text_of("Skills"), testing::text_of("Effects"),
                                       testing::text_of("Equip"), fields({"L1 R1: member"})};
  static const std::vector<Rgba> colours(24, Rgba{128, 128, 128, 128});
  rig.state->font.colours = colours;
  FieldUiState& s = *rig.state;
  for (int i = 0; i < 4; ++i) rig.run();

  const DrawList page = s.draw;
  DrawList without = page, alone;
  std::size_t lines = 0;
  for (DrawEntry& e : without) std::erase_if(e.records, is_strip_line);
  for (const DrawEntry& e : page)
    for (const SprRecord& r : e.records) {
      if (!is_strip_line(r)) continue;
      // The line as a layer's text shows it: its first strip where the pen stood.
      DrawEntry text{.kind = DrawKind::Text, .sheet = e.sheet, .records = {r}, .text = *r.text};
      text.records.front().text.reset();
      text.records.front().cell = 0;
      alone.push_back(std::move(text));
      ++lines;
    }
  ASSERT_GE(lines, 8u) << "the headers, the labels and the worn pieces' lines";

  const auto shown = drawn(s, page, archive), bare = drawn(s, without, archive), laid = drawn(s, alone, archive);
  ASSERT_FALSE(shown.rgba.empty());
  ASSERT_FALSE(laid.rgba.empty());
  int inked = 0, agreeing = 0;
  for (std::uint32_t y = 0; y < shown.height; ++y)
    for (std::uint32_t x = 0; x < shown.width; ++x) {
      const bool added = differs(shown.at(x, y), bare.at(x, y));
      const bool glyph = differs(laid.at(x, y), {0, 0, 0});
      if (!added && !glyph) continue;
      ++inked;
      agreeing += added == glyph ? 1 : 0;
    }
  EXPECT_GT(inked, 100) << "the lines drew letters";
  EXPECT_GE(agreeing * 20, inked * 19) << "the lines' ink is their glyphs' (" << agreeing << " of " << inked << ")";

  // The figures: the summary's numbers and the parameter block's values, cells of the
  // count pen, each box holding letters.
  int figures = 0;
  for (const DrawEntry& e : page)
    for (const SprRecord& r : e.records) {
      if (!r.text || r.cell_w != 12 || r.cell_h != 16 || r.page != 16 || r.alpha < 64) continue;
      if (std::none_of(r.text->begin(), r.text->end(), [](std::uint8_t c) { return c > 32; })) continue;
      testing::expect_text_in(shown, testing::box_of(r), fmt::format("the figure \"{}\"", testing::record_text(&r)));
      ++figures;
    }
  EXPECT_GE(figures, 16);
  desktop::testing::keep_if_failed(shown, "fieldui_status_lines");
}

}  // namespace status_picture_test
}  // namespace tovel::fieldui

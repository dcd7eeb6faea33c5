// The keyword screen at its warp question as the player sees it: typed through the
// driver and the display pass, rendered into layers and drawn headless over the synthetic
// checker files. The level digits, the symbol and the words are at their computed cells;
// the title window's, answer box's, area box's and status window's cells are lit.
#include <gtest/gtest.h>

#include <algorithm>

#include "gate_draw_rig.h"
#include "menu_picture.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/gate.h"

namespace tovel::fieldui::testing {
namespace {

TEST(GatePicture, TheWarpQuestionShowsItsLevelWordsAndWindowsAtTheirCells) {
  ArchiveRef archive = field_archive();
  GateDrawRig d(28);
  GateRig& g = d.g;
  FieldUiState& s = *g.rig.state;
  const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
  s.textures = TextureSet::load(*archive, faces, std::nullopt);
  static const std::vector<Rgba> grey(24, Rgba{128, 128, 128, 128});
  s.font.colours = grey;
  d.level_tables();
  g.know({2, 101, 203});
  ASSERT_TRUE(g.reach(28, 1));
  g.c().lists[28].cursor_row = 1;
  ASSERT_TRUE(g.confirm_to(58, 2));
  for (const std::int16_t next : {4, 6, 8}) {
    if (next != 6) g.frame(0, kGateDown);
    ASSERT_TRUE(g.confirm_to(58, next));
  }
  ASSERT_EQ(g.c().gate.words, (std::array<std::int32_t, 3>{2, 101, 203}));
  for (int i = 0; i < 12; ++i) g.frame();
  s.draw = update_driver(s, g.rig.next());
  ASSERT_EQ(g.c().gate.stage, 4);
  // "Lv." and the level in two digits at (95, Y0 + 228), the level the area's walk gives.
  const std::int32_t level = gate_area_level(s, g.rig.next(), g.c().gate.area);
  Bytes lv = s.personal.fixed_words[5];
  const Bytes two = digits_text(2, std::uint64_t(std::clamp(level, 0, 99)), false);
  lv.insert(lv.end(), two.begin(), two.end());
  EXPECT_EQ(record_text(drawn_text_at(s, 95, 260)), std::string(lv.begin(), lv.end()));
  EXPECT_EQ(g.c().gate.level, level);
  // The words in their slots over the three columns, the symbol before them.
  const auto slot_at = [&](std::size_t slot) {
    const auto& t = g.c().layers.face_texts[slot];
    return std::string(t.begin(), std::find(t.begin(), t.end(), ' '));
  };
  EXPECT_EQ(slot_at(0), "a2");
  EXPECT_EQ(slot_at(1), "b1");
  EXPECT_EQ(slot_at(2), "c3");
  EXPECT_EQ(slot_at(3), "S0");
  std::vector<std::pair<float, float>> slots;
  for (const DrawEntry& e : s.draw)
    if (e.kind == DrawKind::Text && (e.key >> 32 & 0xFF) == 9)
      for (const SprRecord& r : e.records) slots.emplace_back(r.x, r.y);
  for (const auto& at : {std::pair<float, float>{104, 78}, {216, 78}, {328, 78}, {64, 76}})
    EXPECT_NE(std::ranges::find(slots, at), slots.end()) << at.first << ", " << at.second;
  // The level line, the question and the words each show letters in their boxes.
  const auto picture = expect_picture_lit(s, archive, "fieldui_gate_question", 3);
  // The answer list's bar over its cursor's row, in the highlight's colour.
  if (picture) expect_highlight_and_scroll_bar(s, *picture, 3, 0);
}

}  // namespace
}  // namespace tovel::fieldui::testing

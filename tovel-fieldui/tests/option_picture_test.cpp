// The sound and controller options pages as the player sees them: run through the driver
// and the display pass, rendered and drawn headless over the synthetic checker files. Each
// slider's ends and knob sit at the cells the slider's width and value give, the turn
// marks reach the picture sampled the way their flags say, and the window's cells are lit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "item_rig.h"
#include "menu_picture.h"
#include "tovel/fieldui/menus/option.h"

namespace tovel::fieldui {
namespace option_picture_test {

const SprRecord* cell_at(const FieldUiState& state, std::uint8_t cell, float x, float y) {
  for (const DrawEntry& e : state.draw)
    for (const SprRecord& r : e.records)
      if (!r.text && r.cell == cell && r.x == x && r.y == y) return &r;
  return nullptr;
}

TEST(OptionPicture, TheSoundPagesSlidersStandAtTheirComputedCells) {
  ArchiveRef archive = testing::field_archive();
  testing::ItemRig rig(16);
  const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
  rig.state->textures = TextureSet::load(*archive, faces, std::nullopt);
  static const std::vector<Rgba> colours(24, Rgba{128, 128, 128, 128});
  rig.state->font.colours = colours;
  rig.state->personal.option.sound_names =
      testing::text_of("Main            Music           Effects         Output          Stereo          Mono            ");
  rig.save().set_u16(33822, 256);  // 32 steps: the knob at the far end
  rig.save().set_u16(33826, 128);  // 16
  rig.save().set_u16(33824, 0);
  rig.save().set_u16(33828, 1);
  for (int i = 0; i < 4; ++i) rig.run();
  FieldUiState& s = *rig.state;
  ASSERT_EQ(s.ctrl.current, 16);
  ASSERT_EQ(s.ctrl.option_words.values, (std::array<std::int32_t, 4>{32, 16, 0, 1}));
  const std::int32_t steps[3] = {32, 16, 0};
  for (std::int32_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(fmt::format("row {}", r));
    const float x = 178, y = float(132 + 50 * r);
    // Eight middle cells: the far end after 14 + 8 x 14 pixels; the knob k = 130 v / 32 on.
    EXPECT_NE(cell_at(s, 11, x, y), nullptr);
    const SprRecord* middle = cell_at(s, 12, x + 14, y);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->width, 112);
    EXPECT_NE(cell_at(s, 13, x + 14 + 112, y), nullptr);
    const std::int32_t k = 130 * steps[r] / 32;
    EXPECT_NE(cell_at(s, 29, x + 1 + float(k), y + 6), nullptr);
  }
  testing::expect_picture_lit(s, archive, "fieldui_sound_options");
}

// The two-vertex quads of every batch drawn: left u above right u is a quad mirrored
// across; v runs down from the sheet's far end, so top v below bottom v is one turned over.
struct Quad {
  float x, y;
  bool across, upside_down;
};
std::vector<Quad> quads(const desktop::Layers& layers) {
  std::vector<Quad> out;
  for (const auto& [layer, l] : layers.layers)
    for (const auto& batch : l.batches)
      for (const auto& item : batch) {
        const auto* b = std::get_if<gs::GsBatch>(&item);
        if (!b || b->prim != 0) continue;
        for (std::size_t i = 0; i + 1 < b->vertices.size(); i += 2) {
          const gs::GsVertex &a = b->vertices[i], &z = b->vertices[i + 1];
          out.push_back({a.x, a.y, a.u > z.u, a.v < z.v});
        }
      }
  return out;
}

TEST(OptionPicture, TheControllerPagesTurnMarksReachThePictureMirrored) {
  struct Case {
    std::uint8_t type;
    std::size_t across, upside_down;  // mirrored quads in the frame
  } kCases[] = {{0, 2, 0}, {1, 2, 4}, {2, 2, 0}, {3, 2, 4}, {7, 0, 0}};
  ArchiveRef archive = testing::field_archive();
  for (const Case& k : kCases) {
    SCOPED_TRACE(fmt::format("type {}", k.type));
    testing::ItemRig rig(13);
    const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
    rig.state->textures = TextureSet::load(*archive, faces, std::nullopt);
    static const std::vector<Rgba> colours(24, Rgba{128, 128, 128, 128});
    rig.state->font.colours = colours;
    rig.list(13).rows_shown = 4;
    rig.save().set_u8(33833, k.type);
    for (int i = 0; i < 4; ++i) rig.run();
    FieldUiState& s = *rig.state;
    ASSERT_EQ(s.ctrl.current, 13);
    std::size_t marks = 0;
    for (const DrawEntry& e : s.draw)
      marks += std::size_t(std::count_if(e.records.begin(), e.records.end(),
                                         [](const SprRecord& r) { return r.mirror_x || r.mirror_y; }));
    EXPECT_EQ(marks, std::max(k.across, k.upside_down));  // types 1 and 3 turn all four over
    desktop::Layers layers;
    s.render(layers, desktop::PlayerNames{});
    const std::vector<Quad> q = quads(layers);
    EXPECT_EQ(std::size_t(std::count_if(q.begin(), q.end(), [](const Quad& d) { return d.across; })), k.across);
    EXPECT_EQ(std::size_t(std::count_if(q.begin(), q.end(), [](const Quad& d) { return d.upside_down; })),
              k.upside_down);
    if (k.type == 0) testing::expect_picture_lit(s, archive, "fieldui_controller_options");
  }
}

}  // namespace option_picture_test
}  // namespace tovel::fieldui

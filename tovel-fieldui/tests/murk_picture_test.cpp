// The gate skill's scene drawn headless: a crystal file built in code whose selector is
// a red cube in front of the camera, rolled to slot 1. The posed selector carries the
// screen's own matrix, and the cube covers the pixels its projection gives.
#include <gtest/gtest.h>

#include <cmath>

#include "archive_builder.h"
#include "murk_rig.h"
#include "picture.h"
#include "qrs_builder.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/posed_draw.h"

namespace tovel::fieldui::testing {
namespace {

constexpr std::int16_t kCubeHalf = 40;

tovel::test::QrsModelPart red_cube() {
  tovel::test::QrsModelPart p;
  p.a = 0;
  for (const auto& v : std::initializer_list<std::array<std::int16_t, 3>>{
           {-kCubeHalf, -kCubeHalf, -kCubeHalf}, {kCubeHalf, -kCubeHalf, -kCubeHalf}, {-kCubeHalf, kCubeHalf, -kCubeHalf},
           {kCubeHalf, kCubeHalf, -kCubeHalf}, {-kCubeHalf, -kCubeHalf, kCubeHalf}, {kCubeHalf, -kCubeHalf, kCubeHalf},
           {-kCubeHalf, kCubeHalf, kCubeHalf}, {kCubeHalf, kCubeHalf, kCubeHalf}})
    p.positions.push_back(v);
  p.normals = {{0, 0, -64, 1}, {0, 0, -64, 1}, {0, 0, -64, 0}, {0, 0, -64, 0},
               {0, 0, 64, 1},  {0, 0, 64, 1},  {0, 0, 64, 0},  {0, 0, 64, 0}};
  p.colours.assign(8, {220, 40, 40, 0x80});
  p.uvs.assign(8, 0);
  return p;
}

std::vector<std::uint8_t> crystal_file() {
  tovel::test::QrsBuilder q("xdhmurk");
  q.object("ANM_none");  // object 0 names nothing
  const std::int32_t crystal = q.object("ANM_xdmcrys0");
  const std::int32_t roll = q.object("OBJ_xdmroll");
  const std::int32_t model = q.model({"MDL_xdmroll", 4096.0f, 0, 0, 0, {red_cube()}});
  q.chunk(0x0100, tovel::test::words({std::uint32_t(roll), 0, std::uint32_t(model), 0}));
  q.anim(tovel::test::AnimBuilder(crystal, 4).frame(1).stepped(roll, {0, 0, -600, 0, 0, 0, 1, 1, 1, 1, 1}));
  return q.build();
}

TEST(MurkPicture, TheRolledSelectorIsDrawnWhereItsMatrixProjects) {
  const auto bytes = crystal_file();
  auto archive = Archive::open(tovel::test::ArchiveBuilder().add("xdhmurk.qrs", bytes).build());
  ASSERT_TRUE(archive);
  auto file = desktop::QrsFile::load(**archive, "xdhmurk");
  ASSERT_TRUE(file) << file.error().display();
  MurkRig m(*file, {37, {1, 2, 3}}, {});
  auto set = std::make_shared<MurkSet>(MurkSet::make(*file, {}));
  ASSERT_TRUE(set->roll);
  set->crystal_shown = true;
  set->slot = 1;
  set->draw(*m.rig.state, m.rig.next());
  ASSERT_EQ(set->draws[0].size(), 1u);
  EXPECT_EQ(set->draws[0][0].layers, 1 | 2);
  // The posed selector is the base rolled a quarter turn the other way.
  const auto posed = set->players[MurkSet::kCrystal].render();
  ASSERT_EQ(posed.size(), 1u);
  EXPECT_EQ(posed[0].world, set->selector_matrix());
  desktop::Layers layers;
  draw_murk_scene(set->draws[0][0], layers, desktop::kPosedLayer, layers.view);
  ASSERT_EQ(layers.layers[desktop::kPosedLayer].batches.size(), 1u);
  const gs::Mat4 screen = layers.view.transform(posed[0].world);
  const auto centre = desktop::testing::projected(screen, 0, 0, -kCubeHalf);
  const auto corner = desktop::testing::projected(screen, kCubeHalf, kCubeHalf, -kCubeHalf);
  ASSERT_TRUE(centre && corner);
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), *archive);
  if (!picture) return;
  const auto inside = picture->at(std::uint32_t(centre->first), std::uint32_t(centre->second));
  EXPECT_GT(inside[0], 150) << "the selector at " << centre->first << ", " << centre->second;
  const float half = std::fabs(corner->first - centre->first);
  const auto outside = picture->at(std::uint32_t(centre->first + 2 * half + 4), std::uint32_t(centre->second));
  EXPECT_LT(outside[0], 50) << "beside the selector";
  desktop::testing::keep_if_failed(*picture, "fieldui_murk_scene");
}

// The field UI's own render draws the screen's scene under the menus: the posed layer
// gets the scene's models, the sprite layers the key-item panel, in one picture.
TEST(MurkPicture, TheFieldUiRenderDrawsTheSceneUnderThePanel) {
  const auto bytes = crystal_file();
  auto archive = Archive::open(tovel::test::ArchiveBuilder().add("xdhmurk.qrs", bytes).build());
  ASSERT_TRUE(archive);
  auto file = desktop::QrsFile::load(**archive, "xdhmurk");
  ASSERT_TRUE(file) << file.error().display();
  MurkRig m(*file, {37, {1, 2, 3}}, {});
  ASSERT_TRUE(m.to_dial());
  FieldUiFrame& f = m.rig.next();
  m.rig.state->draw = update_driver(*m.rig.state, f);
  ASSERT_FALSE(m.c().scene_draws.empty()) << "the dial's frame draws the scene";
  desktop::Layers layers;
  m.rig.state->render(layers, desktop::PlayerNames{});
  const auto posed = layers.layers.find(desktop::kPosedLayer);
  ASSERT_NE(posed, layers.layers.end());
  EXPECT_FALSE(posed->second.batches.empty());
  std::size_t sprite_items = 0;
  for (const auto& [number, layer] : layers.layers)
    if (number != desktop::kPosedLayer) sprite_items += layer.batches.size() + layer.depth_items.size();
  EXPECT_GT(sprite_items, 0u) << "the panel and bar over the scene";
  // Without the screen's frame nothing of the scene is left to draw.
  m.c().scene_draws.clear();
  desktop::Layers plain;
  m.rig.state->render(plain, desktop::PlayerNames{});
  const auto none = plain.layers.find(desktop::kPosedLayer);
  EXPECT_TRUE(none == plain.layers.end() || none->second.batches.empty());
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), *archive);
  if (!picture) return;
  desktop::testing::keep_if_failed(*picture, "fieldui_murk_render");
}

}  // namespace
}  // namespace tovel::fieldui::testing

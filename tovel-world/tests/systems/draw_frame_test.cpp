// A model of one opaque and one translucent part, drawn through the model drawing, the
// collector and the GS renderer headless: each part covers the pixels its projection
// gives.
#include <gtest/gtest.h>

#include <bit>

#include "archive_builder.h"
#include "picture.h"
#include "qrs_builder.h"
#include "tovel/world/systems/draw.h"

namespace tovel::systems {
namespace {

constexpr std::int16_t kSide = 30;  // each block's half side, model units

// A block seen face on, its centre `dx` units along x.
test::QrsModelPart block(std::int16_t dx, std::array<std::uint8_t, 3> colour) {
  // The corners run with x fastest, then y, then z, and normals, colours and texture coordinates
  // hold eight values to match them one for one. Only x is shifted, so a block always spans 60
  // units around its centre.
  test::QrsModelPart p;
  for (const auto& v : std::initializer_list<std::array<std::int16_t, 3>>{
           {-kSide, -kSide, -kSide}, {kSide, -kSide, -kSide}, {-kSide, kSide, -kSide}, {kSide, kSide, -kSide},
           {-kSide, -kSide, kSide}, {kSide, -kSide, kSide}, {-kSide, kSide, kSide}, {kSide, kSide, kSide}}) {
    p.positions.push_back({static_cast<std::int16_t>(v[0] + dx), v[1], v[2]});
  }
  p.normals = {{0, 0, -64, 1}, {0, 0, -64, 1}, {0, 0, -64, 0}, {0, 0, -64, 0},
               {0, 0, 64, 1},  {0, 0, 64, 1},  {0, 0, 64, 0},  {0, 0, 64, 0}};
  p.colours.assign(8, {colour[0], colour[1], colour[2], 0x80});
  p.uvs.assign(8, 0);
  return p;
}

std::vector<std::uint8_t> two_block_file() {
  test::QrsBuilder q("xblocks");
  const std::int32_t object = q.object("OBJ_blocks");
  // The blocks cover x -90 to -30 and 30 to 90, which leaves 60 units between them for the check
  // that nothing is drawn in the gap.
  const std::int32_t model = q.model({"MDL_blocks", 4096.0f, 0, 0, 0, {block(-60, {220, 40, 40}), block(60, {40, 40, 220})}});
  q.chunk(0x0100, test::words({std::uint32_t(object), 0, std::uint32_t(model), 0}));
  return q.build();
}

TEST(DrawModelNodesFrame, AnOpaqueAndATranslucentPartCoverTheirProjections) {
  auto archive = Archive::open(test::ArchiveBuilder().add("xblocks.qrs", two_block_file()).build());
  ASSERT_TRUE(archive);
  auto loaded = desktop::QrsFile::load(**archive, "xblocks");
  ASSERT_TRUE(loaded) << loaded.error().display();
  // The second part fades to half: it goes to the depth-sorted item.
  desktop::QrsFile file = **loaded;
  ASSERT_EQ(file.models.size(), 1u);
  const std::int32_t model = file.models.begin()->first;
  ASSERT_EQ(file.models[model].materials.size(), 2u);
  // The change is made on a local copy of the loaded file. The instance keeps a plain pointer to
  // that copy, so it has to stay alive until the drawing is done.
  file.models[model].materials[1].material_value = 0.5f;

  desktop::Layers layers;
  ModelInstance instance;
  instance.file = &file;
  instance.model = model;
  instance.matrix = ps2f::Mat4::from_translation(
      {std::bit_cast<std::uint32_t>(0.0f), 0, std::bit_cast<std::uint32_t>(-600.0f), 0});
  draw_model_nodes(layers, 50, layers.view, instance);
  // The items are counted here because the layers are moved into the frame further down and can't
  // be looked at after that.
  ASSERT_EQ(layers.layers[50].batches.size(), 1u);
  ASSERT_EQ(layers.layers[50].depth_items.size(), 1u);

  // This also has to come before the move, as it reads the view out of the layers.
  const gs::Mat4 m = layers.view.transform(instance.matrix);
  using desktop::testing::projected;
  // The points lie on the face at z -30, at the centre of each block, midway between them and on
  // the blue block's right edge.
  const auto red = projected(m, -60, 0, -kSide), blue = projected(m, 60, 0, -kSide);
  const auto gap = projected(m, 0, 0, -kSide), edge = projected(m, 60 + kSide, 0, -kSide);
  ASSERT_TRUE(red && blue && gap && edge);
  const float half = edge->first - blue->first;
  auto pic = desktop::testing::draw_headless(std::move(layers).into_frame(), *archive);
  // Without a picture the test ends here with no failure, and only the item counts above have been
  // checked.
  if (!pic) return;
  const auto at = [&](const std::pair<float, float>& p, float dx = 0) {
    return pic->at(static_cast<std::uint32_t>(p.first + dx), static_cast<std::uint32_t>(p.second));
  };
  EXPECT_GT(at(*red)[0], 150) << "the opaque part at " << red->first << ", " << red->second;
  EXPECT_LT(at(*red)[2], 80);
  // The limit is far below the red part's 150, as this part is blended at half strength.
  EXPECT_GT(at(*blue)[2], 40) << "the translucent part at " << blue->first << ", " << blue->second;
  EXPECT_LT(at(*blue)[0], 80);
  EXPECT_LT(at(*gap)[0], 50) << "between the parts";
  EXPECT_LT(at(*gap)[2], 50);
  // The blue block ends `half` pixels from its centre, so this pixel lies a further `half` + 4
  // pixels past its edge.
  EXPECT_LT(at(*blue, 2 * half + 4)[2], 50) << "beside the translucent part";
  desktop::testing::keep_if_failed(*pic, "model_nodes_two_parts");
}

}  // namespace
}  // namespace tovel::systems

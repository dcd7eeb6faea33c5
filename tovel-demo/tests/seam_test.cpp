// The title's posed models: which meshes draw opaque or translucent and with what alpha,
// the light set a lit model carries, the depth and the colour record, and a headless
// frame of a lit cube beside an unlit one.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "picture.h"
#include "posed_scene.h"
#include "tovel/data/file_io.h"
#include "tovel/data/model.h"
#include "tovel/demo/seam.h"
#include "tovel/desktop/posed_draw.h"
#include "tovel/gs/png.h"

namespace tovel::demo {
namespace {

using desktop::Layers;
using desktop::MeshMaterial;
using testing::PosedCube;

// The reference points into the item, which owns the model draw, so it is good only while the
// layers live. An item of another kind makes std::get throw.
const gs::ModelDraw& model_of(const gs::GsItem& item) { return *std::get<std::unique_ptr<gs::ModelDraw>>(item); }

struct Drawn {
  std::size_t batches = 0, depth_items = 0;
  // These are borrowed pointers: the Layers passed to drawn() must outlive the result and must not
  // be turned into a frame before it is read.
  std::vector<const gs::ModelDraw*> draws;  // batches first, then depth items
};
Drawn drawn(const Layers& layers) {
  Drawn d;
  // Posed models may fill one layer at most, so anything put on a second layer fails here.
  EXPECT_LE(layers.layers.size(), 1u);
  const auto it = layers.layers.find(kPosedModelLayer);
  // A missing layer is a valid outcome, that of nothing drawn, and gives zero counts.
  if (it == layers.layers.end()) return d;
  d.batches = it->second.batches.size();
  d.depth_items = it->second.depth_items.size();
  // Only the first item of a batch is looked at; an empty batch would throw.
  for (const auto& b : it->second.batches) d.draws.push_back(&model_of(b.at(0)));
  for (const auto& [depth, item] : it->second.depth_items) d.draws.push_back(&model_of(item));
  return d;
}

TEST(PosedModels, EdgeCases) {
  // The opacity that decides is the product of the global, the object's and the mesh's. Below
  // 1/128 (0.0078) the mesh is skipped: 0.5 x 0.01 = 0.005 is, and so is a mesh of 0.007. Opaque
  // meshes share a batch, and an object's translucent ones share a depth item.
  struct Case {
    const char* name;
    std::vector<PosedCube> cubes;
    float global = 1.0f;
    std::function<void(testing::PosedScene&)> change = [](testing::PosedScene&) {};
    std::size_t batches, depth_items;
    std::vector<std::vector<std::pair<float, int>>> parts;  // per draw: (alpha scale, alpha byte)
  };
  // The third value is the mesh's opacity, the fifth its alpha byte and the last its flags.
  // Expected bytes are alpha byte times opacity, so 200 at 0.99 gives 198.
  const MeshMaterial full{0, 0, 1.0f, 0, 200, 0};
  auto meshes = [](std::vector<MeshMaterial> m) {
    // The list is captured by value, since the returned function runs long after this call has
    // ended. It gives every model in the scene the same meshes.
    return [m](testing::PosedScene& s) {
      for (std::int32_t id : s.models) s.file->models[id].materials = m;
    };
  };
  // In the case with two translucent meshes, the 0.25 one is expected before the 0.5 one, the
  // reverse of the order in which they are given.
  const Case cases[] = {
      {"an object of 0.5 under a global 0.01 is skipped", {{0, 0, -600, 0.5f}}, 0.01f, meshes({full}), 0, 0, {}},
      {"a full mesh in a full object is opaque with its own alpha byte", {{}}, 1.0f, meshes({full}), 1, 0,
       {{{1.0f, 200}}}},
      {"at 0.99 it is translucent with the byte times 0.99", {{0, 0, -600, 0.99f}}, 1.0f, meshes({full}), 0, 1,
       {{{0.99f, 198}}}},
      {"a mesh of flag bit 3 is translucent at full opacity", {{}}, 1.0f, meshes({{0, 0, 1.0f, 0, 100, 0x8}}), 0, 1,
       {{{1.0f, 100}}}},
      {"a blended model is translucent at full opacity", {{}}, 1.0f,
       [&](testing::PosedScene& s) {
         s.file->models[s.models[0]].materials = {full};
         // The mesh is the same full one that draws opaque above, so the kind alone moves the
         // model to the depth items.
         s.file->models[s.models[0]].kind = 2;
       },
       0, 1, {{{1.0f, 200}}}},
      {"a mesh fainter than 1/128 is skipped", {{}}, 1.0f, meshes({{0, 0, 0.007f, 0, 200, 0}, full}), 1, 0,
       {{{1.0f, 200}}}},
      {"an object without a model draws nothing and the others still draw", {{-100}, {100}}, 1.0f,
       [&](testing::PosedScene& s) {
         // The object stays in the scene while its model is gone from the file, so the draw has to
         // pass over a failed lookup and go on.
         s.file->models.erase(s.models[0]);
         s.file->models[s.models[1]].materials = {full};
       },
       1, 0, {{{1.0f, 200}}}},
      {"only translucent meshes: one depth item and no batch", {{}}, 1.0f,
       meshes({{0, 0, 0.5f, 0, 100, 0}, {0, 0, 0.25f, 0, 100, 0}}), 0, 1, {{{0.25f, 25}, {0.5f, 50}}}},
      {"mixed meshes: the opaque batch and the translucent item", {{}}, 1.0f,
       meshes({full, {0, 0, 0.5f, 0, 100, 0}}), 1, 1, {{{1.0f, 200}}, {{0.5f, 50}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PosedScene scene = testing::posed_scene(c.cubes);
    // The scene is altered before the player is made and drawn, so both see the changed models.
    c.change(scene);
    desktop::AnimPlayer player = scene.player();
    player.alpha = c.global;
    Layers layers;
    draw_posed_models(layers, player);
    const Drawn d = drawn(layers);
    EXPECT_EQ(d.batches, c.batches);
    EXPECT_EQ(d.depth_items, c.depth_items);
    // The loops below index both lists together, so unequal sizes must stop the test here.
    ASSERT_EQ(d.draws.size(), c.parts.size());
    for (std::size_t i = 0; i < d.draws.size(); ++i) {
      const auto& parts = d.draws[i]->parts;
      ASSERT_EQ(parts.size(), c.parts[i].size());
      for (std::size_t k = 0; k < parts.size(); ++k) {
        EXPECT_FLOAT_EQ(parts[k].alpha_scale, c.parts[i][k].first);
        EXPECT_EQ(parts[k].alpha, c.parts[i][k].second);
      }
    }
  }
}

TEST(PosedModels, NothingWithoutAFile) {
  Layers layers;
  draw_posed_models(layers, desktop::AnimPlayer{});
  // Not even an empty layer may be created.
  EXPECT_TRUE(layers.layers.empty());
}

TEST(PosedModels, ALitModelCarriesTheTitlesLightAndOneWithoutNormalsNone) {
  testing::PosedScene scene = testing::posed_scene({{-100}, {100}});
  scene.file->models[scene.models[1]].flags |= model::flag::kNoNormals;
  const desktop::AnimPlayer player = scene.player();
  Layers layers;
  // Three bytes are set here, yet each draw carries four: a leading 25 and then these three.
  layers.model_fog = std::array<std::uint8_t, 3>{10, 20, 30};
  draw_posed_models(layers, player);
  const Drawn d = drawn(layers);
  ASSERT_EQ(d.draws.size(), 2u);
  const auto posed = player.render();
  ASSERT_EQ(posed.size(), 2u);
  std::vector<bool> lit;
  for (const gs::ModelDraw* m : d.draws) {
    lit.push_back(m->light.has_value());
    EXPECT_EQ(m->fog, (std::array<std::uint8_t, 4>{25, 10, 20, 30}));
    if (!m->light) continue;
    // The draws may come in either order, so the posed object is found by its model and not by its
    // position.
    const auto& object = m->model == std::uint32_t(posed[0].model) ? posed[0] : posed[1];
    EXPECT_EQ(*m->light, *model_light_matrix(title_light(), title_ambient(), object.world));
  }
  // Sorting puts false before true, which makes the check independent of draw order: exactly one
  // of the two is lit.
  std::sort(lit.begin(), lit.end());
  EXPECT_EQ(lit, (std::vector<bool>{false, true}));
}

TEST(PosedModels, TheTranslucentDepthIsTheObjectsOriginThroughTheView) {
  // The opacity of 0.5 makes the cube translucent, and only translucent draws carry a depth.
  testing::PosedScene scene = testing::posed_scene({{50, 20, -700, 0.5f}});
  const desktop::AnimPlayer player = scene.player();
  // The bounds must exist, or the test could not tell a depth taken from the origin from one that
  // merely lacked bounds to use.
  ASSERT_TRUE(scene.file->models[scene.models[0]].bounds.flag & 1) << "the cube has bounds";
  Layers layers;
  draw_posed_models(layers, player);
  const auto& items = layers.layers.at(kPosedModelLayer).depth_items;
  ASSERT_EQ(items.size(), 1u);
  // Row 3 of the world matrix is the translation, which is where the object's origin lands. Its
  // components are stored as bit patterns, hence the casts to float.
  const ps2f::Vec4 w = player.render().at(0).world[3];
  const float want = layers.view.depth(std::array<float, 3>{std::bit_cast<float>(w.x), std::bit_cast<float>(w.y),
                                                            std::bit_cast<float>(w.z)});
  EXPECT_EQ(items[0].first, want);
  // The player's own draw takes the bounds, which lie elsewhere for an off-centre cube.
  Layers own;
  player.draw(own);
  ASSERT_EQ(own.layers.at(desktop::kPosedLayer).depth_items.size(), 1u);
}

TEST(ModelLightMatrix, TheLightInTheModelsFrame) {
  const auto none = model_light_matrix(std::nullopt, title_ambient(), ps2f::Mat4::identity());
  EXPECT_FALSE(none);
  struct Case {
    const char* name;
    ps2f::Mat4 model;
    std::array<float, 3> toward;  // the model-frame direction toward the light
  };
  // The length of (-8500, 0, 6500), about 10700, so the unit direction is near (-0.794, 0, 0.607).
  const float d = std::sqrt(8500.0f * 8500.0f + 6500.0f * 6500.0f);
  // The rotation takes its angle as the bits of a float, here a quarter turn in radians.
  const std::uint32_t quarter = std::bit_cast<std::uint32_t>(1.5707963f);
  // The light stays put in the world, so turning the model turns the light the other way in the
  // model's frame: (-0.794, 0, 0.607) becomes (-0.607, 0, -0.794).
  const Case cases[] = {
      {"at the origin", ps2f::Mat4::identity(), {-8500 / d, 0, 6500 / d}},
      {"turned a quarter about y", ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), quarter), {-6500 / d, 0, -8500 / d}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Of the 21 floats, 0 to 8 hold three directions, 9 to 17 three colours and 18 to 20 the
    // ambient. Only the first direction and colour are in use.
    const auto l = model_light_matrix(title_light(), title_ambient(), c.model);
    ASSERT_TRUE(l);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((*l)[std::size_t(k)], c.toward[std::size_t(k)], 2e-3f) << k;
    for (std::size_t k = 3; k < 9; ++k) EXPECT_EQ((*l)[k], 0.0f) << "only one light";
    for (std::size_t k = 9; k < 12; ++k) EXPECT_FLOAT_EQ((*l)[k], 2.0f) << "white, doubled";
    for (std::size_t k = 12; k < 18; ++k) EXPECT_EQ((*l)[k], 0.0f);
    for (std::size_t k = 18; k < 21; ++k) EXPECT_FLOAT_EQ((*l)[k], 0.35f);
  }
}

// The frame pixel and depth of a model point through the full matrix.
struct Projected {
  float x, y, depth;
};
Projected project(const gs::Mat4& m, float x, float y, float z) {
  // The point is a row vector, so the translation sits in m[12] to m[14], and the division by W
  // below gives pixels and depth.
  const float X = x * m[0] + y * m[4] + z * m[8] + m[12];
  const float Y = x * m[1] + y * m[5] + z * m[9] + m[13];
  const float Z = x * m[2] + y * m[6] + z * m[10] + m[14];
  const float W = x * m[3] + y * m[7] + z * m[11] + m[15];
  return {X / W, Y / W, Z / W};
}

TEST(PosedModelsFrame, TheLitCubeShowsTheLightsShadeBesideTheUnlitOne) {
  // The last value is the vertex shade: 0x80 leaves the lit cube's result to the light alone,
  // while 40 is what the unlit one should show as it is.
  testing::PosedScene scene = testing::posed_scene({{-100, 0, -600, 1.0f, 0x80}, {100, 0, -600, 1.0f, 40}});
  scene.file->models[scene.models[1]].flags |= model::flag::kNoNormals;
  const desktop::AnimPlayer player = scene.player();
  Layers layers;
  draw_posed_models(layers, player);
  const auto posed = player.render();
  ASSERT_EQ(posed.size(), 2u);
  // An empty frame is drawn first to learn whether headless drawing works here at all. If it does,
  // the real draw has no excuse and is asserted.
  auto picture = desktop::testing::draw_headless(Layers(layers.view).into_frame(), scene.archive);
  if (!picture) return;
  picture = desktop::testing::draw_headless(std::move(layers).into_frame(), scene.archive);
  ASSERT_TRUE(picture);

  // The earlier layers were moved into the frame, so the projection comes from a new Layers with
  // the same default view.
  const Layers view_only;
  struct Face {
    Projected centre;
    float normal_z;
  };
  // The face the camera sees: the nearer of the two (larger depth is nearer).
  auto seen = [&](const desktop::PosedObject& o) {
    const gs::Mat4 m = view_only.view.transform(o.world);
    const Projected back = project(m, 0, 0, testing::kCubeHalf), front = project(m, 0, 0, -testing::kCubeHalf);
    return back.depth > front.depth ? Face{back, 1} : Face{front, -1};
  };
  const Face lit_face = seen(posed[0]), unlit_face = seen(posed[1]);
  const auto light = *model_light_matrix(title_light(), title_ambient(), posed[0].world);
  // The face normal is (0, 0, 1) or (0, 0, -1), so its dot product with the light's direction is
  // just the z term. A face turned away gets 0.
  const float e = std::max(0.0f, lit_face.normal_z * light[2]);
  // With e = 0.6 and a light colour of 2 this is 128 x (0.35 + 0.5 x 0.6 x 2) = 121.6, and 128 is
  // the ceiling.
  const float shade = std::min(128.0f, 128.0f * (light[18] + 0.5f * e * light[9]));

  struct Case {
    const char* name;
    Projected at;
    float want;
  } cases[] = {{"the lit cube: ambient and the light's share", lit_face.centre, shade},
               {"the unlit cube: its vertex colour", unlit_face.centre, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto px = picture->at(std::uint32_t(c.at.x), std::uint32_t(c.at.y));
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(px[ch], c.want, 2.0f) << fmt::format("channel {} at ({}, {})", ch, c.at.x, c.at.y);
  }
  // With the ambient alone the shade would be 44.8, which fails this, so the check also proves
  // that the visible face does catch the light.
  EXPECT_GT(shade, 40.0f + 10.0f) << "the lit side is the brighter";
  // The picture is kept for a person to look at.
  std::filesystem::create_directories(TOVEL_TEST_TMP);
  const auto png = gs::encode_png(picture->width, picture->height, picture->rgba);
  ASSERT_TRUE(write_replacing(std::filesystem::path(TOVEL_TEST_TMP) / "posed_models_lit.png", png));
}

}  // namespace
}  // namespace tovel::demo

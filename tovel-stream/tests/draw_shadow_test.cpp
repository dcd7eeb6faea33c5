// The shadows of a stream scene: each shadow light becomes a shadow target of its own, cast
// in the camera's space, and an object with a shadow sets the frame's shadow light to its
// own, then files its mesh there while its model is visible.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shadow_meshes.h"
#include "stream_builders.h"
#include "tovel/stream/draw.h"

namespace tovel::stream {
namespace {

using test::fbits;

constexpr std::int32_t kCaster = 5, kShadow = 9;
const std::vector<std::uint64_t> kBlends{0x44, 0x11, 0x22};

ShadowLight shadow_light(std::int16_t slot, std::int16_t width, std::int16_t height, std::uint8_t count,
                         float strength) {
  ShadowLight l;
  l.direction = {0, fbits(-1), 0, 0};
  l.a = 7;
  l.strength = fbits(strength);
  l.slot = slot;
  l.b = width;
  l.c = height;
  l.d = count;
  l.e = 14;
  return l;
}

// One object 600 units before the camera with a model and a cube's shadow of its file, its
// shadow taken from the second of two shadow lights.
struct ShadowScene {
  std::vector<StreamFile> files;
  StreamScene scene;

  explicit ShadowScene(bool with_mesh = true) {
    auto q = std::make_shared<desktop::QrsFile>();
    q->name = "str0100";
    desktop::ModelInfo info;
    info.materials.resize(1);
    info.bounds.flag = 1;
    info.bounds.points[1] = {fbits(0), fbits(10), fbits(0), ps2f::kOne};
    q->models[kCaster] = info;
    if (with_mesh)
      q->shadow_meshes[kShadow] = {std::make_shared<const desktop::ShadowMesh>(desktop::testing::cube_mesh(-4096, 4096)),
                                   20.0f};
    StreamFile f;
    f.name = {'s', 't', 'r', '0', '1', '0', '0'};
    f.qrs = q;
    files.push_back(std::move(f));
    SceneObject o;
    o.model = ObjectRef{0, kCaster};
    o.shadow = ObjectRef{0, kShadow};
    o.shadow_light = 1;
    o.draw_flags = 3;
    o.own_opacity = o.opacity = ps2f::kOne;
    o.local = Mat4::from_translation({0, fbits(-20), fbits(-600), ps2f::kOne});
    scene.objects.push_back(o);
    scene.group_members = {{0}};
    scene.layer_lists = {{7, {0}}};
    scene.view_rect = {0, 0, 0x44000000, 0x43C00000, 0x43800000, 0x43400000, ps2f::kOne, ps2f::kOne};
    scene.far_distance = fbits(100000);
    scene.shadow_lights = {shadow_light(3, 256, 256, 1, 1.0f), shadow_light(4, 128, 64, 2, 0.5f)};
  }
};

std::size_t filed(const desktop::ShadowPart& part) {
  std::size_t n = 0;
  for (const auto& b : part.buckets) n += b.draws.size();
  return n;
}

TEST(DrawShadows, EachShadowLightIsATargetOfItsOwnCastInTheCamerasSpace) {
  ShadowScene f;
  f.scene.objects[0].shadow.reset();  // nothing filed: the set as the lights make it
  desktop::Layers layers;
  draw_scene(layers, f.files, f.scene, kBlends);
  const desktop::ShadowSet& s = layers.shadows;
  EXPECT_EQ(s.enabled, 1);
  EXPECT_EQ(s.light_present, 1u);
  EXPECT_EQ(s.far_scale, 1000.0f);
  EXPECT_EQ(s.level, 128);
  EXPECT_EQ(s.alpha_blend, kBlends);
  ASSERT_EQ(s.parts.size(), 2u);
  struct Want {
    std::int16_t layer;
    std::uint16_t width, height;
    std::uint8_t count;
  } want[] = {{3, 256, 256, 1}, {4, 128, 64, 2}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.parts[i].layer, want[i].layer);
    EXPECT_EQ(s.parts[i].width, want[i].width);
    EXPECT_EQ(s.parts[i].height, want[i].height);
    EXPECT_EQ(s.parts[i].kind, 1);
    EXPECT_EQ(s.parts[i].darkness, 0x20);
    EXPECT_EQ(s.parts[i].count, want[i].count);
    EXPECT_EQ(s.parts[i].sample_scale, 14);
    EXPECT_TRUE(s.parts[i].buckets.empty());
  }
  // The light is the view: its matrix the camera's, its rectangle the view's GS bounds
  // around the GS origin, between the view's near and far.
  const desktop::View view = scene_view(f.scene);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(s.light.matrix[std::size_t(4 * r + 3)], std::bit_cast<float>(view.matrix[r].w));
  EXPECT_EQ(s.light.rect, scene_rect(f.scene).gs_bounds());
  EXPECT_EQ(s.light.centre, (std::array<float, 2>{1792.0f, 1824.0f}));
  EXPECT_EQ(s.light.near_depth, 8.0f);
  EXPECT_EQ(s.light.far_depth, 1048576.0f);
  EXPECT_EQ(s.light_direction, (std::array<float, 4>{0, 0, -1, 0})) << "no object set the frame's shadow light";

  // Without shadow lights the frame has none: a set left by an earlier frame goes.
  f.scene.shadow_lights.clear();
  draw_scene(layers, f.files, f.scene, kBlends);
  EXPECT_EQ(layers.shadows.enabled, 0);
  EXPECT_EQ(layers.shadows.light_present, 0u);
  EXPECT_TRUE(layers.shadows.parts.empty());
}

TEST(DrawShadows, AnObjectsShadowFilesIntoItsLightsTargetAtItsStrength) {
  struct Case {
    const char* name;
    bool mesh;
    std::uint32_t opacity;  // the object's override
    float strength;
    bool light_set;
    std::uint8_t level;
    std::size_t filed;
  } kCases[] = {
      {"a visible model at full strength", true, ps2f::kOne, 1.0f, true, 128, 1},
      {"half strength files at 64", true, ps2f::kOne, 0.5f, true, 64, 1},
      {"a quarter at 32", true, ps2f::kOne, 0.25f, true, 32, 1},
      {"no strength sets the light but files nothing", true, ps2f::kOne, 0.0f, true, 0, 0},
      {"a strength past the integers wraps to nothing", true, ps2f::kOne, 1e10f, true, 0, 0},
      {"a hidden model sets the light, files nothing", true, 0, 1.0f, true, 128, 0},
      {"no mesh in the file: the light stays", false, ps2f::kOne, 1.0f, false, 128, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ShadowScene f(c.mesh);
    f.scene.shadow_lights[1].strength = fbits(c.strength);
    f.scene.opacity_overrides[0] = c.opacity;
    f.scene.objects[0].own_opacity = f.scene.objects[0].opacity = c.opacity;
    desktop::Layers layers;
    draw_scene(layers, f.files, f.scene, kBlends);
    const desktop::ShadowSet& s = layers.shadows;
    EXPECT_EQ(s.light_direction == (std::array<float, 4>{0, -1, 0, 0}), c.light_set);
    EXPECT_EQ(s.part_index, c.light_set ? 1u : 0u);
    EXPECT_EQ(s.level, c.level);
    EXPECT_EQ(filed(s.parts[0]), 0u) << "the first light's target is not the object's";
    EXPECT_EQ(filed(s.parts[1]), c.filed);
    // The filed shadow becomes the frame's shadow record at the light's slot.
    std::size_t records = 0;
    for (auto& [layer, item] : layers.shadows.take_items()) {
      EXPECT_EQ(layer, 4);
      records += std::holds_alternative<std::unique_ptr<gs::GsShadow>>(item) ? 1 : 0;
    }
    EXPECT_EQ(records, c.filed);
  }
}

// The whole way from a stream file's bytes: its shadow record under a class-1 slot, an
// object placed with a model and a shadow model, and a shadow-light key of strength 0.75.
TEST(DrawShadows, AStreamFilesShadowRecordAndShadowModelCastItsObjectsShadow) {
  const auto built = test::shadow_caster_scene("str0100");
  auto qrs = desktop::QrsFile::parse("str0100", built.bytes);
  ASSERT_TRUE(qrs) << qrs.error().display();
  ASSERT_TRUE((*qrs)->shadow_meshes.contains(built.shade));
  std::vector<StreamFile> files;
  files.push_back(StreamFile::make("str0100", *qrs));
  StreamScene scene = StreamScene::build(files, 0, 0);
  scene.advance(files);
  ASSERT_EQ(scene.shadow_lights.size(), 1u);
  ASSERT_EQ(scene.objects.size(), 1u);
  ASSERT_TRUE(scene.objects[0].shadow && scene.objects[0].shadow_light);

  desktop::Layers layers;
  draw_scene(layers, files, scene, kBlends);
  const desktop::ShadowSet& s = layers.shadows;
  ASSERT_EQ(s.parts.size(), 1u);
  EXPECT_EQ(s.parts[0].width, 128);
  EXPECT_EQ(s.parts[0].height, 64);
  EXPECT_EQ(s.parts[0].count, 2);
  EXPECT_EQ(s.level, 96) << "(trunc(256 x 0.75) + 1) >> 1";
  EXPECT_EQ(s.light_direction, (std::array<float, 4>{0, 0, -1, 0})) << "the key's turn leaves the light along -z";
  EXPECT_EQ(filed(s.parts[0]), 1u);
}

}  // namespace
}  // namespace tovel::stream

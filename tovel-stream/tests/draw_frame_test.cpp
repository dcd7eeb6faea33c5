// A stream scene drawn the whole way to pixels: two textured cubes of a file built in code,
// lit by a directional and a point light, one of them at half opacity, through the scene's
// camera and the headless GS renderer. The faces read back the shading that light::shade
// gives the lights chosen for each cube, and the translucent one blends over what is behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "picture.h"
#include "qrs_builder.h"
#include "shadow_meshes.h"
#include "stream_builders.h"
#include "tovel/data/light.h"
#include "tovel/stream/draw.h"

namespace tovel::stream {
namespace {

using test::fbits;

constexpr std::int16_t kHalf = 40;  // the cube's half side, model units
constexpr std::uint8_t kTexel[3] = {200, 160, 120};
constexpr std::int16_t kLayer = 7;

// Six quads, the face toward the camera (+z) first: a translucent cube's nearer face then
// writes its depth before the far faces come, which the depth test keeps out.
test::QrsModelPart cube() {
  test::QrsModelPart p;
  p.a = 1;  // a textured part
  p.b = 5;  // its material
  struct Face {
    std::array<std::int8_t, 3> normal;
    std::array<std::array<std::int16_t, 3>, 4> corners;
  };
  const std::int16_t h = kHalf;
  const Face faces[] = {
      {{0, 0, 64}, {{{-h, -h, h}, {h, -h, h}, {-h, h, h}, {h, h, h}}}},
      {{0, 0, -64}, {{{-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h}}}},
      {{64, 0, 0}, {{{h, -h, -h}, {h, h, -h}, {h, -h, h}, {h, h, h}}}},
      {{-64, 0, 0}, {{{-h, -h, -h}, {-h, h, -h}, {-h, -h, h}, {-h, h, h}}}},
      {{0, 64, 0}, {{{-h, h, -h}, {h, h, -h}, {-h, h, h}, {h, h, h}}}},
      {{0, -64, 0}, {{{-h, -h, -h}, {h, -h, -h}, {-h, -h, h}, {h, -h, h}}}},
  };
  for (const Face& f : faces) {
    for (std::size_t i = 0; i < 4; ++i) {
      p.positions.push_back(f.corners[i]);
      p.normals.push_back({f.normal[0], f.normal[1], f.normal[2], std::int8_t(i < 2 ? 1 : 0)});
    }
  }
  p.colours.assign(p.positions.size(), {128, 128, 128, 0x80});
  p.uvs.assign(p.positions.size(), 0);
  return p;
}

// A floor 600 units square, 80 below the cubes' centres, facing up.
test::QrsModelPart floor_quad() {
  test::QrsModelPart p;
  p.a = 1;
  p.b = 5;
  for (const auto& v : std::initializer_list<std::array<std::int16_t, 3>>{
           {-300, -80, -900}, {300, -80, -900}, {-300, -80, -300}, {300, -80, -300}})
    p.positions.push_back(v);
  p.normals = {{0, 64, 0, 1}, {0, 64, 0, 1}, {0, 64, 0, 0}, {0, 64, 0, 0}};
  p.colours.assign(4, {128, 128, 128, 0x80});
  p.uvs.assign(4, 0);
  return p;
}

struct CubeScene {
  ArchiveRef archive;
  std::vector<StreamFile> files;
  StreamScene scene;
  std::int32_t model = 0, floor = 0;
};

SceneObject cube_at(std::int32_t model, float x, float z) {
  SceneObject o;
  o.model = ObjectRef{0, model};
  o.draw_flags = 3;
  o.own_opacity = o.opacity = ps2f::kOne;
  o.local = Mat4::from_translation({fbits(x), 0, fbits(z), ps2f::kOne});
  return o;
}

std::optional<CubeScene> cube_scene() {
  test::QrsBuilder q("xcubes");
  const auto [texture, clut] = q.indexed8("wall", 0, 0, {0}, {{kTexel[0], kTexel[1], kTexel[2], 0x80}});
  std::vector<std::uint8_t> material(16, 0);
  material[0] = 5;
  material[4] = std::uint8_t(texture);
  const auto opacity = std::bit_cast<std::array<std::uint8_t, 4>>(1.0f);
  std::copy(opacity.begin(), opacity.end(), material.begin() + 8);
  q.chunk(0x0200, material);
  CubeScene s;
  s.model = q.model({"MDL_cube", 4096.0f, 0, 0, 0, {cube()}});
  s.floor = q.model({"MDL_floor", 4096.0f, 0, 0, 0, {floor_quad()}});
  auto archive = Archive::open(test::ArchiveBuilder().add("xcubes.qrs", q.build()).build());
  if (!archive) {
    ADD_FAILURE() << archive.error().display();
    return std::nullopt;
  }
  auto qrs = desktop::QrsFile::load(**archive, "xcubes");
  if (!qrs) {
    ADD_FAILURE() << qrs.error().display();
    return std::nullopt;
  }
  s.archive = std::move(*archive);
  StreamFile f;
  f.name = {'x', 'c', 'u', 'b', 'e', 's'};
  f.qrs = std::move(*qrs);
  s.files.push_back(std::move(f));

  StreamScene& sc = s.scene;
  sc.objects = {cube_at(s.model, -60, -600), cube_at(s.model, -10, -450)};
  sc.opacity_overrides[1] = fbits(0.5f);
  sc.group_members = {{0, 1}};
  sc.layer_lists = {{kLayer, {0, 1}}};
  sc.view_rect = {0, 0, 0x44000000, 0x43C00000, 0x43800000, 0x43400000, ps2f::kOne, ps2f::kOne};
  sc.far_distance = fbits(100000);
  SceneLight sun;
  sun.light = light::Light::directional(Mat4::identity(), {fbits(0.5f), fbits(0.25f), fbits(0.125f), 0}, fbits(1));
  sun.light.switch_byte = 0xFF;  // level -1, after the points
  SceneLight lamp;
  lamp.light.kind = light::Point;
  lamp.light.position = {fbits(150), fbits(60), fbits(-380), ps2f::kOne};
  lamp.light.colour = {fbits(0.125f), fbits(0.375f), fbits(0.25f), 0};
  lamp.light.intensity = fbits(1);
  sc.lights = {sun, lamp};
  sc.ambient = {fbits(0.25f), fbits(0.25f), fbits(0.25f)};
  return s;
}

// The lit colour (0 to 128 a channel) that the face of normal n of the object takes: the
// lights chosen at its position, turned into its frame and shaded by light::shade, then
// each light's share by its cosine, half weighted, over the ambient.
std::array<double, 3> lit_colour(const StreamScene& scene, std::size_t object, const std::array<double, 3>& n) {
  const Mat4 world = scene.world_matrix(object);
  const Vec4 at{world[3].x, world[3].y, world[3].z, ps2f::kOne};
  const Vec4 ambient{scene.ambient[0], scene.ambient[1], scene.ambient[2], 0};
  const LightSet set = select_lights(scene.lights, scene.volume, ambient, at);
  Mat4 directions, colours;
  for (int i = 0; i < 4; ++i) {
    directions[i] = set.rows[std::size_t(i)];
    colours[i] = set.rows[std::size_t(4 + i)];
  }
  const light::ShadeMatrices s = light::shade(Mat4::mul(light::Light::direction_matrix(directions), world), colours);
  const auto f = [](std::uint32_t bits) { return double(std::bit_cast<float>(bits)); };
  const double amb[3] = {f(s.ambient.x), f(s.ambient.y), f(s.ambient.z)};
  std::array<double, 3> out{};
  for (int c = 0; c < 3; ++c) {
    double share = 0;
    for (int d = 0; d < 3; ++d) {
      const double cosine = std::max(0.0, n[0] * f(s.normal[std::size_t(d * 3)]) + n[1] * f(s.normal[std::size_t(d * 3 + 1)]) +
                                              n[2] * f(s.normal[std::size_t(d * 3 + 2)]));
      share += cosine * f(s.colour[std::size_t(d * 3 + c)]);
    }
    out[std::size_t(c)] = std::min(128.0, 128.0 * (amb[c] + 0.5 * share));
  }
  return out;
}

// The texel modulated by the lit colour, as the GS's modulate function gives it.
std::array<double, 3> textured(const std::array<double, 3>& lit) {
  return {kTexel[0] * lit[0] / 128.0, kTexel[1] * lit[1] / 128.0, kTexel[2] * lit[2] / 128.0};
}

void expect_near(const desktop::testing::Px& got, const std::array<double, 3>& want, const char* what) {
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[std::size_t(c)], want[std::size_t(c)], 3.0) << what << ", channel " << c;
}

TEST(StreamFrame, LitCubesReadBackTheirShadingAndTheHalfOpaqueOneBlendsOverTheOther) {
  auto s = cube_scene();
  ASSERT_TRUE(s);
  desktop::Layers layers;
  draw_scene(layers, s->files, s->scene);
  const desktop::View view = layers.view;

  // Each cube's own lights: the point light sits right of both, so the cubes differ.
  const std::array<double, 3> front{0, 0, 1};
  const auto solid = lit_colour(s->scene, 0, front), glass = lit_colour(s->scene, 1, front);
  ASSERT_NE(solid, glass) << "the point light reaches the two cubes at different angles";
  ASSERT_GT(solid[0], 32.0) << "more than the ambient alone";

  const auto pixel_of = [&](std::size_t object, float x, float y, float z) {
    const auto p = desktop::testing::projected(view.transform(s->scene.world_matrix(object)), x, y, z);
    EXPECT_TRUE(p);
    return p.value_or(std::pair{0.0f, 0.0f});
  };
  const auto solid_only = pixel_of(0, -30, 0, kHalf);   // left of the glass cube's edge
  const auto overlap = pixel_of(1, -30, 0, kHalf);      // the glass cube's face over the solid one
  const auto glass_only = pixel_of(1, 30, 0, kHalf);    // right of the solid cube
  const auto beside = pixel_of(0, -3 * kHalf, 0, kHalf);

  auto frame = std::move(layers).into_frame();
  auto pic = desktop::testing::draw_headless(std::move(frame), s->archive);
  if (!pic) return;
  const auto at = [&](std::pair<float, float> p) { return pic->at(std::uint32_t(p.first), std::uint32_t(p.second)); };

  const auto c_solid = textured(solid), c_glass = textured(glass);
  expect_near(at(solid_only), c_solid, "the solid cube's face");
  // Source over destination by source alpha: the glass's alpha is 128 x 0.5.
  const std::array<double, 3> over{(c_glass[0] + c_solid[0]) / 2, (c_glass[1] + c_solid[1]) / 2,
                                   (c_glass[2] + c_solid[2]) / 2};
  expect_near(at(overlap), over, "the glass cube over the solid one");
  const std::array<double, 3> over_black{c_glass[0] / 2, c_glass[1] / 2, c_glass[2] / 2};
  expect_near(at(glass_only), over_black, "the glass cube over the cleared frame");
  expect_near(at(beside), {0, 0, 0}, "beside both cubes");
  desktop::testing::keep_if_failed(*pic, "stream_lit_cubes");
}

TEST(StreamFrame, TheSolidCubesShadowDarkensTheFloorRightUnderIt) {
  auto s = cube_scene();
  ASSERT_TRUE(s);
  constexpr std::int32_t kShadowId = 40;
  // The cube's shadow mesh, the same 80 units across, in the file the cube came from.
  auto file = std::make_shared<desktop::QrsFile>(*s->files[0].qrs);
  file->shadow_meshes[kShadowId] = {
      std::make_shared<const desktop::ShadowMesh>(desktop::testing::cube_mesh(-4096, 4096)), float(kHalf)};
  s->files[0].qrs = file;
  StreamScene& sc = s->scene;
  SceneObject floor = cube_at(s->floor, 0, 0);
  floor.local = Mat4::identity();
  sc.objects = {cube_at(s->model, -60, -600), floor};
  sc.objects[0].shadow = ObjectRef{0, kShadowId};
  sc.objects[0].shadow_light = 0;
  sc.opacity_overrides.clear();
  sc.layer_lists = {{kLayer, {1, 0}}};
  ShadowLight down;
  down.direction = {0, fbits(-1), 0, 0};
  down.strength = ps2f::kOne;
  down.slot = kLayer + 1;  // over the models
  down.b = down.c = 256;
  down.d = 1;
  down.e = 14;
  sc.shadow_lights = {down};

  desktop::Layers layers;
  draw_scene(layers, s->files, sc, std::vector<std::uint64_t>{0x44, 0x11, 0x22});
  const desktop::View view = layers.view;
  const auto pixel_of = [&](float x, float y, float z) {
    const auto p = desktop::testing::projected(view.transform(Mat4::identity()), x, y, z);
    EXPECT_TRUE(p);
    return p.value_or(std::pair{0.0f, 0.0f});
  };
  const auto under = pixel_of(-60, -80, -600), aside = pixel_of(150, -80, -600);
  auto pic = desktop::testing::draw_headless(std::move(layers).into_frame(), s->archive);
  if (!pic) return;
  const auto at = [&](std::pair<float, float> p) { return pic->at(std::uint32_t(p.first), std::uint32_t(p.second)); };
  const auto lit = at(aside), dark = at(under);
  ASSERT_GT(lit[0], 20) << "the floor is drawn beside the shadow";
  // The target's darkness 0x20 takes a quarter of the floor's colour.
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(dark[std::size_t(c)], lit[std::size_t(c)] * 0.75, 2.0) << "channel " << c << " under the cube";
  desktop::testing::keep_if_failed(*pic, "stream_cube_shadow");
}

}  // namespace
}  // namespace tovel::stream

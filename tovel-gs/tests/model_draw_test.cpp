// Model draw items read from QRS bytes and drawn headless: rigid, skinned and morphed
// models where the projection puts them, the bridge from the model reader's parts, and
// the items that draw nothing.
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "pixels.h"
#include "qrs_builder.h"
#include "tovel/data/archive.h"
#include "tovel/gs/model.h"

namespace tovel::gs {
namespace {

using test::QrsModelPart;
using testing::Px;

// Vertex (x, y) in frame pixels at depth 16: the draw matrix puts w in z's stead.
std::array<std::int16_t, 3> at(int x, int y) { return {std::int16_t(16 * x), std::int16_t(16 * y), 16}; }
// Vectors are rows, so the 1 in the third row's last column makes w equal z. A corner at pixel 12
// is stored as 192 with z 16, and the divide gives 192 / 16 = 12.
const Mat4 kProjection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};

// Corners go top left, top right, bottom left, bottom right, and the colours and uvs must follow
// that order. The bridge test gets two triangles from these four positions.
QrsModelPart quad(int x0, int y0, int x1, int y1, test::QrsColour colour) {
  QrsModelPart p;
  for (const auto& v : {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)}) p.positions.push_back(v);
  p.normals = {{0, 0, 64, 1}, {0, 0, 64, 1}, {0, 0, 64, 0}, {0, 0, 64, 0}};
  p.colours.assign(4, colour);
  p.uvs.assign(4, 0);
  return p;
}

struct Scene {
  std::int32_t rigid = 0, skinned = 0, narrow = 0, wide = 0;
  std::vector<std::uint8_t> bytes;
};

// All four models share one file, so a morph can name its target by id. The narrow and wide quads
// differ only in their right edge, 8 against 16, with corners in the same order so that the morph
// pairs like with like.
Scene scene() {
  Scene s;
  test::QrsBuilder q("mdltest");
  s.rigid = q.model({"MDL_rigid", 4096.0f, 0, 0, 0, {quad(4, 4, 12, 12, {200, 100, 50, 0x80})}});
  // Two nodes: the left corners follow node 0, the right ones node 1.
  QrsModelPart skin;
  int k = 0;
  for (const auto& v : {at(4, 4), at(8, 4), at(4, 12), at(8, 12)}) {
    const std::uint16_t node = (k % 2) ? 1 : 0;
    // Each vertex has one entry of weight 63, which converts to the full 256/256, so it follows
    // its node alone. No colours are given, and the test expects such a model to come out grey,
    // 128.
    skin.entries.push_back({v, node, 63, true, {0, 0, 64, std::int8_t(k < 2)}});
    ++k;
  }
  skin.uvs.assign(4, 0);
  s.skinned = q.model({"MDL_skin", 4096.0f, 0x4, 0, 0, {skin}});
  s.narrow = q.model({"MDL_narrow", 4096.0f, 0, 0, 0, {quad(4, 4, 8, 12, {0, 200, 0, 0x80})}});
  s.wide = q.model({"MDL_wide", 4096.0f, 0, 0, 0, {quad(4, 4, 16, 12, {0, 200, 0, 0x80})}});
  s.bytes = q.build();
  return s;
}

// The default part draws object 0, the only one in each of these models. The file name must match
// the archive entry made in renderer_with, where letter case makes no difference.
std::unique_ptr<ModelDraw> draw_of(std::int32_t model) {
  auto d = std::make_unique<ModelDraw>();
  d->file = "mdltest";
  d->model = std::uint32_t(model);
  d->parts = {ModelPart{}};
  d->matrix = kProjection;
  return d;
}

// Returns nothing after recording the failure, so a caller only has to leave its test.
std::optional<GsRenderer> renderer_with(const Scene& s) {
  test::ArchiveBuilder b;
  b.add("MDLTEST.QRS", s.bytes);
  auto archive = Archive::open(b.build());
  if (!archive) {
    ADD_FAILURE() << archive.error().display();
    return std::nullopt;
  }
  auto device = gpu::create_headless_device({"test", {}});
  if (!device) {
    ADD_FAILURE() << "no headless device: " << device.error();
    return std::nullopt;
  }
  return GsRenderer(*device, (*device)->queue(), GsAssets(*archive));
}

struct Spot {
  std::uint32_t x, y;
  Px want;
  const char* what;
};

// The tolerance is 0: colours must match exactly.
void expect_spots(const testing::Picture& pic, std::initializer_list<Spot> spots) {
  for (const auto& s : spots) testing::expect_near(pic.at(s.x, s.y), s.want, 0, s.what);
}

const Px kClear{0, 0, 0, 255}, kGrey{128, 128, 128, 255}, kGreen{0, 200, 0, 255};

TEST(ModelDraw, RigidModelInItsVertexColours) {
  const Scene s = scene();
  auto r = renderer_with(s);
  if (!r) return;
  GsFrame f = testing::small_frame(24, 16);
  f.items.emplace_back(draw_of(s.rigid));
  const auto pic = testing::render(*r, std::move(f));
  // Edges get half a pixel added: 4 lies at 4.5, on the centre of pixel 4, and 12 at 12.5, on the
  // centre of pixel 12. The fill rule takes left and top edges but not right and bottom ones, so
  // pixels 4 to 11 are covered.
  expect_spots(pic, {{4, 4, {200, 100, 50, 255}, "first corner pixel"},
                     {11, 11, {200, 100, 50, 255}, "last pixel inside"},
                     {8, 8, {200, 100, 50, 255}, "centre"},
                     {12, 8, kClear, "right of it"},
                     {8, 3, kClear, "above it"}});
  testing::keep_if_failed(pic, "model_rigid");
}

TEST(ModelDraw, SkinnedModelFollowsItsTwoNodes) {
  const Scene s = scene();
  auto r = renderer_with(s);
  if (!r) return;
  GsFrame f = testing::small_frame(24, 16);
  auto d = draw_of(s.skinned);
  Mat4 moved = kProjection;
  moved[12] = 16 * 8;  // node 1 carries its vertices 8 pixels right
  // The node matrices stand in for the draw matrix and hold the projection themselves; applying it
  // twice would leave w at 0. The added 128 divided by w = 16 is 8 pixels, which takes the right
  // corners from 8 to 16 while the left ones stay at 4.
  d->nodes = {kProjection, moved};
  f.items.emplace_back(std::move(d));
  const auto pic = testing::render(*r, std::move(f));
  expect_spots(pic, {{5, 8, kGrey, "near node 0"},
                     {14, 8, kGrey, "stretched to node 1"},
                     {17, 8, kClear, "past node 1's corners"},
                     {3, 8, kClear, "left of node 0's corners"}});
  testing::keep_if_failed(pic, "model_skinned");
}

TEST(ModelDraw, MorphHalfWayAndMissingItems) {
  const Scene s = scene();
  auto r = renderer_with(s);
  if (!r) return;
  testing::capture_warnings();
  GsFrame f = testing::small_frame(24, 16);
  auto d = draw_of(s.narrow);
  d->morphs = {{s.wide, 0.5f}, {9999, 1.0f}};  // a target the file does not have adds nothing
  f.items.emplace_back(std::move(d));
  f.items.emplace_back(draw_of(9999));  // no such model
  auto other = draw_of(s.rigid);
  other->file = "nofile";
  f.items.emplace_back(std::move(other));
  auto part_missing = draw_of(s.rigid);
  part_missing->parts = {ModelPart{.object = 3}};
  f.items.emplace_back(std::move(part_missing));
  const auto pic = testing::render(*r, std::move(f));
  // Half of the way from 8 to 16 puts the right edge at 12, so column 11 is the last one filled.
  // The rigid quad of the two items that must not draw would cover columns 4 to 11 in another
  // colour, so the green spots check those as well.
  expect_spots(pic, {{10, 8, kGreen, "half-way to the wide target"},
                     {11, 8, kGreen, "the last column of it"},
                     {12, 8, kClear, "short of the target's edge"},
                     {16, 8, kClear, "the target's own edge"}});
  testing::keep_if_failed(pic, "model_morph");
}

TEST(ModelDraw, TexturedThroughThePartsMaterial) {
  test::QrsBuilder q("mdltest");
  const auto [tex, clut] =
      q.indexed8("quad", 1, 1, {0, 1, 2, 3}, {{255, 0, 0, 0x80}, {0, 255, 0, 0x80}, {0, 0, 255, 0x80}, {255, 255, 0, 0x80}});
  std::vector<std::uint8_t> material(16, 0);
  // The part finds its texture in two steps: its b value, 5, picks the material with that id, and
  // the material names the texture.
  material[0] = 5;
  material[4] = std::uint8_t(tex);
  q.chunk(0x0200, material);
  QrsModelPart p = quad(4, 4, 12, 12, {128, 128, 128, 0x80});
  // The low half is u and the high half v, with 0x100 as 1.0. The quad is 8 pixels wide and the
  // texture 2 texels, so each texel covers 4 pixels: column 5 shows the left texel and column 10
  // the right.
  p.uvs = {0, 0x100, 0x1000000, 0x1000100};  // u and v in 1/256 of the texture
  p.b = 5;
  Scene s;
  s.rigid = q.model({"MDL_tex", 4096.0f, 0, 0, 0, {p}});
  s.bytes = q.build();
  auto r = renderer_with(s);
  if (!r) return;
  GsFrame f = testing::small_frame(16, 16);
  auto d = draw_of(s.rigid);
  d->tfx = 1;
  d->tcc = 1;
  f.items.emplace_back(std::move(d));
  const auto pic = testing::render(*r, std::move(f));
  expect_spots(pic, {{5, 5, {255, 0, 0, 255}, "texel 0"},
                     {10, 5, {0, 255, 0, 255}, "texel 1"},
                     {5, 10, {0, 0, 255, 255}, "texel 2"},
                     {10, 10, {255, 255, 0, 255}, "texel 3"},
                     {13, 8, kClear, "beyond the part"}});
  testing::keep_if_failed(pic, "model_textured");
}

TEST(ModelObjectBridge, MaterialsWeightsAndKinds) {
  test::QrsBuilder q;
  const auto [tex, clut] = q.indexed8("skin", 1, 1, {0, 0, 0, 0}, {{1, 2, 3, 0x80}});
  std::vector<std::uint8_t> material(16, 0);
  material[0] = 5;                       // id
  material[4] = std::uint8_t(tex);       // the texture it names
  q.chunk(0x0200, material);
  QrsModelPart p = quad(0, 0, 1, 1, {1, 2, 3, 4});
  p.b = 5;
  QrsModelPart no_material = p;
  no_material.b = 6;
  q.model({"MDL_m", 2048.0f, 0, 0, 0, {p, no_material}});
  auto index = qrs::QrsIndex::read(q.build());
  ASSERT_TRUE(index);
  auto objects = qrs::read_objects(*index);
  auto textures = qrs::read_textures(*index);
  auto models = model::read_models(*index);
  ASSERT_TRUE(objects && textures && models) << (models ? "" : models.error().display());
  const ModelObject o = model_object(models->front(), 0, *objects, textures->textures);
  EXPECT_EQ(o.kind, 0);
  EXPECT_EQ(o.texture_flag, 1);
  EXPECT_EQ(o.texture_id, tex);
  EXPECT_EQ(o.scale, 2048.0f);
  EXPECT_EQ(o.triangles.size(), 2u);
  EXPECT_EQ(o.vertices[3].x(), 16);
  EXPECT_EQ(o.vertices[3].y(), 16);
  // The second part asks for material 6, which the file does not define, so it is left untextured.
  EXPECT_EQ(model_object(models->front(), 1, *objects, textures->textures).texture_flag, 0);
  // The model has two parts, so index 2 is past the end and gives kind 3, which convert_model_part
  // draws as nothing.
  EXPECT_EQ(model_object(models->front(), 2, *objects, textures->textures).kind, 3);

  // Weights are scaled by 256 over their own sum and rounded down, and the last takes what remains
  // so that the total stays 256. For 10, 20, 33 the sum is 63: 40.6 becomes 40, 81.3 becomes 81,
  // and 256 - 40 - 81 = 135. When the sum is 0 the first entry takes everything.
  struct Case {
    std::vector<std::uint8_t> weights;
    std::vector<std::uint16_t> want;
  } cases[] = {
      {{63}, {256}},
      {{32, 32}, {128, 128}},
      {{10, 20, 33}, {40, 81, 135}},
      {{0, 0}, {256, 0}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<model::WeightedEntry> entries;
    for (auto w : c.weights) entries.push_back({.weight = w});
    EXPECT_EQ(weights_in_256ths(entries), c.want);
  }
  EXPECT_EQ(unpack_uv(0x01000100), (std::array<float, 2>{1.0f, 1.0f}));
  // A half with only its top four bits set reads as 0, not as 240 or -16.
  EXPECT_EQ(unpack_uv(0xF000F000), (std::array<float, 2>{0.0f, 0.0f}));
  // Pairs apply in turn, each to the result of the one before: 7 becomes 8, then 9.
  EXPECT_EQ(remap_clut(std::vector<std::pair<std::uint32_t, std::uint32_t>>{{7, 8}, {8, 9}}, 0, 1, 7), 9u);
  EXPECT_EQ(remap_clut(std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 4}}, 1, 1, 7), 4u);
  // With 0 as the second argument the lookup starts from 7, which no pair names, so it stays 7.
  EXPECT_EQ(remap_clut(std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 4}}, 0, 1, 7), 7u);
}

}  // namespace
}  // namespace tovel::gs

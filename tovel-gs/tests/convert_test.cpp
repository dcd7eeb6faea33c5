#include <gtest/gtest.h>

#include <cmath>

#include "tovel/gs/convert.h"

namespace tovel::gs {
namespace {

GsVertex at(float x, float y, std::uint32_t z = 0, std::array<std::uint8_t, 4> c = {1, 2, 3, 4}) {
  GsVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.rgba = c;
  return v;
}

TEST(ConvertBatch, TriangleIndicesPerPrimitiveKind) {
  using T = std::vector<std::array<std::uint32_t, 3>>;
  struct Case {
    const char* name;
    std::uint8_t prim;
    std::size_t n;
    T want;
  } cases[] = {
      {"strip of 4", 2, 4, {{0, 1, 2}, {1, 2, 3}}},
      {"fan of 4", 3, 4, {{0, 1, 2}, {0, 2, 3}}},
      {"list of 5", 1, 5, {{0, 1, 2}}},
      {"list of 2", 1, 2, {}},
      {"strip of 2", 2, 2, {}},
      {"fan of 2", 3, 2, {}},
      {"larger prim values are fans", 9, 4, {{0, 1, 2}, {0, 2, 3}}},
      {"sprites have no triangle list", 0, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(triangle_indices(c.prim, c.n), c.want);
  }
}

TEST(ConvertBatch, SpritePairCoversTheFrameFromTheGsSamplePoint) {
  GsBatch b;
  b.prim = 0;
  b.vertices = {at(0, 0, 5, {1, 1, 1, 1}), at(512, 448, 0xFFFFFFFF, {9, 8, 7, 6}), at(3, 3)};  // odd last ignored
  b.vertices[1].u = 512;
  b.vertices[1].v = 448;
  auto out = convert_batch(b, {true, 512, 448}, {512, 448, 1}, 8);
  ASSERT_EQ(out.size(), 6u);
  // Corners in the order A, (xB, yA), (xA, yB), (xB, yA), B, (xA, yB).
  const float xs[6] = {0, 512, 0, 512, 512, 0}, ys[6] = {0, 0, 448, 0, 448, 448};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(out[i].clip[0], (xs[i] + 0.5f) / 256.0f - 1.0f);
    EXPECT_FLOAT_EQ(out[i].clip[1], 1.0f - (ys[i] + 0.5f) / 224.0f);
    EXPECT_EQ(out[i].clip[2], 1.0f);  // Z 0xFFFFFFFF of the second corner, rounded to f32
    EXPECT_EQ(out[i].colour[0], 9.0f);
    EXPECT_EQ(out[i].colour[3], 6.0f);
    EXPECT_EQ(out[i].params, 8u);
  }
  // The first device pixel's centre lands on GS pixel (0, 0), which samples texel 0.
  EXPECT_FLOAT_EQ(out[0].uv[0] * 512, 1.0f / 512);
  EXPECT_FLOAT_EQ(out[4].uv[1], (448 + 1.0f / 512) / 448);
}

TEST(ConvertBatch, FlatShadingTakesTheThirdVertex) {
  GsBatch b;
  b.prim = 1;
  b.gouraud = 0;
  b.vertices = {at(0, 0, 0, {10, 0, 0, 1}), at(1, 0, 0, {20, 0, 0, 2}), at(0, 1, 0, {30, 0, 0, 3})};
  auto flat = convert_batch(b, {}, {512, 448, 1}, 0);
  ASSERT_EQ(flat.size(), 3u);
  for (const auto& v : flat) EXPECT_EQ(v.colour[0], 30.0f);
  b.gouraud = 1;
  auto smooth = convert_batch(b, {}, {512, 448, 1}, 0);
  EXPECT_EQ(smooth[0].colour[0], 10.0f);
  EXPECT_EQ(smooth[1].colour[0], 20.0f);
}

TEST(ConvertBatch, HalfPixelFollowsTheRenderScale) {
  GsBatch b;
  b.prim = 1;
  b.vertices = {at(10, 20), at(11, 20), at(10, 21)};
  auto out = convert_batch(b, {}, {512, 448, 4}, 0);
  EXPECT_FLOAT_EQ(out[0].clip[0], (10 + 0.125f) / 256.0f - 1.0f);
  EXPECT_FLOAT_EQ(out[0].clip[1], 1.0f - (20 + 0.125f) / 224.0f);
}

TEST(ConvertBatch, FogRegionAndReducedFrameWords) {
  GsBatch b;
  b.prim = 1;
  b.vertices = {at(0, 0), at(1, 0), at(0, 1)};
  b.fog = std::array<std::uint8_t, 4>{0x40, 1, 2, 3};
  b.texture = texref::Picture{1};
  b.wrap = Wrap{Wrap::RegionRepeat, 0x0F, 0x30};
  auto out = convert_batch(b, {true, 64, 64}, {512, 448, 1}, 8);
  EXPECT_EQ(out[0].params, 8u | param::kFog | param::kRegionRepeat);
  EXPECT_EQ(out[0].fog, 0x40030201u);
  EXPECT_EQ(out[0].region, 0x0030000Fu);
  EXPECT_EQ(out[0].fog_f, 0.0f);

  b.fog.reset();
  b.texture = texref::FramePoint{256, 224};
  b.bilinear = 0;
  out = convert_batch(b, {true, 256, 224}, {512, 448, 1}, 8);
  EXPECT_EQ(out[0].params, 8u | param::kFramePoint | param::kNearest);
  EXPECT_EQ(out[0].region, 256u | 224u << 16);
  b.texture = texref::FrameBilinear{100, 50};
  out = convert_batch(b, {true, 100, 50}, {512, 448, 1}, 8);
  EXPECT_EQ(out[0].params, 8u | param::kFrameBilinear);
  // Without a texture no region word is made, whatever the wrap says.
  b.texture.reset();
  b.wrap = Wrap{Wrap::RegionRepeat, 1, 2};
  out = convert_batch(b, {}, {512, 448, 1}, 0);
  EXPECT_EQ(out[0].params, 0u);
  EXPECT_EQ(out[0].region, 0u);
}

// A static object whose vertices are placed directly by a matrix that puts w in z's
// stead: (x, y, z) -> clip (x, y, ?, w = z). Position scale 4096 keeps the raw values.
ModelObject object_with(std::vector<std::array<std::int16_t, 3>> points) {
  ModelObject o;
  o.kind = 0;
  o.scale = 4096.0f;
  for (const auto& p : points)
    o.vertices.push_back({std::uint32_t(std::uint16_t(p[0])) | std::uint32_t(std::uint16_t(p[1])) << 16, p[2]});
  o.triangles = {{0, 1, 2}};
  return o;
}

ModelPartArgs args_for(const std::vector<ModelObject>& objects, std::uint8_t cull, float far_limit = 1000.0f) {
  ModelPartArgs a;
  a.objects = objects;
  a.cull = cull;
  a.far_limit = far_limit;
  // Row vector (x, y, z, 1): x' = x w-scaled around the frame centre, w' = z.
  a.matrix = {1, 0, 0, 0,  //
              0, 1, 0, 0,  //
              0, 0, 0, 1,  //
              0, 0, 0, 0};
  return a;
}

TEST(ConvertModelPart, ClipsAtWEight) {
  // One vertex at w = 4 and two at w = 16: a quadrilateral cut at w = 8.
  std::vector<ModelObject> objects = {object_with({{0, 0, 4}, {100, 0, 16}, {0, 100, 16}})};
  auto out = convert_model_part(args_for(objects, 0));
  ASSERT_EQ(out.size(), 6u);
  int at_eight = 0;
  for (const auto& v : out) {
    EXPECT_GE(v.clip[3], 8.0f);
    at_eight += v.clip[3] == 8.0f ? 1 : 0;
  }
  EXPECT_EQ(at_eight, 3);  // the two new points, one of them repeated by the fan
  // With cull the near plane is not tested: inside the GS range it is drawn whole, and
  // a vertex behind the eye drops it.
  EXPECT_EQ(convert_model_part(args_for(objects, 1)).size(), 3u);
  objects[0].vertices[0].z = -4;
  EXPECT_TRUE(convert_model_part(args_for(objects, 1)).empty());
}

TEST(ConvertModelPart, OutsideTheGsRangeAndFarLimit) {
  // x / w far outside the 4096-pixel range, all w >= 8.
  std::vector<ModelObject> objects = {object_with({{30000, 0, 8}, {0, 0, 16}, {0, 10, 20}})};
  auto passed = convert_model_part(args_for(objects, 0));
  EXPECT_EQ(passed.size(), 3u);  // through the clip unchanged
  EXPECT_TRUE(convert_model_part(args_for(objects, 1)).empty());
  // The highest-index vertex at or beyond the far limit drops it.
  EXPECT_TRUE(convert_model_part(args_for(objects, 0, 20.0f)).empty());
  EXPECT_EQ(convert_model_part(args_for(objects, 0, 20.5f)).size(), 3u);
}

TEST(ConvertModelPart, InsideTrianglesProjectLikeBatches) {
  std::vector<ModelObject> objects = {object_with({{160, 320, 16}, {320, 320, 16}, {160, 640, 16}})};
  auto out = convert_model_part(args_for(objects, 1));
  ASSERT_EQ(out.size(), 3u);
  // After the divide by w: the batch formula at (x / w, y / w) = (10, 20).
  EXPECT_NEAR(out[0].clip[0] / out[0].clip[3], (10 + 0.5) / 256.0 - 1.0, 1e-6);
  EXPECT_NEAR(out[0].clip[1] / out[0].clip[3], 1.0 - (20 + 0.5) / 224.0, 1e-6);
  EXPECT_EQ(out[0].colour[0], 128.0f);  // beyond the colour list
}

TEST(ConvertModelPart, AmbientOneLightsEveryChannelFully) {
  std::vector<ModelObject> objects = {object_with({{160, 320, 16}, {320, 320, 16}, {160, 640, 16}})};
  auto a = args_for(objects, 1);
  LightSet light{};
  light[18] = light[19] = light[20] = 1.0f;
  a.light = light;
  a.part.alpha_scale = 0.5f;
  auto out = convert_model_part(a);
  ASSERT_EQ(out.size(), 3u);
  for (const auto& v : out) {
    EXPECT_EQ(v.colour[0], 128.0f);
    EXPECT_EQ(v.colour[2], 128.0f);
    EXPECT_EQ(v.colour[3], 64.0f);  // alpha 128 scaled by the part
  }
}

TEST(ConvertModelPart, EmptyForMissingOrUndrawnObjects) {
  std::vector<ModelObject> objects = {object_with({{0, 0, 16}, {1, 0, 16}, {0, 1, 16}})};
  auto a = args_for(objects, 1);
  a.part.object = 1;
  EXPECT_TRUE(convert_model_part(a).empty());
  objects[0].kind = 3;
  a.part.object = 0;
  EXPECT_TRUE(convert_model_part(a).empty());
  objects[0].kind = 0;
  objects[0].triangles = {{0, 1, 7}};  // an index past the vertices is skipped
  EXPECT_TRUE(convert_model_part(a).empty());
}

}  // namespace
}  // namespace tovel::gs

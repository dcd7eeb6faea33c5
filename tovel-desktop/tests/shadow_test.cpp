// Shadow sets on the CPU: filing by strength, the visibility test, the shadow transform
// and its register pairs, the targets' records and their place in the flattened frame.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "shadow_meshes.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/shadow.h"

namespace tovel::desktop {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

using testing::float_bits;
// Vec4 components hold the bit patterns of floats, so a component has to be cast back before it
// can be compared with a tolerance.
float v(std::uint32_t b) { return std::bit_cast<float>(b); }

// Elements 12 to 14 hold the translation: the light point test writes element 12 to move x, and
// the far depth test writes element 11 to let z feed w.
constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Light space is world space with w = 1, the light's rectangle +-10 around the origin.
ShadowLight plain_light(float near = 0.5f, float far = 2.0f) {
  // With w fixed at 1, the default depths 0.5 and 2 bracket everything drawn through this light,
  // so the depth test drops nothing unless a test changes the depths or the matrix.
  ShadowLight l;
  l.matrix = kIdentity;
  l.point_matrix = {};
  l.rect = {-10, -10, 10, 10};
  l.near_depth = near;
  l.far_depth = far;
  return l;
}

// Unscaled object at the origin, lit along -z, for a 256 by 256 target (log2 of 8). The far scale
// is how far the shadow is extruded; passing 0 collapses the extrusion onto the mesh itself.
ShadowObject object(std::uint32_t kind = 0, float scale = 1.0f, float far_scale = 1000.0f) {
  ShadowObject o;
  o.matrix = Mat4::identity();
  o.light_direction = {0, 0, float_bits(-1.0f), 0};
  o.scale = float_bits(scale);
  o.far_scale = float_bits(far_scale);
  o.log2_width = o.log2_height = 8;
  o.kind = kind;
  return o;
}

// Tag 1 is the state ForgetLightPoint leaves behind, so the coordinates beside it are not in use.
const LightPointState kNoPoint{1, {}};

// Each case fills a part with fifteen distinct strengths and files a sixteenth. Level 100 is 4
// away from both 104 and 96 and goes to the stronger; 99 is 3 from 96 but 5 from 104 and goes to
// the weaker.
TEST(ShadowSet, SixteenStrengthsMakeFifteenBucketsAndTheLastJoinsTheNearest) {
  struct Case {
    const char* name;
    std::uint8_t level;
    std::uint8_t joins;
  } cases[] = {
      {"above every bucket: the strongest", 124, 120},
      {"a tie between 104 and 96: the stronger", 100, 104},
      {"nearer the weaker", 99, 96},
      {"below every bucket: the weakest", 4, 8},
      {"an existing strength", 64, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShadowPart part;
    // Steps of 8 from 8 to 120 give exactly fifteen strengths. They arrive weakest first, so the
    // descending order checked below has to come from the filing itself.
    for (int l = 8; l <= 120; l += 8) part.file({}, std::uint8_t(l));
    ASSERT_EQ(part.buckets.size(), 15u);
    part.file({}, c.level);
    ASSERT_EQ(part.buckets.size(), 15u);
    for (std::size_t i = 0; i < part.buckets.size(); ++i) {
      if (i > 0) {
        EXPECT_GT(part.buckets[i - 1].level, part.buckets[i].level);
      }
      // Only the bucket that was joined may hold two draws, and it keeps its own level: filing 124
      // leaves the strongest bucket at 120.
      EXPECT_EQ(part.buckets[i].draws.size(), part.buckets[i].level == c.joins ? 2u : 1u) << int(part.buckets[i].level);
    }
  }
}

// A level above 128 is filed as 128, so 200 and 128 end in the same strength. Level 0 would darken
// nothing and leaves no bucket at all.
TEST(ShadowSet, LevelsAreCappedAtFullStrengthAndZeroFilesNothing) {
  auto mesh = std::make_shared<const ShadowMesh>(testing::cube_mesh(0, 4096));
  struct Case {
    std::uint8_t level;
    std::vector<std::uint8_t> buckets;
  } cases[] = {{200, {128}}, {128, {128}}, {40, {40}}, {0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.level));
    auto set = ShadowSet::make({0, 0, -1, 0}, plain_light(), {1, 2, 3});
    set.level = c.level;
    set.draw(mesh, 1.0f, kIdentity, std::monostate{});
    std::vector<std::uint8_t> got;
    for (const auto& b : set.parts[0].buckets) got.push_back(b.level);
    EXPECT_EQ(got, c.buckets);
  }
}

// The first case is the control: the same draw does file when nothing is changed, so a zero in the
// other cases is due to that case's one change.
TEST(ShadowSet, NothingIsFiledWithoutLightEnablingAFacePartOrKind) {
  auto mesh = std::make_shared<const ShadowMesh>(testing::cube_mesh(0, 4096));
  auto empty = std::make_shared<const ShadowMesh>();
  struct Case {
    const char* name;
    void (*change)(ShadowSet&);
    bool empty_mesh;
    std::size_t filed;
  } cases[] = {
      {"a lit, enabled set files", [](ShadowSet&) {}, false, 1},
      {"no light", [](ShadowSet& s) { s.light_present = 0; }, false, 0},
      {"disabled", [](ShadowSet& s) { s.enabled = 0; }, false, 0},
      {"a mesh without faces", [](ShadowSet&) {}, true, 0},
      {"part index past the parts", [](ShadowSet& s) { s.part_index = 2; }, false, 0},
      {"kind 4", [](ShadowSet& s) { s.parts[0].kind = 4; }, false, 0},
      {"kind 0", [](ShadowSet& s) { s.parts[0].kind = 0; }, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh set for each case, because the change alters the set in place and would otherwise
    // carry over.
    auto set = ShadowSet::make({0, 0, -1, 0}, plain_light(), {});
    c.change(set);
    set.draw(c.empty_mesh ? empty : mesh, 1.0f, kIdentity, std::monostate{});
    std::size_t filed = 0;
    // Counted over all parts, so a draw filed under the wrong part would show up too.
    for (const auto& p : set.parts) filed += p.buckets.size();
    EXPECT_EQ(filed, c.filed);
  }
}

// The last argument of draw picks what happens to the cached point: a Vec4 replaces it and sets
// the tag to 0, monostate leaves it alone, and ForgetLightPoint sets the tag to 1.
TEST(ShadowSet, TheLightPointIsCachedUntilForgotten) {
  auto set = ShadowSet::make({0, 0, -1, 0}, plain_light(), {});
  set.light.matrix[12] = 5;  // light space is world space moved 5 along x
  auto mesh = std::make_shared<const ShadowMesh>(testing::cube_mesh(0, 4096));
  set.draw(mesh, 1.0f, kIdentity, Vec4{float_bits(1), float_bits(2), float_bits(3), float_bits(1)});
  EXPECT_EQ(set.light_point_tag, 0u);
  // The point is stored in light space, not as it was passed: x is 1 + 5 = 6, while y, z and w go
  // through unchanged.
  EXPECT_EQ(set.light_point, (std::array<float, 4>{6, 2, 3, 1}));
  set.draw(mesh, 1.0f, kIdentity, std::monostate{});
  EXPECT_EQ(set.light_point, (std::array<float, 4>{6, 2, 3, 1}));
  set.draw(mesh, 1.0f, kIdentity, ForgetLightPoint{});
  EXPECT_EQ(set.light_point_tag, 1u);
}

TEST(ShadowSet, AnObjectWhollyBeyondTheFarDepthIsDropped) {
  // The object sits 100 along z, and light-space w is z + 1; no extrusion, so all
  // sixteen corners have w 101 or 102.
  auto light = plain_light(0.5f, 0.0f);
  light.matrix[11] = 1;
  const auto mesh = testing::cube_mesh(0, 4096);
  // The corners nearest the light have w 101. A far depth of 101 still drops the object, so
  // touching the limit counts as beyond it, while 101.5 lets those corners in and keeps the whole
  // object even though its other corners are at 102.
  struct Case {
    float far;
    bool kept;
  } cases[] = {{50, false}, {101, false}, {101.5f, true}, {200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.far);
    light.far_depth = c.far;
    auto o = object(0, 1.0f, 0.0f);
    o.matrix[3] = {0, 0, float_bits(100), float_bits(1)};
    EXPECT_EQ(prepare_shadow(mesh, light, o, {}, kNoPoint).has_value(), c.kept);
  }
}

// The kind chooses both the fixed register values and the table entries: kind 0 uses entries 1 and
// 2, kind 1 uses entry 1 twice, kind 2 uses entries 0 and 1. An entry the table is too short to
// hold reads as 0.
TEST(ShadowSet, RegisterPairsComeFromTheAlphaBlendTableByKind) {
  const std::vector<std::uint64_t> full{0xA0, 0xA1, 0xA2}, two{0xA0, 0xA1}, one{0xA0}, none{};
  struct Case {
    std::uint32_t kind;
    const std::vector<std::uint64_t>* table;
    RegisterPair a, b;
  } cases[] = {
      {0, &full, {0x80000001, 0xA1}, {0x80000001, 0xA2}}, {0, &two, {0x80000001, 0xA1}, {0x80000001, 0}},
      {0, &none, {0x80000001, 0}, {0x80000001, 0}},       {1, &full, {0x80000040, 0xA1}, {0x80004000, 0xA1}},
      {1, &one, {0x80000040, 0}, {0x80004000, 0}},        {2, &full, {0x800000FF, 0xA0}, {0x80000000, 0xA1}},
      {2, &one, {0x800000FF, 0xA0}, {0x80000000, 0}},     {2, &none, {0x800000FF, 0}, {0x80000000, 0}},
  };
  const auto mesh = testing::cube_mesh(0, 4096);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " with " + std::to_string(c.table->size()) + " entries");
    for (bool mirrored : {false, true}) {
      auto o = object(c.kind);
      // Negating one axis turns the triangles' winding round, so front and back faces change
      // places and the two pairs must be swapped to match.
      if (mirrored) o.matrix[0].x = float_bits(-1.0f);
      auto t = prepare_shadow(mesh, plain_light(), o, *c.table, kNoPoint);
      ASSERT_TRUE(t);
      EXPECT_EQ(t->pair_a, mirrored ? c.b : c.a);
      EXPECT_EQ(t->pair_b, mirrored ? c.a : c.b);
    }
  }
}

TEST(ShadowSet, TheTransformMapsTheLightRectangleOntoTheTarget) {
  const auto mesh = testing::cube_mesh(0, 4096);
  // The bounds are a 4096 wide window centred on the target: for 256 pixels, 128 - 2048 = -1920
  // and 128 + 2048 = 2176. The offset is that lower bound in sixteenths of a pixel with its sign
  // dropped, 1920 x 16 = 0x7800, once for x and once in the high word for y.
  struct Case {
    std::uint32_t log2;
    float lo, hi;
    std::uint64_t xyoffset;
  } cases[] = {{8, -1920, 2176, 0x7800 | (0x7800ull << 32)}, {7, -1984, 2112, 0x7C00 | (0x7C00ull << 32)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log2);
    auto o = object(0, 2.0f);
    o.log2_width = o.log2_height = c.log2;
    auto t = prepare_shadow(mesh, plain_light(), o, {}, kNoPoint);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->lower, (Vec4{float_bits(c.lo), float_bits(c.lo), 0, float_bits(-1)}));
    EXPECT_EQ(t->upper, (Vec4{float_bits(c.hi), float_bits(c.hi), 0, float_bits(1)}));
    // The w components carry the light's near and far depths, while x and y span the coordinate
    // range of the GS.
    EXPECT_EQ(t->guard_lower, (Vec4{0, 0, 0, float_bits(0.5f)}));
    EXPECT_EQ(t->guard_upper, (Vec4{float_bits(4095.75f), float_bits(4095.75f), 0, float_bits(2)}));
    EXPECT_EQ(t->xyoffset, c.xyoffset);
    EXPECT_EQ(t->offset, (Vec4{0, 0, float_bits(-500), 0}));  // 1000 units, in the mesh's own half-size units
    EXPECT_EQ(t->light_direction, (Vec4{0, 0, float_bits(-1), 0}));
    // The mesh point (1, 0, 0) is world x 2 at scale 2: 12 of the 20 light units across.
    const Vec4 p = Mat4::apply(t->matrix, {float_bits(1), 0, 0, float_bits(1)});
    const float size = float(1u << c.log2);
    // For the 256 target this is 0.6 x 256 + 1920 = 2073.6. The added term centres the target in
    // the 4096 wide space and is what xyoffset takes away again.
    EXPECT_NEAR(v(p.x), 12.0f / 20.0f * size + (4096 - size) / 2, 0.01f);
    EXPECT_NEAR(v(p.y), 10.0f / 20.0f * size + (4096 - size) / 2, 0.01f);
  }
  auto flat = prepare_shadow(mesh, plain_light(), object(2), {}, kNoPoint);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->offset, Vec4{});  // kind 3 draws no extrusion
}

TEST(ShadowSet, SampleOffsetsOfTheTargets) {
  using Samples = std::vector<std::pair<float, float>>;
  EXPECT_EQ(shadow_samples(1, 1, 14), (Samples{{0.0f, 0.0f}}));
  // Two samples lie opposite each other about the centre, so together they do not shift the
  // shadow.
  EXPECT_EQ(shadow_samples(1, 2, 14), (Samples{{0.875f, 0.875f}, {-0.875f, -0.875f}}));
  // With a first argument of 3 the requested count is ignored and one centred sample comes back.
  EXPECT_EQ(shadow_samples(3, 2, 14), (Samples{{0.0f, 0.0f}}));
  EXPECT_EQ(shadow_samples(1, 5, 16).size(), 5u);
  EXPECT_EQ(shadow_samples(1, 5, 16).back(), (std::pair{0.0f, 0.0f}));  // entry 14, past the table
}

TEST(ShadowSet, TakeItemsGivesOneRecordPerFilledTargetStrongestFirst) {
  auto light = plain_light();
  // The centre is subtracted from the light's rectangle in the record: x runs from -10 - 1 = -11
  // to 10 - 1 = 9, and y from -10 - 2 = -12 to 10 - 2 = 8.
  light.centre = {1, 2};
  auto set = ShadowSet::make({0, 0, -1, 0}, light, {0, 0x44, 0x55});
  auto mesh = std::make_shared<const ShadowMesh>(testing::cube_mesh(0, 4096));
  // The weaker level is filed first, so finding 90 ahead of 40 below shows that the order comes
  // from strength and not from the order of the draws.
  for (std::uint8_t level : {40, 90}) {
    set.level = level;
    set.draw(mesh, 1.0f, kIdentity, std::monostate{});
  }
  // The second part gets a single draw at level 90, the value the loop left in the set.
  set.part_index = 1;
  set.draw(mesh, 1.0f, kIdentity, std::monostate{});
  auto items = set.take_items();
  ASSERT_EQ(items.size(), 2u);
  // Reversed: the caller takes them from the end, in part order.
  const auto* second = std::get<std::unique_ptr<gs::GsShadow>>(items[0].second).get();
  const auto* first = std::get<std::unique_ptr<gs::GsShadow>>(items[1].second).get();
  EXPECT_EQ(items[1].first, 2);
  EXPECT_EQ(first->width, 256);
  EXPECT_EQ(first->darkness, 0x30);
  EXPECT_EQ(second->width, 128);
  EXPECT_EQ(second->darkness, 0x20);
  EXPECT_EQ(second->points.size(), 2u);
  EXPECT_EQ(first->rect, (std::array<float, 4>{-11, -12, 9, 8}));
  ASSERT_EQ(first->shadows.size(), 2u);
  EXPECT_EQ(first->shadows[0].alpha, 90);
  EXPECT_EQ(first->shadows[1].alpha, 40);
  EXPECT_FALSE(first->shadows[0].triangles.empty());
  std::size_t front = 0;
  for (const auto& t : first->shadows[0].triangles) front += t.front;
  EXPECT_GT(front, 0u);
  // Taking the items drains the set, so a second call yields nothing until something is drawn
  // again.
  EXPECT_TRUE(set.parts[0].buckets.empty());
  EXPECT_TRUE(set.take_items().empty());
  EXPECT_EQ(mesh.use_count(), 1);  // every draw let go of the mesh
}

// Both parts file into layer 2, the layer the batch is pushed to. Part 1's 128 wide target comes
// out ahead of part 0's 256 wide one, and the batch follows both.
TEST(Layers, ShadowRecordsComeFirstInTheirLayerTheLastTargetsFirst) {
  Layers layers;
  layers.shadows = ShadowSet::make({0, 0, -1, 0}, plain_light(), {});
  auto mesh = std::make_shared<const ShadowMesh>(testing::cube_mesh(0, 4096));
  layers.shadows.draw(mesh, 1.0f, kIdentity, std::monostate{});
  layers.shadows.part_index = 1;
  layers.shadows.draw(mesh, 1.0f, kIdentity, std::monostate{});
  Batch batch;
  batch.emplace_back(gs::GsBatch{});
  layers.push(2, std::move(batch));
  const auto items = layers.take_frame();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::get<std::unique_ptr<gs::GsShadow>>(items[0])->width, 128);
  EXPECT_EQ(std::get<std::unique_ptr<gs::GsShadow>>(items[1])->width, 256);
  EXPECT_TRUE(std::holds_alternative<gs::GsBatch>(items[2]));
  // take_frame empties the layers as well as the shadow set, so one frame's records cannot turn up
  // again in the next.
  EXPECT_TRUE(layers.take_frame().empty());
}

}  // namespace
}  // namespace tovel::desktop

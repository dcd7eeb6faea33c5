/*
 * Draws small made-up models into layers and checks which items come out, then checks the fog,
 * colour, screen matrix and node matrix helpers by value. The model tests build a file whose model
 * is held under id 3, pass it to draw_model_nodes through a ModelInstance, and read the layer back
 * as two lists: plain items from the batches and depth items sorted for blending. Those lists only
 * borrow pointers, so the layers must outlive them. Matrix values are kept as the bit patterns of
 * floats and are compared as such.
 */
#include "tovel/world/systems/draw.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace tovel::systems {
namespace {

std::uint32_t draw_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The defaults give an untextured part with no flags. Mesh kind 1 makes it a textured one, the
// only sort for which the texture animation is looked up.
desktop::MeshMaterial part(float alpha, std::uint8_t flags = 0, std::uint8_t base = 128, std::int32_t kind = 0,
                           std::int32_t texture = 0) {
  desktop::MeshMaterial m;
  m.mesh_kind = kind;
  m.material_id = texture;
  m.material_value = alpha;
  m.texture_byte_a = base;
  m.texture_byte_b = flags;
  return m;
}

// A file whose model 3 has the given parts (kind 0: the model's own threshold is off).
desktop::QrsFile file_of(std::vector<desktop::MeshMaterial> parts, std::uint8_t kind = 0) {
  desktop::QrsFile file;
  file.name = "tmodel";
  desktop::ModelInfo info;
  info.materials = std::move(parts);
  info.kind = kind;
  file.models[3] = info;
  return file;
}

// The pointers are borrowed from the layers' own unique_ptrs, so they end with the Layers object
// they were read from.
struct Drawn {
  std::vector<const gs::ModelDraw*> plain, depth;
};
Drawn drawn(const desktop::Layers& layers, std::int16_t layer) {
  Drawn out;
  // A layer that got no items has no entry at all, which reads as two empty lists. An item of
  // another type would make std::get throw and fail the test.
  const auto it = layers.layers.find(layer);
  if (it == layers.layers.end()) return out;
  for (const auto& batch : it->second.batches)
    for (const auto& item : batch) out.plain.push_back(std::get<std::unique_ptr<gs::ModelDraw>>(item).get());
  for (const auto& [depth, item] : it->second.depth_items)
    out.depth.push_back(std::get<std::unique_ptr<gs::ModelDraw>>(item).get());
  return out;
}

// The part numbers are returned in the order they are drawn, so a comparison checks the order as
// well as the choice.
std::vector<std::uint32_t> objects(const gs::ModelDraw* d) {
  std::vector<std::uint32_t> out;
  for (const auto& p : d->parts) out.push_back(p.object);
  return out;
}

TEST(DrawModelNodes, SplitsPartsIntoOpaqueAndTranslucent) {
  using List = std::vector<std::uint32_t>;
  struct Case {
    const char* name;
    std::vector<desktop::MeshMaterial> parts;
    float alpha;
    std::uint8_t kind;
    // With `force` set, `opacity` decides in place of the model's kind: a kind 1 model turns
    // opaque when it is false, and a kind 0 model turns translucent at full alpha when it is true.
    bool force, opacity;
    // These are the expected part numbers in drawing order. Alphas 1, 0.5, 1 and 0.2 are walked
    // from part 3 down to part 0, so 3 and 1 go to the depth item and 2 and 0 to the plain one. A
    // part is drawn from 1/128 upwards and counts as opaque from 127/128, unless a flag, the kind
    // or the caller says otherwise.
    List plain, depth;
  } kCases[] = {
      {"instance alpha 1/128 draws", {part(1.0f)}, 0.0078125f, 0, false, false, {}, {0}},
      {"just below 1/128 draws nothing", {part(1.0f)}, 0.0078124f, 0, false, false, {}, {}},
      {"a part of 0.99 is translucent", {part(0.99f)}, 1.0f, 0, false, false, {}, {0}},
      {"a part of 127/128 is opaque", {part(0.9921875f)}, 1.0f, 0, false, false, {0}, {}},
      {"bit 3 is always translucent", {part(1.0f, 0x8)}, 1.0f, 0, false, false, {}, {0}},
      {"a part fainter than 1/128 is left out", {part(1.0f), part(0.007f)}, 1.0f, 0, false, false, {0}, {}},
      {"parts walk last to first", {part(1.0f), part(0.5f), part(1.0f), part(0.2f)}, 1.0f, 0, false, false,
       {2, 0}, {3, 1}},
      {"a blended model's own threshold", {part(1.0f)}, 1.0f, 1, false, false, {}, {0}},
      {"the caller's threshold with force", {part(1.0f)}, 1.0f, 0, true, true, {}, {0}},
      {"force without the flag draws a blended model opaque", {part(1.0f)}, 1.0f, 1, true, false, {0}, {}},
      {"the instance alpha scales the parts", {part(1.0f)}, 0.5f, 0, false, false, {}, {0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const desktop::QrsFile file = file_of(c.parts, c.kind);
    desktop::Layers layers;
    ModelInstance instance;
    instance.file = &file;
    instance.model = 3;
    instance.alpha = c.alpha;
    draw_model_nodes(layers, 40, layers.view, instance, nullptr, 4, c.force, c.opacity);
    const Drawn d = drawn(layers, 40);
    // All parts of one sort share a single item, and a sort without parts adds no item, not even
    // an empty one.
    ASSERT_EQ(d.plain.size(), c.plain.empty() ? 0u : 1u);
    ASSERT_EQ(d.depth.size(), c.depth.empty() ? 0u : 1u);
    if (!c.plain.empty()) {
      EXPECT_EQ(objects(d.plain[0]), c.plain);
    }
    if (!c.depth.empty()) {
      EXPECT_EQ(objects(d.depth[0]), c.depth);
    }
  }
}

TEST(DrawModelNodes, PartValuesBlendPresetsAndExtras) {
  const desktop::QrsFile file =
      file_of({part(1.0f, 0x10, 200, 1, 77), part(0.5f, 0, 255, 1, 78), part(0.9921875f, 0, 100, 0, 77)});
  // Only texture 77 scrolls. Parts 0 and 2 both name it, but part 2 is untextured and must keep a
  // zero offset, and part 1 names 78.
  const desktop::MaterialAnim scroll = {{77, {5, 6}}};
  auto overlay = std::make_shared<gs::ModelOverlay>();
  desktop::Layers layers;
  ModelInstance instance;
  instance.file = &file;
  instance.model = 3;
  instance.texture_anim = &scroll;
  instance.nodes = {gs::Mat4{}};
  draw_model_nodes(layers, 2, layers.view, instance, overlay, 6);
  const Drawn d = drawn(layers, 2);
  ASSERT_EQ(d.plain.size(), 1u);
  ASSERT_EQ(d.depth.size(), 1u);
  // Part 2 is opaque at 1.0 with its base byte; part 0 clamps and scrolls its texture;
  // part 1 is a textured part the table lacks.
  const auto& opaque = d.plain[0]->parts;
  ASSERT_EQ(opaque.size(), 2u);
  // Part 2 comes before part 0 because the parts are walked from last to first.
  EXPECT_EQ(opaque[0].object, 2u);
  EXPECT_EQ(opaque[0].alpha_scale, 1.0f);
  // The part's value of 127/128 counts as a full 1.0, so the byte stays 100 and isn't scaled down
  // to 99.
  EXPECT_EQ(opaque[0].alpha, 100);
  EXPECT_EQ(opaque[0].uv_offset, (std::array<std::uint8_t, 2>{0, 0}));  // untextured: no lookup
  EXPECT_EQ(opaque[1].object, 0u);
  EXPECT_EQ(opaque[1].uv_offset, (std::array<std::uint8_t, 2>{5, 6}));
  EXPECT_EQ(opaque[1].wrap, gs::Wrap::Clamp);
  const auto& faint = d.depth[0]->parts;
  ASSERT_EQ(faint.size(), 1u);
  EXPECT_EQ(faint[0].alpha, 127);  // 255 x 0.5, cut
  EXPECT_EQ(faint[0].uv_offset, (std::array<std::uint8_t, 2>{0, 0}));
  EXPECT_EQ(faint[0].wrap, gs::Wrap::Repeat);
  // Mode 6 picks preset 2; both items carry the overlay and the node matrices, and no
  // fog when the instance has none.
  for (const gs::ModelDraw* item : {d.plain[0], d.depth[0]}) {
    EXPECT_EQ(item->blend, desktop::blend_modes[2]);
    EXPECT_EQ(item->overlay, overlay);
    EXPECT_EQ(item->nodes.size(), 1u);
    EXPECT_EQ(item->file, "tmodel");
    EXPECT_EQ(item->model, 3u);
    EXPECT_EQ(item->fog_curve.flag, 0u);
  }
  // An instance's fog goes on both its items as the renderer's fog per vertex.
  {
    desktop::Layers fogged;
    ModelInstance f = instance;
    // All four values are finite, so a curve is made. Its flag of 1 tells it from the flag of 0
    // seen above on items without fog.
    f.fog_curve = linear_fog(-0.5f, 300.0f, 40.0f, 255.0f);
    f.fog_colour = {9, 8, 7};
    draw_model_nodes(fogged, 2, fogged.view, f, overlay, 6);
    const Drawn fd = drawn(fogged, 2);
    ASSERT_EQ(fd.plain.size(), 1u);
    ASSERT_EQ(fd.depth.size(), 1u);
    for (const gs::ModelDraw* item : {fd.plain[0], fd.depth[0]}) {
      EXPECT_EQ(item->fog_curve.flag, 1u);
      EXPECT_EQ(item->fog_curve.scale, -0.5f);
      EXPECT_EQ(item->fog_curve.offset, 300.0f);
      EXPECT_EQ(item->fog_colour, (std::array<std::uint8_t, 3>{9, 8, 7}));
    }
  }

  // The preset is the mode less 4, so mode 7 gives 3. An override from the table's range wins over
  // it, and 0 is a real override, which is why it is held in an optional. An override of 9 is
  // ignored, and mode 5 gives preset 1.
  struct Preset {
    const char* name;
    std::optional<std::uint8_t> over;
    std::uint64_t mode;
    std::size_t preset;
  } kPresets[] = {
      {"mode 4 is preset 0", std::nullopt, 4, 0},
      {"mode 7 is preset 3", std::nullopt, 7, 3},
      {"override 8", 8, 4, 8},
      {"override 0", 0, 5, 0},
      {"override 9 keeps the mode's", 9, 5, 1},
  };
  for (const auto& p : kPresets) {
    SCOPED_TRACE(p.name);
    desktop::Layers l;
    instance.blend_override = p.over;
    draw_model_nodes(l, 2, l.view, instance, nullptr, p.mode);
    // The file still has opaque parts in each case, so there is a plain item to look at.
    EXPECT_EQ(drawn(l, 2).plain[0]->blend, desktop::blend_modes[p.preset]);
  }
  // An unknown model id and a missing file draw nothing.
  desktop::Layers none;
  // The file only has model 3. The layers must stay without any entry, so both checks have to come
  // before a layer is created.
  instance.model = 4;
  draw_model_nodes(none, 2, none.view, instance);
  instance.file = nullptr;
  draw_model_nodes(none, 2, none.view, instance);
  EXPECT_TRUE(none.layers.empty());
}

TEST(LinearFog, HoldsItsValuesBetweenTheFarAndNearValueEitherWayRound) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float slope, intercept, far, near;
    // The bounds are the far and near values put in order, so far 255 and near 0 give 0 to 255. A
    // case without bounds expects no curve, which is the answer when any of the four inputs is
    // infinite or not a number.
    std::optional<std::array<float, 2>> bounds;  // min, max
  } cases[] = {
      {"far below near", -0.102f, 357.0f, 153.0f, 255.0f, std::array{153.0f, 255.0f}},
      {"far above near", 0.2f, 10.0f, 255.0f, 0.0f, std::array{0.0f, 255.0f}},
      {"equal bounds", 0.0f, 0.0f, 64.0f, 64.0f, std::array{64.0f, 64.0f}},
      {"a slope of a zero span", kInf, 0.0f, 153.0f, 255.0f, std::nullopt},
      {"an intercept not a number", 1.0f, nan, 153.0f, 255.0f, std::nullopt},
      {"a far value not a number", 1.0f, 0.0f, nan, 255.0f, std::nullopt},
      {"a near value past the range", 1.0f, 0.0f, 0.0f, -kInf, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<gs::FogCurve> fog = linear_fog(c.slope, c.intercept, c.far, c.near);
    ASSERT_EQ(fog.has_value(), c.bounds.has_value());
    if (!fog) continue;
    EXPECT_EQ(fog->flag, 1u);
    EXPECT_EQ(fog->scale, c.slope);
    EXPECT_EQ(fog->offset, c.intercept);
    EXPECT_EQ(fog->min, (*c.bounds)[0]);
    EXPECT_EQ(fog->max, (*c.bounds)[1]);
  }
}

TEST(Rgb24Bytes, SplitsTheWordRedFirstAndDropsTheTopByte) {
  // Red is the lowest byte: 0x00302010 gives 0x10, then 0x20, then 0x30.
  EXPECT_EQ(rgb24_bytes(0x00302010u), (std::array<std::uint8_t, 3>{0x10, 0x20, 0x30}));
  EXPECT_EQ(rgb24_bytes(0xFFABCDEFu), (std::array<std::uint8_t, 3>{0xEF, 0xCD, 0xAB}));
  EXPECT_EQ(rgb24_bytes(0), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(ToGsScreenMatrix, MovesTheOriginToTheScreensCorner) {
  const ps2f::Mat4 m = to_gs_screen_matrix(ps2f::Mat4::identity());
  // Only x and y of the last row move. For the raised matrix, 100 - 1792 is -1692 and 10 - 1824 is
  // -1814, while its depth of 5 stays as it is.
  EXPECT_EQ(m[3], (ps2f::Vec4{draw_bits(-1792.0f), draw_bits(-1824.0f), 0, draw_bits(1.0f)}));
  EXPECT_EQ(m[0], (ps2f::Vec4{draw_bits(1.0f), 0, 0, 0}));
  ps2f::Mat4 raised = ps2f::Mat4::from_translation({draw_bits(100.0f), draw_bits(10.0f), draw_bits(5.0f), 0});
  EXPECT_EQ(to_gs_screen_matrix(raised)[3],
            (ps2f::Vec4{draw_bits(-1692.0f), draw_bits(-1814.0f), draw_bits(5.0f), draw_bits(1.0f)}));
}

TEST(CollectNodeMatrices, SkipsNodesWithBothFlagBits) {
  ModelNodes model;
  // A node is skipped only when both 0x200 and 0x400 are set, as for nodes 4 and 5. Node 6 has no
  // entry here and is kept as if it had no flags.
  model.node_flags = {{1, 0}, {2, 0x200}, {3, 0x400}, {4, 0x600}, {5, 0x7FF}};
  model.object_nodes = {{10, {1, 2, 3, 4, 5, 6}}, {11, {4, 2}}};
  const ps2f::Mat4 a = ps2f::Mat4::from_translation({draw_bits(1.0f), 0, 0, 0});
  const ps2f::Mat4 b = ps2f::Mat4::from_translation({0, draw_bits(2.0f), 0, 0});
  const std::vector<NodePlacement> placed = {{10, a}, {12, a}, {11, b}};
  // The result follows the placements, then each object's own node list, so node 2 appears once
  // under each object with that object's matrix. Object 12 has no nodes and adds nothing.
  const std::vector<NodeMatrix> want = {{1, a}, {2, a}, {3, a}, {6, a}, {2, b}};
  EXPECT_EQ(collect_node_matrices(placed, model), want);
  // With no node flags at all the result is empty, although a single node missing from a filled
  // table is kept.
  EXPECT_TRUE(collect_node_matrices(placed, ModelNodes{{}, model.object_nodes}).empty());
}

}  // namespace
}  // namespace tovel::systems

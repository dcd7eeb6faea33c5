// Lit parts of a body reach the frame's layers with the area's lights where they stand;
// unlit parts keep their vertex colours.
#include "tovel/world/chara/model_lighting.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "body_fixture.h"
#include "float_bits.h"
#include "tovel/desktop/layers.h"
#include "tovel/gs/frame.h"
#include "tovel/world/chara/layers_target.h"

namespace tovel::chara {
namespace {

using test::bits;

light::Light sun_on_z(float intensity) {
  light::Light l;
  l.kind = light::Directional;
  l.direction[2] = bits(1.0f);
  l.colour = {bits(0.75f), bits(0.5f), bits(0.25f), 0};
  l.intensity = bits(intensity);
  l.switch_byte = 4;
  return l;
}

// The light each drawn part took, in drawing order (hip, then hand).
std::vector<std::optional<gs::LightSet>> drawn_lights(const desktop::Layers& layers) {
  std::vector<std::optional<gs::LightSet>> out;
  const auto it = layers.layers.find(10);
  if (it == layers.layers.end()) return out;
  for (const desktop::Batch& batch : it->second.batches)
    for (const gs::GsItem& item : batch)
      if (const auto* d = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) out.push_back((*d)->light);
  for (const auto& [depth, item] : it->second.depth_items)
    if (const auto* d = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) out.push_back((*d)->light);
  return out;
}

TEST(AreaLighting, LitPartsCarryTheirLightsIntoTheLayers) {
  // Rows 0 and 1 hold no light: the identity's negated axes and no colour. The sun fills
  // row 2 as the negated z axis with its colour doubled; the ambient closes the set.
  const auto lit_by = [](float k) {
    return gs::LightSet{-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0,
                        1.5f * k, 1.0f * k, 0.5f * k, 0.125f, 0.25f, 0.5f};
  };
  const gs::LightSet ambient_only{-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.125f, 0.25f, 0.5f};
  struct Case {
    const char* name;
    std::uint16_t hip_flags;
    std::vector<light::Light> lights;
    std::uint8_t lit;
    std::optional<gs::LightSet> hip;
  } cases[] = {
      {"an unlit hip keeps its vertex colours", 0, {sun_on_z(1.0f)}, 0, std::nullopt},
      {"a lit hip under the sun", 1, {sun_on_z(1.0f)}, 0, lit_by(1.0f)},
      {"a lit hip with no light reaching it", 1, {}, 0, ambient_only},
      {"a faded sun does not light", 1, {sun_on_z(0.0f)}, 0, ambient_only},
      {"a faded sun still lights at 0.3 when the lit byte says so", 1, {sun_on_z(0.0f)}, 1, lit_by(0.3f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Figure figure = test::figure(c.hip_flags, 0);
    auto prop = prop_by_object_name(figure.file, "CMP_trall");
    ASSERT_TRUE(prop);
    const auto pose = Pose::make(*figure.file, "ANM_pose");
    ASSERT_TRUE(pose);
    LightSet set;
    set.lights = c.lights;
    set.ambient_colour = {bits(0.125f), bits(0.25f), bits(0.5f), 0};
    BodyInputs in;
    in.prop = &*prop;
    in.pose = &*pose;
    in.root = ps2f::Mat4::identity();
    in.lights = &set;
    in.lit = c.lit;
    desktop::Layers layers;
    LayersTarget target(layers);
    AreaLighting lighting;
    Tint tint;
    draw_body(target, lighting, in, tint);
    const auto drawn = drawn_lights(layers);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[0].has_value(), c.hip.has_value());
    if (c.hip) {
      for (std::size_t i = 0; i < c.hip->size(); ++i) EXPECT_FLOAT_EQ((*drawn[0])[i], (*c.hip)[i]) << i;
    }
    EXPECT_FALSE(drawn[1]) << "the hand is unlit";
  }
}

// A drawn part slides its textures by its own offsets for its object, else by the area's
// scrolls for it, else not at all.
TEST(LayersTarget, APartScrollsByItsOwnOffsetsBeforeTheAreasScrolls) {
  const test::Figure f = test::figure();
  const ScrollOffsets scrolls = {{f.hip, 0x0302}, {f.hand, 0x0504}};
  struct Case {
    const char* name;
    TextureOffsets own;
    const ScrollOffsets* area;
    std::array<std::uint8_t, 2> uv;
  } kCases[] = {
      {"neither", {}, nullptr, {0, 0}},
      {"the area's scroll", {}, &scrolls, {2, 3}},
      {"its own offsets win", {{static_cast<std::uint32_t>(f.hip), 0x0807}}, &scrolls, {7, 8}},
      {"another object's offsets leave the area's", {{static_cast<std::uint32_t>(f.hand), 0x0807}}, &scrolls, {2, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    desktop::Layers layers;
    LayersTarget target(layers);
    PartDraw part;
    part.file = f.file.get();
    part.object = f.hip;
    part.matrix = ps2f::Mat4::identity();
    part.offsets = c.own;
    part.scrolls = c.area;
    target.draw_part(10, ps2f::Mat4::identity(), part, {}, {}, {});
    const auto it = layers.layers.find(10);
    ASSERT_NE(it, layers.layers.end());
    std::size_t parts = 0;
    for (const desktop::Batch& batch : it->second.batches)
      for (const gs::GsItem& item : batch)
        if (const auto* d = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item))
          for (const gs::ModelPart& p : (*d)->parts) {
            EXPECT_EQ(p.uv_offset, c.uv);
            ++parts;
          }
    EXPECT_GT(parts, 0u);
  }
}

}  // namespace
}  // namespace tovel::chara

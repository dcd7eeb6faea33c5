// A character's shadow in the world's frame: the frame view made as the world makes it,
// the shadow filed through the layers target at the target's level and style, flattened,
// drawn by the GS renderer headless and read back over a grey floor.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "float_bits.h"
#include "picture.h"
#include "shadow_meshes.h"
#include "tovel/data/file_io.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/gs/png.h"
#include "tovel/world/chara/layers_target.h"

namespace tovel::chara {
namespace {

using desktop::testing::Px;

constexpr std::uint32_t kFloorZ = 0x10000000u;
constexpr float kW = 16;  // the camera's homogeneous w: between the world's near 8 and far

using test::bits;

// Looking straight down at w 16: after the divide, x and y are GS screen coordinates
// (1792 + the frame pixel; world y runs up the screen) and z is GS Z / 16, 4096 Z units
// a world unit.
desktop::WorldViewData overhead_view() {
  desktop::WorldViewData d;
  d.camera.rows[0] = {bits(kW), 0, 0, 0};
  d.camera.rows[1] = {0, bits(-kW), 0, 0};
  d.camera.rows[2] = {0, 0, bits(4096 * kW), 0};
  d.camera.rows[3] = {bits(1792 * kW), bits((1824 + 448) * kW), bits(float(kFloorZ / 16) * kW), bits(kW)};
  d.screen = {1792, 1824, 2304, 2272};
  d.origin_x = 1792;
  d.origin_y = 1824;
  return d;
}

TEST(WorldShadows, TheFrameViewIsTheShadowLightWithTheDefaultTargets) {
  const desktop::WorldViewData d = overhead_view();
  const desktop::WorldViewPart part = desktop::Layers::world_view({0, 0, -1, 0}, d);
  const desktop::ShadowSet& s = part.shadows;
  EXPECT_EQ(s.enabled, 1);
  EXPECT_EQ(s.light_present, 1u);
  EXPECT_EQ(s.level, 128);
  EXPECT_EQ(s.far_scale, 1000.0f);
  EXPECT_EQ(s.light_direction, (std::array<float, 4>{0, 0, -1, 0}));
  EXPECT_EQ(s.light.matrix[0], kW);
  EXPECT_EQ(s.light.matrix[5], -kW);
  EXPECT_EQ(s.light.matrix[12], 1792 * kW);
  EXPECT_EQ(s.light.rect, d.screen);
  EXPECT_EQ(s.light.centre, (std::array<float, 2>{1792, 1824}));
  EXPECT_EQ(s.light.near_depth, 8.0f);
  EXPECT_EQ(s.light.far_depth, 1048576.0f);
  ASSERT_EQ(s.parts.size(), 2u);
  EXPECT_EQ(s.parts[0].width, 256);
  EXPECT_EQ(s.parts[0].darkness, 0x30);
  EXPECT_EQ(s.parts[1].width, 128);
  EXPECT_EQ(s.parts[1].darkness, 0x20);
}

TEST(WorldShadows, ACharactersShadowDarkensTheFloorUnderIt) {
  struct Case {
    const char* name;
    std::uint8_t level, style;
    Px shadowed;
  } kCases[] = {
      // The first target's darkness 0x30 over a full-strength shadow: 128 x (1 - 48/128).
      {"full strength in the first target", 128, 0, {80, 80, 80, 255}},
      // The second target's 0x20: 128 x (1 - 32/128).
      {"the second style's target", 128, 1, {96, 96, 96, 255}},
      {"level 0 casts nothing", 0, 0, {128, 128, 128, 255}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    desktop::Layers layers;
    desktop::WorldViewPart part = desktop::Layers::world_view({0, 0, -1, 0}, overhead_view());
    part.shadows.alpha_blend = {0x44, 0x11, 0x22};
    layers.set_view_part(std::move(part));
    gs::GsBatch floor;
    floor.prim = 0;
    floor.vertices.resize(2);
    floor.vertices[1].x = 512;
    floor.vertices[1].y = 448;
    for (auto& v : floor.vertices) {
      v.z = kFloorZ;
      v.rgba = {128, 128, 128, 0x80};
    }
    floor.z_write = 1;
    desktop::Batch batch;
    batch.emplace_back(std::move(floor));
    layers.push(1, std::move(batch));

    // A character's 32-unit shadow mesh 48 to 80 units above the floor over pixel (256, 224).
    LayersTarget target(layers);
    target.shadow_level = c.level;
    target.shadow_style = c.style;
    const desktop::ShadowEntry shadow{std::make_shared<const desktop::ShadowMesh>(desktop::testing::cube_mesh(-4096, 4096)),
                                      16.0f};
    const ps2f::Mat4 at = ps2f::Mat4::from_translation({bits(256), bits(224), bits(64), ps2f::kOne});
    target.draw_shadow(shadow, at, std::nullopt);
    EXPECT_EQ(layers.shadows.level, 128) << "the level goes back for the next draw";
    EXPECT_EQ(layers.shadows.part_index, 0u) << "so does the target";

    auto picture = desktop::testing::draw_headless(std::move(layers).into_frame());
    if (!picture) return;
    const Px floor_colour{128, 128, 128, 255};
    struct Probe {
      const char* name;
      std::uint32_t x, y;
      Px want;
    } probes[] = {
        {"the middle of the shadow", 256, 224, c.shadowed},
        {"inside its top-left corner", 246, 214, c.shadowed},
        {"inside its bottom-right corner", 266, 234, c.shadowed},
        {"left of the outline", 232, 224, floor_colour},
        {"below the outline", 256, 248, floor_colour},
        {"far from the character", 40, 40, floor_colour},
    };
    for (const auto& p : probes) EXPECT_EQ(picture->at(p.x, p.y), p.want) << p.name;
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    const auto png = gs::encode_png(picture->width, picture->height, picture->rgba);
    EXPECT_TRUE(write_replacing(std::filesystem::path(TOVEL_TEST_TMP) / "world_shadow.png", png));
  }
}

// The object's parameters are the point its shadow is cast toward, taken through the light
// at the draw's matrix; a draw without them keeps the point of the draw before.
TEST(WorldShadows, AnObjectsParametersAreTheShadowsLightPoint) {
  desktop::Layers layers;
  layers.set_view_part(desktop::Layers::world_view({0, 0, -1, 0}, overhead_view()));
  LayersTarget target(layers);
  const desktop::ShadowEntry shadow{std::make_shared<const desktop::ShadowMesh>(desktop::testing::cube_mesh(-4096, 4096)),
                                    16.0f};
  const ps2f::Mat4 at = ps2f::Mat4::from_translation({bits(256), bits(224), bits(64), ps2f::kOne});
  target.draw_shadow(shadow, at, ps2f::Vec4{0, bits(10), 0, ps2f::kOne});
  const desktop::ShadowSet& s = layers.shadows;
  EXPECT_EQ(s.light_point_tag, 0u);
  // (256, 234, 64) through the overhead light at w 16.
  const std::array<float, 4> want{(256 + 1792) * kW, (2272 - 234) * kW, float(kFloorZ / 16) * kW + 64 * 4096 * kW, kW};
  EXPECT_EQ(s.light_point, want);
  target.draw_shadow(shadow, ps2f::Mat4::from_translation({bits(9), bits(9), bits(9), ps2f::kOne}), std::nullopt);
  EXPECT_EQ(s.light_point, want) << "no parameters keep the point";
}

}  // namespace
}  // namespace tovel::chara

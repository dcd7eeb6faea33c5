// A cube's shadow from the filing to the darkened pixels: a lit Layers, a ground at a
// known Z, the cube's mesh filed with ShadowSet::draw, flattened, drawn by the GS
// renderer headless and read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "picture.h"
#include "shadow_meshes.h"
#include "tovel/data/file_io.h"
#include "tovel/desktop/layers.h"
#include "tovel/gs/png.h"

namespace tovel::desktop {
namespace {

using testing::Px;

constexpr std::uint32_t kGroundZ = 0x10000000u;

// Looking straight down: light x and y are frame pixels (y turned so that world y
// runs up the screen), light z is GS Z / 16 with 4096 Z units per world unit, w is 1.
ShadowLight overhead_light() {
  ShadowLight l;
  l.matrix = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 4096, 0, 0, 448, float(kGroundZ / 16), 1};
  l.rect = {0, 0, 512, 448};
  l.near_depth = 0.5f;
  l.far_depth = 2.0f;
  return l;
}

TEST(ShadowFrame, ACubesShadowDarkensTheGroundUnderItAndNothingElse) {
  Layers layers;
  layers.shadows = ShadowSet::make({0, 0, -1, 0}, overhead_light(), {0x44, 0x11, 0x22});
  gs::GsBatch ground;
  ground.prim = 0;
  ground.vertices.resize(2);
  ground.vertices[1].x = 512;
  ground.vertices[1].y = 448;
  for (auto& v : ground.vertices) {
    v.z = kGroundZ;
    v.rgba = {128, 128, 128, 0x80};
  }
  ground.z_write = 1;
  Batch batch;
  batch.emplace_back(std::move(ground));
  layers.push(1, std::move(batch));
  // A cube 32 world units across (mesh units +-1 at scale 16), centred over frame pixel
  // (256, 224) and 48 to 80 units above the ground.
  auto mesh = std::make_shared<const ShadowMesh>(testing::cube_mesh(-4096, 4096));
  const std::array<float, 16> at{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 256, 224, 64, 1};
  layers.shadows.draw(mesh, 16.0f, at, std::monostate{});

  auto picture = testing::draw_headless(std::move(layers).into_frame());
  if (!picture) return;
  // The default target's darkness 0x30 over a full-strength shadow: 128 x (1 - 48/128).
  const Px shadowed{80, 80, 80, 255}, ground_colour{128, 128, 128, 255};
  struct Probe {
    const char* name;
    std::uint32_t x, y;
    Px want;
  } probes[] = {
      {"the middle of the shadow", 256, 224, shadowed},
      {"inside its top-left corner", 244, 212, shadowed},
      {"inside its bottom-right corner", 268, 236, shadowed},
      {"left of the outline", 234, 224, ground_colour},
      {"right of the outline", 278, 224, ground_colour},
      {"above the outline", 256, 202, ground_colour},
      {"below the outline", 256, 246, ground_colour},
      {"far from the cube", 40, 40, ground_colour},
  };
  for (const auto& p : probes) EXPECT_EQ(picture->at(p.x, p.y), p.want) << p.name;
  std::size_t dark = 0;
  for (std::uint32_t y = 0; y < picture->height; ++y)
    for (std::uint32_t x = 0; x < picture->width; ++x)
      if (picture->at(x, y) != ground_colour) {
        ++dark;
        EXPECT_TRUE(x >= 236 && x < 276 && y >= 204 && y < 244) << "darkened at " << x << ", " << y;
      }
  EXPECT_GE(dark, 32u * 32u - 4u * 32u);
  // Kept for a person to look at.
  std::filesystem::create_directories(TOVEL_TEST_TMP);
  const auto png = gs::encode_png(picture->width, picture->height, picture->rgba);
  EXPECT_TRUE(write_replacing(std::filesystem::path(TOVEL_TEST_TMP) / "shadow_frame.png", png));
}

}  // namespace
}  // namespace tovel::desktop

// Effects drawn headless through the GS renderer and read back: a sprite item where its
// quad lands, a clump of three nodes, a posed two-node model playing its clip, and a
// generator's particles after thirty frames. The picture is kept beside the log when a
// check fails.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <utility>

#include "particle_fixture.h"
#include "picture.h"
#include "qrs_builder.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/effect/draw.h"
#include "tovel/effect/files.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;
using test::bits;
using test::point;

bool lit(const Picture& p, std::uint32_t x, std::uint32_t y) {
  const auto px = p.at(x, y);
  return px[0] + px[1] + px[2] > 0;
}

constexpr std::int16_t kSide = 30;  // a square's half side, model units

// A square facing the camera (which looks along +y), its centre `dx` units along x.
test::QrsModelPart square(std::int16_t dx, std::array<std::uint8_t, 3> colour) {
  test::QrsModelPart p;
  const auto l = std::int16_t(dx - kSide), r = std::int16_t(dx + kSide);
  p.positions = {{l, 0, -kSide}, {r, 0, -kSide}, {l, 0, kSide}, {r, 0, kSide}};
  p.normals = {{0, -64, 0, 1}, {0, -64, 0, 1}, {0, -64, 0, 0}, {0, -64, 0, 0}};
  p.colours.assign(4, {colour[0], colour[1], colour[2], 0x80});
  p.uvs.assign(4, 0);
  return p;
}

constexpr std::array<std::uint8_t, 3> kRed{220, 40, 40}, kGreen{40, 220, 40}, kBlue{40, 40, 220};

// "xnodes": a clump "CMP_trio" of three nodes, red, green and blue squares 100 units apart
// in their own geometry, the second hanging under the first; and a clip "ANM_pair" of a
// red node and a blue one under it, the red moving from x -60 at frame 0 to x 60 at frame
// 2, the blue held 80 above it.
std::vector<std::uint8_t> node_file() {
  test::QrsBuilder q("xnodes");
  q.object("_");
  const std::int32_t trio = q.object("CMP_trio");
  const std::int32_t pair = q.object("ANM_pair");
  std::array<std::int32_t, 5> node{};
  for (std::size_t k = 0; k < node.size(); ++k) node[k] = q.object(fmt::format("OBJ_node{}", k));
  const std::array<std::pair<std::int16_t, std::array<std::uint8_t, 3>>, 5> looks{
      {{-100, kRed}, {0, kGreen}, {100, kBlue}, {0, kRed}, {0, kBlue}}};
  const std::array<std::int32_t, 5> parents{0, node[0], 0, 0, node[3]};
  for (std::size_t k = 0; k < node.size(); ++k) {
    const std::int32_t model = q.model({fmt::format("MDL_node{}", k), 4096.0f, 0, 0, 0,
                                        {square(looks[k].first, looks[k].second)}});
    q.chunk(0x0100, test::words({std::uint32_t(node[k]), std::uint32_t(parents[k]), std::uint32_t(model), 0}));
  }
  q.chunk(0x0900, test::words({std::uint32_t(trio), 3, std::uint32_t(node[0]), std::uint32_t(node[1]),
                               std::uint32_t(node[2])}));
  // Translation keyed, rotation, scale and opacity constant.
  constexpr std::uint32_t kKeyedMove = 2 | 1 << 3 | 1 << 6 | 1 << 9, kHeld = 1 | 1 << 3 | 1 << 6 | 1 << 9;
  q.anim(test::AnimBuilder(pair, 4)
             .controller(node[3], kKeyedMove,
                         {test::ctl::vec3_keys({{0, {-60, 0, 0}}, {2, {60, 0, 0}}}), test::ctl::vec3({0, 0, 0}),
                          test::ctl::vec3({1, 1, 1}), test::ctl::scalar(1)})
             .controller(node[4], kHeld,
                         {test::ctl::vec3({0, 0, 80}), test::ctl::vec3({0, 0, 0}), test::ctl::vec3({1, 1, 1}),
                          test::ctl::scalar(1)}));
  return q.build();
}

struct NodeScene {
  ArchiveRef archive = test::effect_archive({{"xnodes.qrs", node_file()}});
  EffectFiles files;
  std::uint64_t file = 0;

  NodeScene() {
    const auto at = files.load(*archive, "xnodes");
    if (!at) fatal("the node file does not load: " + at.error().display());
    file = *at;
  }
  std::uint32_t object(std::string_view name) const {
    return std::uint32_t(files.find_object("xnodes", name).value().second);
  }
};

// The frame pixel of a world point under the perspective view.
std::pair<std::uint32_t, std::uint32_t> pixel_of(float x, float y, float z) {
  const auto m = desktop::View::from_matrix(test::perspective_view().world_to_screen).transform(ps2f::Mat4::identity());
  const auto p = desktop::testing::projected(m, x, y, z);
  if (!p) fatal("a point behind the camera");
  return {std::uint32_t(p->first), std::uint32_t(p->second)};
}

// The colour a pixel mostly shows: 0 red, 1 green, 2 blue, -1 dark.
int hue(const Picture& p, std::pair<std::uint32_t, std::uint32_t> at) {
  const auto px = p.at(at.first, at.second);
  for (int c = 0; c < 3; ++c)
    if (px[std::size_t(c)] > 150 && px[std::size_t((c + 1) % 3)] < 100 && px[std::size_t((c + 2) % 3)] < 100)
      return c;
  return px[0] + px[1] + px[2] > 60 ? 3 : -1;
}

TEST(EffectFrame, ASpriteItemLandsWhereItsQuadDoes) {
  test::ParticleRig rig(8);
  const EffectFiles& files = rig.world.files;
  ASSERT_FALSE(files.members.at(0).empty());
  EffectSprite s = make_sprite(files.blends, 0, 0, files.members[0][0], 84);
  // Corners of 8 units scaled by 4, 600 ahead: 16 pixels either side of the centre.
  s.position = point(0, 600, 0);
  s.scale_x = s.scale_y = bits(4);
  desktop::Layers layers;
  draw_item(SpriteDraw{s, 0, 20}, files, layers, test::perspective_view());
  ASSERT_EQ(layers.layers.at(20).depth_items.size(), 1u);
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::xeffect_archive());
  ASSERT_TRUE(picture);
  EXPECT_TRUE(lit(*picture, 256, 224));
  EXPECT_TRUE(lit(*picture, 256 + 12, 224 - 12));
  EXPECT_FALSE(lit(*picture, 256 + 40, 224));
  EXPECT_FALSE(lit(*picture, 20, 20));
  desktop::testing::keep_if_failed(*picture, "effect_sprite_item");
}

TEST(EffectFrame, AClumpOfThreeNodesDrawsEachAtTheItemMatrix) {
  const NodeScene scene;
  ClumpDraw item;
  item.matrix = ps2f::Mat4::from_translation(point(0, 600, 0));
  item.file = scene.file;
  item.object = scene.object("CMP_trio");
  desktop::Layers layers;
  draw_item(item, scene.files, layers, test::perspective_view());
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), scene.archive);
  ASSERT_TRUE(picture);
  // The second node hangs under the first, yet draws at the item's matrix as the others.
  struct Case {
    const char* name;
    float x, z;
    int hue;
  } kCases[] = {
      {"the red node", -100, 0, 0}, {"the green node", 0, 0, 1},      {"the blue node", 100, 0, 2},
      {"between red and green", -50, 0, -1}, {"above green", 0, 45, -1}, {"beyond blue", 140, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hue(*picture, pixel_of(c.x, 600, c.z)), c.hue);
  }
  desktop::testing::keep_if_failed(*picture, "effect_clump_three_nodes");
}

TEST(EffectFrame, APosedTwoNodeModelFollowsItsClip) {
  const NodeScene scene;
  const desktop::QrsFile& qrs = scene.files.file(scene.file);
  auto pose = chara::Pose::make(qrs, "ANM_pair");
  ASSERT_TRUE(pose);
  struct Case {
    int steps;  // clip steps before the draw
    float x;    // where the red node stands
    const char* picture;
  } kCases[] = {{0, -60, "effect_posed_frame0"}, {2, 60, "effect_posed_frame2"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.picture);
    for (int s = 0; s < c.steps; ++s) pose->advance(qrs);
    PosedDraw item{*pose, scene.file, scene.object("ANM_pair"), ps2f::Mat4::from_translation(point(0, 600, 0)),
                   ps2f::kOne, {}, 20, 0};
    desktop::Layers layers;
    draw_item(item, scene.files, layers, test::perspective_view());
    const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), scene.archive);
    ASSERT_TRUE(picture);
    // The blue node hangs 80 above the red one wherever the clip puts it.
    EXPECT_EQ(hue(*picture, pixel_of(c.x, 600, 0)), 0);
    EXPECT_EQ(hue(*picture, pixel_of(c.x, 600, 80)), 2);
    EXPECT_EQ(hue(*picture, pixel_of(-c.x, 600, 0)), -1);
    EXPECT_EQ(hue(*picture, pixel_of(-c.x, 600, 80)), -1);
    desktop::testing::keep_if_failed(*picture, c.picture);
  }
}

TEST(EffectFrame, TwoHundredParticlesOfOneGeneratorAfterThirtyFrames) {
  test::ParticleRig rig(2000);
  particle::GeneratorRow row = test::emitting_row(200.0f, 2);
  row.placement = 2;
  row.radius = bits(150.0f);
  row.life = -1;
  rig.add(row, point(0, 1500, 0));
  rig.host.set_view(test::perspective_view());
  for (int f = 0; f < 30; ++f) rig.frame();
  EXPECT_EQ(rig.particles().particle_count, 200);
  ASSERT_EQ(rig.world.particle_draws.size(), 200u);
  desktop::Layers layers;
  rig.world.draw(layers, test::perspective_view());
  EXPECT_EQ(layers.layers.at(20).depth_items.size(), 200u);
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::xeffect_archive());
  ASSERT_TRUE(picture);
  // The sphere of 150 units at 1500 ahead spans about 30 pixels either side of the centre.
  int inside = 0, outside = 0;
  for (std::uint32_t y = 0; y < picture->height; ++y)
    for (std::uint32_t x = 0; x < picture->width; ++x) {
      if (!lit(*picture, x, y)) continue;
      const bool near = x + 40 >= 256 && x <= 256 + 40 && y + 40 >= 224 && y <= 224 + 40;
      ++(near ? inside : outside);
    }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
  desktop::testing::keep_if_failed(*picture, "effect_particles");
}

}  // namespace
}  // namespace tovel::effect

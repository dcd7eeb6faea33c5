// Drawing effect items: the alpha cut of clumps, clump nodes at the item's matrix,
// posed nodes sampled twice, the parent chain's depth, the fog only for fogged items;
// and sprite quads: alpha bytes, corners leaving the screen, the screen-plane turn, the
// palette, the test and depth words, the fog byte, and the owner pruning.
#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "effect_fixture.h"
#include "tovel/data/anim.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/draw.h"
#include "tovel/effect/files.h"
#include "tovel/effect/host.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/sprite.h"

namespace tovel::effect {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;
using test::bits;

anim::ObjectController at(std::int32_t object, float x, float y, float opacity) {
  anim::ObjectController c;
  c.object = c.resolved = object;
  c.translation.kind = anim::ControllerKind::Constant;
  c.translation.value = {bits(x), bits(y), 0};
  c.scale.kind = anim::ControllerKind::Constant;
  c.scale.value = {bits(1), bits(1), bits(1)};
  c.opacity.kind = anim::ControllerKind::Constant;
  c.opacity.value = bits(opacity);
  return c;
}

// A file of nodes 7 and 8 (8 hanging under 7) with a model each, node 9 without one, a
// clump 5 of nodes 7, 8 and 9, a model object 6, and a clip that samples 7, 8 and 7 again.
EffectFiles node_files() {
  auto q = std::make_shared<desktop::QrsFile>();
  q->name = "nodes";
  q->objects.models = {{7, 70}, {8, 80}, {6, 60}, {9, 90}};
  q->objects.parents = {{8, 7}};
  for (const std::int32_t m : {60, 70, 80}) q->models[m].materials = {desktop::MeshMaterial{}};
  q->objects.clumps = {{5, {7, 8, 9}}};
  anim::Anim clip;
  clip.frames = 2;
  clip.controllers = {at(7, 1, 0, 1), at(8, 0, 2, 1), at(7, 3, 0, 0.5f)};
  q->anims = {clip};
  EffectFiles f;
  f.files.push_back({"nodes", q});
  f.members.resize(1);
  f.member_textures.resize(1);
  f.shadow_maps.resize(1);
  return f;
}

Mat4 moved(float x, float y, float z) { return Mat4::from_translation({bits(x), bits(y), bits(z), bits(1)}); }

TEST(DrawItem, AClumpAtAlphaOneOver128DrawsNothingAndJustAboveDrawsEveryNode) {
  const EffectFiles f = node_files();
  struct Case {
    const char* name;
    std::uint32_t alpha;
    std::size_t nodes;
  } kCases[] = {
      {"exactly 1/128", 0x3C000000u, 0},
      {"the next float", 0x3C000001u, 2},
      {"negative", 0xBF800000u, 0},
      {"a zero exponent", 0x00400000u, 0},
      {"opaque", bits(1.0f), 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clump_node_draws(f, 0, 5, Mat4::identity(), c.alpha).size(), c.nodes);
  }
}

TEST(DrawItem, ClumpNodesDrawAtTheItemMatrixWhateverTheirHierarchy) {
  const EffectFiles f = node_files();
  const Mat4 m = moved(10, 20, 30);
  EXPECT_EQ(clump_node_draws(f, 0, 5, m, bits(0.5f)),
            (std::vector<NodeDraw>{{m, 7, 70, bits(0.5f)}, {m, 8, 80, bits(0.5f)}}));
  // An object that is no clump draws as its own model, or not at all.
  EXPECT_EQ(clump_node_draws(f, 0, 6, m, bits(1.0f)), (std::vector<NodeDraw>{{m, 6, 60, bits(1.0f)}}));
  EXPECT_TRUE(clump_node_draws(f, 0, 9, m, bits(1.0f)).empty());
  EXPECT_TRUE(clump_node_draws(f, 0, 44, m, bits(1.0f)).empty());
  EXPECT_DEATH((void)clump_node_draws(f, 3, 5, m, bits(1.0f)), "effect file index 3 is past the 1 loaded files");
}

TEST(DrawItem, APosedNodeSampledTwiceDrawsOnceWithItsLaterSampleAtItsFirstPlace) {
  const EffectFiles f = node_files();
  chara::Pose pose;
  const std::vector<NodeDraw> nodes = posed_node_draws(f, 0, pose, moved(100, 0, 0), bits(1.0f));
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].node, 7);
  EXPECT_EQ(nodes[0].alpha, bits(0.5f));
  EXPECT_EQ(nodes[0].matrix.rows[3].x, bits(103.0f));
  // Node 8 hangs under node 7's later sample.
  EXPECT_EQ(nodes[1].node, 8);
  EXPECT_EQ(nodes[1].matrix.rows[3], (Vec4{bits(103.0f), bits(2.0f), 0, bits(1.0f)}));
  // A faint item multiplies every node down to nothing; a clip past the list draws nothing.
  EXPECT_EQ(posed_node_draws(f, 0, pose, Mat4::identity(), bits(1.0f / 64)).size(), 1u);
  pose.clip = 1;
  EXPECT_TRUE(posed_node_draws(f, 0, pose, Mat4::identity(), bits(1.0f)).empty());
}

TEST(DrawItem, AParentChainDeeperThan64LevelsStopsAtTheItemMatrix) {
  desktop::QrsFile file;
  SampledNodes nodes;
  for (std::int32_t n = 1; n <= 70; ++n) {
    if (n < 70) file.objects.parents[n] = n + 1;
    nodes[n] = {moved(1, 0, 0), bits(1.0f)};
  }
  // The node and 64 parents above it, then the base.
  EXPECT_EQ(node_world_matrix(file, nodes, moved(100, 0, 0), 1, 0).rows[3].x, bits(165.0f));
  // A shorter chain is followed to its end.
  EXPECT_EQ(node_world_matrix(file, nodes, moved(100, 0, 0), 60, 0).rows[3].x, bits(111.0f));
}

TEST(DrawItem, FogIsPassedOnlyForFoggedItems) {
  const EffectFiles f = node_files();
  EffectView view = test::forward_view();
  view.projection.fog_colour = 0x302010;
  for (const std::uint8_t fogged : {0, 1}) {
    SCOPED_TRACE(int(fogged));
    desktop::Layers layers;
    layers.model_fog = std::array<std::uint8_t, 3>{9, 9, 9};
    ClumpDraw item;
    item.matrix = moved(0, 1000, 0);
    item.file = 0;
    item.object = 5;
    item.fogged = fogged;
    item.layer = 33;
    draw_item(item, f, layers, view);
    ASSERT_TRUE(layers.layers.contains(33));
    const auto& batches = layers.layers[33].batches;
    ASSERT_EQ(batches.size(), 2u);
    for (const auto& batch : batches) {
      const auto& d = std::get<std::unique_ptr<gs::ModelDraw>>(batch.at(0));
      EXPECT_EQ(d->fog.has_value(), fogged == 1);
      if (fogged == 1) {
        EXPECT_EQ((*d->fog)[1], 0x10);
        EXPECT_EQ((*d->fog)[3], 0x30);
      }
    }
    EXPECT_EQ(layers.model_fog, (std::optional<std::array<std::uint8_t, 3>>{{9, 9, 9}}));
  }
}

// ---- Sprites ---------------------------------------------------------------------------

// One sheet of two cells (levels 4096 and 8192) in a file of its own; its texture entry is
// present with the palette word's byte 3 at 0x80, its palette at position 0x80 and bit 4 set.
EffectFiles sheet_files(bool texture_present = true) {
  auto q = std::make_shared<desktop::QrsFile>();
  EffectFiles f;
  f.files.push_back({"sheet", q});
  EffMember m;
  m.rect = {bits(-8), bits(-8), bits(8), bits(8)};
  m.width = m.height = 4;
  m.frames = {{0, 4096}, {0, 8192}, {0x00040004u, -4096}};
  f.members = {{m}};
  f.member_textures = {{MemberTexture{texture_present, 3, 12, 0x0000040480800010ull}}};
  f.shadow_maps.resize(1);
  return f;
}

EffectSprite sheet_sprite(const EffectFiles& f, float x = 0) {
  EffectSprite s = make_sprite(f.blends, 0, 0, f.members[0][0], 84);
  s.position = {bits(x), 0, 0, bits(1)};
  return s;
}

// The screen at depth 8: world x and y land at 2048 + v / 8 (corners fit the screen up to
// 16376 units either side).
EffectView screen_view() {
  EffectView v = test::forward_view();
  v.camera_matrix = Mat4::identity();
  v.world_to_screen = Mat4::identity();
  v.world_to_screen.rows[3] = {bits(16384), bits(16384), 0, bits(8)};
  return v;
}

TEST(SpriteQuad, AlphaBytesComeFromTheCellLevels) {
  const EffectFiles f = sheet_files();
  const EffectSprite s = sheet_sprite(f);
  struct Case {
    std::uint16_t cell;
    std::uint32_t alpha;
    std::int32_t status;
    std::uint64_t byte;
  } kCases[] = {
      {0, bits(1.0f), 1, 128}, {1, bits(1.0f), 1, 255}, {1, bits(0.5f), 1, 128}, {2, bits(1.0f), -1, 0},
      {3, bits(1.0f), -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cell);
    EffectSprite t = s;
    t.alpha = c.alpha;
    const SpriteQuad q = build_sprite_quad(t, f, c.cell, screen_view());
    EXPECT_EQ(q.status, c.status);
    if (c.status == 1) {
      EXPECT_EQ((q.colour >> 24) & 0xFF, c.byte);
      EXPECT_EQ(q.colour >> 32, bits(1.0f));
      EXPECT_EQ(q.colour & 0xFFFFFF, 0x808080u);
    }
  }
}

TEST(SpriteQuad, ACornerOnGsXZeroOr4095IsOffScreen) {
  const EffectFiles f = sheet_files();
  struct Case {
    float x;
    std::int32_t status;
  } kCases[] = {{-16376.0f, 2}, {-16375.0f, 1}, {16368.0f, 2}, {16367.0f, 1}, {0.0f, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(build_sprite_quad(sheet_sprite(f, c.x), f, 0, screen_view()).status, c.status);
  }
  // The corners before the first one off screen keep their words; it and those after are
  // blank. At the right edge the first corner, the left one, is still on screen.
  const SpriteQuad right = build_sprite_quad(sheet_sprite(f, 16368.0f), f, 0, screen_view());
  EXPECT_EQ(std::uint16_t(right.corners[0].x), 0xFFD0u);
  EXPECT_EQ(right.corners[0].u, 0u);
  for (std::size_t k = 1; k < 4; ++k) EXPECT_EQ(right.corners[k], QuadCorner{}) << k;
  for (const QuadCorner& c : build_sprite_quad(sheet_sprite(f, -16376.0f), f, 0, screen_view()).corners)
    EXPECT_EQ(c, QuadCorner{});
  const SpriteQuad q = build_sprite_quad(sheet_sprite(f), f, 0, screen_view());
  // (-8, -8) lands one pixel left of the centre and, the sheet turned upright, one below.
  EXPECT_EQ(std::uint16_t(q.corners[0].x), 2047 * 16);
  EXPECT_EQ(std::uint16_t(q.corners[0].y), 2049 * 16);
  EXPECT_EQ(std::uint16_t(q.corners[3].x), 2049 * 16);
  EXPECT_EQ(q.corners[3].u, bits(4.0f / 4096));
  EXPECT_EQ(q.depth, 0u);
}

TEST(SpriteQuad, AZeroExponentRotationSkipsTheScreenTurn) {
  const EffectFiles f = sheet_files();
  const SpriteQuad straight = build_sprite_quad(sheet_sprite(f), f, 0, screen_view());
  for (const std::uint32_t r : {0u, 0x80000000u, 0x00000001u, 0x007FFFFFu}) {
    SCOPED_TRACE(r);
    EffectSprite s = sheet_sprite(f);
    s.rotation = r;
    EXPECT_EQ(build_sprite_quad(s, f, 0, screen_view()).corners, straight.corners);
  }
  EffectSprite turned = sheet_sprite(f);
  turned.rotation = bits(0.5f);
  EXPECT_NE(build_sprite_quad(turned, f, 0, screen_view()).corners, straight.corners);
}

TEST(SpriteQuad, PaletteTestAndDepthWords) {
  struct Case {
    const char* name;
    bool present;
    std::uint16_t flags;
    std::uint64_t test;
    std::uint64_t want_test, want_depth;
    std::uint64_t want_palette, want_mode;
    std::uint32_t want_number;
  } kCases[] = {
      // 0x80 x 128 >> 3 = 0x800: the alpha reference of an unblended sheet.
      {"unblended with a palette", true, 0, 0x5100B, 0x5100B | 0x800, 224, 0x200 | 0x00000F1800000160ull, 5, 40},
      {"blended sheets keep their test", true, 0x21, 0x51001, 0x51001, 224, 0x200 | 0x00000F1800000160ull, 5, 40},
      {"no depth test: always pass, no depth write", true, 0x21, 0x1, 0x30001, 224 | (1ull << 32),
       0x200 | 0x00000F1800000160ull, 5, 40},
      {"a texture entry without the present flag", false, 0, 0x5100B, 0x5100B, 224, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const EffectFiles f = sheet_files(c.present);
    EffectSprite s = sheet_sprite(f);
    s.flags = c.flags;
    s.test_word = c.test;
    s.palette_override = 1;
    s.override_file = 0;
    s.override_palette = 40;
    const SpriteQuad q = build_sprite_quad(s, f, 0, screen_view());
    EXPECT_EQ(q.status, c.present ? 1 : 0);
    EXPECT_EQ(q.test_word, c.want_test);
    EXPECT_EQ(q.depth_test, c.want_depth);
    EXPECT_EQ(q.palette_word, c.want_palette);
    EXPECT_EQ(q.texture_mode, c.want_mode);
    EXPECT_EQ(q.palette, c.want_number);
    // The member's texture goes along for the renderer to find; none without a palette.
    EXPECT_EQ(q.texture, c.present ? 3 : 0);
  }
}

TEST(SpriteQuad, TheDefaultFogGivesByte254) {
  // Both bounds are 2.55 x 100.0 truncated, 254.99998: the byte is 254, not 255.
  const EffectFiles f = sheet_files();
  const SpriteQuad q = build_sprite_quad(sheet_sprite(f), f, 0, screen_view());
  EXPECT_EQ(q.fog, 254);
  EXPECT_EQ(default_projection().fog_high, 0x437EFFFFu);
}

TEST(SpriteQuad, HiddenAndOffScreenQuadsPushNothing) {
  const EffectFiles f = sheet_files();
  struct Case {
    const char* name;
    float x;
    std::uint16_t cell;
    std::size_t pushed;
  } kCases[] = {{"on screen", 0, 0, 1}, {"off screen", -16376.0f, 0, 0}, {"a cell past the sheet", 0, 7, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    desktop::Layers layers;
    draw_item(SpriteDraw{sheet_sprite(f, c.x), c.cell, 20}, f, layers, screen_view());
    EXPECT_EQ(layers.layers.contains(20) ? layers.layers[20].depth_items.size() : 0u, c.pushed);
  }
  // Behind the near limit.
  EffectView near = screen_view();
  near.world_to_screen.rows[3].w = bits(4);
  EXPECT_EQ(build_sprite_quad(sheet_sprite(f), f, 0, near).status, -1);
}

TEST(GeneratorOwners, PruningKeepsOwnersOfLiveGenerators) {
  particle::Particles ps;
  std::int32_t next = 10;
  for (int k = 0; k < 3; ++k) ps.add_generator(particle::Generator::from_row(nullptr, {}, {}, next));
  GeneratorOwners all{{1, 10}, {2, 11}, {3, 12}};
  const GeneratorOwners before = all;
  EXPECT_EQ(prune_generator_owners(all, ps), before);
  EXPECT_EQ(all, before);
  GeneratorOwners some{{1, 10}, {2, 99}, {3, 12}};
  EXPECT_EQ(prune_generator_owners(some, ps), (GeneratorOwners{{1, 10}, {3, 12}}));
  EXPECT_EQ(some.size(), 2u);
  // The world prunes its own owners against its live generators; the statics (ids 0 to
  // 3) do not count.
  Effects w = test::fixture_world();
  w.generator_owners = {{1, 4}, {2, 0}};
  EXPECT_EQ(w.particles.add_generator(particle::Generator::from_row(nullptr, {}, {}, w.particles.next_generator_id)), 4);
  EXPECT_EQ(w.prune_generator_owners(), (GeneratorOwners{{1, 4}}));
  EXPECT_EQ(w.generator_owners, (GeneratorOwners{{1, 4}}));
}

}  // namespace
}  // namespace tovel::effect

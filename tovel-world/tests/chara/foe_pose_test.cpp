// Foe bodies drawn from posed node lists: the list over the clip's objects and the prop's
// nodes, its depth limit, palette bindings and the tint and shading a foe is drawn with.
#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "body_recording.h"
#include "tovel/world/chara/foe.h"

namespace tovel::chara {
namespace {

using ps2f::Mat4;
using test::AnimBuilder;
using test::QrsBuilder;

std::uint32_t foe_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
Mat4 foe_moved(float x, float y, float z) {
  return Mat4::from_translation({foe_bits(x), foe_bits(y), foe_bits(z), ps2f::kOne});
}

// "OBJ_r" is posed at (10, 0, 0); the body also lists "OBJ_u" under an unwanted parent
// and a chain of 66 nodes hanging from "OBJ_r", deepest first.
struct Chained {
  desktop::QrsFileRef file;
  Prop prop;
  Pose pose;
  std::int32_t r = 0, u = 0;
  std::vector<std::int32_t> chain;
};

Chained chained() {
  QrsBuilder q("fo");
  q.object("_");
  Chained c;
  const std::int32_t clip = q.object("ANM_p");
  const std::int32_t body = q.object("CMP_b");
  c.r = q.object("OBJ_r");
  c.u = q.object("OBJ_u");
  const std::int32_t z = q.object("OBJ_z");
  const std::int32_t mat = q.object("MAT_clut");
  q.object("CLT_pal");
  q.chunk(0x0200, test::words({std::uint32_t(mat), 0, 0, 0}));
  test::object_chunk(q, c.r, 0, test::square_model(q, "MSH_r", 1));
  test::object_chunk(q, c.u, z, 0);
  std::int32_t parent = c.r;
  for (int k = 0; k < 66; ++k) {
    const std::int32_t id = q.object("OBJ_c" + std::to_string(k));
    test::object_chunk(q, id, parent, 0);
    c.chain.insert(c.chain.begin(), id);
    parent = id;
  }
  std::vector<std::uint32_t> members{std::uint32_t(body), std::uint32_t(c.chain.size() + 1)};
  members.push_back(std::uint32_t(c.u));
  for (const std::int32_t id : c.chain) members.push_back(std::uint32_t(id));
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t v : members)
    for (int k = 0; k < 4; ++k) bytes.push_back(std::uint8_t(v >> (8 * k)));
  q.chunk(0x0900, bytes);
  AnimBuilder a(clip, 2);
  a.frame(0).pair_track(c.r, {{1, 0}});
  test::at(a, c.r, {10, 0, 0});
  q.anim(a);
  c.file = test::parse_qrs(q, "fo");
  auto prop = foe_prop(c.file, "CMP_b");
  EXPECT_TRUE(prop);
  if (prop) c.prop = std::move(*prop);
  c.pose = *Pose::make(*c.file, "ANM_p");
  return c;
}

TEST(PosedNodeList, ComposesTheBodysNodesUpToSixtyFourLevels) {
  const Chained c = chained();
  const Mat4 root = foe_moved(0, 0, 7);
  const std::vector<NodeMatrix> list = posed_node_list(c.prop, c.pose, root);
  ASSERT_EQ(list.size(), 2u + c.chain.size());
  EXPECT_EQ(list[0], (NodeMatrix{c.r, Mat4::mul(root, foe_moved(10, 0, 0))}));
  // A parent outside the wanted ids leaves the node at the root.
  EXPECT_EQ(list[1], (NodeMatrix{c.u, root}));
  // The chain's deepest node reaches its 64th ancestor and hangs there at the root; the
  // first link hangs under the posed node.
  EXPECT_EQ(list[2].node, c.chain.front());
  EXPECT_EQ(list[2].matrix, root);
  EXPECT_EQ(list.back().node, c.chain.back());
  EXPECT_EQ(list.back().matrix, Mat4::mul(root, foe_moved(10, 0, 0)));
}

TEST(BindBodyPalette, NamesWhatIsMissing) {
  Chained c = chained();
  FoeBody body{c.prop, {}};
  struct Case {
    const char* material;
    const char* palette;
    std::optional<std::string> error;
  } cases[] = {
      {"MAT_none", "CLT_none", "CLT_none"},  // the palette is named first
      {"MAT_none", "CLT_pal", "MAT_none"},
      {"OBJ_r", "CLT_pal", "OBJ_r"},  // in the file but no material
      {"MAT_clut", "CLT_pal", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.material);
    const auto bound = bind_body_palette(body, k.material, k.palette);
    EXPECT_EQ(bound ? std::nullopt : std::optional<std::string>(bound.error()), k.error);
  }
  ASSERT_EQ(body.palettes.size(), 1u);
  EXPECT_EQ(body.palettes[0].material, "MAT_clut");
  EXPECT_EQ(body.palettes[0].palette_index, std::uint32_t(*c.file->object_index("CLT_pal")));
}

TEST(DrawFoePose, ChoosesTheTintAndShadingByLightMode) {
  const Chained c = chained();
  LightSet fogged;
  fogged.fog_switch = 1;
  fogged.fog = {100, 1100, 0, 100, {1, 2, 3}};
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint32_t word;
    bool fog;
    std::uint8_t tint;
    bool lit;
  } cases[] = {
      {"mode 2 with the caller's tint", 2, 0x4501, true, 1, false},
      {"mode 2 without", 2, 0, true, 0, false},
      {"shaded with the caller's tint", 0, 0x4501, true, 1, true},
      {"shaded in the fog", 0, 0, true, 2, true},
      {"shaded without fog", 1, 0, false, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::RecordingTarget target;
    test::RecordingLighting lighting;
    PosedNodesInputs in;
    in.root = Mat4::identity();
    draw_foe_pose(target, lighting, c.prop, c.pose, k.fog ? fogged : LightSet{}, k.mode, k.word, in);
    // Only the one node with a model draws, with its track.
    ASSERT_EQ(target.parts.size(), 1u);
    EXPECT_EQ(target.parts[0].object, c.r);
    EXPECT_EQ(target.parts[0].tint, k.tint);
    EXPECT_EQ(target.parts[0].lit, k.lit);
    EXPECT_EQ(target.parts[0].tracks, (std::vector<std::uint64_t>{1}));
  }
}

}  // namespace
}  // namespace tovel::chara

// A posed body holding a weapon, drawn through the body drawing, the layers and the GS
// renderer headless: the weapon's pixels are where the hand node's matrix puts them.
#include <gtest/gtest.h>

#include <bit>

#include "archive_builder.h"
#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "picture.h"
#include "qrs_builder.h"
#include "tovel/world/chara/layers_target.h"

namespace tovel::chara {
namespace {

constexpr std::int16_t kHalf = 25;  // each block's half side, model units

test::QrsModelPart colour_block(std::array<std::uint8_t, 3> colour) {
  test::QrsModelPart p;
  for (const auto& v : std::initializer_list<std::array<std::int16_t, 3>>{
           {-kHalf, -kHalf, -kHalf}, {kHalf, -kHalf, -kHalf}, {-kHalf, kHalf, -kHalf}, {kHalf, kHalf, -kHalf},
           {-kHalf, -kHalf, kHalf}, {kHalf, -kHalf, kHalf}, {-kHalf, kHalf, kHalf}, {kHalf, kHalf, kHalf}}) {
    p.positions.push_back(v);
  }
  p.normals = {{0, 0, -64, 1}, {0, 0, -64, 1}, {0, 0, -64, 0}, {0, 0, -64, 0},
               {0, 0, 64, 1},  {0, 0, 64, 1},  {0, 0, 64, 0},  {0, 0, 64, 0}};
  p.colours.assign(8, {colour[0], colour[1], colour[2], 0x80});
  p.uvs.assign(8, 0);
  return p;
}

// "CMP_trall" of a blue hip and a right hand that carries no mesh of its own; the clip
// puts the hip 80 units left of the root and the hand 160 to the right of the hip.
std::vector<std::uint8_t> body_file() {
  test::QrsBuilder q("xbody");
  q.object("_");
  const std::int32_t clip = q.object("ANM_hold");
  const std::int32_t body = q.object("CMP_trall");
  const std::int32_t hip = q.object("OBJ_t0 hip");
  const std::int32_t hand = q.object("OBJ_t0 r hand");
  const std::int32_t mesh = q.model({"MSH_hip", 4096.0f, 0, 0, 0, {colour_block({40, 40, 220})}});
  test::object_chunk(q, hip, 0, mesh);
  test::object_chunk(q, hand, hip, 0);
  test::clump_chunk(q, body, {hip, hand});
  test::AnimBuilder a(clip, 2);
  a.frame(0);
  test::at(a, hip, {-80, 0, 0});
  test::at(a, hand, {160, 0, 0});
  q.anim(a);
  return q.build();
}

std::vector<std::uint8_t> sword_file() {
  test::QrsBuilder q("xsword");
  q.object("_");
  const std::int32_t object = q.object("MDL_xswordr");
  const std::int32_t mesh = q.model({"MSH_xsword", 4096.0f, 0, 0, 0, {colour_block({220, 40, 40})}});
  test::object_chunk(q, object, 0, mesh);
  return q.build();
}

TEST(WeaponFrame, TheWeaponDrawsAtTheHandNode) {
  auto archive = Archive::open(
      test::ArchiveBuilder().add("xbody.qrs", body_file()).add("xsword.qrs", sword_file()).build());
  ASSERT_TRUE(archive);
  auto prop = load_prop(**archive, "xbody", "CMP_trall");
  ASSERT_TRUE(prop) << prop.error();
  ASSERT_TRUE(attach_hands(*prop, **archive, "xsword", 0));
  ASSERT_EQ(prop->attachments.size(), 1u);
  const Pose pose = *Pose::make(*prop->file, "ANM_hold");
  const LightSet lights;
  UnlitParts lighting;
  desktop::Layers layers;
  LayersTarget target(layers);
  BodyInputs in;
  in.prop = &*prop;
  in.pose = &pose;
  in.root = ps2f::Mat4::from_translation({0, 0, std::bit_cast<std::uint32_t>(-600.0f), ps2f::kOne});
  in.lights = &lights;
  Tint tint;
  draw_body_with_shadow(target, lighting, ps2f::kOne, 0, in, tint);

  const std::vector<PosedNode> nodes = pose.node_matrices(*prop->file, in.root);
  ASSERT_EQ(nodes.size(), 2u);
  using desktop::testing::projected;
  const gs::Mat4 hip = layers.view.transform(nodes[0].matrix), hand = layers.view.transform(nodes[1].matrix);
  const auto blue = projected(hip, 0, 0, -kHalf), red = projected(hand, 0, 0, -kHalf);
  const auto gap = projected(layers.view.transform(in.root), 0, 0, -kHalf);
  ASSERT_TRUE(blue && red && gap);
  auto pic = desktop::testing::draw_headless(std::move(layers).into_frame(), *archive);
  if (!pic) return;
  const auto at = [&](const std::pair<float, float>& p) {
    return pic->at(static_cast<std::uint32_t>(p.first), static_cast<std::uint32_t>(p.second));
  };
  EXPECT_GT(at(*red)[0], 150) << "the weapon at " << red->first << ", " << red->second;
  EXPECT_LT(at(*red)[2], 80);
  EXPECT_GT(at(*blue)[2], 150) << "the hip at " << blue->first << ", " << blue->second;
  EXPECT_LT(at(*blue)[0], 80);
  EXPECT_LT(at(*gap)[0], 50) << "between them";
  EXPECT_LT(at(*gap)[2], 50);
  desktop::testing::keep_if_failed(*pic, "weapon_at_the_hand");
}

}  // namespace
}  // namespace tovel::chara

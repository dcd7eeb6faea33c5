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
#include "tovel/world/chara/model_lighting.h"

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
// `hip_flags` are the hip model's record flags (bit 0: lit).
std::vector<std::uint8_t> body_file(std::uint16_t hip_flags = 0) {
  test::QrsBuilder q("xbody");
  q.object("_");
  const std::int32_t clip = q.object("ANM_hold");
  const std::int32_t body = q.object("CMP_trall");
  const std::int32_t hip = q.object("OBJ_t0 hip");
  const std::int32_t hand = q.object("OBJ_t0 r hand");
  const std::int32_t mesh = q.model({"MSH_hip", 4096.0f, hip_flags, 0, 0, {colour_block({40, 40, 220})}});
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

// The body posed 600 units ahead of the view under those lights.
BodyInputs body_ahead(const Prop& prop, const Pose& pose, const LightSet& lights) {
  BodyInputs in;
  in.prop = &prop;
  in.pose = &pose;
  in.root = ps2f::Mat4::from_translation({0, 0, std::bit_cast<std::uint32_t>(-600.0f), ps2f::kOne});
  in.lights = &lights;
  return in;
}

// A body of those hip flags drawn 600 units ahead through `draw_body`, the layers and the
// renderer headless, with where the hip's near face lands; none (the test failing) when
// the body does not load or no headless renderer is at hand.
struct HipShot {
  desktop::testing::Picture picture;
  std::pair<float, float> hip;
  desktop::testing::Px at_hip() const {
    return picture.at(static_cast<std::uint32_t>(hip.first), static_cast<std::uint32_t>(hip.second));
  }
};

std::optional<HipShot> shoot_hip(std::uint16_t hip_flags, const LightSet& lights, PartLighting& lighting, Tint tint) {
  auto archive = Archive::open(test::ArchiveBuilder().add("xbody.qrs", body_file(hip_flags)).build());
  if (!archive) {
    ADD_FAILURE() << "the body's archive does not open";
    return std::nullopt;
  }
  auto prop = load_prop(**archive, "xbody", "CMP_trall");
  if (!prop) {
    ADD_FAILURE() << prop.error();
    return std::nullopt;
  }
  const Pose pose = *Pose::make(*prop->file, "ANM_hold");
  desktop::Layers layers;
  LayersTarget target(layers);
  const BodyInputs in = body_ahead(*prop, pose, lights);
  draw_body(target, lighting, in, tint);
  const std::vector<PosedNode> nodes = pose.node_matrices(*prop->file, in.root);
  const auto hip = nodes.empty() ? std::nullopt
                                 : desktop::testing::projected(layers.view.transform(nodes[0].matrix), 0, 0, -kHalf);
  if (!hip) {
    ADD_FAILURE() << "the hip is not posed in front of the view";
    return std::nullopt;
  }
  auto pic = desktop::testing::draw_headless(std::move(layers).into_frame(), *archive);
  if (!pic) return std::nullopt;
  return HipShot{std::move(*pic), *hip};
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
  const BodyInputs in = body_ahead(*prop, pose, lights);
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

// A lit hip under a full green ambient and no light shows the ambient's green (the
// lighting's full 128) in place of its own blue vertex colours; the same hip unlit stays
// blue.
TEST(WeaponFrame, ALitPartShowsTheAreasLightsInsteadOfItsColours) {
  struct Case {
    const char* name;
    std::uint16_t hip_flags;
    bool green;
  } cases[] = {{"lit", 1, true}, {"unlit", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LightSet lights;
    lights.ambient_colour = {0, ps2f::kOne, 0, 0};
    AreaLighting lighting;
    const std::optional<HipShot> shot = shoot_hip(c.hip_flags, lights, lighting, Tint{});
    if (!shot) return;
    const desktop::testing::Px px = shot->at_hip();
    if (c.green) {
      EXPECT_GT(px[1], 110) << "the hip at " << shot->hip.first << ", " << shot->hip.second;
      EXPECT_LT(px[2], 80);
    } else {
      EXPECT_GT(px[2], 150);
      EXPECT_LT(px[1], 80);
    }
    desktop::testing::keep_if_failed(shot->picture, c.green ? "lit_hip" : "unlit_hip");
  }
}

// The area's depth fog on the blue hip, towards a green fog colour: past the far distance
// with full fog the hip shows the fog's green, before the near distance it stays blue; a
// ramp whose far value lies above its near value still holds between them, and a
// character's own tint is not fogged.
TEST(WeaponFrame, ADepthTintFogsThePartTowardsItsColour) {
  const auto fog_of = [](float near, float far) {
    LightSet lights;
    lights.fog_switch = 1;
    lights.fog = {near, far, 0.0f, 100.0f, {0, 200, 0}};
    return lights;
  };
  Tint reversed;
  reversed.kind = 2;
  reversed.far = 255.0f;  // intercept and slope 0: the ramp's low bound, all fog
  reversed.colour = {0, 200, 0};
  Tint own;
  own.kind = 1;
  own.colour = {0, 200, 0};
  struct Case {
    const char* name;
    LightSet lights;
    Tint tint;
    bool green;
  } cases[] = {
      {"past the far distance", fog_of(100.0f, 200.0f), {}, true},
      {"before the near distance", fog_of(5000.0f, 6000.0f), {}, false},
      {"the switch off", {}, {}, false},
      {"the far value above the near value", {}, reversed, true},
      {"a character's own tint", fog_of(100.0f, 200.0f), own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnlitParts lighting;
    const std::optional<HipShot> shot = shoot_hip(0, c.lights, lighting, c.tint);
    if (!shot) return;
    const desktop::testing::Px px = shot->at_hip();
    if (c.green) {
      EXPECT_GT(px[1], 150) << "the hip at " << shot->hip.first << ", " << shot->hip.second;
      EXPECT_LT(px[2], 40);
    } else {
      EXPECT_GT(px[2], 150) << "the hip at " << shot->hip.first << ", " << shot->hip.second;
      EXPECT_LT(px[1], 80);
    }
    desktop::testing::keep_if_failed(shot->picture, c.green ? "fogged_hip" : "clear_hip");
  }
}

}  // namespace
}  // namespace tovel::chara

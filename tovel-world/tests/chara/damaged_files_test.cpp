// Damaged model files never hang or crash the body drawing: a few hand-made faults (a
// clip naming missing nodes, a parent cycle, an alias loop, an empty skin list) and the
// same files with bytes flipped, each one that still parses posed, evaluated and drawn
// every way the world draws it. Run under the sanitizers this is the crash check.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "body_recording.h"
#include "tovel/world/chara/arms.h"
#include "tovel/world/chara/foe.h"
#include "tovel/world/chara/posed_model.h"

namespace tovel::chara {
namespace {

using ps2f::Mat4;
using test::AnimBuilder;
using test::QrsBuilder;

// A body whose nodes form a parent cycle and an alias loop, a skinned object with an
// empty skin list, and a clip that drives nodes the file never names.
std::vector<std::uint8_t> damaged_body() {
  QrsBuilder q("dmg");
  q.object("_");
  const std::int32_t clip = q.object("ANM_dmg");
  const std::int32_t body = q.object("CMP_trall");
  const std::int32_t a = q.object("OBJ_t0 r hand"), b = q.object("OBJ_b"), c = q.object("OBJ_c");
  const std::int32_t skin = q.object("CMP_skin");
  test::object_chunk(q, a, c, test::square_model(q, "MSH_a", 2));
  test::object_chunk(q, b, a, test::square_model(q, "MSH_b", 1));
  test::object_chunk(q, c, b, test::square_model(q, "MSH_c", 4));
  test::alias_chunk(q, b, c);
  test::alias_chunk(q, c, b);
  test::clump_chunk(q, body, {a, b, c, 4000});
  test::clump_chunk(q, skin, {});
  q.chunk(0x2000, test::words({std::uint32_t(c), 2, 0}));  // skinned, its list empty
  AnimBuilder anim(clip, 5);
  anim.frame(0).frame(0xFFFFFFFE).pair_track(a, {{1, 2}}).event(a, 3, 4);
  for (const std::int32_t id : {a, b, c, 777, -3}) test::at(anim, id, {1, 2, 3});
  q.anim(anim);
  return q.build();
}

void exercise(const desktop::QrsFileRef& file) {
  auto prop = prop_by_object_name(file, "CMP_trall");
  if (!prop) return;
  const auto weapon = test::parse_qrs([] {
    QrsBuilder w("w");
    w.object("_");
    w.object("MDL_w");
    return w;
  }());
  prop->attach(kRightHand, weapon, "MDL_w");
  test::RecordingTarget target;
  test::RecordingLighting lighting;
  LightSet lights;
  lights.fog_switch = 1;
  for (std::size_t clip = 0; clip < file->anims.size(); ++clip) {
    Pose pose;
    pose.clip = clip;
    pose.hidden = {777};
    for (int step = 0; step < 3; ++step) {
      pose.advance_events(*file);
      const Mat4 root = Mat4::identity();
      BodyInputs in;
      in.prop = &*prop;
      in.pose = &pose;
      in.root = root;
      in.lights = &lights;
      Tint tint;
      draw_body_with_shadow(target, lighting, ps2f::kOne, 0, in, tint);
      PosedModelInputs posed;
      posed.file = file.get();
      posed.pose = &pose;
      posed.root = root;
      draw_posed_model(target, posed);
      draw_foe_pose(target, lighting, *prop, pose, lights, 0, 0, {.shadows = true});
      for (const PosedNode& n : pose.node_matrices(*file, root))
        (void)object_skin_palette(*file, pose, root, n.object, n.object);
      (void)clip_object_map(*prop, pose);
      (void)pose.node_table(*file);
      Arms arms;
      attach_arms(arms, *prop, 4);
      const auto [right, left] = hand_matrices(*prop, pose.evaluate(*file, root, prop->nodes), root);
      arms.update(right, left, 1, true, 1);
    }
  }
  (void)object_part_ids(*file, "CMP_trall");
}

TEST(DamagedFiles, HandMadeFaultsDrawWithoutHanging) {
  auto parsed = desktop::QrsFile::parse("dmg", damaged_body());
  ASSERT_TRUE(parsed) << parsed.error().display();
  exercise(*parsed);
}

TEST(DamagedFiles, FlippedBytesNeverCrash) {
  const std::vector<std::uint8_t> seeds[] = {damaged_body(), [] {
    const test::Figure f = test::figure(2, 1);
    return f.file->index.bytes;
  }()};
  std::uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  std::size_t parsed_count = 0;
  for (const std::vector<std::uint8_t>& seed : seeds) {
    for (int round = 0; round < 150; ++round) {
      std::vector<std::uint8_t> bytes = seed;
      const int flips = 1 + static_cast<int>(next() % 4);
      for (int k = 0; k < flips; ++k) {
        const std::size_t at = next() % bytes.size();
        bytes[at] = static_cast<std::uint8_t>(next() % 3 == 0 ? 0xFF : bytes[at] ^ (1u << (next() % 8)));
      }
      auto file = desktop::QrsFile::parse("dmg", std::move(bytes));
      if (!file) continue;
      ++parsed_count;
      exercise(*file);
    }
  }
  EXPECT_GT(parsed_count, 0u);
}

}  // namespace
}  // namespace tovel::chara

// Area objects posed from model files built in code: the roll of the clip, the node
// hierarchy through parents the clip does not animate, the depth bound, overrides and
// the choice of the stage model.
#include "tovel/world/area/posed.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/world/dungeon/models.h"

namespace tovel::area {
namespace {

using ps2f::Mat4;
using test::AnimBuilder;
using test::QrsBuilder;

std::uint32_t pbits(float v) { return std::bit_cast<std::uint32_t>(v); }
float x_of(const Mat4& m) { return std::bit_cast<float>(m[3].x); }

const Mat4 kRoot = Mat4::from_translation({pbits(1000), 0, 0, pbits(1)});

dungeon::AreaModels models_of(desktop::QrsFileRef main, desktop::QrsFileRef stage = nullptr) {
  dungeon::AreaModels m;
  m.model.file = std::move(main);
  if (stage) m.stage_model = dungeon::ModelFile{std::move(stage), {}, {}};
  return m;
}

// "OBJ_room": a clip of `frames` frames over three nodes: "OBJ_a" at (1, 0, 0) under
// "OBJ_hold", which the clip does not animate and which hangs under "OBJ_top" at (10, 0, 0);
// "OBJ_self" at (3, 0, 0) is its own parent.
desktop::QrsFileRef room_file(std::int32_t frames = 4) {
  QrsBuilder q;
  q.object("_");  // name 0 names nothing
  const std::int32_t clip = q.object("OBJ_room");
  const std::int32_t a = q.object("OBJ_a"), hold = q.object("OBJ_hold"), top = q.object("OBJ_top");
  const std::int32_t self = q.object("OBJ_self");
  test::object_chunk(q, a, hold, 0);
  test::object_chunk(q, hold, top, 0);
  test::object_chunk(q, top, 0, 0);
  test::object_chunk(q, self, self, 0);
  AnimBuilder anim(clip, frames);
  anim.frame(0);
  test::at(anim, a, {1, 0, 0});
  test::at(anim, top, {10, 0, 0});
  test::at(anim, self, {3, 0, 0});
  q.anim(anim);
  return test::parse_qrs(q);
}

TEST(PosedObject, NodesFollowEveryParentTheFileKnows) {
  const auto file = room_file();
  const dungeon::AreaModels models = models_of(file);
  const std::optional<PosedObject> posed = area_posed_object(models, false, "OBJ_room", kRoot, 1);
  ASSERT_TRUE(posed);
  ASSERT_EQ(posed->nodes.size(), 3u);
  struct Case {
    const char* node;
    float x;
  } kCases[] = {
      {"OBJ_a", 1011.0f},  // through the unanimated holder, still under the top
      {"OBJ_top", 1010.0f},
      {"OBJ_self", 1003.0f},  // its own parent: its local under the root
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.node);
    const ObjectNode* n = posed->find_node(*file, c.node);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(x_of(n->world), c.x);
  }
  EXPECT_EQ(posed->find_node(*file, "OBJ_hold"), nullptr) << "the clip has no node for it";
  ASSERT_EQ(posed->matrices.size(), posed->nodes.size());
  for (std::size_t i = 0; i < posed->nodes.size(); ++i) EXPECT_EQ(posed->matrices[i], posed->nodes[i].world);
  EXPECT_EQ(posed->root, kRoot);
  EXPECT_EQ(posed->node_override.present, 0);
  EXPECT_EQ(posed->pose.speed, 256u);
  EXPECT_TRUE(posed->pose.hidden.empty());
}

TEST(PosedObject, TheClipRollsItsStepsFromTheStart) {
  struct Case {
    std::int32_t frames;
    std::uint32_t steps, time, shown;
  } kCases[] = {{1, 1, 0, 0}, {4, 1, 256, 256}, {4, 2, 512, 512}, {4, 0, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("{} frames, {} steps", c.frames, c.steps));
    const auto posed = area_posed_object(models_of(room_file(c.frames)), false, "OBJ_room", kRoot, c.steps);
    ASSERT_TRUE(posed);
    EXPECT_EQ(posed->pose.time, c.time);
    EXPECT_EQ(posed->pose.shown, c.shown);
  }
}

TEST(PosedObject, TheStageModelIsUsedOnlyWhereTheAreaHasOne) {
  QrsBuilder q;
  q.object("_");
  AnimBuilder anim(q.object("OBJ_stage_only"), 1);
  anim.frame(0);
  q.anim(anim);
  const auto stage = test::parse_qrs(q, "stage");
  const auto with = models_of(room_file(), stage);
  const auto without = models_of(room_file());
  EXPECT_TRUE(area_posed_object(with, true, "OBJ_stage_only", kRoot, 1));
  EXPECT_FALSE(area_posed_object(with, true, "OBJ_room", kRoot, 1)) << "the stage file is asked alone";
  EXPECT_FALSE(area_posed_object(with, false, "OBJ_stage_only", kRoot, 1));
  const auto fallback = area_posed_object(without, true, "OBJ_room", kRoot, 1);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->from_stage, 1) << "says what was asked";
  EXPECT_FALSE(area_posed_object(without, false, "OBJ_nothing", kRoot, 1));
}

TEST(PosedObject, AnOverrideReplacesOneNodesLocalMatrix) {
  const auto file = room_file();
  const auto posed = area_posed_object(models_of(file), false, "OBJ_room", kRoot, 1);
  ASSERT_TRUE(posed);
  const std::int32_t top = *file->object_index("OBJ_top");
  const Mat4 moved = Mat4::from_translation({pbits(50), 0, 0, pbits(1)});
  const auto over = pose_object_nodes(*file, posed->pose, kRoot, NodeOverride{1, top, moved});
  ASSERT_EQ(over.size(), 3u);
  EXPECT_EQ(x_of(over[0].world), 1051.0f) << "the child follows the moved top";
  EXPECT_EQ(x_of(over[1].world), 1050.0f);
  EXPECT_EQ(over[1].local, moved);
  EXPECT_EQ(pose_object_nodes(*file, posed->pose, kRoot, NodeOverride{1, 999, moved}), posed->nodes)
      << "an override of no node changes nothing";
  EXPECT_EQ(pose_object_nodes(*file, posed->pose, kRoot, NodeOverride{0, top, moved}), posed->nodes)
      << "an absent override changes nothing";
}

TEST(PosedObject, HierarchiesAreFollowedSixtyFourLevels) {
  // 66 nodes each at (1, 0, 0) from its parent: the leaf reaches 64 ancestors, the 64th
  // hangs at the root, and the one above it is never looked at.
  QrsBuilder q;
  q.object("_");
  const std::int32_t clip = q.object("OBJ_chain");
  std::vector<std::int32_t> nodes;
  for (int k = 0; k < 66; ++k) nodes.push_back(q.object("OBJ_n" + std::to_string(k)));
  for (int k = 0; k < 66; ++k) test::object_chunk(q, nodes[std::size_t(k)], k ? nodes[std::size_t(k - 1)] : 0, 0);
  AnimBuilder anim(clip, 1);
  anim.frame(0);
  for (int k = 65; k >= 0; --k) test::at(anim, nodes[std::size_t(k)], {1, 0, 0});
  q.anim(anim);
  const auto file = test::parse_qrs(q);
  const auto posed = area_posed_object(models_of(file), false, "OBJ_chain", kRoot, 1);
  ASSERT_TRUE(posed);
  ASSERT_EQ(posed->nodes.size(), 66u);
  EXPECT_EQ(x_of(posed->nodes.front().world), 1065.0f);
  EXPECT_EQ(x_of(posed->nodes.back().world), 1001.0f);
}

}  // namespace
}  // namespace tovel::area

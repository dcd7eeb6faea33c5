// The point queries of dungeon model files built in code.
#include "tovel/world/dungeon/models.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"

namespace tovel::dungeon {
namespace {

std::uint32_t pbits(float v) { return std::bit_cast<std::uint32_t>(v); }

desktop::QrsFileRef marker_file(bool with_dummy) {
  test::QrsBuilder q;
  q.object("_");
  const std::int32_t id = q.object("DMY_marker01");
  if (with_dummy) q.chunk(0x1300, test::words({std::uint32_t(id), pbits(100.0f), pbits(200.0f), pbits(5.0f)}));
  return test::parse_qrs(q);
}

TEST(DungeonPoints, MarkerOneIsItsDummyMovedByTheOffset) {
  const auto file = marker_file(true);
  EXPECT_EQ(marker01_point(file.get(), {10.0f, -20.0f}),
            (ps2f::Vec4{pbits(110.0f), pbits(180.0f), pbits(5.0f), pbits(2.0f)}));
  EXPECT_FALSE(marker01_point(nullptr, {0, 0}));
  EXPECT_FALSE(marker01_point(marker_file(false).get(), {0, 0})) << "no dummy record";
  test::QrsBuilder q;
  q.object("_");
  EXPECT_FALSE(marker01_point(test::parse_qrs(q).get(), {0, 0})) << "no such object";
}

// "OBJ_stageroom" with a node "OBJ_user_point" at (7, 8, 9); `named` false names it
// "OBJ_user_point2" instead, which is not the node.
desktop::QrsFileRef stage_file(bool named) {
  test::QrsBuilder q;
  q.object("_");
  const std::int32_t clip = q.object("OBJ_stageroom");
  const std::int32_t point = q.object(named ? "OBJ_user_point" : "OBJ_user_point2");
  test::AnimBuilder a(clip, 1);
  a.frame(0);
  test::at(a, point, {7, 8, 9});
  q.anim(a);
  return test::parse_qrs(q);
}

TEST(DungeonPoints, TheUserPointComesFromTheStageModelFirst) {
  const ps2f::Vec4 at{pbits(7), pbits(8), pbits(9), pbits(1)};
  AreaModels main_only;
  main_only.model.file = stage_file(true);
  EXPECT_EQ(user_point(main_only, "OBJ_stageroom"), at) << "the main model without a stage";
  AreaModels staged;
  staged.model.file = stage_file(false);
  staged.stage_model = ModelFile{stage_file(true), {}, {}};
  EXPECT_EQ(user_point(staged, "OBJ_stageroom"), at);
  staged.stage_model->file = stage_file(false);
  EXPECT_FALSE(user_point(staged, "OBJ_stageroom")) << "a longer name is not the point";
  EXPECT_FALSE(user_point(staged, "OBJ_missing"));
}

}  // namespace
}  // namespace tovel::dungeon

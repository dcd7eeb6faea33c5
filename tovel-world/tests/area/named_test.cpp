// Named objects and instances of model files built in code: the placement walk with its
// skips, stored positions and missing names, the lone instance of a named object's model,
// the posed node that carries a target's model, and a movement's length.
#include "tovel/world/area/named.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/pose.h"

namespace tovel::area::named_tests {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;
using test::QrsBuilder;

std::uint32_t pbits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct Parts {
  desktop::QrsFileRef file;
  std::int32_t drawn = 0, bare = 0, alias = 0, mesh = 0;
};

// "OBJ_drawn" carries a square mesh and is the clump "CMP_drawn"'s one member;
// "OBJ_bare" has no model; "OBJ_alias" stands for "OBJ_drawn"; "DMY_at" is stored at
// (10, 20, 30) and "DMY_far" at (-5, 0, 7.5), unless the file keeps no positions.
Parts parts_file(bool positions = true) {
  QrsBuilder q;
  q.object("_");
  Parts p;
  p.drawn = q.object("OBJ_drawn");
  p.bare = q.object("OBJ_bare");
  p.alias = q.object("OBJ_alias");
  p.mesh = test::square_model(q, "MSH_drawn");
  test::object_chunk(q, p.drawn, 0, p.mesh);
  test::object_chunk(q, p.bare, 0, 0);
  test::alias_chunk(q, p.alias, p.drawn);
  test::clump_chunk(q, q.object("CMP_drawn"), {p.drawn});
  const std::int32_t at = q.object("DMY_at"), far = q.object("DMY_far");
  if (positions) {
    q.chunk(0x1300, test::words({std::uint32_t(at), pbits(10), pbits(20), pbits(30)}));
    q.chunk(0x1300, test::words({std::uint32_t(far), pbits(-5), 0, pbits(7.5f)}));
  }
  p.file = test::parse_qrs(q);
  return p;
}

Mat4 moved_to(float x, float y, float z) { return Mat4::from_translation({pbits(x), pbits(y), pbits(z), ps2f::kOne}); }

TEST(PlaceNamedObject, WalksSkipsPlacesAndEnds) {
  const Parts p = parts_file();
  const std::vector<std::uint32_t> drawn_parts = chara::object_part_ids(*p.file, "CMP_drawn");
  ASSERT_FALSE(drawn_parts.empty());
  const std::vector<NamedPlacement> entries{
      {.flags = 0, .at = "DMY_at", .object = std::nullopt},  // no name record
      {.flags = 1, .at = std::nullopt, .object = "CMP_drawn"},  // needs the condition
      {.flags = 2, .at = std::nullopt, .object = "CMP_drawn"},  // bit 1 is no condition
      {.flags = 0, .at = "DMY_at", .object = "CMP_drawn"},
      {.flags = 0, .at = "DMY_far", .object = "OBJ_nothing"},  // draws no parts
  };
  struct Case {
    const char* name;
    bool condition;
    std::vector<PlacementStep> steps;
  } kCases[] = {
      {"condition clear",
       false,
       {PlacementSkip{}, PlacementSkip{}, PlacedObject{Mat4::identity(), drawn_parts},
        PlacedObject{moved_to(10, 20, 30), drawn_parts}, PlacedObject{moved_to(-5, 0, 7.5f), {}}, PlacementEnd{},
        PlacementEnd{}}},
      {"condition set",
       true,
       {PlacementSkip{}, PlacedObject{Mat4::identity(), drawn_parts}, PlacedObject{Mat4::identity(), drawn_parts},
        PlacedObject{moved_to(10, 20, 30), drawn_parts}, PlacedObject{moved_to(-5, 0, 7.5f), {}}, PlacementEnd{}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlacementWalk walk{p.file.get(), entries, c.condition};
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const auto step = place_named_object(walk);
      ASSERT_TRUE(step) << i << ": " << step.error();
      EXPECT_EQ(*step, c.steps[i]) << i;
    }
  }
}

TEST(PlaceNamedObject, APositionItCannotFindEndsTheStepWithItsName) {
  struct Case {
    const char* name;
    bool positions;
    const char* at;
  } kCases[] = {
      {"an object the file lacks", true, "DMY_gone"},
      {"an object without a stored position", true, "OBJ_drawn"},
      {"a file that stores no positions", false, "DMY_at"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parts p = parts_file(c.positions);
    const std::vector<NamedPlacement> entries{{.flags = 0, .at = c.at, .object = "CMP_drawn"},
                                              {.flags = 0, .at = std::nullopt, .object = "CMP_drawn"}};
    PlacementWalk walk{p.file.get(), entries, false};
    const auto failed = place_named_object(walk);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), c.at);
    // The walk stands past the failed entry.
    const auto next = place_named_object(walk);
    ASSERT_TRUE(next) << next.error();
    EXPECT_TRUE(std::holds_alternative<PlacedObject>(*next));
  }
}

TEST(NamedModelInstance, BuildsTheObjectsModelHungFromNothingOrNone) {
  const Parts p = parts_file();
  const auto drawn = named_model_instance(*p.file, "OBJ_drawn");
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->file, p.file.get());
  EXPECT_EQ(drawn->model, p.file->objects.models.at(p.drawn));
  EXPECT_EQ(drawn->parent, -1);
  EXPECT_EQ(drawn->bound, 0x7F7FFFFFu);
  EXPECT_EQ(drawn->matrix, Mat4::identity());
  // An alias is followed to the object it stands for.
  EXPECT_EQ(named_model_instance(*p.file, "OBJ_alias"), drawn);
  for (const char* missing : {"OBJ_unknown", "OBJ_bare", "DMY_at", ""}) {
    SCOPED_TRACE(missing);
    EXPECT_FALSE(named_model_instance(*p.file, missing));
  }
}

TEST(PosedNodeInstance, TheNodeCarryingTheTargetsModelGetsTheInstance) {
  const test::Figure f = test::figure();
  const auto pose = chara::Pose::make(*f.file, "ANM_pose");
  ASSERT_TRUE(pose);
  const Mat4 root = moved_to(1000, 0, 0);
  const std::int32_t hand_model = f.file->objects.models.at(f.hand);
  const std::int32_t hip_model = f.file->objects.models.at(f.hip);
  ASSERT_NE(hand_model, hip_model);

  NodeTarget target{.model = hand_model, .instance = NamedInstance{.model = 99}};
  posed_node_instance(target, *f.file, *pose, root);
  ASSERT_TRUE(target.instance);
  EXPECT_EQ(target.instance->model, hand_model);
  EXPECT_EQ(target.instance->file, f.file.get());
  EXPECT_EQ(target.instance->parent, -1);
  // The hand hangs at (0, 50, 0) under the hip at (100, 0, 0).
  EXPECT_EQ(target.instance->matrix[3], (Vec4{pbits(1100), pbits(50), 0, ps2f::kOne}));

  NodeTarget hip{.model = hip_model};
  posed_node_instance(hip, *f.file, *pose, root);
  ASSERT_TRUE(hip.instance);
  EXPECT_EQ(hip.instance->matrix[3], (Vec4{pbits(1100), 0, 0, ps2f::kOne}));

  // No node carries the model: an earlier instance stays.
  const NamedInstance kept{.model = 99, .matrix = moved_to(1, 2, 3)};
  NodeTarget none{.model = 99, .instance = kept};
  posed_node_instance(none, *f.file, *pose, root);
  EXPECT_EQ(none.instance, kept);
}

TEST(MovementLength, IsTheRootOfTheXyzSquares) {
  struct Case {
    Vec4 movement;
    float length;
  } kCases[] = {
      {{pbits(3), pbits(4), 0, 0}, 5},
      {{pbits(-3), 0, pbits(-4), ps2f::kOne}, 5},  // w is no part of the movement
      {{0, 0, 0, 0}, 0},
      {{pbits(1), pbits(2), pbits(2), 0}, 3},
  };
  for (const Case& c : kCases)
    for (std::uint8_t sel : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << c.length << " with root " << int(sel));
      EXPECT_EQ(std::bit_cast<float>(movement_length(sel, c.movement)), c.length);
    }
}

}  // namespace
}  // namespace tovel::area::named_tests

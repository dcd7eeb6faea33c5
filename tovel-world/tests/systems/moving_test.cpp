// The moving object over a model file built in code: its pose one step into the clip (or
// on from a saved time), the marker it carries, its node's place and its hit meshes put on
// the animated nodes.
#include "tovel/world/systems/moving.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems::moving_tests {
namespace {

// Vectors here hold floats as bit patterns, so expected coordinates pass through this and are
// compared exactly, with no tolerance.
constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

struct Model {
  std::shared_ptr<desktop::QrsFile> file;
  std::int32_t body = 0, marker = 0;

  explicit Model(bool with_marker = true) {
    test::QrsBuilder q;
    q.object("_");
    const std::int32_t clip = q.object("ANM_cart");
    body = q.object("OBJ_cart");
    if (with_marker) marker = q.object("DMY_marker01");
    test::AnimBuilder a(clip, 10);
    a.frame(0);
    test::at(a, body, {100, 0, 0});
    q.anim(a);
    file = std::make_shared<desktop::QrsFile>(*test::parse_qrs(q));
    // The marker gets its place in the parsed file, not in the clip. Its (5, 6, 7) can so be told
    // apart from the 100 along x that the clip gives the cart.
    if (with_marker) file->objects.dummies[marker].position = {5, 6, 7};
  }
  // A fresh start: the flag for going on from a saved time is off, and the two area numbers after
  // it agree.
  MovingBuild context() const { return {false, 0, 0, file, 0}; }
};

TEST(MovingObject, BuildsItsPoseAndMarker) {
  const Model m;
  struct Case {
    const char* name;
    MovingParams params;
    MovingBuild context;
    // One step adds 256, so a fresh clip stands at 256 and one saved at 768 goes on to 1024. The
    // saved time counts when the two area numbers agree; with 4 and 5 the clip starts over at 256.
    std::optional<std::uint32_t> time;  // none: no pose
    // Empty when the build must succeed, otherwise the exact error text. Mode 2 builds although
    // its clip is absent from the file, while mode 0 fails with the clip's name.
    const char* error;
  } kCases[] = {
      {"a clip", {0, 0, "ANM_cart", "OBJ_cart", 3}, m.context(), 256u, ""},
      {"mode 2 without a pose", {2, 0, "ANM_none", "OBJ_cart", 3}, m.context(), std::nullopt, ""},
      {"resumed", {1, 768, "ANM_cart", "OBJ_cart", 3}, {true, 4, 4, m.file, 0}, 1024u, ""},
      {"not resumed across areas", {1, 768, "ANM_cart", "OBJ_cart", 3}, {true, 4, 5, m.file, 0}, 256u, ""},
      {"a missing clip", {0, 0, "ANM_none", "OBJ_cart", 3}, m.context(), std::nullopt, "ANM_none"},
      {"no marker", {0, 0, "ANM_cart", "OBJ_cart", 3}, {false, 0, 0, Model(false).file, 0}, std::nullopt,
       "se1_6: DMY_marker01"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto built = moving_object_build(c.params, c.context);
    if (*c.error) {
      ASSERT_FALSE(built);
      EXPECT_EQ(built.error(), c.error);
      continue;
    }
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(built->pose.has_value(), c.time.has_value());
    if (built->pose) {
      EXPECT_EQ(built->pose->time, *c.time);
    }
    // The marker is still at the file's own position after the build; the cart's 100 is not added
    // to it yet.
    EXPECT_EQ(built->marker, (ps2f::Vec4{f32(5), f32(6), f32(7), ps2f::kOne}));
    EXPECT_EQ(built->found, 1);
    EXPECT_EQ(built->value, 3);
  }
}

TEST(MovingObject, ItsNodeIsWhereThePosePutsIt) {
  const Model m;
  const MovingParams moving{0, 0, "ANM_cart", "OBJ_cart", 0};
  const MovingParams still{2, 0, "", "OBJ_cart", 0};
  // An unknown object does not fail the build, unlike an unknown clip. Its node falls back to the
  // origin, as does that of an object without a pose.
  const MovingParams lost{0, 0, "ANM_cart", "OBJ_lost", 0};
  const ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  EXPECT_EQ(node_world_position(*moving_object_build(moving, m.context())),
            (ps2f::Vec4{f32(100), 0, 0, ps2f::kOne}));
  EXPECT_EQ(node_world_position(*moving_object_build(still, m.context())), origin);
  EXPECT_EQ(node_world_position(*moving_object_build(lost, m.context())), origin);
}

TEST(MovingObject, ItsHitMeshesRideTheNodesInOrder) {
  Model m;
  m.file->objects.owners[m.body] = 40;
  const MovingParams params{0, 0, "ANM_cart", "OBJ_cart", 0};
  auto s = *moving_object_build(params, m.context());
  // The second argument is the sort key and the third the owner. With owner 40 on the cart's node,
  // the mesh of owner 41 drops out and keys 9, 2, 2 come back as 2, 2, 9, the equal ones in their
  // list order.
  s.meshes = {hit::HitMesh::make({}, 9, 40), hit::HitMesh::make({}, 2, 40), hit::HitMesh::make({}, 2, 41),
              hit::HitMesh::make({}, 2, 40)};
  s.meshes[3].placed = 7;  // tells the two equal ones apart
  const ps2f::Mat4 root = ps2f::Mat4::from_translation({f32(10), 0, 0, ps2f::kOne});
  const auto placed = place_object_hit_meshes(s, *s.pose, root, true);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].key, 2);
  EXPECT_EQ(placed[0].placed, 0u);
  EXPECT_EQ(placed[1].placed, 7u);
  EXPECT_EQ(placed[2].key, 9);
  // The root's 10 and the node's 100 add up along x.
  EXPECT_EQ(placed[0].placement[3].x, f32(110));
  EXPECT_EQ(placed[0].inverse, ps2f::Mat4::inverse_rigid(placed[0].placement));
  EXPECT_TRUE(place_object_hit_meshes(s, *s.pose, root, false).empty());

  // A node whose object has no owner places nothing.
  m.file->objects.owners.clear();
  EXPECT_TRUE(place_object_hit_meshes(s, *s.pose, root, true).empty());
}

TEST(MovingObject, AStepCarriesTheMarkerAndTheMeshes) {
  Model m;
  m.file->objects.owners[m.body] = 40;
  const MovingParams params{0, 0, "ANM_cart", "OBJ_cart", 0};
  const ParamRecord record{&params};
  BuildContext c;
  c.scene = m.file;
  auto entry = build_system({36, &record}, c);
  ASSERT_TRUE(entry) << entry.error();
  auto& stage = std::get<StageObjects>(entry->state);
  ASSERT_TRUE(stage.moving);
  stage.moving->meshes = {hit::HitMesh::make({}, 1, 40)};
  // A draw-only update places no meshes and leaves the clip's time alone, which the 512 below
  // depends on: 256 from the build and 256 from one step.
  moving_object_update(*stage.moving, UpdateMessage::kDrawOnly);
  EXPECT_TRUE(stage.moving->placed.empty());
  moving_object_update(*stage.moving, UpdateMessage::kStep);
  EXPECT_EQ(stage.moving->pose->time, 512u);
  // The step adds the node's place to the marker's: 100 + 5 along x, with 6 and 7 unchanged.
  EXPECT_EQ(stage.moving->position, (ps2f::Vec4{f32(105), f32(6), f32(7), ps2f::kOne}));
  ASSERT_EQ(stage.moving->placed.size(), 1u);

  // The build's errors end the area's systems build.
  const MovingParams missing{0, 0, "ANM_none", "OBJ_cart", 0};
  const ParamRecord bad{&missing};
  EXPECT_EQ(build_system({36, &bad}, c).error(), "ANM_none");
}

}  // namespace
}  // namespace tovel::systems::moving_tests

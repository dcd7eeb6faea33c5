// A dungeon model file's two maps, the stage rooms and the point nodes of posed rooms, on
// files built in code.
#include "tovel/world/dungeon/rooms.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/dungeon/mod.h"
#include "tovel/world/dungeon/models.h"

namespace tovel::dungeon {
namespace {


// One triangle is enough, since the tests look at mesh counts and ids and not at the shape.
test::QrsHitGroup flat_group() { return {{}, 0x10, {{{0, 0, 0, 64, 0, 0, 0, 64, 0}}}}; }

// The two maps are filled independently: parts needs an owning object and mesh data, while hits is
// keyed by the part id alone. A part can therefore be in hits without being in any list of parts.
TEST(DungeonModels, PartsWithMeshDataJoinTheirOwnerAndHitMeshesTheirPart) {
  test::QrsBuilder q;
  q.object("_");
  const std::int32_t room = q.object("OBJ_room");
  const std::int32_t lamp = q.object("OBJ_lamp");
  const std::int32_t wall = test::square_model(q, "MSH_wall");
  const std::int32_t floor = test::square_model(q, "MSH_floor");
  // This model has no mesh data, so the lamp, whose only part it is, gets no entry at all instead
  // of an empty list.
  const std::int32_t empty = q.model({"MSH_empty", 4096.0f, 0, 0, 0, {}});
  // The room names its second part first and its first part second: the list comes out
  // ascending either way.
  q.chunk(0x0100, test::words({std::uint32_t(room), 0, std::uint32_t(floor), std::uint32_t(wall)}));
  test::object_chunk(q, lamp, 0, empty);
  // The wall's mesh sits between the floor's two, so the floor's ids 1 and 3 show that grouping by
  // part keeps the file's order.
  q.hit(floor, 1, {flat_group()});
  q.hit(wall, 2, {flat_group()});
  q.hit(floor, 3, {flat_group()});
  q.hit(77, 4, {flat_group()});  // a part no object owns still keeps its meshes
  const auto made = area_models(test::parse_qrs(q), 2);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->parts.size(), 1u) << "a part without mesh data joins no list";
  const std::vector<std::uint32_t> parts{std::uint32_t(wall), std::uint32_t(floor)};
  EXPECT_EQ(made->parts.at(std::uint32_t(room)), parts);
  ASSERT_EQ(made->hits.at(std::uint32_t(floor)).size(), 2u);
  EXPECT_EQ(made->hits.at(std::uint32_t(floor))[0].second_id, 1) << "file order within a part";
  EXPECT_EQ(made->hits.at(std::uint32_t(floor))[1].second_id, 3);
  EXPECT_EQ(made->hits.at(std::uint32_t(wall)).size(), 1u);
  EXPECT_EQ(made->hits.at(77u).size(), 1u);
  ASSERT_TRUE(made->file);

  // Two words are too few for a hit chunk, and the whole call fails instead of returning the maps
  // made so far. Only the start of the message is compared, so the offset in it is free to change.
  test::QrsBuilder broken;
  broken.chunk(hit::kHitChunk, test::words({1, 2}));
  const auto failed = area_models(test::parse_qrs(broken), 0);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Hit chunk runs past the end at 0x")) << failed.error();
}

// Within this table the exit value matters for kind 25: 23 and 25 pick different objects and 24
// gives none. Kind 26 is the one with a turn, and kinds without a stage object return no value.
TEST(DungeonRooms, StageRecordsMapToTheirObjectLightAndYaw) {
  struct Case {
    std::int32_t kind;
    std::uint32_t exit_value;
    std::optional<std::string_view> object;
    std::string_view light;
    std::uint32_t yaw;
  } kCases[] = {
      {25, 23, "ANM_se1_3_1a", "LGT_se1_3lig1", 0}, {25, 25, "ANM_se1_4_1a", "LGT_se1_3lig1", 0},
      {25, 24, std::nullopt, "", 0},                {26, 0, "ANM_se1_7sh2a", "", chara::kPi},
      {27, 0, std::nullopt, "", 0},                 {28, 0, "ANM_se1_4_1a", "LGT_se1_3lig1", 0},
      {33, 0, "ANM_se4_6_1a", "LGT_se4_6lig1", 0},  {34, 0, std::nullopt, "", 0},
      {35, 0, "ANM_se3_5_2a", "", 0},               {24, 0, std::nullopt, "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    const auto stage = stage_room(c.kind, c.exit_value);
    // This has to stop the test on a mismatch, because the lines below read both optionals. After
    // it, an empty stage means that the case expected none.
    ASSERT_EQ(stage.has_value(), c.object.has_value());
    if (!stage) continue;
    EXPECT_EQ(stage->object, *c.object);
    EXPECT_EQ(stage->light, c.light);
    EXPECT_EQ(stage->yaw, c.yaw);
  }
}

// A clip `name` whose nodes stand at the given offsets from the object's origin.
void posed_clip(test::QrsBuilder& q, std::string_view name,
                std::initializer_list<std::pair<std::string_view, std::array<float, 3>>> nodes) {
  // Nodes are added in the order of the list, which is the order the point tests expect back.
  const std::int32_t clip = q.object(name);
  test::AnimBuilder a(clip, 1);
  a.frame(0);
  for (const auto& [node, at] : nodes) test::at(a, q.object(node), at);
  q.anim(a);
}

// The models and floors are kept together because room_points needs both: the floor names the
// room's model and the models hold its clip.
struct Rooms {
  AreaModels models;
  std::vector<DungeonFloor> floors = std::vector<DungeonFloor>(1);
};

// Each slot sets up one outcome: 0 has both prefixes, 1 only P, 2 neither, 3 no model name, 4 a
// name the file lacks, and 5 repeats slot 0's model turned by half a circle.
Rooms rooms(bool with_stage) {
  Rooms r;
  test::QrsBuilder main;
  main.object("_");
  // The Q node stands between two P nodes, so neither taking the first match nor taking the last
  // would pick it by chance.
  posed_clip(main, "OBJ_both", {{"PT_entry", {10, 0, 0}}, {"QP_first", {0, 20, 0}}, {"PT_second", {30, 0, 0}}});
  posed_clip(main, "OBJ_ponly", {{"PT_a", {5, 0, 0}}, {"XX_other", {0, 5, 0}}, {"PT_b", {0, 0, 7}}});
  posed_clip(main, "OBJ_none", {{"XX_other2", {1, 1, 1}}});
  r.models.model.file = test::parse_qrs(main);
  if (with_stage) {
    test::QrsBuilder stage;
    stage.object("_");
    // The stage object's node lies on x and the main model's Q node on y, so the result shows
    // which file was posed.
    posed_clip(stage, "ANM_se1_7sh2a", {{"QP_stage", {10, 0, 0}}});
    r.models.stage_model = ModelFile{test::parse_qrs(stage), {}, {}};
  }
  auto put = [&](std::uint64_t slot, const char* model, float x, float y, std::uint32_t yaw) {
    DungeonRoom& room = r.floors[0].rooms[slot];
    room.set = 1;
    // A null model leaves the room's model unset, which is a different case from a name that is
    // not in the file.
    if (model != nullptr) room.model = model;
    room.centre = {x, y};
    room.yaw = yaw;
  };
  put(0, "OBJ_both", 1000, 2000, 0);
  put(1, "OBJ_ponly", 0, 0, 0);
  put(2, "OBJ_none", 0, 0, 0);
  put(3, nullptr, 500, 500, 0);
  put(4, "OBJ_missing", 0, 0, 0);
  put(5, "OBJ_both", 0, 0, yaw_of_rotation(2));
  return r;
}

std::array<float, 3> xyz(const ps2f::Vec4& v) {
  return {std::bit_cast<float>(v.x), std::bit_cast<float>(v.y), std::bit_cast<float>(v.z)};
}

// The position is compared with a tolerance because a turn by a float pi leaves small remainders.
// The fourth lane must be exactly one.
void expect_near(const ps2f::Vec4& got, std::array<float, 3> want) {
  const auto g = xyz(got);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(g[k], want[k], 1e-3f) << "lane " << k;
  EXPECT_EQ(got.w, ps2f::kOne);
}

// A point is the node's offset, turned by the room's yaw and added to its centre. Slot 0 gives
// (1000, 2000) + (0, 20) = (1000, 2020); slot 5 turns (0, 20) by pi and gives (0, -20).
TEST(DungeonRooms, PointsArePrefixQNodesElsePrefixPNodesWhereTheRoomStands) {
  const Rooms r = rooms(false);
  const PointPrefixes prefixes{"PT_", "QP_"};
  const auto both = room_points(r.models, r.floors, 0, 0, std::nullopt, 0, prefixes);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 1u) << "prefix Q wins over P";
  expect_near((*both)[0], {1000, 2020, 0});

  const auto ponly = room_points(r.models, r.floors, 0, 1, std::nullopt, 0, prefixes);
  ASSERT_TRUE(ponly);
  ASSERT_EQ(ponly->size(), 2u) << "no Q node: the P nodes, in node order";
  expect_near((*ponly)[0], {5, 0, 0});
  expect_near((*ponly)[1], {0, 0, 7});

  const auto turned = room_points(r.models, r.floors, 0, 5, std::nullopt, 0, prefixes);
  ASSERT_TRUE(turned);
  ASSERT_EQ(turned->size(), 1u);
  expect_near((*turned)[0], {0, -20, 0});

  // An empty list and no value mean different things. A room with a model name gives a list, even
  // when the file lacks that model or no node matches; no model, floor or slot gives no value.
  EXPECT_EQ(room_points(r.models, r.floors, 0, 2, std::nullopt, 0, prefixes), std::vector<ps2f::Vec4>{});
  EXPECT_EQ(room_points(r.models, r.floors, 0, 4, std::nullopt, 0, prefixes), std::vector<ps2f::Vec4>{})
      << "a model the file does not hold poses nothing";
  EXPECT_FALSE(room_points(r.models, r.floors, 0, 3, std::nullopt, 0, prefixes)) << "a room without a model";
  EXPECT_FALSE(room_points(r.models, r.floors, 1, 0, std::nullopt, 0, prefixes)) << "past the floors";
  EXPECT_FALSE(room_points(r.models, r.floors, 0, 15, std::nullopt, 0, prefixes)) << "past the slots";
}

// Kind 26 replaces the room's own model with the stage object but keeps its centre. The node at
// (10, 0) turned by pi becomes (-10, 0), so the point is (1000 - 10, 2000).
TEST(DungeonRooms, AStageRoomPosesTheStageObjectTurnedByItsYaw) {
  const PointPrefixes prefixes{"PT_", "QP_"};
  const Rooms staged = rooms(true);
  const auto stage = room_points(staged.models, staged.floors, 0, 0, 26, 0, prefixes);
  ASSERT_TRUE(stage);
  ASSERT_EQ(stage->size(), 1u);
  expect_near((*stage)[0], {990, 2000, 0});  // turned by pi about the room centre

  // The main model still holds slot 0's object here, but a stage kind does not fall back to it.
  // The temporary from rooms(false) lives until the end of the whole expression, so passing its
  // models is valid.
  EXPECT_FALSE(room_points(rooms(false).models, staged.floors, 0, 0, 26, 0, prefixes))
      << "a stage room without a stage model";
  // stage_room has no object for kind 27, so the room's own model is used although a stage model
  // is loaded, and the answer is the same as without one.
  const auto ordinary = room_points(staged.models, staged.floors, 0, 0, 27, 0, prefixes);
  ASSERT_TRUE(ordinary) << "kind 27 is an ordinary room";
  expect_near((*ordinary)[0], {1000, 2020, 0});
}

}  // namespace
}  // namespace tovel::dungeon

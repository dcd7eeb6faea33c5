// The point queries of dungeon model files built in code.
#include "tovel/world/dungeon/models.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/battle.h"
#include "tovel/world/dungeon/pieces.h"
#include "tovel/world/dungeon/rooms.h"

namespace tovel::dungeon {
namespace {

// Chunk words and Vec4 lanes both hold floats as their bit patterns, so expected values need the
// same form.
std::uint32_t models_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The object is made in both cases and only its 0x1300 record depends on with_dummy. That
// separates a marker without a position from a marker that does not exist.
desktop::QrsFileRef marker_file(bool with_dummy) {
  test::QrsBuilder q;
  q.object("_");
  const std::int32_t id = q.object("DMY_marker01");
  if (with_dummy) q.chunk(0x1300, test::words({std::uint32_t(id), models_bits(100.0f), models_bits(200.0f), models_bits(5.0f)}));
  return test::parse_qrs(q);
}

// The offset is added to x and y only: 100 + 10 = 110, 200 - 20 = 180, and z stays 5. The fourth
// lane comes out as 2, not the 1 that other points carry.
TEST(DungeonPoints, MarkerOneIsItsDummyMovedByTheOffset) {
  const auto file = marker_file(true);
  EXPECT_EQ(marker01_point(file.get(), {10.0f, -20.0f}),
            (ps2f::Vec4{models_bits(110.0f), models_bits(180.0f), models_bits(5.0f), models_bits(2.0f)}));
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
  // The node gets its position from the single frame of this clip, so user_point has to pose the
  // clip to find it.
  test::AnimBuilder a(clip, 1);
  a.frame(0);
  test::at(a, point, {7, 8, 9});
  q.anim(a);
  return test::parse_qrs(q);
}

// In the staged case only the stage file has the exact node name, so the point can only have come
// from there. After the swap neither file has it, and the lookup gives no value.
TEST(DungeonPoints, TheUserPointComesFromTheStageModelFirst) {
  const ps2f::Vec4 at{models_bits(7), models_bits(8), models_bits(9), models_bits(1)};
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

// A room model with a part, a marker with its dummy record, a room point and a placement
// node: every lookup a dungeon makes of it.
std::vector<std::uint8_t> room_model_bytes() {
  // This is returned as bytes and not as a parsed file, because the damage test below alters
  // copies of it before parsing.
  test::QrsBuilder q;
  q.object("_");
  const std::int32_t clip = q.object("OBJ_room");
  const std::int32_t mesh = test::square_model(q, "MSH_floor");
  test::object_chunk(q, clip, -1, mesh);
  const std::int32_t marker = q.object("DMY_marker01");
  q.chunk(0x1300, test::words({std::uint32_t(marker), models_bits(1.0f), models_bits(2.0f), models_bits(3.0f)}));
  test::AnimBuilder a(clip, 1);
  a.frame(0);
  test::at(a, marker, {10, 20, 0});
  test::at(a, q.object("QPT_1"), {100, 0, 0});
  test::at(a, q.object("OBJ_0pr4"), {5, 6, 7});
  q.anim(a);
  return q.build();
}

// The number of lookups that found something.
std::size_t look_up_everything(const desktop::QrsFileRef& file) {
  // The area built here is just complete enough for each lookup to have something to work on: one
  // floor, one room with a model, and an order that also names slot 1, which has none.
  auto model = area_models(file, 1);
  if (!model) return 0;  // the reader's error is the answer
  auto models = std::make_shared<AreaModels>();
  models->model = std::move(*model);
  DungeonArea area;
  area.models = models;
  area.points = {"PPT_", "QPT_"};
  area.floors.resize(1);
  DungeonRoom& room = area.floors[0].rooms[0];
  room.model = "OBJ_room";
  room.marker_flags = std::vector<std::uint8_t>{1, 1};
  area.floors[0].room_order = {0, 1};
  // Only the first two patterns name nodes of the room model; the rest match nothing in it. Both
  // marker flags are set, so both slots count as markers as well as gates.
  static constexpr std::array<GimmickPattern, 8> kSlots = {
      GimmickPattern{"DMY_marker01"}, {"QPT_1"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}};
  std::size_t found = gate_points(area, kSlots).size() + room_markers(*models, kSlots, room).size();
  // Optional results add 0 or 1, while the list lookups add their sizes. A change in how many
  // points a lookup returns therefore changes the total.
  found += nearest_room_point(area, 0, 0, {}).has_value() + marker01_point(file.get(), {1, 2}).has_value();
  found += user_point(*models, "OBJ_room").has_value();
  area.special_object = area::area_posed_object(*models, false, "OBJ_room", ps2f::Mat4::identity(), 1);
  return found + placement_points(area, 0, false).size();
}

TEST(DungeonModels, DamagedRoomModelsGiveTheReadersErrorOrEmptyLookups) {
  EXPECT_EQ(look_up_everything(test::parse_qrs([] {
              test::QrsBuilder q;
              q.object("_");
              return q;
            }())),
            0u)
      << "a file without the room";
  const std::vector<std::uint8_t> seed = room_model_bytes();
  {
    // The undamaged file must reach all of its lookups first: 2 + 2 + 1 + 1 + 0 + 1 = 7. Without
    // this check the damaged rounds could pass on a seed that never exercised them.
    auto whole = desktop::QrsFile::parse("room", seed);
    ASSERT_TRUE(whole) << whole.error().display();
    // Two gates, two markers, the room point, the dummy and one placement; no user point.
    EXPECT_EQ(look_up_everything(*whole), 7u);
  }
  // A fixed start value makes each run damage the same bytes, so a failing round can be repeated.
  // The low eight bits are dropped because they repeat with short periods in a generator of this
  // kind.
  std::uint32_t state = 977;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  std::size_t parsed = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> bytes = seed;
    const int flips = 1 + static_cast<int>(next() % 4);
    for (int k = 0; k < flips; ++k) {
      const std::size_t at = next() % bytes.size();
      // About a third of the changes write 0xFF, which turns counts and offsets into extreme
      // values; the others flip a single bit.
      bytes[at] = static_cast<std::uint8_t>(next() % 3 == 0 ? 0xFF : bytes[at] ^ (1u << (next() % 8)));
    }
    // About one round in five also cuts the file. The new size is a remainder of the old one, so
    // it is always shorter and can be zero.
    if (next() % 5 == 0) bytes.resize(next() % bytes.size());
    auto file = desktop::QrsFile::parse("room", std::move(bytes));
    if (!file) continue;
    ++parsed;
    // The result is ignored, since damage may leave any number of lookups working. The round
    // passes if the calls return.
    look_up_everything(*file);
  }
  // If the parser refused all the damaged files, the loop would never reach the lookups and would
  // still pass without this.
  EXPECT_GT(parsed, 0u);
}

}  // namespace
}  // namespace tovel::dungeon

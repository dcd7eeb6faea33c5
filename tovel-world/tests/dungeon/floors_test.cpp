// Floors made from a layout, the entry points of their rooms, the cells under a point and
// the used-door list of the save image.
#include "tovel/world/dungeon/floors.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "body_fixture.h"
#include "tovel/data/dungeon/random.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/cells.h"

namespace tovel::dungeon {
namespace {

// Angles as float bits: pi, half pi and minus half pi. Yaws and facings are compared as bits, so
// the exact patterns matter.
constexpr std::uint32_t kPi = 0x40490FDBu, kQuarter = 0x3FC90FDBu, kQuarterBack = 0xBFC90FDBu;

// A main model whose "OBJ_hall" has its entry node "OBJ_0ppp" 100 units along x.
DungeonArea hall_area() {
  // The model file is built in memory: the builder returns each object's index, the animation of
  // the hall places the entry node in its single frame, and parse_qrs turns the result into the
  // file the area reads.
  test::QrsBuilder q;
  q.object("_");
  const std::int32_t hall = q.object("OBJ_hall");
  const std::int32_t entry = q.object("OBJ_0ppp");
  test::AnimBuilder a(hall, 1);
  a.frame(0);
  test::at(a, entry, {100, 0, 0});
  q.anim(a);
  auto models = std::make_shared<AreaModels>();
  models->model.file = test::parse_qrs(q);
  DungeonArea area;
  area.models = models;
  area.field_type = 4;
  return area;
}

// The node lies 100 units along x from the hall, so around this centre it lands at x 1600 unturned
// and at 1400 after a half turn.
DungeonRoom hall(std::uint32_t yaw) {
  DungeonRoom r;
  r.model = "OBJ_hall";
  r.centre = {1500, 3000};
  r.yaw = yaw;
  r.set = 1;
  return r;
}

// The facing is the yaw plus pi, wrapped: half pi becomes minus half pi, and pi becomes 0. The
// last row, a yaw of 0.5, is no quarter turn, so no facing is chosen for it.
TEST(DungeonFloors, EntriesFaceAwayFromTheRoomsTurn) {
  struct Case {
    std::uint32_t yaw;
    std::uint32_t facing;
  } kCases[] = {{0, kPi}, {kQuarter, kQuarterBack}, {kPi, 0}, {kQuarterBack, kQuarter}, {0x3F000000u, ps2f::kOne}};
  const DungeonArea area = hall_area();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.yaw);
    DungeonFloor floor;
    // Both flags in one call fill both entries from the same node, which is why they must come out
    // equal.
    room_entry_point(area, floor, hall(c.yaw), kFirstRoomFlag | kExitRoomFlag, 0, 0);
    EXPECT_EQ(floor.start_entry.w, c.facing) << "an odd yaw keeps the node's own fourth value";
    EXPECT_EQ(floor.exit_entry, floor.start_entry);
  }
  DungeonFloor floor;
  room_entry_point(area, floor, hall(0), kFirstRoomFlag, 0, 0);
  EXPECT_NEAR(std::bit_cast<float>(floor.start_entry.x), 1600.0f, 1e-3f) << "the node, placed with the room";
  EXPECT_EQ(floor.exit_entry, ps2f::Vec4{}) << "only the bits asked";
  DungeonRoom bare = hall(0);
  // Without a model there is no node to look up, and the entries keep their zeros.
  bare.model.reset();
  DungeonFloor none;
  room_entry_point(area, none, bare, kFirstRoomFlag | kExitRoomFlag, 0, 0);
  EXPECT_EQ(none.start_entry, ps2f::Vec4{});
  EXPECT_EQ(none.exit_entry, ps2f::Vec4{});
}

TEST(DungeonFloors, ASingleFloorStartsAtTheRoomCentre) {
  // The first row is the one that gets the turn. Each later row changes one thing, the field type,
  // the slot or the room, and falls back to a fourth value of one.
  struct Case {
    const char* what;
    std::uint32_t field_type;
    std::int32_t slot;
    std::uint64_t floor, room;
    std::uint32_t facing;
  } kCases[] = {
      {"field type 4, slot 0, room 0 of floor 0: the turn", 4, 0, 0, 0, kPi},
      {"a field type whose exit flag is set", 3, 0, 0, 0, ps2f::kOne},
      {"past the field types", 11, 0, 0, 0, ps2f::kOne},
      {"a nonzero slot", 4, 1, 0, 0, ps2f::kOne},
      {"a later room", 4, 0, 0, 2, ps2f::kOne},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DungeonArea area = hall_area();
    // Switches to the short form, which takes the room centre itself: x stays 1500 instead of the
    // node's 1600.
    area.single_floor = true;
    area.field_type = c.field_type;
    area.slot = c.slot;
    DungeonRoom room = hall(0);
    room.model.reset();  // the short form needs no model
    DungeonFloor floor;
    room_entry_point(area, floor, room, kFirstRoomFlag, c.floor, c.room);
    EXPECT_EQ(floor.start_entry, (ps2f::Vec4{float_bits(1500), float_bits(3000), 0, c.facing}));
  }
}

TEST(DungeonFloors, LayoutFloorsKeepTheirCellsRoomsAndOrder) {
  LayoutFloor from;
  GridRoom g{10, 10, 0, {}, {}};
  (void)from.grid.stamp(g, 3);
  from.start_room = 3;
  // A missing exit is optional in the layout but a plain number in the floor, so it has to become
  // kNoRoom.
  from.exit_room = std::nullopt;
  LayoutPiece made;
  made.room = 3;
  made.model = "OBJ_hall";
  // Rotation counts quarter turns: 2 gives a yaw of pi.
  made.rotation = 2;
  made.centre = {1500, 3000};
  made.kind = 1;
  made.flags = kFirstRoomFlag;
  made.markers = {{0, 1, true}, {0, 1, false}, {2, 4, true}};
  // Still carries the first-room flag, but having no model it makes no room and so cannot
  // overwrite the start entry.
  LayoutPiece unmodelled = made;
  unmodelled.room = 4;
  unmodelled.model.reset();
  LayoutPiece far = made;
  far.room = 15;
  // No flags, so the start entry stays the one made for room 3 although this piece comes later.
  far.flags = 0;
  from.pieces = {made, unmodelled, far};
  const DungeonArea area = hall_area();
  const std::vector<DungeonFloor> floors = layout_to_floors(area, std::span(&from, 1));
  ASSERT_EQ(floors.size(), 1u);
  const DungeonFloor& f = floors[0];
  EXPECT_EQ(f.cells[10 * 80 + 10].room, 3);
  EXPECT_EQ(f.start_room, 3u);
  EXPECT_EQ(f.exit_room, kNoRoom);
  EXPECT_EQ(f.room_order, (std::vector<std::uint64_t>{3, 15})) << "a piece without a model makes no room";
  const DungeonRoom& r = f.rooms[3];
  EXPECT_EQ(r.set, 1);
  EXPECT_EQ(r.model, "OBJ_hall");
  EXPECT_EQ(r.yaw, kPi);
  EXPECT_EQ(r.kind, 1);
  // One byte for each marker, in order, taken from its last value: true, false, true become 1, 0,
  // 1.
  EXPECT_EQ(r.marker_flags, (std::vector<std::uint8_t>{1, 0, 1}));
  EXPECT_EQ(f.rooms[4].set, 0);
  EXPECT_EQ(f.start_entry.w, 0u) << "yaw pi faces 0";
  EXPECT_NEAR(std::bit_cast<float>(f.start_entry.x), 1400.0f, 1e-3f) << "the node turned with the room";
}

// Division by 750 truncates toward zero, so -749 still gives column 0 while -750 gives column -1.
// At the other end 60000 / 750 = 80, and 80 * 80 = 6400 is one past the last cell, 6399.
TEST(DungeonCells, APointReadsTheCellOfItsColumnAndRow) {
  DungeonArea area;
  area.floors.resize(1);
  area.floors[0].cells[0] = {1, 4, 2};
  area.floors[0].cells[2 * 80 + 5] = {0, 15, 7};
  struct Case {
    float x, y;
    MapCell cell;
  } kCases[] = {
      {-749.0f, 10.0f, {1, 4, 2}},        // x in (-750, 0) is column 0
      {1500.0f, 3750.0f, {0, 15, 7}},     // column 2, row 5
      {60000.0f, 0.0f, {}},               // index 6400: the default cell
      {-750.0f, 0.0f, {}},                // a negative index
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(cell_at(area, {float_bits(c.x), float_bits(c.y), 0, ps2f::kOne}), c.cell);
  }
  EXPECT_EQ(cell_room(area, {float_bits(1500), float_bits(3750), 0, 0}), (std::pair<bool, std::uint8_t>{true, 7}));
  // The area has a single floor, so index 1 must be caught before its cells are read.
  area.floor = 1;
  EXPECT_EQ(cell_at(area, {0, 0, 0, 0}), MapCell{}) << "a floor past the last";
  EXPECT_FALSE(cell_room(area, {0, 0, 0, 0}).first);
}

TEST(DungeonCells, UsedDoorsMatchSignExtendedBytesAndAFullListKeepsNothing) {
  SaveData save = SaveData::zeroed();
  // Makes the list empty: 32 slots of four bytes, each byte 0xFF.
  for (std::size_t i = 0; i < 128; ++i) save.set_u8(UsedDoors::kOffset + i, 0xFF);
  UsedDoors::insert(save, {66, 1, 0, 3});
  EXPECT_TRUE(UsedDoors::contains(save, {66, 1, 0, 3}));
  EXPECT_EQ(save.u8_at(UsedDoors::kOffset), 66);
  UsedDoors::insert(save, {66, 1, 0, 3});
  EXPECT_EQ(save.u8_at(UsedDoors::kOffset + 4), 0xFF) << "a key already there is not stored twice";
  // The value is cut to the byte 0xC8 when stored and widened with its sign when read: 200 - 256 =
  // -56. The comparison is between whole numbers, so 200 itself is not found.
  UsedDoors::insert(save, {200, 1, 0, 3});
  EXPECT_FALSE(UsedDoors::contains(save, {200, 1, 0, 3})) << "byte 200 reads back as -56";
  EXPECT_TRUE(UsedDoors::contains(save, {-56, 1, 0, 3}));
  // Two keys are stored by now, so these thirty distinct ones fill the 32 slots exactly.
  for (std::int32_t k = 0; k < 30; ++k) UsedDoors::insert(save, {1, 1, 1, k});
  // A copy of the whole image, so the last check would also catch a write past the end of the
  // list.
  const SaveData full = save;
  UsedDoors::insert(save, {2, 2, 2, 2});
  EXPECT_FALSE(UsedDoors::contains(save, {2, 2, 2, 2}));
  EXPECT_TRUE(std::ranges::equal(save.bytes(), full.bytes())) << "nothing stored in a full list";
}

}  // namespace
}  // namespace tovel::dungeon

/*
 * Lays hand-made room rows onto an 80 x 80 cell map and checks the cells, then checks how many
 * floors a dungeon is found to have. One helper makes a room row and another wraps a list of rows
 * as a fixed floor, from which the map or the count is computed. The fixed floor views the rows
 * and the map points back at them, so each test's vector has to outlive both.
 */
#include <gtest/gtest.h>

#include "tovel/data/dungeon.h"

namespace tovel {
namespace {

// A room row with its doors' values, floor, number, first cell, flags and size.
RoomInfo room(std::int32_t floor, std::int32_t number, std::int32_t row, std::int32_t column, std::uint8_t flags,
              std::uint8_t size) {
  RoomInfo r;
  r.head = {21, 22, 23, 24, floor};
  r.size = size;
  r.body = {number, row, column};
  // The low four bits are the door sides. The tests below also use 0x10 for the first mark and
  // 0x20 for a link down.
  r.tag = flags;
  return r;
}

FixedFloor fixed(std::span<const RoomInfo> rooms) {
  FixedFloor f;
  f.dungeon = 7;
  f.floor = 1;
  f.rooms = rooms;
  return f;
}

// Cells lie row after row in one list, so row 1, column 0 is cell 80. A column of 80 or more would
// silently read the next row.
const MapCell& at(const FloorGrid& g, int row, int column) { return g.cells[std::size_t(row * 80 + column)]; }

TEST(FloorGrid, PutsEachDoorAtTheMiddleOfItsSide) {
  // Size 0 is a 4 x 4 room, so the middle of a side is offsets 1 and 2. Corners and inner cells
  // get the room's number but no door.
  const std::vector<RoomInfo> rooms{room(0, 3, 0, 0, 0x0F, 0)};
  const FloorGrid g = floor_grid(fixed(rooms), 0);
  struct Case {
    int row, column;
    MapCell cell;
  } kCases[] = {
      {1, 0, {0x01, 21, 3}}, {2, 0, {0x01, 21, 3}}, {1, 3, {0x02, 22, 3}}, {2, 3, {0x02, 22, 3}},
      {0, 1, {0x04, 23, 3}}, {0, 2, {0x04, 23, 3}}, {3, 1, {0x08, 24, 3}}, {3, 2, {0x08, 24, 3}},
      {0, 0, {0, 15, 3}},    {3, 3, {0, 15, 3}},    {1, 1, {0, 15, 3}},    {4, 0, {0, 15, 15}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(fmt::format("({}, {})", c.row, c.column));
    EXPECT_EQ(at(g, c.row, c.column), c.cell);
  }
}

TEST(FloorGrid, RunsPastTheRightEdgeIntoTheNextRowAndDropsPastTheEnd) {
  // Size 1 is 8 x 8, so from column 78 two columns fit and six run on: row 10, column 80 is cell
  // 880, which is row 11, column 0.
  const std::vector<RoomInfo> rooms{room(0, 5, 10, 78, 0, 1), room(0, 6, 79, 0, 0, 2)};
  const FloorGrid g = floor_grid(fixed(rooms), 0);
  for (int r = 10; r < 18; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(at(g, r, 78).room, 5);
    EXPECT_EQ(at(g, r, 79).room, 5);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(at(g, r + 1, c).room, 5);
    EXPECT_EQ(at(g, r + 1, 6).room, 15);
  }
  // Only row 79 of the big room lies inside; the rest is dropped, not wrapped to row 0.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(at(g, 79, c).room, 6);
  EXPECT_EQ(at(g, 0, 0).room, 15);
  EXPECT_EQ(g.cells.size(), 6400u);
}

TEST(FloorGrid, KeepsOnlyTheFloorsRoomsAndTheirLastMarks) {
  const std::vector<RoomInfo> rooms{room(1, 2, 0, 0, 0x20, 0), room(0, 3, 20, 20, 0x30, 0),
                                    room(1, 4, 0, 2, 0x30, 0), room(1, 5, 40, 40, 0x20, 1)};
  const FloorGrid g = floor_grid(fixed(rooms), 1);
  // Rooms 2, 4 and 5 of floor 1 carry 0x20 and the last wins. Room 3 carries 0x10 too, but it is
  // on floor 0.
  EXPECT_EQ(g.link_room, 5);
  EXPECT_EQ(g.first_mark, 4);
  EXPECT_EQ(g.floor, 1u);
  ASSERT_EQ(g.rooms.size(), 3u);
  EXPECT_EQ(g.rooms[0], &rooms[0]);
  EXPECT_EQ(g.rooms[2], &rooms[3]);
  // The later room overwrites the earlier one's cells.
  EXPECT_EQ(at(g, 0, 2).room, 4);
  EXPECT_EQ(at(g, 0, 1).room, 2);
  EXPECT_EQ(at(g, 20, 20).room, 15);

  const FloorGrid empty = floor_grid(fixed(rooms), 2);
  EXPECT_FALSE(empty.link_room);
  EXPECT_EQ(empty.first_mark, 0);
  EXPECT_TRUE(empty.rooms.empty());
  for (const MapCell& c : empty.cells) ASSERT_EQ(c, (MapCell{0, 15, 15}));
}

TEST(DungeonFloorCount, StopsBelowTheFirstFloorWithoutALink) {
  DungeonTable t;
  t.default_floor_count = 5;
  t.floor_counts = {{9, 2}, {8, 4}};
  // Floors 0, 1, 3 and 4 link down; floor 2 does not.
  const std::vector<RoomInfo> rooms{room(0, 1, 0, 0, 0x20, 0), room(1, 1, 0, 0, 0x20, 0), room(2, 1, 0, 0, 0, 0),
                                    room(3, 1, 0, 0, 0x20, 0), room(4, 1, 0, 0, 0x20, 0)};
  FixedFloor five = fixed(rooms);
  five.dungeon = 7;
  FixedFloor four = fixed(rooms);
  four.dungeon = 8;
  FixedFloor two = fixed(rooms);
  two.dungeon = 9;
  // The three entries share their rooms and floor number, so the results differ by the dungeon's
  // own count alone.
  t.floors = {five, four, two};
  struct Case {
    std::int32_t a, b;
    std::optional<std::int32_t> count;
  } kCases[] = {
      {7, 1, 3},             // the default count 5, cut at floor 2
      {8, 1, 3},             // its own count 4, cut at floor 2
      {9, 1, 2},             // count 2: only floor 0 is looked at, and it links
      {7, 2, std::nullopt},  // no such dungeon
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(fmt::format("({}, {})", c.a, c.b));
    EXPECT_EQ(dungeon_floor_count(t, c.a, c.b), c.count);
  }
  // With a count of 1 or 0 there is no floor above the last one to check, so the count comes back
  // as it is.
  t.default_floor_count = 1;
  EXPECT_EQ(dungeon_floor_count(t, 7, 1), 1);
  t.default_floor_count = 0;
  EXPECT_EQ(dungeon_floor_count(t, 7, 1), 0);
}

}  // namespace
}  // namespace tovel

/*
 * Lays a fixed floor's room rows out on an 80 by 80 cell grid and derives a dungeon's floor count
 * from such grids. floor_grid filters the rows by floor, fills each room's square, then marks
 * doors over it and notes the specially flagged rooms. dungeon_floor_count builds one grid after
 * another to find where the links end.
 */
#include <cstddef>

#include "tovel/data/dungeon.h"

namespace tovel {
namespace {

// What the floor grid reads of a fixed floor's room row, by its place in the row.
struct FloorRoom {
  const RoomInfo& info;
  std::int32_t west() const { return info.head[0]; }
  std::int32_t east() const { return info.head[1]; }
  std::int32_t north() const { return info.head[2]; }
  std::int32_t south() const { return info.head[3]; }
  std::int32_t floor() const { return info.head[4]; }
  std::int32_t number() const { return info.body[0]; }
  std::int32_t row() const { return info.body[1]; }
  std::int32_t column() const { return info.body[2]; }
  std::uint8_t flags() const { return info.tag; }
  // The 64-bit result lets positions from the table be added to it without overflow.
  std::int64_t cells() const { return std::int64_t{4} << info.size; }
};

constexpr std::uint8_t kWest = 0x01, kEast = 0x02, kNorth = 0x04, kSouth = 0x08, kFirstMark = 0x10,
                       kFloorLink = 0x20;

// The console wrote through the flat index, so a room past the right edge runs on into
// the next row; only writes off both ends of the grid are dropped.
MapCell* cell_at(std::vector<MapCell>& cells, std::int64_t row, std::int64_t column) {
  // Row 2, column 83 is index 243, the same cell as row 3, column 3.
  const std::int64_t index = row * 80 + column;
  return index >= 0 && index < static_cast<std::int64_t>(cells.size()) ? &cells[std::size_t(index)] : nullptr;
}

// Leaves the cell's room number alone, so it can follow the fill; the value is cut to its low
// eight bits.
void door(std::vector<MapCell>& cells, std::int64_t row, std::int64_t column, std::uint8_t side,
          std::int32_t value) {
  if (MapCell* c = cell_at(cells, row, column)) {
    c->door = side;
    c->link = static_cast<std::uint8_t>(value);
  }
}

}  // namespace

FloorGrid floor_grid(const FixedFloor& dungeon, std::uint64_t floor) {
  FloorGrid grid;
  grid.floor = floor;
  grid.cells.assign(6400, MapCell{0, 15, 15});
  for (const RoomInfo& info : dungeon.rooms) {
    const FloorRoom room{info};
    // The sign is tested first, since the cast would turn a negative floor into a huge one.
    if (room.floor() < 0 || static_cast<std::uint64_t>(room.floor()) != floor) continue;
    const std::int64_t n = room.cells(), r = room.row(), c = room.column();
    for (std::int64_t i = 0; i < n; ++i)
      for (std::int64_t j = 0; j < n; ++j)
        if (MapCell* cell = cell_at(grid.cells, r + i, c + j)) cell->room = static_cast<std::uint8_t>(room.number());
    // Doors take the two middle cells of a side: with 4 cells from row 10, m is 12 and a west door
    // covers rows 11 and 12.
    const std::int64_t m = r + n / 2, k = c + n / 2;
    if (room.flags() & kWest)
      for (std::int64_t row : {m - 1, m}) door(grid.cells, row, c, kWest, room.west());
    if (room.flags() & kEast)
      for (std::int64_t row : {m - 1, m}) door(grid.cells, row, c + n - 1, kEast, room.east());
    if (room.flags() & kNorth)
      for (std::int64_t column : {k - 1, k}) door(grid.cells, r, column, kNorth, room.north());
    if (room.flags() & kSouth)
      for (std::int64_t column : {k - 1, k}) door(grid.cells, r + n - 1, column, kSouth, room.south());
    // Stores the row's address, so the room rows must outlive the grid.
    grid.rooms.push_back(&info);
    // If several rooms carry a mark, the last row wins.
    if (room.flags() & kFirstMark) grid.first_mark = room.number();
    if (room.flags() & kFloorLink) grid.link_room = room.number();
  }
  return grid;
}

// Stops at the first floor without a link room: with a table count of 5 and links on floors 0 and
// 1 alone, the answer is 3. The last floor is not tested, and a count of 1 or less is returned as
// it stands.
std::optional<std::int32_t> dungeon_floor_count(const DungeonTable& table, std::int32_t a, std::int32_t b) {
  const FixedFloor* dungeon = table.find_entry(a, b);
  if (!dungeon) return std::nullopt;
  const std::int32_t count = table.floor_count(dungeon->dungeon);
  for (std::int64_t f = 0; f < std::int64_t{count} - 1; ++f)
    if (!floor_grid(*dungeon, static_cast<std::uint64_t>(f)).link_room) return static_cast<std::int32_t>(f + 1);
  return count;
}

}  // namespace tovel

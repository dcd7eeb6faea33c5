#pragma once
// The 80 x 80 grid a random dungeon floor is arranged on before any model is placed:
// rooms are stamped on it one by one, their doors marked on the sides they open, and
// the door cells of neighbouring rooms linked. Rooms are squares of 4, 8 or 16 cells
// (kinds 0-2) with their doors two cells wide at offset 1, 3 or 7 along a side; kind 3
// has no cells.
//
// Sides: 0 toward lower columns (bit 1), 1 toward higher columns (bit 2), 2 toward lower
// rows (bit 4), 3 toward higher rows (bit 8).
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tovel {

struct MapCell {
  std::uint8_t door = 0;   // the side bit of the door on this cell, 0 for none
  std::uint8_t link = 15;  // the room this door cell leads into, 15 for none
  std::uint8_t room = 15;  // the room covering the cell, 15 for a free cell
  bool operator==(const MapCell&) const = default;
};

struct GridPos {
  std::int32_t row = 0;
  std::int32_t col = 0;
  bool operator==(const GridPos&) const = default;
};

// What the grid reads and writes of the random dungeon builder's room.
struct GridRoom {
  std::int32_t row = 0;  // the room's first row and column
  std::int32_t col = 0;
  std::uint8_t kind = 0;  // 0-3
  std::array<std::uint8_t, 4> neighbour_kind{255, 255, 255, 255};  // per side; 255 for none wanted
  std::array<GridPos, 4> neighbour_at{};                           // per side; written by fits
};

inline constexpr std::uint8_t kNoNeighbour = 255;

class DungeonGrid {
 public:
  static constexpr int kSide = 80;

  // Every cell fresh: no door, no link, free.
  DungeonGrid();

  // Sets the room number of every cell of the room, column by column; a cell off the
  // grid stops the process with "map cell ({}, {}) off the map". Gives the room's size.
  std::uint32_t stamp(const GridRoom& room, std::uint8_t number);
  // Marks the two door cells of each side whose bit is set (1, 2, 4, 8 in that order);
  // a door cell off the grid stops the process, the cells marked before it stay marked.
  void mark_doors(const GridRoom& room, std::uint8_t bits);
  // Whether a room of neighbour_kind[side] fits beside the room on that side; its first
  // cell goes to neighbour_at[side] whatever the answer. With `mark`, a fitting side's
  // doors are marked. A side above 3 stops the process.
  bool fits(GridRoom& room, std::uint32_t side, bool mark);
  // Links the room's door cells to the door cells just outside them, side by side; gives
  // the bits of the sides linked. Cells off the grid skip their side.
  std::uint8_t link_doors(const GridRoom& room);

  // The cell at a row and column; off the grid stops the process.
  const MapCell& at(std::int32_t row, std::int32_t col) const;
  std::span<const MapCell> cells() const { return cells_; }

 private:
  MapCell* find(std::int64_t row, std::int64_t col);
  MapCell& cell(std::int64_t row, std::int64_t col);
  bool has_door(std::int64_t row, std::int64_t col);

  std::vector<MapCell> cells_;
};

// The side (0-3) of a side bit; anything but 1, 2, 4 or 8 stops the process with
// "a single side bit".
std::uint32_t side_index(std::uint8_t bit);

// Why the random dungeon builder could not make a floor.
struct DungeonError {
  enum class Kind : std::uint8_t { BadType, NoDeadEnd, NoLayout };
  Kind kind = Kind::BadType;
  std::uint32_t value = 0;  // the dungeon type, or the floor index from 0
  std::uint32_t rooms = 0;  // NoLayout: the floor's room target
  std::uint64_t attempts = 0;  // NoLayout: the attempts made before giving up

  static DungeonError bad_type(std::uint8_t type) { return {Kind::BadType, type}; }
  static DungeonError no_dead_end(std::uint32_t floor) { return {Kind::NoDeadEnd, floor}; }
  static DungeonError no_layout(std::uint32_t floor, std::uint32_t rooms, std::uint64_t attempts) {
    return {Kind::NoLayout, floor, rooms, attempts};
  }
  std::string fmt() const;
  bool operator==(const DungeonError&) const = default;
};

}  // namespace tovel

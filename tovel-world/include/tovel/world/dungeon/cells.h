#pragma once
// The cells of a dungeon floor under a point, and the save image's list of the door
// gimmicks already used (a door that works once stays used across saves).
#include <array>
#include <cstdint>
#include <utility>

#include "tovel/data/dungeon_grid.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class SaveData;
}

namespace tovel::dungeon {

struct DungeonArea;

// Kind, slot, floor, room.
using DoorKey = std::array<std::int32_t, 4>;

struct UsedDoors {
  static constexpr std::size_t kOffset = 25928;
  static constexpr std::size_t kEntries = 32;

  // Every entry, each byte sign-extended, so bytes of 128 and above never match a
  // positive key value.
  static std::array<DoorKey, kEntries> read(const SaveData& save);
  static bool contains(const SaveData& save, const DoorKey& key);
  // Into the first free entry (all four bytes FF), the low byte of each value; a full
  // list keeps nothing.
  static void insert(SaveData& save, const DoorKey& key);
};

// The cell of the current floor under (x, y): column and row by 750 units, truncated
// toward zero. Off the grid, or on a floor past the last, the default cell.
MapCell cell_at(const DungeonArea& area, const ps2f::Vec4& point);
// Whether the point is inside a room, and which (meaningful only inside).
std::pair<bool, std::uint8_t> cell_room(const DungeonArea& area, const ps2f::Vec4& point);

}  // namespace tovel::dungeon

#pragma once
// The cells of a dungeon floor under a point, and the save image's list of the door
// gimmicks already used (a door that works once stays used across saves).
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/data/dungeon_grid.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class SaveData;
}

namespace tovel::world {
class RoomCheck;
struct RoomContext;
struct TownRecord;
struct TownState;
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

// What a cell event answers besides a room entered: the stairs, nothing, or the exit.
inline constexpr std::int32_t kUpStairs = 15, kDownStairs = -1, kNothing = -100, kExit = -255;

// The cell under the player decides: up or down a floor, through a door into the next
// room, through a door gimmick, out of the dungeon, or nothing. The room check answers
// whether a room is free of the battle scene's characters; it is the entry's first flag.
std::int32_t cell_event(DungeonArea& area, const ps2f::Vec4& point, const world::TownState& place,
                        const world::RoomCheck& room_free, SaveData& save);
// The cell event as the town record riv everi applies. A cell that leads nowhere (no door,
// not a stairs room) answers no record rather than entering room 15 and leaving the
// dungeon as the console did.
std::optional<world::TownRecord> cell_town_change(DungeonArea& area, world::RoomContext& context);
// A loaded game entering the dungeon at a room: the first floor's exit entry.
void start_in_room(DungeonArea& area, std::int32_t room);

}  // namespace tovel::dungeon

#pragma once
// The random dungeon layout: an area's seed and the volume's dungeon table in, the floors'
// rooms, doors, room models and markers out, draw for draw as the console grew them. The
// generator's state after the last draw goes on to the dungeon, which keeps drawing from it.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/dungeon_grid.h"
#include "tovel/data/rng.h"

namespace tovel {

struct DungeonTable;
struct GimmickCounts;

// Filled by the dungeon builder from the area record and the town state.
struct LayoutParams {
  std::uint32_t seed = 0;
  std::uint32_t floor_count = 0;
  std::uint32_t room_base = 0;  // a negative value in the area record arrives as a large one
  std::uint32_t table_row = 0;  // the town state's type-table row
  std::uint32_t volume = 1;     // 1-4
  std::uint32_t special_code = 0;
  std::uint32_t field_type = 0;
  std::uint32_t slot = 0;
  std::uint8_t dungeon_type = 0;  // 0-9
};

struct LayoutMarker {
  std::uint8_t slot = 0;  // 0-7
  std::uint8_t kind = 0;  // the slot's marker kind
  bool present = false;
  bool operator==(const LayoutMarker&) const = default;
};

// What a floor keeps of one room.
struct LayoutPiece {
  std::vector<LayoutMarker> markers;    // by slot, then instance
  std::optional<std::string_view> model;  // none when no room choice matched; views the table
  std::uint8_t rotation = 0;
  std::uint64_t room = 0;  // the room's index in its floor
  std::array<float, 2> centre{};  // world units
  std::array<std::int32_t, 2> corner{};  // x (row), y (column)
  std::uint8_t kind = 0;  // size kind 0-2
  std::uint8_t flags = 0;  // linked side bits, 0x10 the first room, 0x20 the exit room
};

inline constexpr std::uint8_t kFirstRoomFlag = 0x10;
inline constexpr std::uint8_t kExitRoomFlag = 0x20;

struct LayoutFloor {
  DungeonGrid grid;
  std::optional<std::uint64_t> exit_room;  // the stairs down; none on the last floor
  std::uint64_t start_room = 0;
  std::vector<LayoutPiece> pieces;
  std::uint64_t discarded = 0;  // the attempts thrown away before this floor was accepted
};

struct DungeonLayout {
  std::vector<LayoutFloor> floors;
  Rng rng;  // after the last draw
  std::uint32_t floor_count = 0;
  std::uint8_t dungeon_type = 0;
};

// How long a floor may keep failing before the layout gives up. The console never gave
// up; real tables find a floor in a handful of tries, so the cap only stops bad data.
struct LayoutLimits {
  std::uint64_t attempts = 1'000'000;
};

// Grows every floor from one generator started at (seed, 0). Reads nothing but its
// arguments. A type above 9 fails before any draw.
std::expected<DungeonLayout, DungeonError> generate_layout(const LayoutParams& params, const DungeonTable& table,
                                                           const GimmickCounts& markers, LayoutLimits limits = {});

}  // namespace tovel

#pragma once
// The floors of a dungeon as the build leaves them: each an 80 x 80 grid with up to
// fifteen square rooms, in the order the rooms were made, with the entry points of its
// start and exit rooms.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/dungeon_grid.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::dungeon {

inline constexpr std::uint64_t kNoRoom = 15;

// A room slot; an empty one has no markers, no model and `set` 0.
struct DungeonRoom {
  std::optional<std::vector<std::uint8_t>> marker_flags;  // 0 or 1 per marker instance, by slot
  std::array<float, 2> centre{};  // world units
  std::optional<std::string> model;  // an object of the main model, or of the stage model with `stage`
  std::uint32_t yaw = 0;  // console float bits
  std::uint8_t set = 0;
  std::uint8_t stage = 0;
  std::uint8_t kind = 0;  // size kind 0-2
};

struct DungeonFloor {
  std::vector<MapCell> cells = std::vector<MapCell>(DungeonGrid::kSide * DungeonGrid::kSide);
  std::array<DungeonRoom, 15> rooms{};
  std::vector<std::uint64_t> room_order;
  std::uint64_t start_room = 0;
  std::uint64_t exit_room = kNoRoom;
  ps2f::Vec4 start_entry{};  // x, y, z, facing
  ps2f::Vec4 exit_entry{};
};

// A room's turn 0-3 as its yaw: 0, a quarter turn, a half turn, a quarter turn back.
std::uint32_t yaw_of_rotation(std::uint8_t rotation);

// A room's square on the dungeon map, in map units (x, y, size): a stage room fills 80,
// other rooms 10, 20 or 40 by size; a missing room is a square of 10 at the origin.
std::array<std::int32_t, 3> room_map_square(const DungeonFloor& floor, std::uint64_t room, bool stage_room);

}  // namespace tovel::dungeon

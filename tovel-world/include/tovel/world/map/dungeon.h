#pragma once
// A dungeon's on-screen map: dark at first, revealed room by room. Entering a room for the
// first time samples its square with downward rays against what stands in it; every cell
// with ground gets a ground kind, which colours the map picture. A floor is 200 x 200
// cells of 300 units.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::desktop {
class QrsFile;
}
namespace tovel::chara {
class HitSet;
}
namespace tovel::world {
class RoomCheck;
}
namespace tovel::dungeon {
struct DungeonArea;
}

namespace tovel::map {

struct MapRoom {
  std::array<std::uint32_t, 2> centre{};  // console floats, world units
  std::uint8_t kind = 0;                  // 0 small, 1 medium, other large
  std::uint8_t present = 0;
  std::uint8_t visited = 0;
  std::uint8_t large = 0;
};

struct MapFloor {
  std::vector<MapRoom> rooms;
  std::uint64_t start_room = 15, exit_room = 15;
  ps2f::Vec4 start_entry{}, exit_entry{};
};

struct DungeonAreaMap {
  static constexpr std::size_t kSide = 200;
  static constexpr std::size_t kFloorCells = kSide * kSide;
  static constexpr std::size_t kPicture = 256 * 256;

  std::vector<MapFloor> floors;
  std::vector<std::uint8_t> cells;    // floor * 40000 + m * 200 + r; 0 unrevealed, 1-4 ground kinds
  std::vector<std::uint8_t> picture;  // 256 x 256 palette indices, rows bottom-up
  bool single_floor = false;
};

// The dungeon's floors as the map keeps them: every room slot with its centre, kind and
// whether it was made, the start and exit rooms and their entry points.
std::vector<MapFloor> map_floors(const dungeon::DungeonArea& area);

// The map over the dungeon's main model file: its picture from "TEX_xdsmap02" (cut or
// padded with zeros to 256 x 256), the cells all dark. Fails with the texture reader's
// error or the name of a missing texture.
std::expected<DungeonAreaMap, std::string> build_dungeon_map(const desktop::QrsFile& model, bool single_floor,
                                                             std::vector<MapFloor> floors);

// The ground kind of a ray's hit by its attribute word.
std::uint8_t ground_kind(std::uint32_t attribute);
// Samples the room's square with downward rays; true when the room was newly revealed.
bool reveal_room(DungeonAreaMap& map, chara::HitSet& hits, std::uint64_t floor, std::uint64_t room);
// The floor's cells into the picture: only ground kinds, or (full) every cell, the dark
// and unknown ones as index 1.
void paint_floor(DungeonAreaMap& map, std::uint64_t floor, bool full);
// The room the player stands in, revealed and painted; room 15 is outside every room.
bool reveal_current_room(DungeonAreaMap& map, chara::HitSet& hits, std::uint64_t floor, bool inside,
                         std::uint8_t room);
// The next room of the current floor not yet seen, entered for its collision, revealed
// and left again: false when it revealed one, true when none is left (the player's room
// entered again then).
bool reveal_start_room(dungeon::DungeonArea& area, DungeonAreaMap& map, const ps2f::Vec4& player,
                       const world::RoomCheck& room_free);

// The map position of an object dot at world (x, y).
std::array<std::int32_t, 2> dungeon_map_cell(std::uint32_t x, std::uint32_t y);
// The current floor's cells as world combat's 256 x 256 grid (the first 200 bytes of the
// first 200 rows); zeros without a map or past the floors.
void map_grid(const DungeonAreaMap* map, std::uint64_t floor, std::vector<std::uint8_t>& grid);

}  // namespace tovel::map

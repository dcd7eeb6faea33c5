#pragma once
// A dungeon's on-screen map: dark at first, revealed room by room. Entering a room for the
// first time samples its square with downward rays against what stands in it; every cell
// with ground gets a ground kind, which colours the map picture. A floor is 200 x 200
// cells of 300 units.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/map/dots.h"
#include "tovel/world/map/field.h"

namespace tovel {
class Archive;
}
namespace tovel::desktop {
class Layers;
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

// A named picture of a loaded model file: the file's name, the texture's and palette's ids.
struct MapTextureRef {
  std::string file;
  std::int32_t texture = 0, clut = 0;
};

struct DungeonAreaMap {
  static constexpr std::size_t kSide = 200;
  static constexpr std::size_t kFloorCells = kSide * kSide;
  static constexpr std::size_t kPicture = 256 * 256;

  std::vector<MapFloor> floors;
  std::vector<std::uint8_t> cells;    // floor * 40000 + m * 200 + r; 0 unrevealed, 1-4 ground kinds
  std::vector<std::uint8_t> picture;  // 256 x 256 palette indices, rows bottom-up
  std::vector<std::uint32_t> palette;
  bool single_floor = false;  // the floor's exit is marked and no floor name shown
  // The marks' picture ("TEX_xdsmap01" of the model file) and the arrow's.
  MapTextureRef marks, arrow;
  std::vector<std::vector<std::uint8_t>> floor_names;  // Shift-JIS, by floor
  std::uint32_t name_colour = 0;                       // 0x80 over the colour's 24 bits
  std::uint8_t refresh = 0;  // 1 repaint after a cell event, 2 after a floor change
  std::uint32_t pulse = 0;   // the pulsing marks' angle
  // The background, the dots and tags, the revealed picture and the arrow.
  std::array<MapPen, 4> pens{MapPen{0, 2, 0}, MapPen{1, 50, 5}, MapPen{2, 2, 0}, MapPen{3, 50, 5}};
  std::vector<MapDrawEntry> entries;  // the last frame's
};

// What the map names its floors with: a text for each floor (UTF-8) and their colour.
struct DungeonMapTexts {
  std::vector<std::string> floor_names;
  std::uint32_t colour = 0;
};

// The dungeon's floors as the map keeps them: every room slot with its centre, kind and
// whether it was made, the start and exit rooms and their entry points.
std::vector<MapFloor> map_floors(const dungeon::DungeonArea& area);

// The map over the dungeon's main model file: its picture from "TEX_xdsmap02" (cut or
// padded with zeros to 256 x 256), the cells all dark, the arrow from the assets'
// "xallow0". Fails with the texture reader's error, the name of a missing texture, or
// "xallow0::TEX_xallow0" without the arrow.
std::expected<DungeonAreaMap, std::string> build_dungeon_map(const Archive* assets, const desktop::QrsFile& model,
                                                             bool single_floor, std::vector<MapFloor> floors,
                                                             const DungeonMapTexts& texts);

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

// One frame's parameters: the current floor, the host's hide value, the dungeon's own
// music number, the quiet flag (no picture-changed report), the host's map value, the
// player and the floor's points and objects.
struct DungeonMapFrame {
  std::uint64_t floor = 0;
  std::uint32_t hide = 0;
  std::int32_t bgm = -1;
  std::uint8_t quiet = 0;
  std::uint32_t value = 0;
  ps2f::Vec4 player{};
  std::uint32_t facing = 0;
  std::span<const MapDot> points, objects;
};
struct DungeonMapDraw {
  std::vector<MapDrawEntry> entries;
  bool changed = false;  // the picture changed in a way the host is told of
};

// The frame's entries around the player: the arrow's, the dots' and tags', the revealed
// picture's and the background's quads, then the floor's name. Hidden (hide value 1) or
// while the dungeon plays its own music, nothing, and a pending repaint waits.
DungeonMapDraw draw_dungeon_map(DungeonAreaMap& map, const DungeonMapFrame& frame);

// The frame's picture upload and the map's quads into the window at layer 50: slot 2
// samples this frame's upload, slots 0 and 1 the marks' picture, slot 3 the arrow's; a
// batch of any other slot draws nothing. The floor names need the kanji font and are
// left to it.
void emit_dungeon_map(const DungeonAreaMap& map, desktop::Layers& layers);

// The map position of an object dot at world (x, y).
std::array<std::int32_t, 2> dungeon_map_cell(std::uint32_t x, std::uint32_t y);
// The current floor's cells as world combat's 256 x 256 grid (the first 200 bytes of the
// first 200 rows); zeros without a map or past the floors.
void map_grid(const DungeonAreaMap* map, std::uint64_t floor, std::vector<std::uint8_t>& grid);

}  // namespace tovel::map

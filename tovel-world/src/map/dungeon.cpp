// The dungeon map's floors, reveal, painting and lookups.
#include "tovel/world/map/dungeon.h"

#include <algorithm>

#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/cells.h"
#include "tovel/world/hit.h"

#include "window_quads.h"

namespace tovel::map {
namespace {

// Finds the texture in two steps: the model gives the object index for the name, and the set is
// then searched for a texture with that id. Either step failing gives null. The pointer points
// into the set's own list, so it must not outlive the set.
const qrs::Texture* texture_named(const qrs::TextureSet& set, const desktop::QrsFile& model, std::string_view name) {
  const std::optional<std::int32_t> id = model.object_index(name);
  if (!id) return nullptr;
  const auto it = std::ranges::find(set.textures, *id, &qrs::Texture::id);
  return it != set.textures.end() ? &*it : nullptr;
}

// Cells lie floor by floor, then column m by column m, with the row r running fastest. Nothing is
// checked here, so callers must keep floor, m and r in range.
std::uint8_t* cell(DungeonAreaMap& map, std::uint64_t floor, std::size_t m, std::size_t r) {
  return &map.cells[floor * DungeonAreaMap::kFloorCells + m * DungeonAreaMap::kSide + r];
}

}  // namespace

// Keeps floors and rooms in the area's order, so an index into one is an index into the other.
// Room centres are stored as float bit patterns because the reveal does its arithmetic on those
// words.
std::vector<MapFloor> map_floors(const dungeon::DungeonArea& area) {
  std::vector<MapFloor> out;
  out.reserve(area.floors.size());
  for (const dungeon::DungeonFloor& floor : area.floors) {
    MapFloor m;
    for (const dungeon::DungeonRoom& room : floor.rooms)
      m.rooms.push_back(
          {{dungeon::float_bits(room.centre[0]), dungeon::float_bits(room.centre[1])}, room.kind, room.set, 0, 0});
    m.start_room = floor.start_room;
    m.exit_room = floor.exit_room;
    m.start_entry = floor.start_entry;
    m.exit_entry = floor.exit_entry;
    out.push_back(std::move(m));
  }
  return out;
}

// On failure the error names the texture that could not be found, or carries the set's own read
// error.
std::expected<DungeonAreaMap, std::string> build_dungeon_map(const Archive* assets, const desktop::QrsFile& model,
                                                             bool single_floor, std::vector<MapFloor> floors,
                                                             const DungeonMapTexts& texts) {
  auto set = qrs::read_textures(model.index);
  if (!set) return std::unexpected(set.error().display());
  const qrs::Texture* marks = texture_named(*set, model, "TEX_xdsmap01");
  if (marks == nullptr) return std::unexpected("TEX_xdsmap01");
  const qrs::Texture* picture = texture_named(*set, model, "TEX_xdsmap02");
  if (picture == nullptr) return std::unexpected("TEX_xdsmap02");
  DungeonAreaMap map;
  // The picture has its full fixed size whatever the texture holds: a short or missing level
  // leaves zeros, and a longer one is cut off.
  map.picture.assign(DungeonAreaMap::kPicture, 0);
  if (!picture->levels.empty()) {
    const auto& pixels = picture->levels[0].pixels;
    std::copy_n(pixels.begin(), std::min(pixels.size(), map.picture.size()), map.picture.begin());
  }
  map.palette = window::palette_words(*set, *picture);
  constexpr std::string_view kArrow = "xallow0::TEX_xallow0";
  if (assets == nullptr) return std::unexpected(std::string(kArrow));
  const auto arrow = desktop::QrsFile::load(*assets, "xallow0");
  const std::optional<std::int32_t> arrow_texture = arrow ? (*arrow)->object_index("TEX_xallow0") : std::nullopt;
  if (!arrow_texture) return std::unexpected(std::string(kArrow));
  map.arrow = {(*arrow)->name, *arrow_texture, (*arrow)->object_index("CLT_xallow0").value_or(0)};
  map.marks = {model.name, marks->id, marks->palette_id};
  // The world group's floor-name table is not ported yet, so in play no floor name shows;
  // nor does the world keep a floor's points and objects to hand the map, so no dots.
  for (const std::string& name : texts.floor_names) map.floor_names.push_back(sjis::encode(name));
  map.name_colour = texts.colour;
  // Sized from the floor list before the next line moves that list away; swapping the two would
  // leave no cells.
  map.cells.assign(floors.size() * DungeonAreaMap::kFloorCells, 0);
  map.floors = std::move(floors);
  map.single_floor = single_floor;
  return map;
}

// The order of the tests matters: 0x20000 wins over 0x80000, and both win over the masked
// patterns. The mask ignores each pattern's low digits, so 0xC0C5 still gives 4. Kind 0 equals an
// unfilled cell, so such ground stays unpainted in a partial paint.
std::uint8_t ground_kind(std::uint32_t attribute) {
  if ((attribute & 0x20000u) != 0) return 3;
  if ((attribute & 0x80000u) != 0) return 2;
  if ((attribute & 0xF0F0F0u) == 0xC0C0u) return 4;
  if ((attribute & 0xF0F0F0u) == 0x303030u) return 0;
  return 1;
}

bool reveal_room(DungeonAreaMap& map, chara::HitSet& hits, std::uint64_t floor, std::uint64_t room) {
  // Room 15 stands for no room, so anything above 14 is turned away before the lists are indexed.
  if (room > 14 || floor >= map.floors.size() || room >= map.floors[floor].rooms.size()) return false;
  MapRoom& r = map.floors[floor].rooms[room];
  if (r.visited != 0) return false;
  // Set before any ray is cast, so a room is sampled once even if no ray hits.
  r.visited = 1;
  // The samples are 300 apart and start 150 inside the edge: 42 of them with a half size of 6300
  // run from centre - 6150 to centre + 6150.
  std::uint32_t samples = 42, half = dungeon::float_bits(6300.0f);
  if (r.large != 0) {
    // The half size stays 6300, so the grid starts at the same corner and grows only towards
    // larger coordinates, up to centre + 18150.
    samples = 82;
  } else if (r.kind == 1) {
    samples = 22, half = dungeon::float_bits(3300.0f);
  } else if (r.kind == 0) {
    samples = 12, half = dungeon::float_bits(1800.0f);
  }
  using namespace ps2f;
  const std::uint32_t step = dungeon::float_bits(300.0f);
  const std::uint32_t x0 = add(dungeon::float_bits(150.0f), sub(r.centre[0], half));
  // Rows carry an extra 15, which the 165 subtracted below takes out again together with the half
  // step.
  std::uint32_t y = add(dungeon::float_bits(15.0f), add(dungeon::float_bits(150.0f), sub(r.centre[1], half)));
  std::uint32_t w = kOne;  // the last hit's w: the ray's end keeps it
  // A sample's column depends only on its x and its row only on its y: both are worked
  // out once, not again for every ray.
  std::array<std::int32_t, 82> column{};
  for (std::uint32_t i = 0, x = x0; i < samples; ++i, x = add(x, step))
    column[i] = to_i32(div(sub(x, dungeon::float_bits(150.0f)), step));
  for (std::uint32_t j = 0; j < samples; ++j, y = add(y, step)) {
    const std::int32_t n = to_i32(div(sub(y, dungeon::float_bits(165.0f)), step));
    std::uint32_t x = x0;
    for (std::uint32_t i = 0; i < samples; ++i, x = add(x, step)) {
      const std::int32_t m = column[i];
      // Cells past the upper limit are skipped without a ray, so they leave w as it was.
      if (m >= 200 || n >= 200) continue;
      const ps2f::Vec4 top{x, y, dungeon::float_bits(1500.0f), kOne}, bottom{x, y, dungeon::float_bits(-500.0f), w};
      const chara::SweepHit hit = hits.sweep(top, bottom, 0xFFFFFFFFu, false);
      if (!hit.hit) continue;
      w = hit.point.w;
      // Tested only after the sweep: a hit below zero has no cell, yet its w still feeds the next
      // ray.
      if (m < 0 || n < 0) continue;
      std::uint8_t* c = cell(map, floor, std::size_t(m), std::size_t(n));
      // The first non-zero kind stays, so an overlapping room does not overwrite it.
      if (*c == 0) *c = ground_kind(hit.attribute);
    }
  }
  return true;
}

// A partial paint adds ground and leaves other pixels alone; a full one also sets every cell
// without ground to 1, which wipes what another floor left in the shared picture.
void paint_floor(DungeonAreaMap& map, std::uint64_t floor, bool full) {
  if (floor >= map.floors.size()) return;
  static constexpr std::uint8_t kColours[] = {1, 255, 254, 253, 251};
  for (std::size_t m = 0; m < DungeonAreaMap::kSide; ++m)
    for (std::size_t r = 0; r < DungeonAreaMap::kSide; ++r) {
      const std::uint8_t kind = *cell(map, floor, m, r);
      const bool ground = kind >= 1 && kind <= 4;
      if (!ground && !full) continue;
      // Both axes are mirrored: cell (0, 0) lands on row 243, column 211, and cell (10, 20) on row
      // 223, column 201.
      map.picture[(243 - r) * 256 + (211 - m)] = ground ? kColours[kind] : 1;
    }
}

bool reveal_current_room(DungeonAreaMap& map, chara::HitSet& hits, std::uint64_t floor, bool inside,
                         std::uint8_t room) {
  if (!reveal_room(map, hits, floor, inside ? room : 15)) return false;
  paint_floor(map, floor, false);
  return true;
}

// Handles at most one room a call and returns false after it. Once no present room is left
// unvisited, it enters the room the player stands in, if any, and returns true.
bool reveal_start_room(dungeon::DungeonArea& area, DungeonAreaMap& map, const ps2f::Vec4& player,
                       const world::RoomCheck& room_free) {
  const auto [inside, here] = dungeon::cell_room(area, player);
  dungeon::clear_room(area);
  const std::uint64_t floor = area.floor;
  auto enter = [&](std::uint64_t room) {
    const bool free = room_free.free(static_cast<std::int32_t>(floor), static_cast<std::int32_t>(room));
    dungeon::enter_floor(area, floor, room, free);
  };
  if (floor < map.floors.size()) {
    const auto& rooms = map.floors[floor].rooms;
    for (std::uint64_t k = 0; k < rooms.size(); ++k) {
      if (rooms[k].present == 0 || rooms[k].visited != 0) continue;
      // Entering the room handed its meshes to the dungeon's set.
      enter(k);
      // The rays run against the area's hit set, so this must stay between entering the room and
      // clearing it.
      if (reveal_room(map, area.hit_set, floor, k)) paint_floor(map, floor, false);
      dungeon::clear_room(area);
      return false;
    }
  }
  if (inside) enter(here);
  return true;
}

// Each 300 units cover two pixels, and the remainder picks one, split at 200. For x = y = 450 the
// remainder is 150, giving {397, 0}; for 550 it is 250, giving {395, 2}.
std::array<std::int32_t, 2> dungeon_map_cell(std::uint32_t x, std::uint32_t y) {
  const std::int32_t ix = ps2f::to_i32(x), iy = ps2f::to_i32(y);
  const std::int32_t qx = ix / 300, rx = ix % 300, qy = iy / 300, ry = iy % 300;
  return {397 - 2 * qx + (rx <= 200 ? 2 : 0), 2 * qy - (ry <= 200 ? 2 : 0)};
}

// The grid always gets the full picture size, all zeros for a null map or an unknown floor. Rows
// are 256 apart, so the bytes after each copied run stay zero.
void map_grid(const DungeonAreaMap* map, std::uint64_t floor, std::vector<std::uint8_t>& grid) {
  grid.assign(DungeonAreaMap::kPicture, 0);
  if (map == nullptr || floor >= map->floors.size()) return;
  for (std::size_t j = 0; j < DungeonAreaMap::kSide; ++j)
    std::copy_n(map->cells.begin() + static_cast<std::ptrdiff_t>(floor * DungeonAreaMap::kFloorCells +
                                                                  j * DungeonAreaMap::kSide),
                DungeonAreaMap::kSide, grid.begin() + static_cast<std::ptrdiff_t>(j * 256));
}

}  // namespace tovel::map

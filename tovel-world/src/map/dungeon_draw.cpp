// The dungeon map's frame: the revealed picture scrolled around the player, dots for the
// floor's points and objects in rooms already seen, tags for the start and exit rooms,
// the exit's marker, the arrow and the floor's name; then its quads into the collector.
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"
#include "tovel/gs/frame.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/map/dungeon.h"

#include "window_quads.h"

namespace tovel::map {
// Named apart: the map's files may be compiled as one.
namespace dungeon_window {
namespace {

constexpr std::uint32_t kCell = 0x43960000u;       // 300.0
constexpr std::uint32_t kHalfWindow = 0x42A00000u;  // 80.0, the window's centre
constexpr std::uint32_t kNameX = 0x43AF0000u;       // 350.0
constexpr std::uint32_t kNameY = 0x42080000u;       // 34.0
constexpr std::uint32_t kNameStyle = 4;

// A texel rectangle and the size it is drawn at.
struct Item {
  MapSprite texels;
  std::int32_t width = 0, height = 0;
};
constexpr Item kBackground{{0, 0, 224, 224, 0, 0}, 448, 448};
constexpr Item kPointDot{{239, 1, 4, 4, 0, 0}, 4, 4};
constexpr Item kObjectDot{{243, 1, 4, 4, 0, 0}, 4, 4};
constexpr Item kStartTag{{233, 45, 14, 10, -6, -5}, 14, 10};
constexpr Item kExitTag{{225, 19, 29, 10, -15, -5}, 29, 10};
constexpr Item kExitMarker{{225, 70, 18, 18, 0, 0}, 18, 18};
constexpr Item kArrow{{0, 0, 16, 16, 0, 0}, 16, 16};
constexpr std::uint8_t kBackgroundAlpha = 44, kOpaque = 128;

enum Pen : std::size_t { kBackgroundPen, kMarkPen, kPicturePen, kArrowPen };

void push(MapPen& pen, const Item& item, std::int64_t x, std::int64_t y, std::uint8_t alpha) {
  window::push(pen, window::quad(pen, item.texels, x, y, alpha, {{item.width, item.height}}, true));
}

// The map cell of a world coordinate, 300 units a cell.
std::int64_t cell_of(std::uint32_t w) { return ps2f::to_i32(ps2f::div(w, kCell)); }

bool visited(const MapFloor& floor, std::int32_t room) {
  return room >= 0 && std::size_t(room) < floor.rooms.size() && floor.rooms[std::size_t(room)].visited != 0;
}

// Objects of these kinds are dotted always, or once they were shown.
bool always_dotted(std::int32_t kind) { return kind >= 0 && kind <= 5; }
bool dotted_when_shown(std::int32_t kind) { return kind == 17 || (kind >= 38 && kind <= 44); }
constexpr std::int32_t kExitKind = 20;

}  // namespace
}  // namespace dungeon_window

DungeonMapDraw draw_dungeon_map(DungeonAreaMap& map, const DungeonMapFrame& frame) {
  using namespace dungeon_window;
  DungeonMapDraw out;
  if (frame.hide == 1 || frame.bgm != -1) return out;
  // A pending repaint; a floor change repaints without telling the host.
  if (map.refresh != 0) {
    paint_floor(map, frame.floor, true);
    out.changed = map.refresh != 2 && frame.quiet == 0;
    map.refresh = 0;
  }
  for (MapPen& pen : map.pens) pen.value = frame.value;
  const auto pulse = static_cast<std::uint8_t>(chara::advance_spin(map.pulse));
  // The scroll that puts the player's cell at the window's centre.
  // (The console rounds 400 - 2e through a float; on a floor's cells that is exact.)
  const std::int64_t e = cell_of(frame.player.x), l = cell_of(frame.player.y);
  const std::int64_t sx = 400 - 2 * e - 80, sy = 2 * l - 80;
  MapPen& marks = map.pens[kMarkPen];
  if (frame.floor < map.floors.size()) {
    const MapFloor& floor = map.floors[frame.floor];
    auto here = [&](const MapDot& d) {
      return d.floor >= 0 && std::uint64_t(d.floor) == frame.floor && visited(floor, d.room);
    };
    for (const MapDot& d : frame.points) {
      if (!here(d)) continue;
      const auto [x, y] = dungeon_map_cell(d.x, d.y);
      push(marks, kPointDot, x - sx, y - sy, kOpaque);
    }
    for (const MapDot& d : frame.objects) {
      if (!here(d)) continue;
      if (d.kind == kExitKind) {
        if (map.single_floor)
          push(marks, kExitMarker, 391 - 2 * cell_of(d.x) - sx, 2 * cell_of(d.y) - 9 - sy, kOpaque);
        continue;
      }
      if (!always_dotted(d.kind) && !(dotted_when_shown(d.kind) && d.shown)) continue;
      const auto [x, y] = dungeon_map_cell(d.x, d.y);
      push(marks, kObjectDot, x - sx, y - sy, kOpaque);
    }
    auto tag = [&](std::uint64_t room, const ps2f::Vec4& at, const Item& item) {
      if (room == 15 || room >= floor.rooms.size() || floor.rooms[room].visited == 0) return;
      push(marks, item, 400 - 2 * cell_of(at.x) - sx, 2 * cell_of(at.y) - sy, pulse);
    };
    tag(floor.start_room, floor.start_entry, kStartTag);
    tag(floor.exit_room, floor.exit_entry, kExitTag);
  }
  MapPen& arrow = map.pens[kArrowPen];
  arrow.push_turned(kArrow.texels, kHalfWindow, kHalfWindow, frame.facing, pulse, 0);
  push(map.pens[kBackgroundPen], kBackground, -sx - 24, -sy - 24, kBackgroundAlpha);
  push(map.pens[kPicturePen], kBackground, -sx - 24, -sy - 24, kOpaque);
  for (const Pen p : {kArrowPen, kMarkPen, kPicturePen, kBackgroundPen})
    window::take_batches(map.pens[p], out.entries);
  if (!map.single_floor && frame.floor < map.floor_names.size())
    out.entries.emplace_back(MapText{map.floor_names[frame.floor], kNameX, kNameY, map.name_colour, frame.value,
                                     kNameStyle});
  return out;
}

void emit_dungeon_map(const DungeonAreaMap& map, desktop::Layers& layers) {
  using namespace dungeon_window;
  const auto id = static_cast<std::int32_t>(layers.textures.size());
  layers.textures.push_back(window::upload(map.picture, map.palette, id));
  for (const MapDrawEntry& entry : map.entries) {
    const auto* batch = std::get_if<MapQuads>(&entry);
    if (batch == nullptr) continue;
    desktop::Sprite sprite;
    if (batch->slot == 0 || batch->slot == 1) sprite.texture = gs::texref::Named{map.marks.file, map.marks.texture, map.marks.clut};
    else if (batch->slot == 2) sprite.texture = gs::texref::Picture{id};
    else if (batch->slot == 3) sprite.texture = gs::texref::Named{map.arrow.file, map.arrow.texture, map.arrow.clut};
    else continue;
    window::emit_quads(*batch, sprite, layers);
  }
}

}  // namespace tovel::map

// The dungeon map's frame: the revealed picture scrolled around the player, dots for the
// floor's points and objects in rooms already seen, tags for the start and exit rooms,
// the exit's marker, the arrow and the floor's name; then its quads into the collector.
#include <algorithm>
#include <bit>
#include <climits>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/map/dungeon.h"

namespace tovel::map {
// Named apart: the map's files may be compiled as one.
namespace dungeon_window {
namespace {

constexpr std::int16_t kMapLayer = 50;
constexpr std::uint32_t kCell = 0x43960000u;       // 300.0
constexpr std::uint32_t kHalfWindow = 0x42A00000u;  // 80.0, the window's centre
constexpr std::uint32_t kArrowBack = 0xC1000000u;   // -8.0
constexpr std::uint32_t kArrowUp = 0xC0800000u;     // -4.0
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

// Window positions far off the floor are pinned where the window clips them anyway.
std::int32_t pinned(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

MapQuad quad(const MapPen& pen, const Item& item, std::int64_t x, std::int64_t y, std::uint8_t alpha) {
  MapQuad q;
  q.value = pen.value;
  q.offset_x = ps2f::from_i32(item.texels.offset_x);
  q.offset_y = ps2f::from_i32(item.texels.offset_y);
  q.x = ps2f::from_i32(pinned(x));
  q.y = ps2f::from_i32(pinned(y));
  q.width = ps2f::from_i32(item.width);
  q.height = ps2f::from_i32(item.height);
  q.texel_width = item.texels.width;
  q.texel_height = item.texels.height;
  q.u = item.texels.u * 16;
  q.v = item.texels.v * 16;
  q.alpha = alpha;
  q.slot = pen.slot;
  return q;
}

void push(MapPen& pen, const Item& item, std::int64_t x, std::int64_t y, std::uint8_t alpha) {
  if (pen.quads.size() < pen.limit) pen.quads.push_back(quad(pen, item, x, y, alpha));
}

void take_batches(MapPen& pen, std::vector<MapDrawEntry>& out) {
  if (!pen.quads.empty()) out.emplace_back(MapQuads{std::move(pen.quads), false, pen.slot});
  if (!pen.turned.empty()) out.emplace_back(MapQuads{std::move(pen.turned), true, pen.slot});
  pen.quads.clear();
  pen.turned.clear();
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

// The picture as the GS takes it: rows top first, where the map keeps them bottom-up.
gs::GsFileTexture upload(const DungeonAreaMap& map, std::int32_t id) {
  gs::GsFileTexture t;
  t.id = id;
  t.width = t.height = 256;
  t.format = gs::PixelFormat::Indexed8;
  t.data.resize(DungeonAreaMap::kPicture);
  for (std::size_t row = 0; row < 256; ++row)
    for (std::size_t u = 0; u < 256; ++u) {
      const std::size_t from = (255 - row) * 256 + u;
      t.data[row * 256 + u] = from < map.picture.size() ? map.picture[from] : 0;
    }
  for (std::uint32_t c : map.palette)
    t.palette.push_back({std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), std::uint8_t(c >> 24)});
  return t;
}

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
  if (arrow.turned.size() < arrow.turned_limit) {
    MapQuad q = quad(arrow, kArrow, 0, 0, pulse);
    q.x = q.y = kHalfWindow;
    q.angle = frame.facing;
    q.offset_x = kArrowBack;
    q.offset_y = kArrowUp;
    arrow.turned.push_back(q);
  }
  push(map.pens[kBackgroundPen], kBackground, -sx - 24, -sy - 24, kBackgroundAlpha);
  push(map.pens[kPicturePen], kBackground, -sx - 24, -sy - 24, kOpaque);
  for (const Pen p : {kArrowPen, kMarkPen, kPicturePen, kBackgroundPen}) take_batches(map.pens[p], out.entries);
  if (!map.single_floor && frame.floor < map.floor_names.size())
    out.entries.emplace_back(MapText{map.floor_names[frame.floor], kNameX, kNameY, map.name_colour, frame.value,
                                     kNameStyle});
  return out;
}

void emit_dungeon_map(const DungeonAreaMap& map, desktop::Layers& layers) {
  using namespace dungeon_window;
  const auto id = static_cast<std::int32_t>(layers.textures.size());
  layers.textures.push_back(upload(map, id));
  const desktop::Viewport window = desktop::Viewport::make(340.0f, 28.0f, 160.0f, 160.0f, 1.0f, 1.0f);
  for (const MapDrawEntry& entry : map.entries) {
    const auto* batch = std::get_if<MapQuads>(&entry);
    if (batch == nullptr) continue;
    desktop::Sprite sprite;
    if (batch->slot == 0 || batch->slot == 1) sprite.texture = gs::texref::Named{map.marks.file, map.marks.texture, map.marks.clut};
    else if (batch->slot == 2) sprite.texture = gs::texref::Picture{id};
    else if (batch->slot == 3) sprite.texture = gs::texref::Named{map.arrow.file, map.arrow.texture, map.arrow.clut};
    else continue;
    sprite.layer = kMapLayer;
    for (const MapQuad& q : batch->quads) {
      sprite.alpha = q.alpha;
      sprite.x = std::bit_cast<float>(q.x);
      sprite.y = std::bit_cast<float>(q.y);
      sprite.offset_x = std::bit_cast<float>(q.offset_x);
      sprite.offset_y = std::bit_cast<float>(q.offset_y);
      sprite.rotation = batch->turned ? std::optional<float>{std::bit_cast<float>(q.angle)} : std::nullopt;
      sprite.width = std::bit_cast<float>(q.width);
      sprite.height = std::bit_cast<float>(q.height);
      sprite.cell_w = q.texel_width;
      sprite.cell_h = q.texel_height;
      sprite.grid_u = q.u;
      sprite.grid_v = q.v;
      sprite.draw_cell(0, window);
    }
    sprite.flush(layers);
  }
}

}  // namespace tovel::map

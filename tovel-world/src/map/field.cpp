// The field's on-screen map: built once from the generated field and the field's model
// file, then drawn as quads of its picture every frame around the player.
#include "tovel/world/map/field.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/angle.h"

#include "window_quads.h"

namespace tovel::map {
namespace {

// Equal to 127/1024, so write_height_image turns a height of 1024 into 127 levels above its base.
constexpr std::uint32_t kHeightScale = 0x3DFE0000u;  // 0.1240234375
constexpr std::uint32_t kGroundCell = 0x43960000u;   // 300.0, half a ground cell on the map
constexpr std::uint32_t kArrowAt = 0x42A00000u;      // 80.0, the window's centre
constexpr std::uint32_t kArrowBack = 0xC1000000u;    // -8.0
constexpr std::uint32_t kArrowUp = 0xC0800000u;      // -4.0
constexpr std::uint32_t kCaptionX = 0x41200000u;     // 10.0
constexpr std::uint32_t kCaptionY = 0x40C00000u;     // 6.0

constexpr MapSprite kSecondMark{81, 65, 12, 15, 0, 0};
constexpr MapSprite kTarget{185, 13, 18, 18, 0, 0};
constexpr MapSprite kHostMark{88, 8, 4, 4, 0, 0};
constexpr MapSprite kArrow{0, 80, 16, 16, 0, 0};
constexpr MapSprite kFrame{96, 96, 160, 160, 0, 0};
constexpr std::uint8_t kTileAlpha = 78, kMarkerAlpha = 44, kFrameAlpha = 112;
// The field wraps round, so whole-map marks are pushed at their own place and also one 160-pixel
// picture to each side.
constexpr std::array<std::int32_t, 3> kCopies{-160, 0, 160};

// A picture tile: `texels` square of the picture drawn 160 x 160.
void push_tile(MapPen& pen, std::int32_t u, std::int32_t v, std::int32_t texels, std::int32_t x, std::int32_t y) {
  window::push(pen, window::quad(pen, {u, v, texels, texels, 0, 0}, x, y, kTileAlpha, {{160, 160}}));
}

// The zoomed map's quadrant placement of the two halves of the picture.
struct Quadrants {
  // px and py are the player's place in half ground cells; l and f are the same in zoomed pixels,
  // two to a half cell. qx0 and qx1 place the picture's left and right halves, qy0 and qy1 its
  // upper and lower ones, and subtracting dx and dy turns them into window positions.
  std::int32_t px, py, l, f, qx0, qx1, qy0, qy1, dx, dy;
  // Picture columns run against the cells' x, so cells below 40 lie in the right half. With px
  // 100, cell 50 gives -80 - 200 + 316 = 36, and taking away dx (-40) puts it at 76, just left of
  // the centre.
  std::int32_t column(std::int32_t a) const { return 79 - a > 39 ? qx1 - 4 * a + 156 : qx0 - 4 * a + 316; }
  // Leaves out the 4 * b term, which the callers add themselves.
  std::int32_t row(std::int32_t b) const { return b < 40 ? qy0 : qy1 - 160; }
};

// Picks for each half the wrapped copy that reaches the window, so four quads cover it for px and
// py from 0 to 159. With px 100, l is 200: the left half starts at -40 and the right at 120,
// together covering -40 to 280.
Quadrants quadrants(const ps2f::Vec4& player) {
  Quadrants q{};
  q.px = ps2f::to_i32(ps2f::div(player.x, kGroundCell));
  q.py = ps2f::to_i32(ps2f::div(player.y, kGroundCell));
  q.l = 2 * q.px;
  q.f = 2 * q.py;
  q.qx0 = q.l - 240 >= -159 ? -80 : 240;
  q.qx1 = q.l - 240 < 0 ? 80 : -240;
  q.qy0 = 80 - q.f < -159 ? 240 : -80;
  q.qy1 = 80 - q.f < 0 ? 80 : -240;
  q.dx = 160 - q.l;
  q.dy = q.f - 160;
  return q;
}

// Picks the same halves as the picture's quads, so a marker stays on its cell when the picture
// wraps.
void draw_marker(MapPen& pen, const Quadrants& q, const MapObject& o) {
  const std::int32_t a = o.cell[0], b = o.cell[1];
  const std::int32_t x = q.column(a);
  const std::int32_t y = b < 40 ? 4 * b + q.qy0 : 4 * b + q.qy1 - 160;
  const MapSprite& s = o.sprite;
  window::push(pen, window::quad(pen, s, x - q.dx - s.offset_x, y - q.dy - s.offset_y, kMarkerAlpha));
}

// A host mark's fade as one copy of it is drawn.
std::uint8_t fade_mark(HostMark& mark) {
  // A mark that is not fading is refilled to 128, so a fade starts from there whatever was counted
  // before. At zero the counter stays put.
  if (!mark.fading) mark.counter = 128;
  else if (mark.counter > 0) --mark.counter;
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(mark.counter, 255));
}

}  // namespace

void MapPen::push(const MapSprite& sprite, std::int32_t x, std::int32_t y, std::uint8_t alpha) {
  window::push(*this, window::quad(*this, sprite, x, y, alpha));
}

void MapPen::push_turned(const MapSprite& sprite, std::uint32_t x, std::uint32_t y, std::uint32_t angle,
                         std::uint8_t alpha, std::uint8_t blend) {
  // Built at 0, 0 because x and y are float bit patterns here, not the integers window::quad
  // takes; they are written in afterwards.
  MapQuad q = window::quad(*this, sprite, 0, 0, alpha);
  q.x = x;
  q.y = y;
  q.angle = angle;
  q.blend = blend;
  q.offset_x = kArrowBack;
  q.offset_y = kArrowUp;
  // Once the list is full the quad is dropped and the caller is not told.
  if (turned.size() < turned_limit) turned.push_back(q);
}

// Frame states in which draw_field_map leaves out the entrance's mark. Both ends of a range count:
// 42 hides it, 43 shows it.
bool hides_reference(std::uint32_t s) {
  return s == 28 || (s >= 39 && s <= 42) || (s >= 53 && s <= 57) || (s >= 78 && s <= 82) || (s >= 109 && s <= 113);
}

// Overwrites an 80 x 80 block of the 256-wide picture, mirrored in x and with y counted up from
// the last row: x 0, y 0 lands in row 255, column 79. Cells without a height keep the texel
// already there.
void write_height_image(std::span<std::uint8_t> picture, std::span<const std::uint32_t> heights) {
  for (std::size_t x = 0; x < 80; ++x)
    for (std::size_t y = 0; y < 80; ++y) {
      const std::size_t at = x * 80 + y;
      if (at >= heights.size()) continue;
      const std::uint32_t h = heights[at];
      // Zero and negative heights give 128. A height of 1024 gives 127 - 128 = -1, which is 255 as
      // a byte.
      const std::uint8_t level =
          ps2f::lt(0, h) ? static_cast<std::uint8_t>(ps2f::to_i32(ps2f::mul(h, kHeightScale)) - 128) : 128;
      const std::size_t byte = (255 - y) * 256 + (79 - x);
      if (byte < picture.size()) picture[byte] = level;
    }
}

std::expected<FieldAreaMap, std::string> build_field_map(const Field& field, const desktop::QrsFile& model,
                                                         const FieldMapTables& tables) {
  FieldAreaMap map;
  map.field_index = field.params.field_type;
  const std::size_t type = map.field_index;
  // 2. The objects' records and markers.
  for (const Object& o : field.objects) {
    MapObject rec;
    rec.kind = static_cast<std::int32_t>(o.kind);
    rec.id = static_cast<std::int32_t>(o.index);
    rec.cell = o.cell;
    rec.position = o.pos;
    if (rec.kind >= 1 && rec.kind <= 4) {
      const FieldMapTables::Icons& icons = tables.icons[static_cast<std::size_t>(rec.kind - 1)];
      // A type with no icon list is not an error: the record is kept with found unset and the
      // marker loops pass over it. An index beyond an existing list fails the whole build.
      if (type < icons.size() && icons[type]) {
        const std::vector<MapSprite>& list = *icons[type];
        if (o.index >= list.size()) return std::unexpected(fmt::format("field icon {}/{}", type, o.index));
        rec.found = true;
        rec.sprite = list[o.index];
      }
    }
    if (rec.kind == 3 || rec.kind == 4) {
      // The slot is the cell modulo 40 on both axes, so x 45, y 3 goes to 5 * 40 + 3 = 203. A
      // later object in the same slot replaces the earlier one, and these kinds do not enter
      // map.objects.
      map.cells[(o.x % 40) * 40 + (o.y % 40)] = rec;
      continue;
    }
    if (rec.kind == 0) map.reference = rec.cell;
    // Taken before the push, while the size still equals the index this record is about to get.
    if (rec.kind == 7) map.target = map.objects.size();
    map.objects.push_back(rec);
  }
  // 3. The picture the model file holds for the type, padded or cut to 256 x 256.
  const std::string_view name = type < tables.textures.size() ? tables.textures[type].value_or("") : "";
  auto set = qrs::read_textures(model.index);
  if (!set) return std::unexpected(set.error().display());
  const std::optional<std::int32_t> id = model.object_index(name);
  const auto texture =
      id ? std::ranges::find(set->textures, *id, &qrs::Texture::id) : set->textures.end();
  if (texture == set->textures.end() || texture->levels.empty()) return std::unexpected(std::string(name));
  const std::vector<std::uint8_t>& pixels = texture->levels.front().pixels;
  // The texels must be in place before the heights are written, or they would cover them.
  map.picture.assign(kMapPicture, 0);
  std::copy_n(pixels.begin(), std::min(pixels.size(), kMapPicture), map.picture.begin());
  // 4-5. The heights over the terrain block, and the texture's palette.
  write_height_image(map.picture, field.map);
  map.palette = window::palette_words(*set, *texture);
  // 7. The captions.
  if (tables.captions.size() < 2)
    return std::unexpected(fmt::format("field map: {} caption texts", tables.captions.size()));
  map.captions = {sjis::encode(tables.captions[0]), sjis::encode(tables.captions[1])};
  map.caption_colour = tables.caption_colour;
  map.reference_sprite = tables.reference;
  return map;
}

// Mode 1 shows the whole picture, mode 2 nothing, other modes the zoomed quarters. Mode 2 leaves
// before anything is counted, so the pulse and the marks' fades stand still meanwhile.
std::vector<MapDrawEntry> draw_field_map(FieldAreaMap& map, const FieldMapFrame& frame) {
  std::vector<MapDrawEntry> out;
  if (frame.mode == 2) return out;
  const bool whole = frame.mode == 1;
  map.main.value = map.arrow.value = frame.value;
  MapPen& pen = map.main;
  // 2. The caption.
  out.emplace_back(MapText{map.captions[whole ? 0 : 1], kCaptionX, kCaptionY, map.caption_colour, frame.value, 2});
  // 3. The pulse.
  const auto pulse = static_cast<std::uint8_t>(frame.pulse != nullptr ? chara::advance_spin(*frame.pulse) : 128);
  const Quadrants q = quadrants(frame.player);
  // 5. The picture.
  if (whole) {
    for (std::int32_t ox : {-80, -240, 80})
      for (std::int32_t oy : {80, -80, 240}) push_tile(pen, 0, 0, 80, q.px + ox, oy - q.py);
  } else {
    // Each 40-texel quarter fills 160 pixels, four to a cell, against two to a cell on the whole
    // map.
    const std::int32_t x0 = q.qx0 + q.l - 160, x1 = q.qx1 + q.l - 160;
    push_tile(pen, 0, 0, 40, x0, q.qy0 - q.dy);
    push_tile(pen, 40, 0, 40, x1, q.qy0 - q.dy);
    push_tile(pen, 0, 40, 40, x0, q.qy1 - q.dy);
    push_tile(pen, 40, 40, 40, x1, q.qy1 - q.dy);
    // 6. The objects' markers.
    for (const MapObject& o : map.objects)
      if ((o.kind == 1 || o.kind == 2) && o.found) draw_marker(pen, q, o);
    for (const auto& cell : map.cells)
      if (cell && (cell->kind == 3 || cell->kind == 4) && cell->found) draw_marker(pen, q, *cell);
  }
  // 7. The entrance's mark.
  if (!hides_reference(frame.state)) {
    const auto [rx, ry] = map.reference;
    auto mark = [&](std::int32_t x, std::int32_t y) {
      pen.push(map.reference_sprite, x, y, 128);
      pen.push(kSecondMark, x + 3, y - 8, 128);
    };
    if (whole) {
      // With px 5 and rx 78 the middle copy lies at 5 - 156 + 71 = -80, outside the window, and
      // the copy 160 further right shows at 80.
      for (std::int32_t ox : kCopies)
        for (std::int32_t oy : kCopies) mark(q.px - 2 * rx + 71 + ox, 2 * ry - q.py + 71 + oy);
    } else {
      mark(q.column(rx) + 2 * q.px - 160 - map.reference_sprite.offset_x,
           q.row(ry) + 4 * ry - q.f - map.reference_sprite.offset_y + 160);
    }
  }
  // 8. The target.
  if (frame.target && map.target && *map.target < map.objects.size()) {
    const MapObject& t = map.objects[*map.target];
    if (whole) {
      // The whole map places the target by its position, to half a cell; the zoomed one uses its
      // cell. The 71 is the centre, 80, less half of the 18-pixel sprite.
      const std::int32_t tx = ps2f::to_i32(ps2f::div(t.position[0], kGroundCell));
      const std::int32_t ty = ps2f::to_i32(ps2f::div(t.position[1], kGroundCell));
      for (std::int32_t ox : kCopies)
        for (std::int32_t oy : kCopies) pen.push(kTarget, 71 + (q.px - tx) + ox, 71 + (ty - q.py) + oy, 128);
    } else {
      const auto [cx, cy] = t.cell;
      pen.push(kTarget, q.column(cx) + q.l - 169, q.row(cy) + 4 * cy - q.f + 151, 128);
    }
  }
  // 9. The host's marks, each drawn copy a step of its fade.
  if (map.shown)
    for (HostMark& m : frame.marks) {
      if (whole) {
        for (std::int32_t ox : kCopies)
          for (std::int32_t oy : kCopies) {
            // Nine copies take nine steps, so a fade from 128 is over in 15 frames here, against
            // 128 frames on the zoomed map.
            const std::uint8_t alpha = fade_mark(m);
            pen.push(kHostMark, q.px + 79 - 2 * m.x + ox, 2 * m.y - q.py + 79 + oy, alpha);
          }
      } else {
        // Chooses halves as column and row do: a mark at x 40 uses qx0, one at 39 uses qx1.
        const std::int32_t x = (79 - m.x < 40 ? q.qx0 + 316 : q.qx1 + 156) - 4 * m.x + q.l - 168;
        const std::int32_t y = 4 * m.y + (m.y < 40 ? q.qy0 : q.qy1 - 160) - q.f + 152;
        const std::uint8_t alpha = fade_mark(m);
        pen.push(kHostMark, x, y, alpha);
      }
    }
  // 10-11. The player's arrow and the frame.
  map.arrow.push_turned(kArrow, kArrowAt, kArrowAt, frame.facing, pulse, 0x40);
  pen.push(kFrame, 0, 0, kFrameAlpha);
  // The arrow's batches go into the list ahead of the main pen's, after the caption.
  window::take_batches(map.arrow, out);
  window::take_batches(pen, out);
  return out;
}

}  // namespace tovel::map

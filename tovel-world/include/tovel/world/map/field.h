#pragma once
// The on-screen map of a random field: a picture of the whole field shaded by its ground
// heights, markers for its objects, the entrance's mark, the target, the host's marks and
// the player's arrow, as the quads and texts of one frame in the 160 x 160 map window.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel {
struct Field;
}
namespace tovel::desktop {
class Layers;
struct KanjiFont;
class QrsFile;
}

namespace tovel::map {

// A texel rectangle of a map picture: origin, size and the offset it is drawn at.
struct MapSprite {
  std::int32_t u = 0, v = 0, width = 0, height = 0, offset_x = 0, offset_y = 0;
};

// One quad a map pen pushed; positions and sizes are window pixels as console floats,
// the texel origin in 1/16 texel.
struct MapQuad {
  std::uint32_t value = 0;  // the host's map value
  std::uint32_t offset_x = 0, offset_y = 0, angle = 0;
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  std::int32_t texel_width = 0, texel_height = 0, u = 0, v = 0;
  std::uint8_t alpha = 128, blend = 0, slot = 0;
  friend bool operator==(const MapQuad&, const MapQuad&) = default;
};

// A mark kept in a pen's depth list: the quad with whole-texel origins and no texel
// height, and the depth it is sorted by.
struct MapDepthQuad {
  MapQuad quad;
  std::int32_t depth = 0;
  friend bool operator==(const MapDepthQuad&, const MapDepthQuad&) = default;
};

// Quads of one drawing pass; beyond a list's limit they are dropped. Marks are pushed
// from `mark`, whose x moves on by its width after each plain one and whose height is a
// depth mark's depth; a depth limit of 0 means the pen keeps no depth list.
struct MapPen {
  std::uint8_t slot = 0;
  std::size_t limit = 0, turned_limit = 0;
  std::uint32_t value = 0;
  std::vector<MapQuad> quads, turned;
  std::size_t depth_limit = 0;
  std::vector<MapDepthQuad> depth;
  MapQuad mark;
  // A quad of the sprite at (x, y), its display size its texel size.
  void push(const MapSprite& sprite, std::int32_t x, std::int32_t y, std::uint8_t alpha);
  void push_turned(const MapSprite& sprite, std::uint32_t x, std::uint32_t y, std::uint32_t angle,
                   std::uint8_t alpha, std::uint8_t blend);
};

struct MapQuads {
  std::vector<MapQuad> quads;
  bool turned = false;
  std::uint8_t slot = 0;
};
struct MapText {
  std::vector<std::uint8_t> text;  // Shift-JIS
  std::uint32_t x = 0, y = 0;
  std::uint32_t colour = 0;  // 0x80 over the colour's 24 bits
  std::uint32_t scale = 0;
  std::uint32_t style = 0;
};
using MapDrawEntry = std::variant<MapQuads, MapText>;

// What the map marks an object of the field with.
struct MapObject {
  bool found = false;
  MapSprite sprite;
  std::int32_t kind = 0, id = 0;
  std::array<std::int32_t, 2> cell{};       // ground cell, 0 to 79
  std::array<std::uint32_t, 2> position{};  // world x and y
};

// A mark the host puts on the map: its ground cell and the fade it draws with.
struct HostMark {
  std::int32_t x = 0, y = 0;
  std::uint32_t counter = 128;
  bool fading = false;
};

// What the map is built from besides the field: the volume's marker sprites by kind (1
// key, 2 sub, 3 base, 4 tree), each by field type and object id; the entrance's mark;
// the map texture's name by field type; the two captions; the caption colour.
struct FieldMapTables {
  using Icons = std::vector<std::optional<std::vector<MapSprite>>>;
  std::array<Icons, 4> icons{};
  MapSprite reference;
  std::vector<std::optional<std::string_view>> textures;
  std::vector<std::string> captions;  // UTF-8
  std::uint32_t caption_colour = 0;
};

inline constexpr std::size_t kMapPicture = 65536;
inline constexpr std::size_t kObjectCells = 1600;

struct FieldAreaMap {
  std::array<std::optional<MapObject>, kObjectCells> cells;
  std::vector<MapObject> objects;
  std::optional<std::size_t> target;
  std::vector<std::uint8_t> picture;  // 256 x 256, rows bottom-up
  std::vector<std::uint32_t> palette;
  MapPen main{0, 512, 64}, arrow{1, 16, 16};
  std::array<std::vector<std::uint8_t>, 2> captions;
  std::uint32_t caption_colour = 0;
  MapSprite reference_sprite;
  std::array<std::int32_t, 2> reference{};
  std::uint32_t field_index = 0;
  bool shown = false;
  std::vector<MapDrawEntry> entries;
  // The arrow's picture: file name and texture and palette ids.
  std::optional<std::array<std::int32_t, 2>> arrow_texture;
  std::string arrow_file = "xallow0";
};

// The texel (79 - x, y) of every ground cell: (trunc(h * 0.1240234375) - 128) mod 256, or
// 128 for a height of zero or below; x runs right to left on the map.
void write_height_image(std::span<std::uint8_t> picture, std::span<const std::uint32_t> heights);

// The map of the field, or the first failing step's text: "field icon {}/{}" for an id
// past its type's sprite list, the texture name for a missing map texture, the model
// file's texture reader's error, "field map: {} caption texts" for fewer than two.
std::expected<FieldAreaMap, std::string> build_field_map(const Field& field, const desktop::QrsFile& model,
                                                         const FieldMapTables& tables);

// One frame's parameters: mode 0 zoomed, 1 the whole field, 2 hidden; the host's state
// number, whether the target is marked, the host's marks, the player and the pulse.
struct FieldMapFrame {
  std::uint8_t mode = 0;
  std::uint32_t state = 0;
  bool target = false;
  std::span<HostMark> marks;
  ps2f::Vec4 player{};
  std::uint32_t facing = 0;
  std::uint32_t value = 0;
  std::uint32_t* pulse = nullptr;
};

// The frame's entries: the caption, the arrow pen's quads, the main pen's. Mode 2 gives
// none.
std::vector<MapDrawEntry> draw_field_map(FieldAreaMap& map, const FieldMapFrame& frame);

// The frame's picture upload and the map's entries into the window at layer 50: slot 0
// samples this frame's upload, slot 1 the arrow's picture when there is one; a batch of
// any other slot draws nothing. Captions are drawn with the font, none without one.
void emit_field_map(const FieldAreaMap& map, desktop::Layers& layers, const desktop::KanjiFont* font = nullptr);

// Whether the host's state number hides the entrance's mark.
bool hides_reference(std::uint32_t state);

}  // namespace tovel::map

#pragma once
// The drawing side of the area maps: a map's entry list into GS sprites of the frame's
// layers, the zoom of the finished map about the screen's top-right corner, the marks a
// pen collects, and the player's cycling of the map's display options.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tovel/desktop/sprite.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"
#include "tovel/world/map/field.h"

namespace tovel {
class SaveData;
}
namespace tovel::desktop {
class Layers;
struct KanjiFont;
}
namespace tovel::world {
class Area;
struct MapFrame;
}

namespace tovel::map {

// Map units to GS coordinates (1/16 pixel), console floats: x * x_scale + x_offset.
struct MapTransform {
  std::uint32_t x_scale = 0, y_scale = 0, x_offset = 0, y_offset = 0;
  static MapTransform of(const desktop::Viewport& view);
};

// What a batch's texture slot draws with: the texture, the transform and scissor of its
// viewport, the texture's height in texels and the layer.
struct MapSheet {
  gs::TexRef texture;
  std::uint64_t word = 0;
  desktop::Viewport view;
  std::int32_t height = 0;
  std::int16_t layer = 0;
};
using SheetLookup = std::function<std::optional<MapSheet>(std::uint8_t slot)>;

// Where a text style draws: its viewport and layer.
struct MapTextStyle {
  desktop::Viewport view;
  std::int16_t layer = 0;
};
using StyleLookup = std::function<std::optional<MapTextStyle>(std::uint32_t style)>;

// The GS position of a map point, truncated.
std::array<std::int32_t, 2> map_to_screen(const MapTransform& t, std::uint32_t x, std::uint32_t y);

// A quad's corners on screen with their texels (two for a plain quad, four for a turned
// one), or none: a plain quad wholly off the screen, a turned one not wholly on it.
struct MapCorners {
  std::array<desktop::SpriteCorner, 4> corners{};
  std::uint8_t count = 0;
  std::uint8_t alpha = 0;
};
std::optional<MapCorners> sprite_corners(const MapQuad& quad, bool turned, const MapTransform& t,
                                         std::int32_t texture_height);

// The items of one batch, a quad that yields corners one item.
std::vector<gs::GsItem> sprite_items(const MapSheet& sheet, const MapQuads& batch);

// The entries in order: a batch into its sheet's layer (none for a slot the lookup does
// not know), a text through its style when a font is given (else texts are skipped).
void draw_map_sprites(std::span<const MapDrawEntry> entries, const SheetLookup& sheets, const StyleLookup& styles,
                      const desktop::KanjiFont* font, desktop::Layers& layers);

// One item scaled by `factor` about the centre, in host floats: model draws and shadows
// are left alone; a two-vertex sprite first has its texels pulled in by half a texel and
// its larger corner pushed out by 1/16; the scissor grows outward to whole pixels.
void zoom_item(gs::GsItem& item, std::array<float, 2> centre, float factor);

// The area's map slot into the frame's layers, then everything it added scaled about the
// screen's top-right corner (512, 0) unless the zoom is exactly 1. Answers the slot's.
std::uint32_t draw_area_map(world::Area& area, world::MapFrame& frame, float zoom);

// One mark of the pen's template onto its plain list (fewer than the limit), the
// template moving on by its width whenever the alpha lets the mark be drawn: nothing for
// alpha 0, or 254 and above when inverted.
void map_fade_step(MapPen& pen, std::uint8_t alpha, bool inverted);
// The same onto the depth list, the template staying; nothing without a depth list.
void map_depth_mark(MapPen& pen, std::uint8_t alpha, bool inverted);

// A pen's marks as draw batches: the depth list first when the pen has one, then the
// plain list; the pen's lists are left empty.
struct MarkBatch {
  bool depth = false;
  std::vector<MapDepthQuad> depth_items;
  std::vector<MapQuad> items;
  std::uint8_t layer = 0;
};
std::vector<MarkBatch> take_mark_batches(MapPen& pen);

// The three display options (cycles of 2, 3 and 2), mirrored in the save block's bytes
// 33837 to 33839; the button is the save block's word at 33804 (0 means 0x100).
inline constexpr std::size_t kMapOptionBytes = 33837, kMapOptionButton = 33804;
struct MapOptionState {
  std::int16_t counter = 0;  // set to 13 when negative as the button is seen
  std::uint8_t flags = 0;    // 0x20 holds the options
};
// True when the button stepped (or would step) option `which`.
bool cycle_map_option(std::array<std::int32_t, 3>& options, MapOptionState& state, std::uint32_t which,
                      std::uint32_t input, SaveData& save);

}  // namespace tovel::map

// The town's map slot: the entry list rebuilt on update frames and drawn every frame
// through the sprite drawing with the town's sheets.
#include "tovel/desktop/view.h"
#include "tovel/world/area.h"
#include "tovel/world/map/draw.h"
#include "tovel/world/map/town.h"

namespace tovel::map {
namespace {

desktop::Viewport small_window() { return desktop::Viewport::make(340.0f, 36.0f, 160.0f, 160.0f, 1.0f, 1.0f); }

std::optional<MapSheet> town_sheet(const TownAreaMap& map, std::uint8_t slot) {
  if (slot >= map.slots.size() || !map.slots[slot]) return std::nullopt;
  const TownMapSheet& s = *map.slots[slot];
  MapSheet sheet;
  sheet.texture = gs::texref::Named{s.texture.file, s.texture.texture, s.texture.clut};
  sheet.view = s.window ? small_window() : desktop::Viewport::full_screen();
  sheet.height = s.height;
  sheet.layer = s.layer;
  return sheet;
}

}  // namespace

std::uint32_t draw_town_slot(TownMapSlot& slot, const world::MapFrame& frame, TownPlaceMemories& memories,
                             std::size_t town, bool update) {
  // A town index past the host's table has no places to fade: nothing is drawn.
  if (town >= memories.size() || !slot.map) return 0;
  TownAreaMap& map = *slot.map;
  if (update) {
    TownPlaceMemory& memory = memories[town];
    if (!memory.initialised) {
      memory.places = map.places;
      memory.initialised = true;
    }
    TownMapFrame f;
    f.hide = frame.hide;
    f.value = frame.map_value;
    f.x = frame.player.x;
    f.y = frame.player.y;
    f.facing = frame.facing;
    f.members = frame.members;
    slot.entries = draw_town_map(map, f, slot.pulse, memory.places);
  }
  if (frame.layers != nullptr)
    draw_map_sprites(
        slot.entries, [&](std::uint8_t s) { return town_sheet(map, s); },
        [](std::uint32_t) { return std::optional<MapTextStyle>{}; }, nullptr, *frame.layers);
  return 0;
}

}  // namespace tovel::map

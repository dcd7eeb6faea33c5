// The field map's frame into the collector: its picture uploaded, its quads as sprites of
// the map window.
#include <bit>

#include "tovel/desktop/kanji.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/sprite.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"
#include "tovel/world/map/field.h"

#include "window_quads.h"

namespace tovel::map {

void emit_field_map(const FieldAreaMap& map, desktop::Layers& layers, const desktop::KanjiFont* font) {
  const auto id = static_cast<std::int32_t>(layers.textures.size());
  layers.textures.push_back(window::upload(map.picture, map.palette, id));
  const desktop::Viewport view = window::viewport();
  for (const MapDrawEntry& entry : map.entries) {
    if (const auto* text = std::get_if<MapText>(&entry)) {
      if (font != nullptr) {
        // Captions name no player, so no names are inserted.
        const desktop::PlayerNames names;
        const desktop::TextContext context{names, layers, *font};
        desktop::draw_text_at(context, window::kLayer, view, text->colour, text->text, std::bit_cast<float>(text->x),
                              std::bit_cast<float>(text->y));
      }
      continue;
    }
    const auto* batch = std::get_if<MapQuads>(&entry);
    desktop::Sprite sprite;
    if (batch->slot == 0) sprite.texture = gs::texref::Picture{id};
    else if (batch->slot == 1 && map.arrow_texture)
      sprite.texture = gs::texref::Named{map.arrow_file, (*map.arrow_texture)[0], (*map.arrow_texture)[1]};
    else continue;
    window::emit_quads(*batch, sprite, layers);
  }
}

}  // namespace tovel::map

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

namespace tovel::map {
namespace {

constexpr std::int16_t kMapLayer = 50;

float value(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The picture as the GS takes it: rows top first, where the map keeps them bottom-up.
gs::GsFileTexture upload(const FieldAreaMap& map, std::int32_t id) {
  gs::GsFileTexture t;
  t.id = id;
  t.width = t.height = 256;
  t.format = gs::PixelFormat::Indexed8;
  t.data.resize(kMapPicture);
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

void emit_field_map(const FieldAreaMap& map, desktop::Layers& layers, const desktop::KanjiFont* font) {
  const auto id = static_cast<std::int32_t>(layers.textures.size());
  layers.textures.push_back(upload(map, id));
  const desktop::Viewport window = desktop::Viewport::make(340.0f, 28.0f, 160.0f, 160.0f, 1.0f, 1.0f);
  for (const MapDrawEntry& entry : map.entries) {
    if (const auto* text = std::get_if<MapText>(&entry)) {
      if (font != nullptr) {
        // Captions name no player, so no names are inserted.
        const desktop::PlayerNames names;
        const desktop::TextContext context{names, layers, *font};
        desktop::draw_text_at(context, kMapLayer, window, text->colour, text->text, value(text->x), value(text->y));
      }
      continue;
    }
    const auto* batch = std::get_if<MapQuads>(&entry);
    desktop::Sprite sprite;
    if (batch->slot == 0) sprite.texture = gs::texref::Picture{id};
    else if (batch->slot == 1 && map.arrow_texture)
      sprite.texture = gs::texref::Named{map.arrow_file, (*map.arrow_texture)[0], (*map.arrow_texture)[1]};
    else continue;
    sprite.layer = kMapLayer;
    for (const MapQuad& q : batch->quads) {
      sprite.alpha = q.alpha;
      sprite.x = value(q.x);
      sprite.y = value(q.y);
      sprite.offset_x = value(q.offset_x);
      sprite.offset_y = value(q.offset_y);
      sprite.rotation = batch->turned ? std::optional<float>{value(q.angle)} : std::nullopt;
      sprite.width = value(q.width);
      sprite.height = value(q.height);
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

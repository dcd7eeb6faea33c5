#pragma once
// What the field's and the dungeon's maps share: building their quads and batches, and
// putting a frame's picture and batches into the 160 x 160 map window.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/world/map/field.h"

namespace tovel::qrs {
struct Texture;
struct TextureSet;
}
namespace tovel::gs {
struct GsFileTexture;
}
namespace tovel::desktop {
class Layers;
struct Sprite;
struct Viewport;
}

// Named, not anonymous: the map's files may be compiled as one.
namespace tovel::map::window {

// A quad of the sprite's texels at (x, y), positions far off the window pinned where the
// window clips them anyway. It is drawn at `size` (the texel size when none) and, with
// `origin`, about the sprite's offset.
MapQuad quad(const MapPen& pen, const MapSprite& sprite, std::int64_t x, std::int64_t y, std::uint8_t alpha,
             std::optional<std::array<std::int32_t, 2>> size = std::nullopt, bool origin = false);

// The quad onto the pen, dropped past its limit.
void push(MapPen& pen, const MapQuad& q);

// The pen's plain and turned quads as batches, the pen left empty.
void take_batches(MapPen& pen, std::vector<MapDrawEntry>& out);

// The texture's palette as words, red in the low byte; none when the set lacks it.
std::vector<std::uint32_t> palette_words(const qrs::TextureSet& set, const qrs::Texture& texture);

// The 256 x 256 picture as the GS takes it: rows top first, where a map keeps them
// bottom-up; bytes past the picture's end are 0.
gs::GsFileTexture upload(std::span<const std::uint8_t> picture, std::span<const std::uint32_t> palette,
                         std::int32_t id);

// The map window: 160 x 160 at (340, 28) of the screen, drawn at layer 50.
inline constexpr std::int16_t kLayer = 50;
desktop::Viewport viewport();

// The batch's quads as cells of the sprite, its texture chosen by the caller, in the map
// window.
void emit_quads(const MapQuads& batch, desktop::Sprite& sprite, desktop::Layers& layers);

}  // namespace tovel::map::window

// The map windows' shared quads, palette, picture upload and emit loop.
#include "window_quads.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"

namespace tovel::map::window {
namespace {

// Saturates instead of wrapping, so a position past the 32-bit range stays on its own side of the
// window: 2147483648 becomes 2147483647, not a large negative number.
std::int32_t pinned(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Quads hold their floats as raw 32-bit words; this reinterprets the bits and converts nothing.
float value(std::uint32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace

MapQuad quad(const MapPen& pen, const MapSprite& sprite, std::int64_t x, std::int64_t y, std::uint8_t alpha,
             std::optional<std::array<std::int32_t, 2>> size, bool origin) {
  const auto [width, height] = size.value_or(std::array{sprite.width, sprite.height});
  MapQuad q;
  q.value = pen.value;
  if (origin) {
    q.offset_x = ps2f::from_i32(sprite.offset_x);
    q.offset_y = ps2f::from_i32(sprite.offset_y);
  }
  q.x = ps2f::from_i32(pinned(x));
  q.y = ps2f::from_i32(pinned(y));
  q.width = ps2f::from_i32(width);
  q.height = ps2f::from_i32(height);
  // The texel size stays the sprite's own even when `size` changes the drawn size, so the same
  // texels are stretched or shrunk.
  q.texel_width = sprite.width;
  q.texel_height = sprite.height;
  // Stored times 16, so a sprite u of 3 becomes 48; emit_quads passes the product on unchanged.
  q.u = sprite.u * 16;
  q.v = sprite.v * 16;
  q.alpha = alpha;
  q.slot = pen.slot;
  return q;
}

void push(MapPen& pen, const MapQuad& q) {
  if (pen.quads.size() < pen.limit) pen.quads.push_back(q);
}

// The plain batch goes out before the turned one, and an empty list adds no entry. The clears
// matter because a moved-from vector has no guaranteed content.
void take_batches(MapPen& pen, std::vector<MapDrawEntry>& out) {
  if (!pen.quads.empty()) out.emplace_back(MapQuads{std::move(pen.quads), false, pen.slot});
  if (!pen.turned.empty()) out.emplace_back(MapQuads{std::move(pen.turned), true, pen.slot});
  pen.quads.clear();
  pen.turned.clear();
}

// An entry {1, 2, 3, 4} becomes 0x04030201; upload splits the word back in the same byte order.
std::vector<std::uint32_t> palette_words(const qrs::TextureSet& set, const qrs::Texture& texture) {
  std::vector<std::uint32_t> out;
  if (const auto palette = set.palettes.find(texture.palette_id); palette != set.palettes.end())
    for (const qrs::Rgba8& c : palette->second.entries)
      out.push_back(std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 |
                    std::uint32_t{c[3]} << 24);
  return out;
}

gs::GsFileTexture upload(std::span<const std::uint8_t> picture, std::span<const std::uint32_t> palette,
                         std::int32_t id) {
  gs::GsFileTexture t;
  t.id = id;
  t.width = t.height = 256;
  t.format = gs::PixelFormat::Indexed8;
  t.data.resize(256 * 256);
  for (std::size_t row = 0; row < 256; ++row)
    for (std::size_t u = 0; u < 256; ++u) {
      // Output row 0 reads from byte 65280 and row 255 from byte 0. A picture that is too short
      // therefore leaves its zeros in the top rows.
      const std::size_t from = (255 - row) * 256 + u;
      t.data[row * 256 + u] = from < picture.size() ? picture[from] : 0;
    }
  for (std::uint32_t c : palette)
    t.palette.push_back({std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), std::uint8_t(c >> 24)});
  return t;
}

desktop::Viewport viewport() { return desktop::Viewport::make(340.0f, 28.0f, 160.0f, 160.0f, 1.0f, 1.0f); }

void emit_quads(const MapQuads& batch, desktop::Sprite& sprite, desktop::Layers& layers) {
  const desktop::Viewport window = viewport();
  sprite.layer = kLayer;
  for (const MapQuad& q : batch.quads) {
    sprite.alpha = q.alpha;
    sprite.x = value(q.x);
    sprite.y = value(q.y);
    sprite.offset_x = value(q.offset_x);
    sprite.offset_y = value(q.offset_y);
    // The one sprite serves the whole batch, so a plain batch clears the rotation rather than keep
    // one from an earlier turned batch.
    sprite.rotation = batch.turned ? std::optional<float>{value(q.angle)} : std::nullopt;
    sprite.width = value(q.width);
    sprite.height = value(q.height);
    sprite.cell_w = q.texel_width;
    sprite.cell_h = q.texel_height;
    sprite.grid_u = q.u;
    sprite.grid_v = q.v;
    sprite.draw_cell(0, window);
  }
  // Flushed once after the loop, so the batch reaches the layers under the one texture the caller
  // chose.
  sprite.flush(layers);
}

}  // namespace tovel::map::window

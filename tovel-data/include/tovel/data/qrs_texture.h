#pragma once
// The pictures of a QRS file: texture chunks of indexed pixels in the GS's storage modes
// and palette chunks of 32-bit colours, and one texture level turned into RGBA8.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/qrs.h"

namespace tovel::qrs {

namespace psm {
inline constexpr std::uint8_t kCt32 = 0x00, kT8 = 0x13, kT4 = 0x14;
}

struct TextureLevel {
  std::vector<std::uint8_t> pixels;
  std::int16_t a = 0, b = 0;
};

struct Texture {
  std::vector<TextureLevel> levels;
  std::int32_t id = 0, palette_id = 0;
  std::optional<std::uint32_t> extra;  // files of version 0x92 and later
  std::uint32_t format = 0;            // psm in bits 8-15, level count minus one in 16-23
  std::uint8_t width_log2 = 0, height_log2 = 0;
  std::uint8_t psm() const { return std::uint8_t(format >> 8); }
};

using Rgba8 = std::array<std::uint8_t, 4>;

struct Palette {
  std::vector<Rgba8> entries;  // alpha in GS units, 0x80 opaque
  std::uint8_t kept = 0;
  std::int16_t a = 0, b = 0;
};

struct TextureSet {
  std::vector<Texture> textures;  // file order
  std::map<std::int32_t, Palette> palettes;
};

DataResult<TextureSet> read_textures(const QrsIndex& index);

// GS alpha to unorm alpha: 0x80 and above are opaque, below that doubled.
constexpr std::uint8_t unorm_alpha(std::uint8_t a) { return a >= 0x80 ? 255 : std::uint8_t(a * 2); }

// Level `level` of the texture as RGBA8 rows, top first; an index past the palette
// draws opaque magenta.
DataResult<std::vector<std::uint8_t>> decode_texture(const Texture& texture, std::span<const Rgba8> palette,
                                                     std::uint32_t level);

// Width and height of a level ((1 << log2) >> level; 0 below one pixel).
std::uint32_t level_side(std::uint8_t log2, std::uint32_t level);

}  // namespace tovel::qrs

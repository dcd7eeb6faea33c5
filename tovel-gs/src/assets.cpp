#include "tovel/gs/assets.h"

namespace tovel::gs {
namespace {

std::uint8_t unorm_alpha(std::uint8_t a) { return (a & 0x80) ? 255 : static_cast<std::uint8_t>(a * 2); }

}  // namespace

Rgba picture_rgba(const GsFileTexture& p) {
  Rgba out;
  out.width = p.width;
  out.height = p.height;
  const std::size_t n = std::size_t(p.width) * p.height;
  out.bytes.assign(n * 4, 0);
  if (p.format == PixelFormat::Direct32) {
    for (std::size_t i = 0; i < n && i * 4 + 3 < p.data.size(); ++i) {
      for (int c = 0; c < 3; ++c) out.bytes[i * 4 + c] = p.data[i * 4 + c];
      out.bytes[i * 4 + 3] = unorm_alpha(p.data[i * 4 + 3]);
    }
    return out;
  }
  std::vector<std::array<std::uint8_t, 4>> palette = p.palette;
  for (auto& e : palette) e[3] = unorm_alpha(e[3]);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t index = 0;
    if (p.format == PixelFormat::Indexed4) {
      const std::size_t byte = i / 2;
      if (byte < p.data.size()) index = (i % 2 == 0) ? (p.data[byte] & 0x0F) : (p.data[byte] >> 4);
    } else if (i < p.data.size()) {
      index = p.data[i];
    }
    if (index < palette.size())
      for (int c = 0; c < 4; ++c) out.bytes[i * 4 + c] = palette[index][c];
  }
  return out;
}

}  // namespace tovel::gs

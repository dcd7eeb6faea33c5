/*
 * Packs RGBA pixels into a PNG held in memory: rows are deflated as one stream, then wrapped in
 * chunks by helpers that write big-endian numbers.
 */
#include "tovel/gs/png.h"

#include <zlib.h>

#include "tovel/data/fatal.h"

namespace tovel::gs {
namespace {

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so the start is noted after the
  // length is written.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, out.data() + start, out.size() - start);
  put_be32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

// `rgba` must hold width * height * 4 bytes: the header takes `height` as given, while the rows
// are counted from the data.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  if (width == 0) fatal("encode_png: a picture of width 0");
  const std::size_t row = std::size_t(width) * 4;
  const std::size_t rows = rgba.size() / row;
  std::vector<std::uint8_t> raw;
  raw.reserve(rows * (row + 1));
  for (std::size_t y = 0; y < rows; ++y) {
    // Every row opens with its filter type; 0 means unfiltered.
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * row, rgba.begin() + (y + 1) * row);
  }
  uLongf packed_size = compressBound(raw.size());
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), raw.size(), 6) != Z_OK) fatal("zlib into memory");
  // `compress2` has replaced the capacity with the size used.
  packed.resize(packed_size);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace tovel::gs

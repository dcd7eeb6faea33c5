#pragma once
// PNG pictures of RGBA frames, written in memory: 8-bit RGBA, no row filters, one IDAT.
#include <cstdint>
#include <span>
#include <vector>

namespace tovel::gs {

// Rows of width x 4 bytes, top first; a trailing incomplete row is dropped. A width of 0
// is a caller error.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

}  // namespace tovel::gs

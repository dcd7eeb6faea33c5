#pragma once
// GS units as batch vertices carry them: colour words as bytes, GS coordinates (1/16
// pixel) as frame pixels.
#include <array>
#include <cstdint>

namespace tovel::desktop {

// R in bits 0-7 up to alpha in bits 24-31.
inline std::array<std::uint8_t, 4> rgba_bytes(std::uint32_t c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16),
          static_cast<std::uint8_t>(c >> 24)};
}

// GS x 0x7000 and y 0x7200 are the frame's top-left corner.
inline float frame_x(std::int64_t x) { return static_cast<float>(x - 0x7000) * 0.0625f; }
inline float frame_y(std::int64_t y) { return static_cast<float>(y - 0x7200) * 0.0625f; }

}  // namespace tovel::desktop

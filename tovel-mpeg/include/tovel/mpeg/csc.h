#pragma once
// A decoded picture as the RGBA bytes the renderer's texture takes.
#include <cstdint>
#include <vector>

#include "tovel/mpeg/decoder.h"

namespace tovel::mpeg {

// The renderer's full opacity.
inline constexpr std::uint8_t kOpaqueAlpha = 0x80;

// width x height pixels, rows top to bottom, each R, G, B, 0x80.
std::vector<std::uint8_t> yuv420_to_rgba(const DecodedPicture& picture);

}  // namespace tovel::mpeg

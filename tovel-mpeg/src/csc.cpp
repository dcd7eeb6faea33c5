/*
 * Converts a decoded 4:2:0 picture to opaque RGBA, four bytes a pixel, row by row in integer
 * arithmetic. Each chroma sample serves up to 2 x 2 pixels without interpolation, and odd sizes
 * round the chroma planes up: a width of 5 has 3 chroma columns.
 */
#include "tovel/mpeg/csc.h"

#include <algorithm>

#include "tovel/data/fatal.h"

namespace tovel::mpeg {

std::vector<std::uint8_t> yuv420_to_rgba(const DecodedPicture& picture) {
  const std::size_t w = picture.width, h = picture.height, cw = w - w / 2;
  if (picture.y.size() < w * h || picture.cb.size() < cw * (h - h / 2) || picture.cr.size() < cw * (h - h / 2))
    fatal("a picture smaller than its size");
  std::vector<std::uint8_t> out(w * h * 4);
  std::uint8_t* o = out.data();
  // Every shift is arithmetic on a signed value, so the terms round towards minus infinity.
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* luma = picture.y.data() + y * w;
    const std::uint8_t* cb = picture.cb.data() + (y / 2) * cw;
    const std::uint8_t* cr = picture.cr.data() + (y / 2) * cw;
    for (std::size_t x = 0; x < w; ++x, o += 4) {
      // Twice the final scale, so that the + 1 and last shift round to nearest. Luma 16 gives 0;
      // 235 gives 32631 >> 6 = 509, then 255 with neutral chroma.
      const std::int32_t l = (149 * std::max<std::int32_t>(luma[x], 16) - 2384) >> 6;
      const std::int32_t u = std::int32_t(cb[x / 2]) - 128, v = std::int32_t(cr[x / 2]) - 128;
      const std::int32_t r = (l + ((204 * v) >> 6) + 1) >> 1;
      const std::int32_t g = (l + ((-50 * u) >> 6) + ((-104 * v) >> 6) + 1) >> 1;
      const std::int32_t b = (l + ((258 * u) >> 6) + 1) >> 1;
      o[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
      o[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
      o[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
      o[3] = kOpaqueAlpha;
    }
  }
  return out;
}

}  // namespace tovel::mpeg

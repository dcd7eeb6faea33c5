#pragma once
// Geometry the ambient systems share with the rest of the world: the world repeats
// every 48000 units in x and y, so differences are taken the short way round; a world
// point's pixel on the 512 x 448 picture; and a light's colour packed for the GS.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::systems {

// (dx, dy, a.z, 1.0) of a - b, each difference moved by 48000.0 only when it lies beyond
// +-24000.0; z is a's own, not a difference. Console floats throughout.
ps2f::Vec4 wrap_delta(const ps2f::Vec4& a, const ps2f::Vec4& b);

// A projected point: whether it lies in front of the camera, its pixel (x, y) and its
// window class: 1 inside the window; outside it 0 for the guard band, 2 for the picture.
struct GsProjection {
  bool ok = false;
  std::int32_t x = 0, y = 0;
  std::uint8_t window_class = 0;
  friend bool operator==(const GsProjection&, const GsProjection&) = default;
};
// The point plus the offset (w 1.0) through the view projection; it fails when the depth
// lies outside 1 to 0x0FFFFFFE. Window mode 0 is the whole drawing area with its guard
// band, any other mode the visible picture.
GsProjection project_to_gs(const ps2f::Mat4& view, const ps2f::Vec4& point, const ps2f::Vec4& offset,
                           std::uint32_t window_mode);

// Red in bits 0 to 7, green 8 to 15, blue 16 to 23: each component limited to 255.0,
// cut to an integer and kept to its low 8 bits, as the console packed them (so a
// negative component wraps rather than clamping to 0).
std::uint32_t pack_colour(float red, float green, float blue);

}  // namespace tovel::systems

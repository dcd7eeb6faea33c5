#pragma once
// Checks of effect pictures drawn headless through the fixtures' perspective view:
// whether a pixel is lit, and where a point of a drawn model lands on the screen.
#include <array>
#include <cstdint>

#include "effect_fixture.h"
#include "picture.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::test {

// Off the picture counts as dark.
inline bool lit_at(const desktop::testing::Picture& p, std::uint32_t x, std::uint32_t y) {
  if (x >= p.width || y >= p.height) return false;
  const auto px = p.at(x, y);
  return px[0] + px[1] + px[2] > 0;
}
inline bool lit_at(const desktop::testing::Picture& p, const std::array<float, 2>& at) {
  return at[0] >= 0 && at[1] >= 0 && lit_at(p, std::uint32_t(at[0]), std::uint32_t(at[1]));
}
// World point (x, y, z) through the perspective view: 300 units of focal length over the
// distance ahead (y), centred on pixel (256, 224), z up.
inline bool lit_at(const desktop::testing::Picture& p, float x, float y, float z) {
  return lit_at(p, std::uint32_t(256.0f + 300.0f * x / y), std::uint32_t(224.0f - 300.0f * z / y));
}

// Model point (x, 0, z) through the draw's matrix onto the perspective view's screen: 300
// units of focal length over the distance ahead (y), centred on pixel (256, 224), z up.
inline std::array<float, 2> screen_point(const ps2f::Mat4& m, float x, float z) {
  const ps2f::Vec4 p = ps2f::Mat4::apply(m, {bits(x), 0, bits(z), ps2f::kOne});
  return {256.0f + 300.0f * real(p.x) / real(p.y), 224.0f - 300.0f * real(p.z) / real(p.y)};
}

}  // namespace tovel::test

#include "tovel/world/systems/geometry.h"

#include <algorithm>
#include <cstdint>

#include "tovel/data/ps2f.h"
#include "tovel/world/chara/screen.h"

namespace tovel::systems {
namespace {

constexpr std::uint32_t kHalfPeriod = 0x46BB8000u;  // 24000.0
constexpr std::uint32_t kPeriod = 0x473B8000u;      // 48000.0

std::uint32_t wrapped(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t d = ps2f::sub(a, b);
  if (ps2f::lt(d, ps2f::neg(kHalfPeriod))) return ps2f::add(d, kPeriod);
  if (ps2f::lt(kHalfPeriod, d)) return ps2f::sub(d, kPeriod);
  return d;
}

// The GS picture's origin in 12.4 fixed point, and the window each mode tests against:
// x relative to the origin, y as it stands.
constexpr std::uint32_t kGsOriginX = 0x46E00000u;  // 28672.0
constexpr std::int32_t kGsOriginY = 29184;
constexpr std::int32_t kGsDepthMax = 0x0FFFFFFE;
struct GsWindow {
  std::int32_t x0, x1, y0, y1;
};
constexpr GsWindow kGsGuardWindow{-2047, 10239, 28673, 36863};
constexpr GsWindow kGsPictureWindow{-319, 8511, 28929, 36607};

}  // namespace

ps2f::Vec4 wrap_delta(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {wrapped(a.x, b.x), wrapped(a.y, b.y), a.z, ps2f::kOne};
}

GsProjection project_to_gs(const ps2f::Mat4& view, const ps2f::Vec4& point, const ps2f::Vec4& offset,
                           std::uint32_t window_mode) {
  const ps2f::Vec4 at{ps2f::add(point.x, offset.x), ps2f::add(point.y, offset.y), ps2f::add(point.z, offset.z), ps2f::kOne};
  const chara::GsPoint gs = chara::gs_transform_point(view, at);
  if (gs.z < 1 || gs.z > kGsDepthMax) return {};
  // x went through a float on the console; y stays an integer (wrapping as it did).
  const std::int32_t dx = ps2f::to_i32(ps2f::sub(ps2f::from_i32(gs.x), kGsOriginX));
  const std::int32_t dy = static_cast<std::int32_t>(static_cast<std::uint32_t>(gs.y) - std::uint32_t{kGsOriginY});
  const GsWindow& w = window_mode == 0 ? kGsGuardWindow : kGsPictureWindow;
  const bool inside = dx >= w.x0 && dx <= w.x1 && gs.y >= w.y0 && gs.y <= w.y1;
  // Outside the guard band a point only counts as off screen; outside the picture it is
  // a point to draw at the edge.
  const std::uint8_t outside = window_mode == 0 ? 0 : 2;
  return {true, dx / 16, dy / 16, inside ? std::uint8_t{1} : outside};
}

std::uint32_t pack_colour(float red, float green, float blue) {
  const auto channel = [](float v) {
    const float limited = std::min(v, 255.0f);
    // The console's cut saturates; a NaN or a huge negative lands on the lowest integer.
    const std::int32_t cut = limited >= -2147483648.0f ? static_cast<std::int32_t>(limited) : INT32_MIN;
    return static_cast<std::uint32_t>(cut) & 0xFFu;
  };
  return channel(red) | channel(green) << 8 | channel(blue) << 16;
}

}  // namespace tovel::systems

#include "tovel/world/chara/screen.h"

#include <cstdlib>

#include "tovel/data/ps2f.h"

namespace tovel::chara {
namespace {

constexpr std::uint32_t kSixteen = 0x41800000u;
constexpr std::int64_t kCentre = 0x8000;

std::int32_t fixed(std::uint32_t lane, std::uint32_t inv_w) {
  return ps2f::to_i32(ps2f::mul(ps2f::mul(lane, inv_w), kSixteen));
}

bool near_centre(std::int32_t v, std::int64_t reach) { return std::llabs(std::int64_t{v} - kCentre) <= reach; }

}  // namespace

GsPoint gs_transform_point(const ps2f::Mat4& matrix, const ps2f::Vec4& point) {
  const ps2f::Vec4 v = ps2f::Mat4::apply(matrix, point);
  const std::uint32_t inv = ps2f::div(ps2f::kOne, v.w);
  return {fixed(v.x, inv), fixed(v.y, inv), fixed(v.z, inv), ps2f::to_i32(ps2f::mul(v.w, kSixteen))};
}

bool segment_on_screen(const GsPoint& a, const GsPoint& b, bool enabled) {
  if (!enabled || a.z < 0 || b.z < 0) return false;
  if (!near_centre(a.x, 5632) && !near_centre(b.x, 5632)) return false;
  return near_centre(a.y, 4608) || near_centre(b.y, 4608);
}

}  // namespace tovel::chara

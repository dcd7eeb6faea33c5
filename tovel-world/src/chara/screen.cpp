/*
 * Projects a point through a matrix into integers counted in sixteenths, with float lanes carried
 * as raw 32-bit words, and passes segments between such points to the battle code's screen test.
 */
#include "tovel/world/chara/screen.h"

#include "tovel/battle/prim.h"
#include "tovel/data/ps2f.h"

namespace tovel::chara {
namespace {

constexpr std::uint32_t kSixteen = 0x41800000u;

// Scaling by 16 before the conversion keeps four fraction bits: 10.5 becomes 168.
std::int32_t fixed(std::uint32_t lane, std::uint32_t inv_w) {
  return ps2f::to_i32(ps2f::mul(ps2f::mul(lane, inv_w), kSixteen));
}

}  // namespace

GsPoint gs_transform_point(const ps2f::Mat4& matrix, const ps2f::Vec4& point) {
  const ps2f::Vec4 v = ps2f::Mat4::apply(matrix, point);
  const std::uint32_t inv = ps2f::div(ps2f::kOne, v.w);
  return {fixed(v.x, inv), fixed(v.y, inv), fixed(v.z, inv), ps2f::to_i32(ps2f::mul(v.w, kSixteen))};
}

bool segment_on_screen(const GsPoint& a, const GsPoint& b, bool enabled) {
  return battle::segment_on_screen({a.x, a.y, a.z}, {b.x, b.y, b.z}, enabled);
}

}  // namespace tovel::chara

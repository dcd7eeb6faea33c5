/*
 * Camera and wrapping arithmetic for the map, done on float bit patterns through ps2f and libm
 * rather than on native floats. An eye can be placed around a point by pitch, yaw and distance,
 * raised clear of the ground between it and its target, and turned into a view matrix. Wrapping is
 * handed to the battle code, so both sides agree. The functions keep no state; the ground's height
 * comes from a query the caller passes in.
 */
#include "tovel/world/map/geometry.h"

#include <optional>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::map {
namespace {

constexpr std::uint32_t kMinusOne = 0xBF800000u;

// True for zero of either sign and for denormals, since the mantissa is not looked at.
bool exponent_zero(std::uint32_t v) { return ps2f::detail::exponent(v) == 0; }

std::uint32_t negated_dot(const ps2f::Vec4& a, const ps2f::Vec4& b) { return ps2f::sub(0, ps2f::Vec4::dot3(a, b)); }

}  // namespace

ps2f::Vec4 orbit_offset(const ps2f::Vec4& base, std::uint32_t pitch, std::uint32_t yaw, std::uint32_t distance) {
  const std::uint32_t v = ps2f::mul(distance, libm::sinf(pitch));
  const std::uint32_t h = ps2f::mul(distance, libm::cosf(pitch));
  // Flipping the top bit of a 16-bit angle adds half a turn: 0x1000 becomes 0x9000, read below as
  // the signed value -28672.
  const auto turned = static_cast<std::uint16_t>(static_cast<std::uint32_t>(chara::world_radians_to_angle(yaw)) ^ 0x8000u);
  const std::uint32_t g =
      ps2f::div(ps2f::mul(chara::kPi, ps2f::from_i32(static_cast<std::int16_t>(turned))), chara::kHalfTurnUnits);
  const ps2f::Vec4 offset{ps2f::mul(h, libm::sinf(g)), ps2f::mul(ps2f::mul(kMinusOne, h), libm::cosf(g)), v, 0};
  return ps2f::Vec4::add(base, offset);
}

ps2f::Mat4 look_at_matrix(const ps2f::Vec4& eye, const ps2f::Vec4& target) {
  const ps2f::Vec4 f = ps2f::Vec4::sub(target, eye);
  // Looking straight up or down, the view is parallel to the z axis and the cross product with it
  // would vanish, so the x axis stands in.
  const ps2f::Vec4 up = (!exponent_zero(f.x) || !exponent_zero(f.y)) ? ps2f::Vec4{0, 0, kMinusOne, 0} : ps2f::Vec4{ps2f::kOne, 0, 0, 0};
  const ps2f::Vec4 side = ps2f::Vec4::normalize3(ps2f::Vec4::cross(up, f));
  const ps2f::Vec4 fwd = ps2f::Vec4::normalize3(f);
  const ps2f::Vec4 up2 = ps2f::Vec4::cross(fwd, side);
  ps2f::Mat4 m;
  m[0] = {side.x, up2.x, fwd.x, 0};
  m[1] = {side.y, up2.y, fwd.y, 0};
  m[2] = {side.z, up2.z, fwd.z, 0};
  // The last row carries the eye to the origin along each of the three axes.
  m[3] = {negated_dot(side, eye), negated_dot(up2, eye), negated_dot(fwd, eye), ps2f::kOne};
  return m;
}

ps2f::Vec4 wrap_into_box(const ps2f::Vec4& pos, const ps2f::Vec4& ref, const Box& box) {
  // The battle side wraps its differences in the same steps, bit for bit.
  return battle::wrap_offset(box, ref, pos).offset;
}

ps2f::Vec4 wrap_place_offset(const ps2f::Vec4& offset, const ps2f::Vec4& base, const Box& box) {
  return battle::wrap_into(box, base, offset).offset;
}

// Walks from the target towards the eye and returns the first sample less than 50 above the
// ground, lifted to exactly 50 above it. A hill in between thus pulls the eye in front of it; with
// no such sample the eye comes back unchanged.
ps2f::Vec4 clear_eye_over_ground(std::uint8_t sqrt_sel, const ps2f::Vec4& target, const ps2f::Vec4& eye,
                                 const FollowAngles& follow, const GroundQuery& ground) {
  constexpr std::uint32_t kHalfCell = 0x43960000u;  // 300.0
  constexpr std::uint32_t kFour = 0x40800000u;
  constexpr std::uint32_t kClearance = 0x42480000u;  // 50.0
  // 1. The yaw's distance from the nearest axis, 0 to 8192.
  const std::uint32_t a = follow.yaw & 0x7FFFu;
  // A yaw of 14000 folds to 2384. Keeping within an eighth of a turn keeps the cosine below well
  // away from zero, so the span stays between 300 and about 424.
  const std::uint32_t folded = a <= 16384 ? a : a - 16384;
  const std::uint32_t d = folded <= 8192 ? folded : 16384 - folded;
  // 2. The horizontal step that crosses one half cell along the nearer axis.
  const std::uint32_t t =
      ps2f::div(ps2f::mul(chara::kPi, ps2f::from_i32(static_cast<std::int32_t>(d))), chara::kHalfTurnUnits);
  std::uint32_t span = ps2f::div(kHalfCell, libm::cosf(t));
  // 3. The full and the flat distance to the eye.
  ps2f::Vec4 dir = ps2f::Vec4::sub(eye, target);
  dir.w = ps2f::kOne;
  // Must be measured before z is cleared for the flat distance.
  const std::uint32_t full = libm::sqrtf_sel(sqrt_sel, ps2f::Vec4::dot3(dir, dir));
  dir.z = 0;
  const std::uint32_t flat = libm::sqrtf_sel(sqrt_sel, ps2f::Vec4::dot3(dir, dir));
  const ps2f::Vec4 unit = ps2f::Vec4::normalize3(dir);
  // 4. A near eye is sampled in quarter spans.
  if (ps2f::lt(flat, span)) span = ps2f::div(ps2f::div(kHalfCell, libm::cosf(t)), kFour);
  // 5. One step, rising with the pitch.
  const ps2f::Vec4 step{ps2f::mul(unit.x, span), ps2f::mul(unit.y, span), ps2f::mul(span, libm::tanf(follow.pitch)),
                        ps2f::kOne};
  const std::uint32_t step_length = libm::sqrtf_sel(sqrt_sel, ps2f::Vec4::dot3(step, step));
  // 6. How many steps fit, less one when the last would barely start.
  std::int32_t n = ps2f::to_i32(ps2f::div(full, step_length));
  // With a full distance of 920 and a step of 300, three steps leave 20, under a quarter step, so
  // two samples are taken. A count of zero or less skips the loop.
  if (ps2f::lt(libm::fmodf(full, step_length), ps2f::div(step_length, kFour))) n -= 1;
  auto lifted = [&](const ps2f::Vec4& p) -> std::optional<ps2f::Vec4> {
    const std::uint32_t g = ground(p);
    if (ps2f::lt(ps2f::sub(p.z, kClearance), g)) return ps2f::Vec4{p.x, p.y, ps2f::add(kClearance, g), ps2f::kOne};
    return std::nullopt;
  };
  // 7. The samples from the target out.
  ps2f::Vec4 p = ps2f::Vec4::add(target, step);
  p.w = ps2f::kOne;
  for (; n > 0; --n) {
    if (const auto out = lifted(p)) return *out;
    p = ps2f::Vec4::add(p, step);
    p.w = ps2f::kOne;
  }
  // 8. The eye itself.
  ps2f::Vec4 at = eye;
  at.w = ps2f::kOne;
  if (const auto out = lifted(at)) return *out;
  return eye;
}

std::uint32_t float_from_u32(std::uint32_t n) {
  if (n < 0x80000000u) return ps2f::from_i32(static_cast<std::int32_t>(n));
  // Halved to fit a signed integer, with the lost low bit folded back in so that it can still
  // affect rounding; the sum then doubles it.
  const std::uint32_t half = ps2f::from_i32(static_cast<std::int32_t>((n >> 1) | (n & 1)));
  return ps2f::add(half, half);
}

}  // namespace tovel::map

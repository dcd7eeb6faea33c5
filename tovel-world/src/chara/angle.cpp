/*
 * Converts between radians and 16-bit angle units, steps a pulsing value and places three points
 * around a given one. Floats are passed as raw bits and go through ps2f.
 */
#include "tovel/world/chara/angle.h"

#include <algorithm>
#include <bit>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::chara {
namespace {

constexpr std::uint32_t kSpinStep = 0x3EA0D97Cu;  // pi/10
constexpr std::uint32_t kTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kSixtyFour = 0x42800000u;

ps2f::Vec4 v4(float x, float y) { return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), 0, ps2f::kOne}; }

}  // namespace

std::int16_t world_radians_to_angle(std::uint32_t radians) {
  // The added pi is taken off again as a half turn: pi/2 gives 49152 - 32768 = 16384. Pi itself
  // gives 32768, which wraps to -32768.
  const std::uint32_t units = ps2f::div(ps2f::mul(kHalfTurnUnits, ps2f::add(kPi, radians)), kPi);
  const auto whole = static_cast<std::uint32_t>(ps2f::to_i32(ps2f::sub(units, kHalfTurnUnits)));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}

std::uint32_t world_angle_to_radians(std::int32_t angle) {
  // The angle is not cut to 16 bits, so 40000 gives more than pi.
  return ps2f::div(ps2f::mul(kPi, ps2f::from_i32(angle)), kHalfTurnUnits);
}

std::int32_t advance_spin(std::uint32_t& phase) {
  // Twenty steps make a full round.
  phase = ps2f::add(phase, kSpinStep);
  // Past pi (read on the bits, as the console compared them) the phase comes round.
  if (ps2f::detail::exponent(phase) != 0 && (phase & 0x80000000u) == 0 && phase > kPi) phase = ps2f::sub(phase, kTwoPi);
  const std::int32_t n = ps2f::to_i32(ps2f::mul(kSixtyFour, libm::cosf(phase)));
  // The result runs from -64 + 80 = 16 up to 128, where the peak of 144 is cut.
  return std::min(n + 80, 128);
}

std::array<ps2f::Vec4, 3> start_camera(std::int32_t mode, const ps2f::Vec4& point, std::uint32_t facing) {
  std::array<ps2f::Vec4, 3> out{};
  // Mode 2 turns its offsets with facing; the other modes ignore facing and keep the point's z.
  if (mode == 2) {
    const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), facing);
    const std::array<ps2f::Vec4, 3> offsets{v4(300.0f, -150.0f), v4(-300.0f, -150.0f), v4(0.0f, -300.0f)};
    for (std::size_t i = 0; i < 3; ++i) {
      const ps2f::Vec4 q = ps2f::Mat4::apply(m, offsets[i]);
      out[i] = {ps2f::add(q.x, point.x), ps2f::add(q.y, point.y), ps2f::add(q.z, point.z), ps2f::kOne};
    }
    return out;
  }
  const std::uint32_t two_hundred = 0x43480000u, hundred = 0x42C80000u, three_hundred = 0x43960000u;
  out[0] = {ps2f::add(two_hundred, point.x), ps2f::add(hundred, point.y), point.z, ps2f::kOne};
  out[1] = {ps2f::sub(point.x, two_hundred), ps2f::add(hundred, point.y), point.z, ps2f::kOne};
  out[2] = {point.x, ps2f::add(three_hundred, point.y), point.z, ps2f::kOne};
  return out;
}

}  // namespace tovel::chara

#include "tovel/battle/boss/helpers.h"

#include "boss/boss_detail.h"
#include "tovel/battle/damage.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace {

using namespace boss_detail;

constexpr std::uint32_t kPi = 0x40490FDBu, kTwoPi = 0x40C90FDBu;

ps2f::Vec4 times(const ps2f::Vec4& v, std::uint32_t k) {
  return {ps2f::mul(v.x, k), ps2f::mul(v.y, k), ps2f::mul(v.z, k), ps2f::mul(v.w, k)};
}

}  // namespace

std::uint32_t wrap_angle_down(std::uint32_t a) { return ps2f::lt(kPi, a) ? ps2f::sub(a, kTwoPi) : a; }

std::uint32_t wrap_angle_up(std::uint32_t a) { return ps2f::lt(a, ps2f::neg(kPi)) ? ps2f::add(a, kTwoPi) : a; }

std::array<std::uint8_t, 3> colour_to_bytes(const std::array<std::uint32_t, 3>& rgb) {
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t v = float_to_int(ps2f::mul(rgb[i], bits(255.0f)));
    out[i] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  return out;
}

ps2f::Vec4 vec4_times_30(const ps2f::Vec4& v) { return times(v, bits(30.0f)); }

ps2f::Vec4 vec4_times_0_8(const ps2f::Vec4& v) { return times(v, bits(0.8f)); }

std::array<ps2f::Vec4, 4> weapon_points(std::span<const TrailRecord> table, const std::array<std::size_t, 4>& indices,
                                        std::size_t point) {
  if (point > 3) tovel::fatal("a weapon trail has four points");
  std::array<ps2f::Vec4, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (indices[i] >= table.size()) tovel::fatal("a weapon trail segment past its table");
    out[i] = table[indices[i]][point];
  }
  return out;
}

}  // namespace tovel::battle

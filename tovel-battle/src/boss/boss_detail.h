#pragma once
// Console-float constants and small turns the boss framework's sources share.
#include <bit>
#include <cstdint>

#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::boss_detail {

constexpr std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline constexpr std::uint32_t kHalfPi = 0x3FC90FDBu;
inline constexpr std::uint32_t kNegHalfPi = 0xBFC90FDBu;
inline constexpr std::uint32_t kQuarterPi = 0x3F490FDBu;
// 0.05: fades and strengths at or below it count as nothing.
inline constexpr std::uint32_t kFaint = 0x3D4CCCCDu;

inline constexpr std::uint32_t kPiBits = 0x40490FDBu;

// A signed draw scaled by 2^-31 and by pi, in double precision.
inline std::uint32_t random_angle(Rand& rand) {
  const auto d = static_cast<std::int32_t>(rand.next_u32());
  return bits(static_cast<float>(static_cast<double>(d) * 0x1p-31 * static_cast<double>(std::bit_cast<float>(kPiBits))));
}

inline bool is_zero(std::uint32_t x) { return ps2f::detail::exponent(x) == 0; }

// offset turned about z by -pi/2 and then by angle: a body's forward is its -y.
inline ps2f::Vec4 turned(const ps2f::Vec4& offset, std::uint32_t angle) {
  const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), kNegHalfPi), angle);
  return ps2f::Mat4::apply(m, offset);
}

// p moved by d's first three lanes; p's fourth stays.
inline ps2f::Vec4 add_xyz(const ps2f::Vec4& p, const ps2f::Vec4& d) {
  return {ps2f::add(p.x, d.x), ps2f::add(p.y, d.y), ps2f::add(p.z, d.z), p.w};
}

}  // namespace tovel::battle::boss_detail

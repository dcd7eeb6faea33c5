#pragma once
// The draws and effect requests Brannoch's pieces share.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "tovel/battle/boss/command.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::brannoch::eff::detail {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
inline constexpr std::uint32_t kPi = 0x40490FDBu;
// 1/15 as the console kept it: a fade over fifteen frames.
inline constexpr std::uint32_t kFadeStep = 0x3D888889u;

inline std::int32_t signed_draw(Rand& rand) { return static_cast<std::int32_t>(rand.next_u32()); }

// d x 2^-31 x scale in double, stored as a float.
inline std::uint32_t scaled(std::int32_t d, std::uint32_t scale) {
  const double s = static_cast<double>(std::bit_cast<float>(scale));
  return f32(static_cast<float>(static_cast<double>(d) * 0x1p-31 * s));
}
inline std::uint32_t draw(Rand& rand, std::uint32_t scale) { return scaled(signed_draw(rand), scale); }

// The point moved by the offset's first three lanes; the point's fourth lane stays.
inline ps2f::Vec4 moved(const ps2f::Vec4& point, const ps2f::Vec4& offset) {
  return {ps2f::add(point.x, offset.x), ps2f::add(point.y, offset.y), ps2f::add(point.z, offset.z), point.w};
}

// An effect request of the kind with its words one after another behind the kind word.
inline cmd::EffectStart effect_words(std::uint32_t kind, std::span<const std::uint32_t> words) {
  std::array<std::uint8_t, cmd::EffectStart::kBytes - 4> bytes{};
  if (words.size() * 4 > bytes.size()) tovel::fatal("an effect request past its 104 bytes");
  std::memcpy(bytes.data(), words.data(), words.size() * 4);
  return effect_start(kind, std::span(bytes.data(), words.size() * 4), {}, 4);
}

}  // namespace tovel::battle::brannoch::eff::detail

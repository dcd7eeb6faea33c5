#include "tovel/world/systems/geometry.h"

#include "tovel/data/ps2f.h"

namespace tovel::systems {
namespace {

constexpr std::uint32_t kHalfPeriod = 0x46BB8000u;  // 24000.0
constexpr std::uint32_t kPeriod = 0x473B8000u;      // 48000.0
constexpr std::uint32_t kOne = 0x3F800000u;

std::uint32_t wrapped(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t d = ps2f::sub(a, b);
  if (ps2f::lt(d, ps2f::neg(kHalfPeriod))) return ps2f::add(d, kPeriod);
  if (ps2f::lt(kHalfPeriod, d)) return ps2f::sub(d, kPeriod);
  return d;
}

}  // namespace

ps2f::Vec4 wrap_delta(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {wrapped(a.x, b.x), wrapped(a.y, b.y), a.z, kOne};
}

}  // namespace tovel::systems

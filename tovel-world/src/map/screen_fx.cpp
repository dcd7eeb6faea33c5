// The full-screen effect a boss starts: it swells in, and when it is asked to change or
// stop it squeezes its two limits down to nothing before it starts over or rests.
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/boss_records.h"

namespace tovel::world {

namespace {

constexpr std::uint32_t kScreenFifteenth = 0x3D888889u;
constexpr std::uint32_t kScreenTenth = 0x3DCCCCCDu;
constexpr std::uint32_t kScreenShrink = 0x3FC00000u;    // 1.5
constexpr std::uint32_t kScreenStrength = 0x43A00000u;  // 320.0

std::uint32_t screen_limit_shrunk(std::uint32_t limit) {
  const std::uint32_t next = ps2f::div(limit, kScreenShrink);
  return ps2f::lt(ps2f::abs(next), ps2f::kOne) ? 0 : next;
}

}  // namespace

ScreenFxOutput ScreenFx::step() {
  switch (state) {
    case 0: active = 0; break;
    case 1: {
      const std::uint32_t next = ps2f::add(progress, kScreenFifteenth);
      progress = ps2f::lt(ps2f::kOne, next) ? ps2f::kOne : next;
      break;
    }
    case 2:
    case 4: ++state; break;
    case 3:
    case 5: {
      limits = {screen_limit_shrunk(limits[0]), screen_limit_shrunk(limits[1])};
      const std::uint32_t next = ps2f::sub(progress, selector != 0 ? kScreenTenth : kScreenFifteenth);
      progress = ps2f::lt(next, 0) ? 0 : next;
      if (ps2f::abs(limits[0]) == 0 && ps2f::abs(limits[1]) == 0) {
        limits = {kHigh, kLow};
        state = state == 5 ? 0 : 1;
      }
      break;
    }
    default: break;
  }
  ScreenFxOutput out;
  if (active == 0 || !program) return out;
  out.present = true;
  out.progress = progress;
  out.strength = program->words.empty() ? 0 : ps2f::mul(program->words.back(), kScreenStrength);
  out.limits_present = true;
  out.limits = limits;
  return out;
}

}  // namespace tovel::world

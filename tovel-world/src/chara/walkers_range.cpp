// The range step of every non-player character, and the walker steps the cast hands its
// characters: the range step, and the view fade against the camera's chosen eye.
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/npc.h"
#include "tovel/world/chara/walkers.h"
#include "tovel/world/systems/geometry.h"

namespace tovel::chara {

namespace {

constexpr std::uint32_t kTurnDone = 0x3B449BA6u;  // 0.003
constexpr std::uint32_t kNear = 0x45DAC000u;      // 7000.0
constexpr std::uint32_t kFar = 0x461C4000u;       // 10000.0
constexpr std::uint32_t kHalfPi = 0x3FC90FDBu;

}  // namespace

void npc_range_step(WalkerView& range, std::uint8_t sqrt_sel, const ps2f::Vec4& position, std::uint32_t& heading,
                    std::uint32_t& fade_out, const ps2f::Vec4& player) {
  // 1. A command's turn, dropped once it is within 0.003 of its target.
  if (range.turn_rate != 0) {
    heading = battle::turn_toward(heading, range.target_angle, range.turn_rate);
    const std::uint32_t left = battle::normalize_angle(ps2f::sub(range.target_angle, heading));
    if (ps2f::lt(ps2f::abs(left), kTurnDone)) range.turn_rate = 0;
  }
  // 2. Distance and the facing toward the player, on the ground plane.
  const ps2f::Vec4 delta = systems::wrap_delta(position, player);
  const ps2f::Vec4 d{ps2f::neg(delta.x), ps2f::neg(delta.y), 0, 0};
  range.length = libm::sqrtf_sel(sqrt_sel, ps2f::Vec4::dot3(d, d));
  range.bearing = battle::normalize_angle(ps2f::add(kHalfPi, libm::atan2f(d.y, d.x)));
  // 3. Near and far, and what a character far away keeps of its remembered value.
  range.near = ps2f::le(range.length, kNear) ? 1 : 0;
  if (ps2f::lt(kFar, range.length)) {
    range.far = 1;
    if (range.kept == 0) {
      range.remembered = 0;
      range.kept = range.remembered_value != 0 && range.remembered_value != -1 ? 1 : 0;
    }
  } else {
    range.far = 0;
    if (range.kept == 0) range.remembered = 1;
  }
  // 4. The event fade.
  if (range.fade_mode != 1 && range.fade_mode != 2) return;
  const std::uint32_t per_frame = ps2f::div(ps2f::kOne, ps2f::from_i32(range.fade_steps));
  if (range.fade_mode == 1) {
    range.fade = ps2f::add(range.fade, per_frame);
    if (ps2f::lt(ps2f::kOne, range.fade)) {
      range.fade = ps2f::kOne;
      range.fade_mode = 0;
    }
  } else {
    range.fade = ps2f::sub(range.fade, per_frame);
    if (ps2f::lt(range.fade, 0)) {
      range.fade = 0;
      range.fade_mode = 0;
    }
  }
  fade_out = range.fade;
}

void WorldWalkerSteps::view_step(WalkerView& view, std::uint8_t sqrt_sel, const ps2f::Vec4& position,
                                 std::uint32_t& heading, const ps2f::Vec4& player) {
  std::uint32_t shown = view.fade;
  npc_range_step(view, sqrt_sel, position, heading, shown, player);
}

std::uint8_t WorldWalkerSteps::fade_step(WalkerFade& fade, const ps2f::Vec4& position, const battle::Camera& camera,
                                         const ps2f::Vec4& player) {
  return chara_view_fade(fade, position, camera, player);
}

}  // namespace tovel::chara

/*
 * Turns the selected camera preset into angles, a visibility test and a raised follow view, and
 * works out screen shake and the stick or button amount for moving the camera. The angle methods
 * all reach a preset through preset_of, except that selector 1 asks the first preset for its own
 * angles. Shakes go through slots: request fills one, and each update picks a slot, advances one
 * shared oscillation and counts the slots down. Angles are radians in ps2f bits or 16-bit units,
 * 65536 to the turn, whose wrap-around the code relies on.
 */
#include "tovel/battle/camera.h"

#include <bit>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kCamMinusOne = 0xBF800000u;
constexpr std::uint32_t kCamHalf = 0x3F000000u;
constexpr std::uint32_t kCamPi = 0x40490FDBu;
constexpr std::uint32_t kCamHalfTurnUnits = 0x47000000u;  // 32768.0
// Farther than this from the eye a point is out of view whatever its direction.
constexpr std::uint32_t kCamViewReach = 0x44FA0000u;  // 2000.0
// The follow view's target lags the eye less the nearer the camera is, up to this.
constexpr std::uint32_t kCamFollowNear = 0x438C0000u;  // 280.0
// Just under 67.5 degrees to each side, in units of 65536 to the turn.
constexpr std::uint16_t kCamViewHalfArc = 0x2FFF;

// Each half cycle the shake keeps a fifth of its amplitude; below 1.0 it stops.
constexpr std::uint32_t kCamShakeFade = 0x3E4CCCCDu;  // 0.2
// A sixteenth of a turn per update, so a turning shake comes round in 16 updates.
constexpr std::uint16_t kCamShakeTurn = 4096;
// The amplitude is held as float bits; the period is the number of updates in a full cycle.
struct CamShakeKind {
  std::uint32_t amplitude;
  std::int16_t period;
};
constexpr CamShakeKind kCamShakeKinds[] = {
    {0x41200000u, 8},  // 10.0
    {0x41A00000u, 6},  // 20.0
    {0x41F00000u, 4},  // 30.0
};
// Kinds past the table get amplitude 0, which can never exceed the running one, so such a request
// holds a slot but starts no shake.
CamShakeKind cam_shake_kind(std::uint8_t kind) {
  return kind < std::size(kCamShakeKinds) ? kCamShakeKinds[kind] : CamShakeKind{0, 0};
}

constexpr std::uint32_t kCamStickDead = 0x42800000u;    // 64.0
constexpr std::uint32_t kCamStickOffset = 0x42000000u;  // 32.0
constexpr std::uint32_t kCamStickGain = 0x3ECCCCCDu;    // 0.4
constexpr std::uint32_t kCamButtonBase = 0x41F00000u;   // 30.0
constexpr std::uint32_t kCamButtonGain = 0x3F400000u;   // 0.75
// A button read with no pressure at all is taken as fully pressed.
constexpr std::uint32_t kCamButtonUnpressured = 0x42BE8000u;  // 95.25
constexpr std::uint32_t kCamZoomOutBit = 0x08;
constexpr std::uint32_t kCamZoomInBit = 0x02;

std::uint32_t cam_binary_angle_radians(std::uint16_t angle) {
  return ps2f::div(ps2f::mul(ps2f::from_i32(angle), kCamPi), kCamHalfTurnUnits);
}

ps2f::Mat4 cam_shake_rotation(std::uint16_t angle) {
  return ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), cam_binary_angle_radians(angle));
}

// Pressures 1 to 128 give a flat 30; above that 0.75 is added per step, so 255 gives 30 + 0.75 *
// 127 = 125.25, the same as the unpressured case.
std::uint32_t cam_button_amount(std::uint8_t pressure) {
  if (pressure > 128) return ps2f::add(kCamButtonBase, ps2f::mul(kCamButtonGain, ps2f::from_i32(pressure - 128)));
  if (pressure >= 1) return kCamButtonBase;
  return ps2f::add(kCamButtonBase, kCamButtonUnpressured);
}

}  // namespace

const CameraState& Camera::selected() const { return preset_of(selector); }

// Selectors 0 and 1 share the first preset, and everything from 3 up falls to the third, so no
// selector reads out of range.
const CameraState& Camera::preset_of(std::uint8_t s) const {
  if (s < 2) return presets[0];
  if (s == 2) return presets[1];
  return presets[2];
}

// Lane x is the pitch, positive when the eye is above the target, and lane z the yaw, zero when
// looking along -y. The height is cleared from d first so that the length is the horizontal one.
ps2f::Vec4 Camera::preset_angles(std::uint8_t s, std::uint32_t lane1, std::uint32_t lane3) const {
  const CameraState& p = preset_of(s);
  ps2f::Vec4 d = ps2f::Vec4::sub(p.target, p.eye);
  d.z = 0;
  const std::uint32_t horizontal = libm::sqrtf_sel(sqrt_selector, ps2f::Vec4::dot3(d, d));
  return {libm::atan2f(ps2f::sub(p.eye.z, p.target.z), horizontal), lane1,
          libm::atan2f(ps2f::sub(p.target.x, p.eye.x), ps2f::mul(kCamMinusOne, ps2f::sub(p.target.y, p.eye.y))),
          lane3};
}

ps2f::Vec4 Camera::angles() const {
  if (selector == 1) return presets[0].angles();
  return preset_angles(selector, 0, 0);
}

// Lanes y and w of v pass through unchanged; for selector 1 v is ignored.
ps2f::Vec4 Camera::angles_at(std::uint8_t s, const ps2f::Vec4& v) const {
  if (s == 1) return presets[0].angles();
  return preset_angles(s, v.y, v.w);
}

ps2f::Vec4 Camera::angles_at_alt(std::uint8_t s, const ps2f::Vec4& v) const {
  if (s == 1) return presets[0].angles_alt();
  return preset_angles(s, v.y, v.w);
}

bool Camera::in_view(const BattleWorld& world, const ps2f::Vec4& point) const {
  const CameraState& p = selected();
  const ps2f::Vec4 fp = world.near_point(point), fe = world.near_point(p.eye), ft = world.near_point(p.target);
  const auto a = static_cast<std::uint32_t>(
      radians_to_angle(libm::atan2f(ps2f::sub(fp.y, fe.y), ps2f::sub(fp.x, fe.x))));
  const auto b = static_cast<std::uint32_t>(
      radians_to_angle(libm::atan2f(ps2f::sub(ft.y, fe.y), ps2f::sub(ft.x, fe.x))));
  // Adding the half arc before the 16-bit cut makes one unsigned test cover both sides and the
  // wrap: a difference of -1 gives 0x2FFE and passes, 0x3000 gives 0x5FFF and fails.
  if (static_cast<std::uint16_t>(a - b + kCamViewHalfArc) > 2 * kCamViewHalfArc) return false;
  const ps2f::Vec4 d = ps2f::Vec4::sub(point, p.eye);
  return ps2f::lt(libm::sqrtf_sel(sqrt_selector, ps2f::Vec4::dot3(d, d)), kCamViewReach);
}

CameraView Camera::follow_view(const ps2f::Mat4& matrix, std::uint32_t reach, std::uint8_t sqrt_selector,
                               const ps2f::Vec4& eye, const ps2f::Vec4& target) {
  // 1. The view's yaw, which the console took in double precision.
  const ps2f::Vec4 d = ps2f::Vec4::sub(target, eye);
  const double yaw = libm::atan2(shadow::to_double(d.x), -1.0 * shadow::to_double(d.y));
  // 2. The owner's matrix turned by it.
  const auto yaw_bits = std::bit_cast<std::uint32_t>(static_cast<float>(yaw));
  const ps2f::Mat4 turned = ps2f::Mat4::mul(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), yaw_bits), matrix);
  // 3. Half the reach along the matrix's third axis.
  const ps2f::Vec4 half = ps2f::Vec4::scale(ps2f::Mat4::apply(turned, {0, 0, reach, 0}), kCamHalf);
  // 4. Near cameras move the target less.
  const std::uint32_t length = libm::sqrtf_sel(sqrt_selector, ps2f::Vec4::dot3(d, d));
  // At a length of 140 this is 0.5, so the eye moves by one half-reach vector and the target by
  // one and a half; from 280 on the target moves by two.
  const std::uint32_t near = ps2f::lt(length, kCamFollowNear) ? ps2f::div(length, kCamFollowNear) : ps2f::kOne;
  // 5. The moved eye and target.
  return {ps2f::Vec4::add(eye, half),
          ps2f::Vec4::add(ps2f::Vec4::add(target, half), ps2f::Vec4::scale(half, near))};
}

void CameraShake::request(std::int32_t priority, std::int32_t kind, std::int32_t frames, std::int32_t mode,
                          Rand& random) {
  // Sign-extends the low four bits: 7 stays 7, 8 becomes -8, and 15 becomes -1, the mark of a free
  // slot.
  const auto p = static_cast<std::int8_t>(((static_cast<std::uint32_t>(priority) & 0xFu) ^ 8u) - 8u);
  const auto f = static_cast<std::int16_t>(frames);
  Slot* taken = nullptr;
  // The first slot that settles the matter ends the scan: a stronger one with more time left
  // rejects the request, one no stronger with no more time left is replaced. If neither holds for
  // any slot, a free one is needed.
  for (Slot& s : slots) {
    if (s.priority == -1) continue;
    if (s.priority > p && f < s.frames) return;
    if (s.priority <= p && f >= s.frames) {
      taken = &s;
      break;
    }
  }
  if (!taken) {
    for (Slot& s : slots) {
      if (s.priority == -1) {
        taken = &s;
        break;
      }
    }
  }
  if (!taken) return;
  taken->priority = p;
  taken->kind = static_cast<std::uint8_t>(kind & 0xF);
  taken->frames = f;
  switch (mode) {
    case 0: taken->angle = 0; taken->turning = 0; break;
    case 1: taken->angle = 0x4000; taken->turning = 0; break;
    case 2:
      // One of 32 directions, in steps of 2048 units.
      taken->angle = static_cast<std::uint16_t>((random.next_u32() << 7) & 0xF800u);
      taken->turning = 1;
      break;
    // Any other mode leaves the angle and turning the slot had before.
    default: break;
  }
}

void CameraShake::update() {
  // 1. The strongest timed slot; the first of equals.
  std::int32_t chosen = -1;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(slots.size()); ++i) {
    const Slot& s = slots[static_cast<std::size_t>(i)];
    // A slot with 0 frames still counts here and is not counted down below, so it lasts until a
    // request replaces it.
    if (s.priority == -1 || s.frames < 0) continue;
    if (chosen < 0 || s.priority > slots[static_cast<std::size_t>(chosen)].priority) chosen = i;
  }
  // 2. A larger shake than the running one starts.
  if (chosen >= 0) {
    const Slot& s = slots[static_cast<std::size_t>(chosen)];
    const CamShakeKind k = cam_shake_kind(s.kind);
    // Since each half cycle cuts the amplitude, a slot still held restarts the shake at full
    // strength on the next update. Once it expires the fade runs on: 10, 2, then 0.4, which stops
    // it.
    if (ps2f::lt(ps2f::abs(amplitude), k.amplitude)) {
      amplitude = k.amplitude;
      period = k.period;
      turning_slot = s.turning != 0 ? chosen : -1;
      rotation = cam_shake_rotation(s.angle);
    }
  }
  // 3. A turning shake sweeps its direction round.
  if (turning_slot >= 0) {
    Slot& s = slots[static_cast<std::size_t>(turning_slot & 7)];
    // The angle is kept in the slot, so a restart resumes from the direction reached.
    s.angle = static_cast<std::uint16_t>(s.angle + kCamShakeTurn);
    rotation = cam_shake_rotation(s.angle);
  }
  // 4.-6. The oscillation, fading at each half cycle.
  const std::uint16_t before = phase;
  // Period 8 adds 8192 per update, so the sign bit flips every fourth one.
  if (period != 0) phase = static_cast<std::uint16_t>(phase + 65536 / period);
  const std::uint32_t phase_radians =
      ps2f::div(ps2f::mul(ps2f::from_i32(static_cast<std::int16_t>(phase)), kCamPi), kCamHalfTurnUnits);
  offset = ps2f::mul(amplitude, libm::sinf(phase_radians));
  if (((before ^ phase) & 0x8000u) != 0) amplitude = ps2f::mul(amplitude, kCamShakeFade);
  // 7. Too small to see: stopped.
  if (ps2f::lt(amplitude, ps2f::kOne)) {
    // Clearing the phase as well makes the next shake start from the centre.
    amplitude = 0;
    phase = 0;
  }
  // 8. The slots' time runs out.
  for (Slot& s : slots) {
    if (s.frames <= 0) continue;
    if (--s.frames == 0) s.priority = -1;
  }
}

std::uint32_t camera_input(const CameraInputConfig& config, const CameraInput& input) {
  if (config.mode != 0) {
    const std::uint32_t v = ps2f::mul(ps2f::from_i32(input.stick), libm::cosf(input.angle));
    if (ps2f::le(ps2f::abs(v), kCamStickDead)) return 0;
    // Taking off 32 rather than the full dead zone makes the amount start at about 12.8 just past
    // 64; a v of 100 gives 27.2.
    const std::uint32_t amount = ps2f::lt(0, v) ? ps2f::mul(ps2f::sub(v, kCamStickOffset), kCamStickGain)
                                                : ps2f::mul(ps2f::add(v, kCamStickOffset), kCamStickGain);
    return config.invert == 1 ? ps2f::neg(amount) : amount;
  }
  std::uint32_t amount = 0;
  if ((input.buttons & kCamZoomOutBit) != 0) amount = ps2f::neg(cam_button_amount(input.pressure_a));
  // With both buttons held this one wins, as it overwrites the amount. The invert setting applies
  // to the stick alone.
  if ((input.buttons & kCamZoomInBit) != 0) amount = cam_button_amount(input.pressure_b);
  return amount;
}

}  // namespace tovel::battle

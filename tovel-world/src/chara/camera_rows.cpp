/*
 * Maps an action code to a camera row, and drives the camera through a clip-led action one call at
 * a time. In player_camera_sequence, action.state picks the step, the clip's nodes supply eye and
 * target, and aim_camera turns those two points into the angles and distance of the selected
 * preset. Started at state 0 it plays the clip in 1, waits in 7 and restores the first preset in
 * 8, while states 2 to 6 form a chain that also leads to 7. The selector has to be set before
 * aim_camera runs, since it decides which preset receives the angles.
 */
#include "tovel/world/chara/camera_rows.h"

#include <array>
#include <utility>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::chara {
namespace {

// The position in this list is the row number, so the order matters: code 16 gives row 5.
constexpr std::array<std::int32_t, 19> kFirstCodes = {19, 22, 23, 25, 27, 16, 44, 45, 46, 48,
                                                      50, 52, 66, 71, 73, 74, 76, 77, 91};
constexpr std::array<std::int32_t, 8> kSecondCodes = {100, 101, 102, 103, 104, 105, 106, 108};

}  // namespace

CameraRow camera_row_for_code(bool extra_table, std::int32_t kind, std::int32_t second, bool flag,
                              std::int32_t third, std::int32_t code, std::uint8_t enable) {
  // Kind 1 tests only bit 0 of enable and ignores flag and third. Other kinds need enable to be
  // exactly 1, so a value of 3 can pass for kind 1 but not for them.
  const bool asked = kind == 1 ? (second == 0 && (enable & 1u)) : (flag && second == 0 && third == 0 && enable == 1);
  if (!asked) return {};
  for (std::size_t i = 0; i < kFirstCodes.size(); ++i) {
    if (kFirstCodes[i] == code) return {true, static_cast<std::int32_t>(i)};
  }
  if (!extra_table) return {};
  for (std::size_t k = 0; k < kSecondCodes.size(); ++k) {
    // These rows follow the 19 of the first list: code 103 is entry 3 and gives row 22.
    if (kSecondCodes[k] == code) return {true, static_cast<std::int32_t>(19 + k)};
  }
  // With the extra table an unlisted code still returns true, but with row -1.
  return {true, -1};
}

}  // namespace tovel::chara

namespace tovel::chara {
namespace {

constexpr std::uint32_t kQuarterTurnUnits = 0x4000;
constexpr std::uint32_t kRowsHalfTurn = 0x47000000u;  // 32768.0
constexpr std::uint32_t kActionValue = 0x42C80000u;   // 100.0
constexpr std::uint32_t kActionValueEnd = 0x42F00000u;  // 120.0
constexpr std::uint32_t kActionEase = 0x40F00000u;    // 7.5
constexpr std::uint32_t kActionNear = 0x3CF00000u;    // 0.029296875
constexpr std::uint32_t kActionRise = 0x3DCCCCCDu;    // 0.1
constexpr std::uint32_t kActionPush = 0x3FA00000u;    // 1.25

std::uint32_t rows_radians(std::int16_t a) {
  return ps2f::div(ps2f::mul(kPi, ps2f::from_i32(a)), kRowsHalfTurn);
}

// The clip's camera nodes onto the preset and the action: eye, look, reference.
void follow_clip(ActionClip& clip, battle::CameraState& preset, ActionCameraRecord& action) {
  // A node the clip does not supply leaves the previous point in place.
  if (const auto eye = clip.node_point(0)) preset.eye = action.eye = *eye;
  if (const auto look = clip.node_point(1)) preset.target = action.look = *look;
  if (const auto reference = clip.node_point(2)) action.reference = *reference;
}

void next_state(ActionCameraState& sequence, ActionCameraRecord& action, std::int32_t state) {
  action.state = state;
  // Entering states 1 to 4 keeps the counter, which is why state 2 clears it itself before going
  // to 3.
  if (state >= 5 && state <= 8) sequence.counter = 0;
}

}  // namespace

std::uint32_t aim_camera(battle::Camera& camera, const ps2f::Vec4& eye, const ps2f::Vec4& look) {
  ps2f::Vec4 d = ps2f::Vec4::sub(look, eye);
  d.w = ps2f::kOne;
  const std::uint32_t distance = libm::sqrtf_sel(camera.sqrt_selector, ps2f::Vec4::dot3(d, d));
  ps2f::Vec4 flat = d;
  flat.z = 0;
  const std::uint32_t across = libm::sqrtf_sel(camera.sqrt_selector, ps2f::Vec4::dot3(flat, flat));
  // The angle is measured from the negative z axis, so a level view gives a quarter turn, which is
  // taken off below to make level 0. A target lower in z than the eye gives a negative pitch.
  const std::uint32_t pitch = libm::atan2f(across, ps2f::neg(d.z));
  const std::uint32_t yaw = libm::atan2f(d.x, d.y);
  // The eye and look references may point into this same preset, as they do in state 0. Only
  // angles and distance are written here, so the points stay intact.
  auto& preset = const_cast<battle::CameraState&>(camera.selected());
  const std::int16_t a = world_radians_to_angle(yaw);
  const auto p = static_cast<std::int16_t>(world_radians_to_angle(pitch) - kQuarterTurnUnits);
  preset.yaw = a;
  preset.pitch = static_cast<std::uint16_t>(p);
  // The radians come from the 16-bit angles rather than straight from atan2f, so both forms of
  // each angle agree.
  preset.yaw_radians = rows_radians(a);
  preset.pitch_radians = rows_radians(p);
  preset.distance = distance;
  return distance;
}

void player_camera_sequence(ActionCameraState& sequence, ActionClip& clip, battle::Camera& camera,
                            ActionCameraRecord& action) {
  switch (action.state) {
    case 0:
      if (clip.start()) clip.step();
      camera.selector = 3;
      follow_clip(clip, camera.presets[2], action);
      aim_camera(camera, camera.presets[2].eye, camera.presets[2].target);
      sequence.alpha = 0;
      sequence.counter = 0;
      action.alpha = ps2f::kOne;
      action.byte = 1;
      sequence.value = kActionValue;
      action.flags = (action.flags & ~0x8u) | 0x10u;
      sequence.clip_ended = 0;
      next_state(sequence, action, 1);
      break;
    case 1: {
      // In the call that ends the clip, its nodes are still followed once more below.
      if (clip.step()) {
        next_state(sequence, action, 7);
        sequence.clip_ended = 1;
      }
      auto& preset = const_cast<battle::CameraState&>(camera.selected());
      follow_clip(clip, preset, action);
      aim_camera(camera, preset.eye, preset.target);
      break;
    }
    case 2:
      // Counting from 0, this state lasts 41 calls and the next one 111.
      if (++sequence.counter >= 41) {
        sequence.counter = 0;
        next_state(sequence, action, 3);
      }
      break;
    case 3:
      if (++sequence.counter >= 111) next_state(sequence, action, 4);
      break;
    case 4: {
      std::uint32_t a = ps2f::add(action.alpha, ps2f::div(ps2f::sub(ps2f::kOne, action.alpha), kActionEase));
      const std::uint32_t left = ps2f::sub(ps2f::kOne, a);
      // Each call covers 1/7.5 of what is left, for example from 0.25 to 0.35, and so slows down
      // as it nears 1. The snap over the last stretch lets the exact comparison below succeed.
      if (ps2f::detail::exponent(left) == 0 || ps2f::lt(left, kActionNear)) a = ps2f::kOne;
      action.alpha = a;
      if (a == ps2f::kOne) next_state(sequence, action, 5);
      break;
    }
    case 5: {
      // The factor 1.25 overshoots: from 100 the first call computes 125, is capped at 120 and
      // ends the state at once.
      std::uint32_t v = ps2f::add(sequence.value, ps2f::mul(ps2f::sub(kActionValueEnd, sequence.value), kActionPush));
      if (!ps2f::lt(v, kActionValueEnd)) v = kActionValueEnd;
      sequence.value = v;
      if (v == kActionValueEnd) next_state(sequence, action, 6);
      break;
    }
    case 6: next_state(sequence, action, 7); break;
    case 7:
      // The state holds until mode is 23 and alpha is full. Meanwhile alpha climbs by 0.1 a call
      // and then stays at 1.
      if (action.mode == 23 && !ps2f::lt(action.alpha, ps2f::kOne)) {
        next_state(sequence, action, 8);
      } else {
        ++sequence.counter;
        action.alpha = ps2f::add(action.alpha, kActionRise);
        if (ps2f::lt(ps2f::kOne, action.alpha)) action.alpha = ps2f::kOne;
      }
      break;
    case 8:
      // The camera goes back to the first preset where the action left it.
      camera.selector = 1;
      camera.presets[0].eye = action.eye;
      camera.presets[0].target = action.look;
      // The selector is already 1 here, so the angles land in presets[0], next to the points just
      // copied.
      aim_camera(camera, action.eye, action.look);
      action.mode = 2;
      action.flags &= ~0x4u;
      action.byte = 0;
      action.state = 0;
      sequence.running = 0;
      clip.end();
      break;
    default: break;
  }
}

}  // namespace tovel::chara

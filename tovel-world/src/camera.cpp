#include "tovel/world/camera.h"

#include <algorithm>
#include <cstdlib>

#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/map/geometry.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kRaise = 0x42F00000u;         // 120.0
constexpr std::uint32_t kNearest = 0x438C0000u;       // 280.0
constexpr std::uint32_t kFarthest = 0x44F3C000u;      // 1950.0
constexpr std::uint32_t kOrbitSpan = 0x44D0C000u;     // 1670.0
constexpr std::uint32_t kFloorPitch = 0x44600000u;    // 896.0
constexpr std::uint32_t kAskRest = 0xBF800000u;       // -1.0
constexpr std::uint32_t kSnapDistance = 0x40800000u;  // 4.0
constexpr std::uint32_t kQuarter = 0x3E800000u;       // 0.25
constexpr std::uint8_t kFollowBehind = 3;
constexpr std::uint8_t kFree = 1;

// The state the mode steers: the follow state in modes 0 and 1.
battle::CameraState& active_state(battle::Camera& c) {
  switch (c.mode) {
    case 0:
    case 1: return c.states[0];
    case 2: return c.states[1];
    default: return c.states[2];
  }
}

void set_yaw(battle::CameraState& s, std::int16_t yaw) {
  s.yaw = yaw;
  s.yaw_radians = chara::world_angle_to_radians(yaw);
}

void set_pitch(battle::CameraState& s, std::uint16_t pitch) {
  s.pitch = pitch;
  s.pitch_radians = chara::world_angle_to_radians(static_cast<std::int16_t>(pitch));
}

std::uint32_t shifted_toward_origin(std::uint32_t v, std::uint32_t o) { return ps2f::add(ps2f::sub(v, o), o); }

}  // namespace

CameraLock camera_style(std::uint8_t value) {
  static constexpr std::array<std::int32_t, 3> kLockWords = {1, 0, 0};
  if (value >= 1 && value <= 3) {
    return {kLockWords[value - 1u], value, static_cast<std::uint8_t>(value == 2 ? 1 : 0)};
  }
  return {};
}

const ps2f::Mat4& fixed_projection() {
  static const ps2f::Mat4 kFixed = [] {
    ps2f::Mat4 m;
    m[0] = {0x441A827Au, 0, 0, 0};
    m[1] = {0, 0x443442E3u, 0, 0};
    m[2] = {0x45000000u, 0x44FFFFFFu, 0xC4FFE07Fu, 0x3F800000u};
    m[3] = {0, 0, 0x4F00003Fu, 0};
    return m;
  }();
  return kFixed;
}

FollowCamera FollowCamera::make(std::uint8_t volume, const ps2f::Vec4& target, const ps2f::Vec4& orientation,
                                std::uint8_t style, const CameraLock& lock) {
  FollowCamera c;
  ps2f::Vec4 raised = target;
  raised.z = ps2f::add(raised.z, kRaise);
  const auto yaw = static_cast<std::int16_t>(chara::world_radians_to_angle(orientation.z));
  const std::uint32_t pitch_radians = chara::world_angle_to_radians(kRestPitch);
  const ps2f::Vec4 eye = map::orbit_offset(raised, pitch_radians, orientation.z, kRestDistance);
  for (battle::CameraState& s : c.camera.states) {
    s.eye = eye;
    s.target = raised;
    s.pitch_radians = pitch_radians;
    s.yaw_radians = orientation.z;
    s.distance = kRestDistance;
    s.yaw = yaw;
    s.pitch = kRestPitch;
    s.style = style == 0 ? kFollowBehind : style;
    s.follow_value = 0;
    s.follow = false;
  }
  c.camera.mode = 1;
  c.camera.volume = volume;
  c.lock = lock.lock;
  c.lock_style = lock.style;
  c.lock_flag = lock.flag;
  return c;
}

void set_follow_orbit(FollowCamera& camera, std::uint16_t yaw, std::uint16_t pitch, std::uint32_t distance) {
  std::uint32_t d = distance == kAskRest ? FollowCamera::kRestDistance : distance;
  if (ps2f::lt(d, kNearest)) d = kNearest;
  if (ps2f::lt(kFarthest, d)) d = kFarthest;

  if (camera.lock != 0) {
    pitch = FollowCamera::kRestPitch;
  } else {
    if (pitch >= 0x2000 && pitch <= 0x7FFE) pitch = 0x1FFF;
    // Close in, the camera may look along the ground; far out it must look down.
    const std::uint32_t floor =
        ps2f::sub(kFloorPitch, ps2f::div(ps2f::mul(kFloorPitch, ps2f::sub(kFarthest, d)), kOrbitSpan));
    if (ps2f::lt(ps2f::from_i32(static_cast<std::int16_t>(pitch)), floor)) {
      pitch = static_cast<std::uint16_t>(ps2f::to_i32(floor));
    }
  }
  battle::CameraState& s = camera.camera.states[0];
  set_yaw(s, static_cast<std::int16_t>(yaw));
  set_pitch(s, pitch);
  s.distance = d;
}

void reset_follow(FollowCamera& camera, std::uint32_t yaw_radians) {
  set_follow_orbit(camera, static_cast<std::uint16_t>(chara::world_radians_to_angle(yaw_radians)),
                   FollowCamera::kRestPitch, FollowCamera::kRestDistance);
}

void follow_update(FollowCamera& camera, const FollowPad& pad, std::uint32_t player_yaw, bool toggle_allowed,
                   bool force, std::uint8_t& out_style, BattleCameraStep& battle) {
  battle::CameraState& s = active_state(camera.camera);
  const std::uint8_t mode = camera.camera.mode;
  bool steer = true;
  if (force) {
    if (mode == 1 && s.style == kFree) {
      s.style = kFollowBehind;
    } else {
      steer = false;
    }
  }
  if (steer) {
    if (mode == 1 && toggle_allowed && (pad.buttons & 0x1u) && !camera.gliding && camera.glide_guard == 0 &&
        camera.toggle_guard == 0) {
      if (s.style == kFree) {
        s.style = kFollowBehind;
        out_style = kFollowBehind;
      } else if (s.style == kFollowBehind) {
        s.style = kFree;
        out_style = kFree;
        s.spare = {};
      }
      s.follow = false;
    }
    const bool asked = (camera.lock == 0 && (pad.buttons & 0x4u)) || (camera.lock == 1 && (pad.buttons & 0x2u));
    if (asked && mode <= 1 && s.style == kFollowBehind && !camera.gliding) {
      camera.glide_yaw = static_cast<std::int16_t>(chara::world_radians_to_angle(player_yaw));
      camera.gliding = true;
      if (pad.follow) {
        s.follow = true;
        s.follow_value = pad.follow_value;
      }
    }
  }

  if (camera.gliding && s.style == kFollowBehind) {
    std::int32_t delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(camera.glide_yaw - s.yaw));
    delta = std::clamp(delta, -0x5000, 0x5000);
    const std::int32_t step = std::abs(delta) > 127 ? (delta >> 2) : (delta < 0 ? -32 : 32);
    std::int16_t yaw = static_cast<std::int16_t>(s.yaw + step);
    if (std::abs(static_cast<std::int16_t>(static_cast<std::uint16_t>(camera.glide_yaw - yaw))) <= 32) {
      yaw = camera.glide_yaw;
    }
    set_yaw(s, yaw);

    std::int32_t pitch = static_cast<std::int16_t>(s.pitch);
    if (std::abs(pitch - FollowCamera::kRestPitch) <= 127) pitch = FollowCamera::kRestPitch;
    pitch += (FollowCamera::kRestPitch - pitch) >> 2;
    set_pitch(s, static_cast<std::uint16_t>(pitch));

    std::uint32_t d = s.distance;
    if (ps2f::le(ps2f::abs(ps2f::sub(d, FollowCamera::kRestDistance)), kSnapDistance)) d = FollowCamera::kRestDistance;
    d = ps2f::add(d, ps2f::mul(ps2f::sub(FollowCamera::kRestDistance, d), kQuarter));
    s.distance = d;

    if (d == FollowCamera::kRestDistance && s.pitch == FollowCamera::kRestPitch && s.yaw == camera.glide_yaw) {
      camera.gliding = false;
    }
  }
  battle.update(camera);
}

void follow_view(FollowCamera& camera, const ps2f::Vec4& origin) {
  ps2f::Vec4 eye;
  ps2f::Vec4 target;
  if (camera.camera.mode == 1) {
    eye = camera.battle_camera.eye;
    target = camera.battle_camera.target;
  } else {
    const battle::CameraState& s = active_state(camera.camera);
    eye = s.eye;
    target = s.target;
  }
  eye.x = shifted_toward_origin(eye.x, origin.x);
  eye.y = shifted_toward_origin(eye.y, origin.y);
  target.x = shifted_toward_origin(target.x, origin.x);
  target.y = shifted_toward_origin(target.y, origin.y);
  camera.view = map::look_at_matrix(eye, target);
  camera.view_projection = ps2f::Mat4::mul(fixed_projection(), camera.view);
}

}  // namespace tovel::world

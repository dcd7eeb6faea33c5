/*
 * Steers the camera that follows the player, circles in battle and takes event shots, and turns
 * the result into matrices. The selector decides which of three presets is active; the steering
 * functions write that preset's angles, distance, eye and target, or the first preset's directly.
 * follow_view then reads the active preset, so it has to run after them to show their changes.
 * Most numbers are console floats held as bit patterns, so arithmetic and ordering must go through
 * ps2f: plain operators would work on the patterns. Angles are kept both in radians and as 16-bit
 * units, 65536 to a full turn.
 */
#include "tovel/world/camera.h"

#include <algorithm>
#include <cstdlib>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/map/geometry.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kRaise = 0x42F00000u;         // 120.0
constexpr std::uint32_t kNearest = 0x438C0000u;       // 280.0
constexpr std::uint32_t kFarthest = 0x44F3C000u;      // 1950.0
// Equals kFarthest less kNearest, 1950 - 280, and has to change along with them.
constexpr std::uint32_t kOrbitSpan = 0x44D0C000u;     // 1670.0
constexpr std::uint32_t kFloorPitch = 0x44600000u;    // 896.0
// A marker compared bit for bit, not a distance.
constexpr std::uint32_t kAskRest = 0xBF800000u;       // -1.0
constexpr std::uint32_t kSnapDistance = 0x40800000u;  // 4.0
constexpr std::uint32_t kQuarter = 0x3E800000u;       // 0.25
constexpr std::uint32_t kTwo = 0x40000000u;           // 2.0
constexpr std::uint32_t kTwoAndHalf = 0x40200000u;    // 2.5
constexpr std::uint32_t kOneAndHalf = 0x3FC00000u;    // 1.5
constexpr std::uint32_t kHundred = 0x42C80000u;       // 100.0
constexpr std::uint32_t kShotCeiling = 0x44480000u;   // 800.0
constexpr std::uint32_t kShotReach = 0x43700000u;     // 240.0
constexpr std::uint32_t kStoredReach = 0x43FA0000u;   // 500.0
constexpr std::uint32_t kShotTurn = 0x3E567770u;      // 0.20944, twelve degrees
constexpr std::uint32_t kStoredPitch = 0x3E060AA6u;   // 0.1309, seven and a half degrees
constexpr std::uint32_t kStoredYaw = 0x3FAF7660u;     // 1.3708, a quarter turn less 0.2
constexpr std::uint32_t kTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kHeavyTurnBase = 0x43C00000u;  // 384.0
constexpr std::uint8_t kFollowBehind = 3;
constexpr std::uint8_t kFree = 1;

// The state the mode steers: the follow state in modes 0 and 1.
battle::CameraState& active_state(battle::Camera& c) {
  switch (c.selector) {
    case 0:
    case 1: return c.presets[0];
    case 2: return c.presets[1];
    // Takes selector 3, which the event shots set, and any other value.
    default: return c.presets[2];
  }
}

// Writes both forms of the angle together; setting one alone would leave readers of the other with
// an old yaw.
void set_yaw(battle::CameraState& s, std::int16_t yaw) {
  s.yaw = yaw;
  s.yaw_radians = chara::world_angle_to_radians(yaw);
}

void set_pitch(battle::CameraState& s, std::uint16_t pitch) {
  s.pitch = pitch;
  s.pitch_radians = chara::world_angle_to_radians(static_cast<std::int16_t>(pitch));
}

// Close in, the camera may look along the ground; far out it must look down.
std::uint16_t above_pitch_floor(std::uint16_t pitch, std::uint32_t d) {
  // The floor rises in a straight line with distance: 0 at 280, 448 at 1115 and 896 at 1950.
  const std::uint32_t floor =
      ps2f::sub(kFloorPitch, ps2f::div(ps2f::mul(kFloorPitch, ps2f::sub(kFarthest, d)), kOrbitSpan));
  // The pitch is read as signed, so 0xFF00 counts as -256 and is lifted to the floor.
  if (ps2f::lt(ps2f::from_i32(static_cast<std::int16_t>(pitch)), floor)) {
    return static_cast<std::uint16_t>(ps2f::to_i32(floor));
  }
  return pitch;
}

std::uint32_t within_reach(std::uint32_t d) {
  if (ps2f::lt(d, kNearest)) return kNearest;
  if (ps2f::lt(kFarthest, d)) return kFarthest;
  return d;
}

// Caps the pitch at 0x1FFF, just short of 45 degrees. Values from 0x8000 up stand for negative
// pitches and pass through for the floor to deal with.
std::uint16_t below_straight_up(std::uint16_t pitch) { return (pitch >= 0x2000 && pitch <= 0x7FFE) ? 0x1FFF : pitch; }

// trunc(a * b * c) as the console multiplies it, left to right.
std::int32_t turn_of(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  return ps2f::to_i32(ps2f::mul(ps2f::mul(a, b), c));
}

// The turn buttons: 0x8 one way, 0x4 the other; a light press (1 to 10) turns nothing.
std::int32_t button_turn(const FollowPad& pad, std::int32_t (*rate)(std::uint8_t)) {
  // With both buttons held, 0x8 wins.
  if (pad.buttons & 0x8u) return rate(pad.pressure_plus);
  if (pad.buttons & 0x4u) return -rate(pad.pressure_minus);
  return 0;
}

bool stick_moved(const FollowPad& pad) { return ps2f::detail::exponent(pad.stick_magnitude) != 0; }

// Not a no-op: each console operation can drop low bits, and reducing this to v would change the
// matrices.
std::uint32_t shifted_toward_origin(std::uint32_t v, std::uint32_t o) { return ps2f::add(ps2f::sub(v, o), o); }

}  // namespace

// Value 1 is the one that gives a lock word of 1, and value 2 the one that sets the last byte.
// Values outside 1 to 3 give a default lock.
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
  // The orbit is taken around the raised point, and all three presets start from this same eye.
  const ps2f::Vec4 eye = map::orbit_offset(raised, pitch_radians, orientation.z, kRestDistance);
  for (battle::CameraState& s : c.camera.presets) {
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
  c.camera.selector = 1;
  c.camera.sqrt_selector = volume;
  c.lock = lock.lock;
  c.lock_style = lock.style;
  c.lock_flag = lock.flag;
  return c;
}

void set_follow_orbit(FollowCamera& camera, std::uint16_t yaw, std::uint16_t pitch, std::uint32_t distance) {
  // The marker has to be replaced before the clamp, which would otherwise turn -1 into the nearest
  // distance, 280.
  const std::uint32_t d = within_reach(distance == kAskRest ? FollowCamera::kRestDistance : distance);
  // A lock pins the pitch at rest. Otherwise the cap comes first and the floor second; the floor
  // is at most 896, so it can't lift a pitch past the cap. It needs the clamped distance. The eye
  // is not moved here.
  pitch = camera.lock != 0 ? FollowCamera::kRestPitch : above_pitch_floor(below_straight_up(pitch), d);
  battle::CameraState& s = camera.camera.presets[0];
  set_yaw(s, static_cast<std::int16_t>(yaw));
  set_pitch(s, pitch);
  s.distance = d;
}

void reset_follow(FollowCamera& camera, std::uint32_t yaw_radians) {
  set_follow_orbit(camera, static_cast<std::uint16_t>(chara::world_radians_to_angle(yaw_radians)),
                   FollowCamera::kRestPitch, FollowCamera::kRestDistance);
}

// Runs in three stages: buttons, glide, then the battle step, which is reached on every call.
// out_style is written only when the style toggles, so the caller must give it a value beforehand.
void follow_update(FollowCamera& camera, const FollowPad& pad, std::uint32_t player_yaw, bool toggle_allowed,
                   bool force, std::uint8_t& out_style, BattleCameraStep& battle) {
  battle::CameraState& s = active_state(camera.camera);
  const std::uint8_t mode = camera.camera.selector;
  bool steer = true;
  // A forced update puts a free camera in mode 1 back behind the player and still reads the
  // buttons; in other cases it skips them.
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
    // The button that starts a glide depends on the lock. Under lock 1 it is 0x2, since
    // follow_manual_orbit reads 0x4 as a turn there.
    const bool asked = (camera.lock == 0 && (pad.buttons & 0x4u)) || (camera.lock == 1 && (pad.buttons & 0x2u));
    if (asked && mode <= 1 && s.style == kFollowBehind && !camera.gliding) {
      // The goal is fixed at the press, so the player turning later doesn't shift it.
      camera.glide_yaw = static_cast<std::int16_t>(chara::world_radians_to_angle(player_yaw));
      camera.gliding = true;
      if (pad.follow) {
        s.follow = true;
        s.follow_value = pad.follow_value;
      }
    }
  }

  if (camera.gliding && s.style == kFollowBehind) {
    // Wrapping to 16 bits picks the shorter way round: from 0x7000 to -0x7000 the delta is 8192,
    // not -57344.
    std::int32_t delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(camera.glide_yaw - s.yaw));
    delta = std::clamp(delta, -0x5000, 0x5000);
    // Far off, the yaw covers a quarter of what remains, at most 5120; close in it moves by 32. A
    // delta of 100 leaves 68, then 36, then 4, which the snap below closes. The fixed step keeps
    // the glide from stalling when a quarter rounds to 0.
    const std::int32_t step = std::abs(delta) > 127 ? (delta >> 2) : (delta < 0 ? -32 : 32);
    std::int16_t yaw = static_cast<std::int16_t>(s.yaw + step);
    if (std::abs(static_cast<std::int16_t>(static_cast<std::uint16_t>(camera.glide_yaw - yaw))) <= 32) {
      yaw = camera.glide_yaw;
    }
    set_yaw(s, yaw);

    std::int32_t pitch = static_cast<std::int16_t>(s.pitch);
    // Here the snap comes before the step, so a pitch within 127 of rest lands at once, while one
    // 800 above it moves to 600 above.
    if (std::abs(pitch - FollowCamera::kRestPitch) <= 127) pitch = FollowCamera::kRestPitch;
    pitch += (FollowCamera::kRestPitch - pitch) >> 2;
    set_pitch(s, static_cast<std::uint16_t>(pitch));

    std::uint32_t d = s.distance;
    if (ps2f::le(ps2f::abs(ps2f::sub(d, FollowCamera::kRestDistance)), kSnapDistance)) d = FollowCamera::kRestDistance;
    d = ps2f::add(d, ps2f::mul(ps2f::sub(FollowCamera::kRestDistance, d), kQuarter));
    s.distance = d;

    // Exact equality works because yaw, pitch and distance each snap to their goal. Without the
    // snaps the glide might not end.
    if (d == FollowCamera::kRestDistance && s.pitch == FollowCamera::kRestPitch && s.yaw == camera.glide_yaw) {
      camera.gliding = false;
    }
  }
  battle.update(camera);
}

// Does nothing during a glide, which owns the angles until it ends. It works on the first preset
// whatever the selector says.
void follow_manual_orbit(FollowCamera& camera, const FollowPad& pad, std::uint32_t zoom) {
  if (camera.gliding) return;
  battle::CameraState& s = camera.camera.presets[0];
  // Distance goes first, because the pitch floor below depends on it.
  s.distance = within_reach(ps2f::add(s.distance, zoom));
  if ((pad.buttons & 0xF000u) == 0 && !pad.follow) s.follow = false;

  std::int32_t yaw = s.yaw;
  std::int32_t pitch = static_cast<std::int16_t>(s.pitch);
  // Magnitude 100 pushed fully sideways gives 200 units, about 1.1 degrees a call.
  const std::int32_t yaw_turn = turn_of(libm::sinf(pad.stick_angle), kTwo, pad.stick_magnitude);
  if (camera.lock == 0) {
    const std::int32_t pitch_turn = turn_of(libm::cosf(pad.stick_angle), kTwo, pad.stick_magnitude);
    yaw += camera.invert_x ? yaw_turn : -yaw_turn;
    pitch += camera.invert_y ? pitch_turn : -pitch_turn;
    pitch = below_straight_up(static_cast<std::uint16_t>(pitch));
  } else {
    if (stick_moved(pad)) {
      yaw += camera.invert_x ? yaw_turn : -yaw_turn;
    } else {
      // Buttons count only with the stick at rest. Pressure 0 turns by 500, 11 by 386 and 255 by
      // 874.
      yaw += button_turn(pad, [](std::uint8_t p) { return p == 0 ? 500 : p >= 11 ? 2 * p + 364 : 0; });
    }
    pitch = FollowCamera::kRestPitch;
  }
  set_yaw(s, static_cast<std::int16_t>(yaw));
  set_pitch(s, above_pitch_floor(static_cast<std::uint16_t>(pitch), s.distance));
  // Must come last, as it uses the new angles and distance.
  s.eye = map::orbit_offset(s.target, s.pitch_radians, s.yaw_radians, s.distance);
}

// With stored_shot the angles stay as they are and only the eye and target are placed again around
// the new point.
void combat_orbit(FollowCamera& camera, const FollowPad& pad, const ps2f::Vec4& target, bool stored_shot) {
  if (camera.camera.selector != 1) return;
  battle::CameraState& s = camera.camera.presets[0];
  std::uint32_t yaw_radians = s.yaw_radians;
  std::uint32_t pitch_radians = s.pitch_radians;
  if (!stored_shot) {
    std::int32_t yaw = chara::world_radians_to_angle(yaw_radians);
    std::int32_t pitch = chara::world_radians_to_angle(pitch_radians);
    const std::int32_t stick = turn_of(pad.stick_magnitude, kTwoAndHalf, libm::sinf(pad.stick_angle));
    // Tests the truncated turn, so a push too slight to make one unit leaves the buttons in
    // charge.
    if (stick != 0) {
      yaw += stick;
    } else {
      yaw -= button_turn(pad, [](std::uint8_t p) {
        if (p == 0) return 500;
        if (p < 11) return 0;
        // Pressure 11 gives 385 and 255 gives 751, so the upper bound is not reached.
        return std::min(ps2f::to_i32(ps2f::add(ps2f::mul(kOneAndHalf, ps2f::from_i32(p - 10)), kHeavyTurnBase)), 0x7FFF);
      });
    }
    pitch += turn_of(pad.stick_magnitude, ps2f::kOne, libm::cosf(pad.stick_angle));
    // A negative pitch wraps here: -8000 becomes 57536, which the limit below lifts to 57600, the
    // same as -7936.
    const std::uint16_t p16 = static_cast<std::uint16_t>(pitch);
    // The battle camera never looks more than about 44 degrees up or down.
    pitch = p16 >= 7937 && p16 <= 32766 ? 7936 : p16 >= 32770 && p16 <= 57599 ? 57600 : p16;
    yaw_radians = chara::world_angle_to_radians(static_cast<std::int16_t>(yaw));
    pitch_radians = chara::world_angle_to_radians(static_cast<std::int16_t>(pitch));
  }
  s.yaw_radians = yaw_radians;
  s.pitch_radians = pitch_radians;
  s.pitch = FollowCamera::kRestPitch;
  // The level part of the 280 radius. At yaw and pitch 0 the eye stands 280 from the target along
  // negative y, at the same height.
  const std::uint32_t reach = ps2f::mul(kNearest, libm::cosf(pitch_radians));
  s.target = target;
  s.eye = {ps2f::add(target.x, ps2f::mul(reach, libm::sinf(yaw_radians))),
           ps2f::add(target.y, ps2f::mul(ps2f::neg(reach), libm::cosf(yaw_radians))),
           ps2f::add(target.z, ps2f::mul(kNearest, libm::sinf(pitch_radians))), target.w};
}

void event_shot_between(FollowCamera& camera, ps2f::Vec4 a, ps2f::Vec4 b, BattleCameraStep& battle) {
  camera.camera.selector = 3;
  // The look point is raised by 100 and then held between 0 and 800; b is only raised. Both are
  // copies, so the caller's points keep their heights.
  a.z = ps2f::add(a.z, kHundred);
  if (ps2f::lt(a.z, 0)) a.z = 0;
  if (ps2f::lt(kShotCeiling, a.z)) a.z = kShotCeiling;
  b.z = ps2f::add(b.z, kHundred);
  std::uint32_t angle = ps2f::sub(libm::atan2f(ps2f::sub(b.y, a.y), ps2f::sub(b.x, a.x)), kShotTurn);
  // One check is enough: atan2f stays within half a turn either way, and the subtraction can only
  // push it below the lower end.
  if (ps2f::lt(angle, ps2f::neg(chara::kPi))) angle = ps2f::add(angle, kTwoPi);
  battle::CameraState& s = camera.camera.presets[2];
  s.target = a;
  s.eye = ps2f::Mat4::apply(ps2f::Mat4::from_rt_xyz(b, {0, 0, angle, 0}), {kShotReach, 0, 0, ps2f::kOne});
  // The angles are asked of the camera itself, so the selector, target and eye must be set first.
  const auto [pitch, yaw] = battle.angles(camera.camera, camera.camera.selector);
  s.pitch_radians = pitch;
  s.yaw_radians = yaw;
}

void event_shot_stored(FollowCamera& camera, const StoredShot& shot) {
  camera.camera.selector = 3;
  battle::CameraState& s = camera.camera.presets[2];
  // Kinds other than 1 give the eye and target outright, and their angles are simply zeroed.
  if (shot.kind != 1) {
    s.target = shot.point;
    s.eye = shot.eye;
    s.pitch_radians = 0;
    s.yaw_radians = 0;
    return;
  }
  ps2f::Vec4 target = shot.point;
  target.z = ps2f::add(target.z, kHundred);
  const std::uint32_t pitch = ps2f::sub(shot.pitch, kStoredPitch);
  std::uint32_t yaw = ps2f::sub(shot.yaw, kStoredYaw);
  // The stored yaw may lie near either end, so both are checked, each correcting by one full turn.
  if (ps2f::lt(yaw, ps2f::neg(chara::kPi))) yaw = ps2f::add(yaw, kTwoPi);
  if (ps2f::lt(chara::kPi, yaw)) yaw = ps2f::sub(yaw, kTwoPi);
  s.target = target;
  s.eye = ps2f::Mat4::apply(ps2f::Mat4::from_rt_xyz(target, {shot.roll, pitch, yaw, 0}),
                            {kStoredReach, 0, 0, ps2f::kOne});
  s.pitch_radians = pitch;
  s.yaw_radians = yaw;
}

void follow_view(FollowCamera& camera, const ps2f::Vec4& origin, BattleCameraStep& battle) {
  const battle::CameraState& s = active_state(camera.camera);
  EyeTarget view{s.eye, s.target};
  // The effect changes a copy, so the preset keeps its own eye and target and nothing builds up
  // from frame to frame.
  if (camera.camera.selector == 1) {
    view = battle.camera_effect_view(camera.battle_camera, camera.camera.sqrt_selector, view);
  }
  ps2f::Vec4 eye = view.eye;
  ps2f::Vec4 target = view.target;
  eye.x = shifted_toward_origin(eye.x, origin.x);
  eye.y = shifted_toward_origin(eye.y, origin.y);
  target.x = shifted_toward_origin(target.x, origin.x);
  target.y = shifted_toward_origin(target.y, origin.y);
  const EyeTarget from{eye, target};
  // Matrices are rebuilt only when the eye or target changes. Anything new that feeds them must
  // join this comparison, or the view would go stale.
  if (camera.viewed == from) return;
  camera.view = map::look_at_matrix(eye, target);
  camera.view_projection = ps2f::Mat4::mul(fixed_projection(), camera.view);
  camera.viewed = from;
}

}  // namespace tovel::world

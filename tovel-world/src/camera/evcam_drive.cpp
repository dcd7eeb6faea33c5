// The event camera's script commands and its frame: what each command changes, and how
// the look point, the orbit and the paths move each frame.
#include <cstdlib>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/camera.h"
#include "tovel/world/camera/evcam.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/host_commands.h"
#include "tovel/world/hosts.h"

namespace tovel::world {
namespace {

using ps2f::Vec4;

// ps2f values are the raw bits of 32-bit floats, so these constants are bit patterns and must go
// through ps2f calls; a plain + or < on them would work on the integers.
constexpr std::uint32_t kDriveTen = 0x41200000u;
constexpr std::uint32_t kDriveHalfTurn = 0x47000000u;  // 32768.0
constexpr std::uint32_t kDriveTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kDriveNearest = 0x438C0000u;   // 280.0
constexpr std::uint32_t kDriveFarthest = 0x44F3C000u;  // 1950.0
constexpr std::uint32_t kDriveRestDistance = FollowCamera::kRestDistance;
constexpr std::uint32_t kDriveSnap = 0x40800000u;  // 4.0
constexpr std::uint32_t kDriveQuarter = 0x3E800000u;
constexpr std::uint32_t kDriveStickZoom = 0x3ECCCCCDu;  // 0.4
constexpr std::uint32_t kDriveStickDead = 0x42800000u;  // 64.0
constexpr std::uint32_t kDriveStickSlack = 0x42000000u;  // 32.0
constexpr std::int32_t kDriveRestPitch = FollowCamera::kRestPitch;

// Command values are cut to 16 bits and scaled by ten, so 12 becomes 120.0, while 70000 wraps to
// 4464 and becomes 44640.0.
std::uint32_t drive_tens(std::int32_t v) { return ps2f::mul(kDriveTen, ps2f::from_i32(static_cast<std::int16_t>(v))); }
std::uint32_t drive_frames(std::int32_t v) { return ps2f::from_i32(static_cast<std::int16_t>(v)); }
Vec4 drive_point(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t w) { return {drive_tens(x), drive_tens(y), drive_tens(z), w}; }
// Angles are signed 16-bit units with 32768 to the half turn: 16384 gives pi/2, and 32768 wraps to
// -32768 and gives -pi.
std::uint32_t drive_radians(std::int32_t angle) {
  return ps2f::div(ps2f::mul(chara::kPi, ps2f::from_i32(static_cast<std::int16_t>(angle))), kDriveHalfTurn);
}

// A character's point (the player's when the query finds none) drive_raised by a height.
Vec4 drive_raised(EventCameraServices& services, std::int32_t kind, std::int32_t code, std::uint32_t height) {
  Vec4 p = services.chara_position(kind, code).value_or(services.player_position());
  p.z = ps2f::add(p.z, height);
  return p;
}

// A difference of angles (radians) brought into -pi .. pi.
std::uint32_t drive_shortest(std::uint32_t d) {
  // One whole turn at most is added or taken off, so the difference has to lie within three pi
  // either way. A difference of 1.5 pi comes back as -0.5 pi.
  if (ps2f::lt(chara::kPi, d)) return ps2f::sub(d, kDriveTwoPi);
  if (ps2f::lt(d, ps2f::neg(chara::kPi))) return ps2f::add(d, kDriveTwoPi);
  return d;
}

// Dividing what is left by the frames left makes equal steps: from 0 to 100 with f at 4, the first
// call adds 25, the next adds 75 / 3 = 25, and so on. f must not be zero; the callers test that
// first.
std::uint32_t drive_toward(std::uint32_t now, std::uint32_t goal, std::uint32_t f) {
  return ps2f::add(now, ps2f::div(ps2f::sub(goal, now), f));
}

// Stops at zero, which update reads as "no move running".
std::uint32_t drive_count_down(std::uint32_t f) {
  f = ps2f::sub(f, ps2f::kOne);
  return ps2f::lt(f, 0) ? 0 : f;
}

// The turn of a pressure-sensitive button: a light press turns nothing, an unpressured
// (digital) press the most.
std::int32_t drive_pressure_turn(std::uint8_t b) { return b == 0 ? 500 : b <= 10 ? 0 : 2 * b + 364; }

std::int16_t drive_wrap16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

// Commands only set goals, modes and frame counts; apart from 16 and 17, which hand the camera
// back, the movement itself is left to update. The result is true for unknown kinds as well.
bool EventCamera::apply_command(const CameraCommand& command, FollowCamera& camera, EventCameraServices& services) {
  const auto& a = command.values;
  // For kinds 0, 1 and 3 flag 1 means halfway between the present goal and the new point. Kinds 5
  // and 8 read the same flag in their own way.
  const bool half = command.flag == 1;
  // The first command that moves the camera also requests the event camera. Kinds 12 and 13 merely
  // fill in path data ahead of time, and 16 and 17 end the event camera, so none of these four may
  // start it.
  if (mode == 0 && command.kind != 12 && command.kind != 13 && command.kind != 16 && command.kind != 17) {
    mode = kRequested;
  }
  switch (command.kind) {
    case 0: {
      look_mode = kPlaced;
      look_frames = 0;
      const Vec4 p = drive_point(a[0], a[1], a[2], view_goal.w);
      view_goal = half ? midpoint(view_goal, p) : p;
      break;
    }
    case 1: {
      look_mode = kPlaced;
      look_frames = 0;
      const Vec4 p = drive_raised(services, a[0], a[1], drive_tens(a[2]));
      view_goal = half ? midpoint(view_goal, p) : p;
      break;
    }
    // The goal set here holds for the moment; in kFollow update works it out again each frame from
    // the stored kind, code and height.
    case 2:
      look_mode = kFollow;
      look_frames = 0;
      follow_kind = a[0];
      follow_code = a[1];
      follow_height = drive_tens(a[2]);
      view_goal = drive_raised(services, a[0], a[1], follow_height);
      break;
    case 3: {
      look_mode = kPlaced;
      look_frames = 0;
      const std::optional<Vec4> marker = services.marker_point(a[0]);
      // An unknown marker leaves the goal's position alone, so the camera keeps looking where it
      // did.
      if (marker) {
        view_goal = half ? midpoint(view_goal, *marker) : *marker;
      } else if (half) {
        view_goal.w = ps2f::kOne;
      }
      break;
    }
    case 4:
      look_mode = kPlaced;
      // update spends these frames one by one on the pan; a count of zero makes the look point
      // jump to the goal on the next update.
      look_frames = drive_frames(a[3]);
      view_goal = drive_point(a[0], a[1], a[2], view_goal.w);
      break;
    case 5:
      look_frames = drive_frames(a[3]);
      // With the flag the pan closes on a character who may still be moving, since update
      // refreshes the goal before each step. Without it the character's position is taken once,
      // here.
      if (command.flag == 1) {
        look_mode = kFollow;
        follow_kind = a[0];
        follow_code = a[1];
        follow_height = drive_tens(a[2]);
      } else {
        look_mode = kPlaced;
        view_goal = drive_raised(services, a[0], a[1], drive_tens(a[2]));
      }
      break;
    case 6:
      look_mode = kPlaced;
      look_frames = drive_frames(a[1]);
      if (const std::optional<Vec4> marker = services.marker_point(a[0])) view_goal = *marker;
      break;
    case 7:
    case 8:
      eye_mode = kTimedOrbit;
      // Kind 7 takes up the orbit at once, kind 8 over a[3] frames.
      orbit_frames = command.kind == 8 ? drive_frames(a[3]) : 0;
      if (command.kind == 8 && command.flag == 1) {
        // In this mode orbit_frames holds a turn per frame in radians, not a count of frames. An
        // a[3] of 182 turns the eye by about one degree a frame.
        eye_mode = kTurningOrbit;
        orbit_frames = drive_radians(a[3]);
      }
      target_pitch = static_cast<std::int16_t>(a[0]);
      target_yaw = static_cast<std::int16_t>(a[1]);
      target_distance = drive_tens(a[2]);
      break;
    // The eye stays where it last was while the look point may go on moving.
    case 9: eye_mode = kFree; break;
    case 10:
      // Set: both points placed at once. The whole mode word is written, so the speed
      // kind goes back to 0.
      for (std::size_t p = 0; p < 2; ++p) {
        CameraPath& path = paths[p];
        path.mode_word = CameraPath::kStraight;
        // A zero duration tells update to show the end point directly, so no start point is
        // needed.
        path.duration = 0;
        path.elapsed = 0;
        path.end = drive_point(a[3 * p], a[3 * p + 1], a[3 * p + 2], ps2f::kOne);
      }
      // Keeps the goal on the look path's end, so a later change of look mode that sets no goal of
      // its own has this point to rest on.
      view_goal = paths[0].end;
      look_mode = kStraight;
      eye_mode = kStraight;
      look_frames = 0;
      orbit_frames = 0;
      break;
    case 11:
      // Path 0 carries the look point and path 1 the eye. Both start from where the camera stands
      // now, so the move begins without a jump.
      paths[0].start = paths[0].now = view_now;
      paths[1].start = paths[1].now = eye_now;
      for (std::size_t p = 0; p < 2; ++p) {
        CameraPath& path = paths[p];
        path.set_mode(CameraPath::kStraight);
        // a[0] to a[5] hold the two end points, so the look point's frames are in a[6] and the
        // eye's in a[7].
        path.duration = drive_frames(a[6 + p]);
        path.elapsed = 0;
        path.end = drive_point(a[3 * p], a[3 * p + 1], a[3 * p + 2], ps2f::kOne);
      }
      view_goal = paths[0].end;
      look_mode = kStraight;
      eye_mode = kStraight;
      break;
    case 12:
      paths[0].set_speed_kind(static_cast<std::int16_t>(a[0]));
      paths[1].set_speed_kind(static_cast<std::int16_t>(a[1]));
      break;
    case 13: {
      const std::int32_t i = static_cast<std::int16_t>(a[0]);
      // A negative index would fall before the array, so the command is dropped.
      if (i < 0) break;
      const Vec4 look = drive_point(a[1], a[2], a[3], ps2f::kOne);
      if (i < 16) {
        paths[0].points[static_cast<std::size_t>(i)] = look;
        paths[1].points[static_cast<std::size_t>(i)] = drive_point(a[4], a[5], a[6], ps2f::kOne);
        break;
      }
      // Past the array the console's store landed on the eye path's words; the look
      // point's bits stay there and are read back as such by the curve.
      paths[1].mode_word = look.x;
      paths[1].count_word = look.y;
      paths[1].tension = look.z;
      // The fourth word of the look point is its w, which was set to one above.
      paths[1].duration = ps2f::kOne;
      break;
    }
    case 14: {
      const auto num = static_cast<std::int16_t>(a[0]);
      // The points array takes indexes 0 to 15, so a larger count is cut to 16.
      const std::int16_t count = num < 16 ? num : std::int16_t{16};
      for (std::size_t p = 0; p < 2; ++p) {
        CameraPath& path = paths[p];
        path.set_mode(CameraPath::kCurve);
        path.count_word = static_cast<std::uint16_t>(count);
        // The tension comes in tenths: 5 gives 0.5.
        path.tension = ps2f::div(ps2f::from_i32(static_cast<std::int16_t>(a[3])), kDriveTen);
        path.duration = drive_frames(a[1 + p]);
        path.elapsed = 0;
      }
      look_mode = kCurve;
      eye_mode = kCurve;
      look_frames = drive_frames(a[2]);
      break;
    }
    case 15:
      // Does the work of kinds 2 and 7 in one command, but leaves look_frames alone, so a pan
      // already running carries on toward the character.
      look_mode = kFollow;
      follow_kind = a[0];
      follow_code = a[1];
      follow_height = drive_tens(a[2]);
      view_goal = drive_raised(services, a[0], a[1], follow_height);
      eye_mode = kTimedOrbit;
      orbit_frames = 0;
      target_pitch = static_cast<std::int16_t>(a[3]);
      target_yaw = static_cast<std::int16_t>(a[4]);
      target_distance = drive_tens(a[5]);
      break;
    case 16:
      camera.camera.selector = 1;
      camera.lock_flag = 0;
      mode = 0;
      break;
    case 17:
      // Handed back with the follow orbit behind the player, at rest pitch and distance.
      camera.camera.selector = saved_mode;
      camera.lock_flag = 0;
      reset_follow(camera, services.aim_point().z);
      mode = 0;
      break;
    default: break;
  }
  return true;
}

// A look mode on a path sets both points and returns early. Otherwise the order matters: the goal
// is refreshed first, then the look point moves toward it, and the eye is placed last because its
// orbit is centred on the look point of this same frame.
void EventCamera::update(FollowCamera& camera, const EventCameraPad& pad, EventCameraServices& services) {
  battle::CameraState& preset = selected_preset(camera.camera);
  // Reads the angles once target and eye have been written, so it is the last step on both ways
  // out.
  const auto aim = [&] {
    const ps2f::Vec4 angles = camera.camera.angles_at(camera.camera.selector, preset.angles());
    preset.pitch_radians = angles.x;
    preset.yaw_radians = angles.z;
  };
  // 1. The paths, straight or through their points; a path at rest shows its end.
  if (look_mode == kStraight || look_mode == kCurve) {
    for (std::size_t p = 0; p < 2; ++p) {
      CameraPath& path = paths[p];
      // A zero exponent is zero in this arithmetic, where denormals count as zero too; the test
      // keeps a zero duration out of the path steps.
      if (ps2f::detail::exponent(path.duration) == 0) {
        path.now = path.end;
      } else if (look_mode == kStraight) {
        path.step_move();
      } else {
        step_curve(paths, p);
      }
    }
    view_now = paths[0].now;
    eye_now = paths[1].now;
    preset.target = view_now;
    preset.eye = eye_now;
    aim();
    return;
  }
  // 2. A followed character.
  if (look_mode == kFollow) view_goal = drive_raised(services, follow_kind, follow_code, follow_height);
  // 3. The look point: a pan closes the distance in equal steps.
  if (ps2f::detail::exponent(look_frames) != 0) {
    view_now = {drive_toward(view_now.x, view_goal.x, look_frames), drive_toward(view_now.y, view_goal.y, look_frames),
                drive_toward(view_now.z, view_goal.z, look_frames), ps2f::kOne};
    // Counted down after the step, so the last frame divides by one and lands on the goal. With
    // three frames the steps are a third, a half and then all of what is left.
    look_frames = drive_count_down(look_frames);
  } else {
    view_now = view_goal;
  }
  preset.target = view_now;
  // 4. The orbit.
  switch (eye_mode) {
    case kTimedOrbit:
      if (ps2f::detail::exponent(orbit_frames) != 0) {
        // Equal steps as in the pan, but by the shorter way round: from a yaw of 170 degrees to
        // -170 the difference of -340 becomes +20, which over four frames is 5 degrees each.
        pitch = ps2f::add(pitch, ps2f::div(drive_shortest(ps2f::sub(drive_radians(target_pitch), pitch)), orbit_frames));
        yaw = ps2f::add(yaw, ps2f::div(drive_shortest(ps2f::sub(drive_radians(target_yaw), yaw)), orbit_frames));
        distance = drive_toward(distance, target_distance, orbit_frames);
        orbit_frames = drive_count_down(orbit_frames);
      } else {
        // Written outright once the frames are spent. This also brings a yaw that passed pi on its
        // way, such as 190 degrees, back to its target of -170.
        pitch = drive_radians(target_pitch);
        yaw = drive_radians(target_yaw);
        distance = target_distance;
      }
      break;
    case kTurningOrbit:
      // The rate goes back to units the way it came (times 32768, over pi), so a turn
      // given in whole units stays whole.
      target_yaw = drive_wrap16(target_yaw + ps2f::to_i32(ps2f::div(ps2f::mul(orbit_frames, kDriveHalfTurn), chara::kPi)));
      pitch = drive_radians(target_pitch);
      yaw = drive_radians(target_yaw);
      distance = target_distance;
      break;
    case kPadOrbit:
    case kPadZoom:
      if (camera.lock != 0) {
        std::int32_t turn = 0;
        // The two buttons pull against each other and cancel at equal pressure. Pressure 0 turns
        // 500 units, about 2.7 degrees, 11 turns 386 and 255 turns 874.
        if (pad.buttons & 0x8u) turn += drive_pressure_turn(pad.pressure[1]);
        if (pad.buttons & 0x4u) turn -= drive_pressure_turn(pad.pressure[0]);
        if (camera.invert_x) turn = -turn;
        // Adding in 16-bit units lets the yaw wrap: 32700 + 500 = 33200 becomes -32336.
        yaw = drive_radians(drive_wrap16(chara::world_radians_to_angle(yaw) + turn));
        pitch = drive_radians(kDriveRestPitch);
        if (eye_mode == kPadZoom) {
          const std::uint32_t v = ps2f::mul(ps2f::from_i32(pad.stick_amount), libm::cosf(pad.stick_angle));
          // Nothing changes until the stick's component passes 64, but only 32 is then taken off.
          // The zoom therefore starts at about 12.8 a frame instead of creeping up from zero, and
          // a component of 100 gives 68 * 0.4 = 27.2.
          if (ps2f::lt(kDriveStickDead, ps2f::abs(v))) {
            const std::uint32_t past = ps2f::lt(0, v) ? ps2f::sub(v, kDriveStickSlack) : ps2f::add(v, kDriveStickSlack);
            std::uint32_t change = ps2f::mul(past, kDriveStickZoom);
            if (camera.invert_y) change = ps2f::neg(change);
            distance = ps2f::add(distance, change);
          }
        }
      } else {
        turn_by_stick(pad.stick_angle, pad.stick_amount, camera.invert_x != 0, camera.invert_y != 0);
        if (eye_mode == kPadZoom) {
          if (pad.buttons & pad.zoom_in) distance = ps2f::sub(distance, zoom_step(pad.pressure[1]));
          if (pad.buttons & pad.zoom_out) distance = ps2f::add(distance, zoom_step(pad.pressure[2]));
        }
      }
      if (eye_mode == kPadZoom) {
        // Holds the distance within 280 to 1950 whichever way it was changed above; kPadOrbit
        // leaves it alone.
        if (ps2f::le(distance, 0) || ps2f::lt(distance, kDriveNearest)) distance = kDriveNearest;
        if (ps2f::lt(kDriveFarthest, distance)) distance = kDriveFarthest;
      }
      break;
    case kBehindPlayer: {
      // Back behind the player: a quarter of the way each frame, snapping at the end.
      std::int32_t p = chara::world_radians_to_angle(pitch);
      p += (kDriveRestPitch - p) / 4;
      // Without the snap the division by four would stop short, as it gives 0 once the gap is
      // under 4. From 160 away the step is 40, and the 120 left snaps to rest.
      if (std::abs(kDriveRestPitch - p) < 128) p = kDriveRestPitch;
      const std::int16_t heading = chara::world_radians_to_angle(services.aim_point().z);
      std::int16_t y = chara::world_radians_to_angle(yaw);
      // Wrapping picks the shorter way: heading -30000 and yaw 30000 differ by -60000, which wraps
      // to 5536. The clamp keeps a frame's step to 5120 units.
      const std::int32_t d = std::clamp<std::int32_t>(drive_wrap16(heading - y), -20480, 20480);
      std::int32_t step = d >> 2;
      // Close in, a fixed step replaces the shrinking quarter: from 100 away the gap goes 68, 36,
      // 4, and the test below then snaps it. A step of 32 can pass the heading by less than 32,
      // which the same test catches.
      if (std::abs(d) <= 127) step = d > 0 ? 32 : d < 0 ? -32 : 0;
      y = drive_wrap16(y + step);
      if (std::abs(static_cast<std::int32_t>(drive_wrap16(heading - y))) < 32) y = heading;
      pitch = drive_radians(p);
      yaw = drive_radians(y);
      distance = ps2f::add(distance, ps2f::mul(ps2f::sub(kDriveRestDistance, distance), kDriveQuarter));
      // Quarters alone would only creep toward the rest distance, so a gap under 4 is closed at
      // once.
      if (ps2f::lt(ps2f::abs(ps2f::sub(kDriveRestDistance, distance)), kDriveSnap)) distance = kDriveRestDistance;
      break;
    }
    // An eye mode with no case here, such as a path mode left standing after a look command, keeps
    // the last pitch, yaw and distance, and the eye is placed from those.
    default: break;
  }
  // 5. The eye on its orbit about the look point.
  if (eye_mode != kFree) {
    // With both angles zero the eye stands distance units along +y from the look point; pitch
    // tilts that offset about x and yaw swings it about z.
    const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), pitch), yaw);
    const Vec4 r = ps2f::Mat4::apply(m, {0, distance, 0, ps2f::kOne});
    eye_now = {ps2f::add(view_now.x, r.x), ps2f::add(view_now.y, r.y), ps2f::add(view_now.z, r.z), ps2f::kOne};
    preset.eye = eye_now;
  }
  aim();
}

}  // namespace tovel::world

#pragma once
// The event camera: the camera the story's event scripts steer. Its look point can be
// placed, panned or made to follow a character, its eye orbits the look point, and both
// can run along scripted straight moves or curves through up to sixteen points. Each frame
// it writes the look point and the eye into the event preset of the world's camera.
// Console floats throughout; angles in the 16-bit unit (32768 is a half turn).
#include <array>
#include <cstddef>
#include <cstdint>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::world {

struct CameraCommand;
struct FollowCamera;
class EventCameraServices;

// One of the event camera's two paths: a straight move from `start` to `end`, or a curve
// through `points`. The console packed the mode and the speed kind into one word and the
// count into the low half of another; a script can write float bits over both words, so
// they are kept as the words they were.
struct CameraPath {
  static constexpr std::int16_t kStraight = 8;
  static constexpr std::int16_t kCurve = 9;

  std::array<ps2f::Vec4, 16> points{};
  ps2f::Vec4 now;
  ps2f::Vec4 start;
  ps2f::Vec4 end;
  std::uint32_t tension = 0;
  std::uint32_t duration = 0;
  std::uint32_t elapsed = 0;
  // Mode in the low half, speed kind in the high half.
  std::uint32_t mode_word = 0;
  // The count in the low half.
  std::uint32_t count_word = 0;

  std::int16_t mode() const { return static_cast<std::int16_t>(mode_word & 0xFFFFu); }
  std::int16_t speed_kind() const { return static_cast<std::int16_t>(mode_word >> 16); }
  std::int16_t count() const { return static_cast<std::int16_t>(count_word & 0xFFFFu); }
  // Writes the mode alone, keeping the speed kind.
  void set_mode(std::int16_t mode);
  void set_speed_kind(std::int16_t kind);

  // One frame of a straight move. Kinds 2 and 3 ease from `start` by a sine or linearly;
  // kind 1 closes 1/duration of the distance left each frame and never arrives; every
  // other kind moves in equal steps, counting the duration down to 0.
  void step_move();
};

// a + (b - a) / 2 in x, y and z; w 1.0.
ps2f::Vec4 midpoint(const ps2f::Vec4& a, const ps2f::Vec4& b);

// The pad as the event camera reads it: buttons, the left stick's angle (radians) and
// deflection (0 to 255), the pressures of the buttons 0x4, 0x8 and 0x2, and the buttons
// that zoom in and out.
struct EventCameraPad {
  std::uint16_t buttons = 0;
  std::uint32_t stick_angle = 0;
  std::uint8_t stick_amount = 0;
  std::array<std::uint8_t, 3> pressure{};
  std::uint16_t zoom_in = 8;
  std::uint16_t zoom_out = 2;
};

// The zoom step of a button pressure: 125.25 unpressured, 30.0 up to half way, then 0.75
// more per step of pressure.
std::uint32_t zoom_step(std::uint8_t pressure);

struct EventCamera {
  // What the look point does: placed or panning, following a character, or running the
  // paths straight or through their points.
  enum LookMode : std::uint16_t { kPlaced = 0, kFollow = 1, kStraight = 8, kCurve = 9 };
  // What the eye does.
  enum EyeMode : std::uint16_t {
    kTimedOrbit = 2, kTurningOrbit = 3, kFree = 4, kPadOrbit = 5, kPadZoom = 6, kBehindPlayer = 7,
  };
  static constexpr std::uint8_t kRequested = 1;
  static constexpr std::uint8_t kRunning = 2;

  ps2f::Vec4 view_now;
  ps2f::Vec4 view_goal;
  ps2f::Vec4 eye_now;
  std::uint32_t pitch = 0;
  std::uint32_t yaw = 0;
  // The look path, then the eye path.
  std::array<CameraPath, 2> paths{};
  std::int32_t follow_kind = 0;
  std::int32_t follow_code = 0;
  std::uint32_t follow_height = 0;
  std::uint32_t look_frames = 0;
  // Frames left of a timed orbit, or the turn (radians a frame) of a turning one.
  std::uint32_t orbit_frames = 0;
  std::uint32_t distance = 0;
  std::uint32_t target_distance = 0;
  std::int16_t target_pitch = 0;
  std::int16_t target_yaw = 0;
  std::uint16_t look_mode = 0;
  std::uint16_t eye_mode = 0;
  // The camera's preset selector to give back at the end.
  std::uint8_t saved_mode = 0;
  // 0 none, 1 requested, 2 running.
  std::uint8_t mode = 0;

  // One frame of the curve of path p (0 or 1). Both paths are given because a look-path
  // point past the array is read from the eye path's words.
  static void step_curve(std::array<CameraPath, 2>& paths, std::size_t p);
  // The stick's turn of the orbit: yaw by the sine, pitch by the cosine of the direction,
  // the pitch kept within 0x380 to 0x1FFF.
  void turn_by_stick(std::uint32_t direction, std::uint8_t amount, bool invert_yaw, bool invert_pitch);

  // Applies one script command; whether it is done (always: the camera moves on its own).
  bool apply_command(const CameraCommand& command, FollowCamera& camera, EventCameraServices& services);
  // One frame while the event camera runs: the paths, or the look point and the orbit,
  // written into the camera's selected preset with its angles.
  void update(FollowCamera& camera, const EventCameraPad& pad, EventCameraServices& services);
};

// Control point i of path p, with the console's reading of indices past the array: -1 to
// -5 are the path's own vectors and words, others the eye path's words or zero.
ps2f::Vec4 path_point(const std::array<CameraPath, 2>& paths, std::size_t p, std::int32_t i);

// The camera preset the selector chooses: 0 and 1 the first, 2 the second, else the third.
battle::CameraState& selected_preset(battle::Camera& camera);

// The six elements of a lens flare for a light, seen through the camera's selected
// preset: on one line from the light towards a point low on the screen, at 0.2, 0.3, 0.5,
// 0.55, 0.75 and 0.8 of the way.
std::array<ps2f::Vec4, 6> lens_flare_points(const ps2f::Vec4& light, const battle::Camera& camera);

}  // namespace tovel::world

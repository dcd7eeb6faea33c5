#pragma once
// The world's camera: it orbits the player at a distance and height the player can
// change, glides back behind the player on request, and gives the view and the fixed
// projection the frame is drawn with. Console floats and 16-bit angles (32768 is a half
// turn), each angle also kept in radians.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::world {

// The camera style the save block's byte 0x8429 names: the lock word, the style value
// and the flag byte.
struct CameraLock {
  std::int32_t lock = 1;
  std::int32_t style = 0;
  std::uint8_t flag = 1;
  friend bool operator==(const CameraLock&, const CameraLock&) = default;
};

// Save byte 0x8429: 1, 2 and 3 are the three styles; anything else the default.
CameraLock camera_style(std::uint8_t value);

// What the pad gives the follow camera for a frame: held buttons, the pressures of the
// two turn buttons (0x8 and 0x4), the stick's angle (radians) and magnitude (console
// floats; a magnitude of zero is no deflection), and the follow request.
struct FollowPad {
  std::uint16_t buttons = 0;
  bool follow = false;
  std::uint32_t follow_value = 0;
  std::uint8_t pressure_plus = 0;
  std::uint8_t pressure_minus = 0;
  std::uint32_t stick_angle = 0;
  std::uint32_t stick_magnitude = 0;
};

// A shot an event script stored: kind 1 is placed by its angles around its point,
// any other kind gives its eye and target as they are.
struct StoredShot {
  std::int32_t kind = 0;
  ps2f::Vec4 point;
  ps2f::Vec4 eye;
  // Radians.
  std::uint32_t roll = 0;
  std::uint32_t pitch = 0;
  std::uint32_t yaw = 0;
};

// An eye and a target.
struct EyeTarget {
  ps2f::Vec4 eye;
  ps2f::Vec4 target;
  friend bool operator==(const EyeTarget&, const EyeTarget&) = default;
};

struct FollowCamera {
  static constexpr std::uint16_t kRestPitch = 1512;
  static constexpr std::uint32_t kRestDistance = 0x44728000u;  // 970.0

  ps2f::Mat4 view;
  ps2f::Mat4 view_projection;
  battle::CameraShake battle_camera;
  battle::Camera camera;
  // 1 holds the pitch at kRestPitch.
  std::int32_t lock = 0;
  std::int32_t lock_style = 0;
  std::uint8_t lock_flag = 0;
  std::uint8_t invert_x = 0;
  std::uint8_t invert_y = 0;
  std::int16_t glide_yaw = 0;
  bool gliding = false;
  std::uint8_t glide_guard = 0;
  std::uint8_t toggle_guard = 0;
  // The eye and target (around the origin) the view was last made from: the view is
  // theirs alone, so a camera that has not moved keeps it instead of making it again.
  std::optional<EyeTarget> viewed;

  // Behind a target raised by 120.0, at the rest pitch and distance; the yaw is the
  // orientation's z (radians). A style byte of 0 means follow-behind (3).
  static FollowCamera make(std::uint8_t volume, const ps2f::Vec4& target, const ps2f::Vec4& orientation,
                           std::uint8_t style, const CameraLock& lock);
};

// The fixed projection every view is combined with.
const ps2f::Mat4& fixed_projection();

// The follow state's orbit: a distance of exactly -1.0 is the rest distance; distances
// are kept within 280.0 to 1950.0, and pitches between a floor that rises with the
// distance and 0x1FFF (or held at the rest pitch while locked).
void set_follow_orbit(FollowCamera& camera, std::uint16_t yaw, std::uint16_t pitch, std::uint32_t distance);
// The orbit behind the given yaw (radians) at the rest pitch and distance.
void reset_follow(FollowCamera& camera, std::uint32_t yaw_radians);

// The battle camera's part of the follow camera: its step of the shakes each frame, the
// angles of the preset a selector chooses from its eye and target (pitch, yaw), and the
// eye and target its running shake moves the view to.
class BattleCameraStep {
 public:
  virtual void update(FollowCamera& camera) = 0;
  virtual std::pair<std::uint32_t, std::uint32_t> angles(const battle::Camera& camera, std::uint8_t selector) = 0;
  // The shaken eye and target for an eye and target, with the camera's square-root
  // selector. A step without shakes answers the eye and target given.
  virtual EyeTarget camera_effect_view(const battle::CameraShake& shake, std::uint8_t sqrt_selector,
                                       const EyeTarget& view) {
    (void)shake; (void)sqrt_selector;
    return view;
  }

 protected:
  ~BattleCameraStep() = default;
};

// One frame of the follow camera: the force and toggle of the follow style, the start
// and steps of the glide back behind the player (yaw radians), then the battle camera.
// `out_style` receives the style a toggle switched to.
void follow_update(FollowCamera& camera, const FollowPad& pad, std::uint32_t player_yaw, bool toggle_allowed,
                   bool force, std::uint8_t& out_style, BattleCameraStep& battle);

// The player's own orbit while no glide runs: the zoom's change of distance (world
// combat's zoom input), the stick or the turn buttons, the pitch floor, the eye.
void follow_manual_orbit(FollowCamera& camera, const FollowPad& pad, std::uint32_t zoom);

// World combat's orbit of the battle camera about a target at 280.0; a stored shot keeps
// the stored angles.
void combat_orbit(FollowCamera& camera, const FollowPad& pad, const ps2f::Vec4& target, bool stored_shot);

// Event shots take the event state (mode 3): one looking from beside point b at point a,
// or a stored one.
void event_shot_between(FollowCamera& camera, ps2f::Vec4 a, ps2f::Vec4 b, BattleCameraStep& battle);
void event_shot_stored(FollowCamera& camera, const StoredShot& shot);

// Fills the view from the active state around the origin, and the view projection. In
// mode 1 the battle camera's effect view of the follow state gives the eye and target.
void follow_view(FollowCamera& camera, const ps2f::Vec4& origin, BattleCameraStep& battle);

}  // namespace tovel::world

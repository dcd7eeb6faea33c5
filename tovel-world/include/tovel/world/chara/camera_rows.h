#pragma once
// The entry camera's row for a place: a place entered the first way gets a preset of its
// own when its code has one. Beside it, the aiming of a camera preset from an eye and a
// look point, and the camera sequence of the player's special action.
#include <cstdint>
#include <optional>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::chara {

struct CameraRow {
  bool found = false;
  // -1: found, but no row of the second table matched.
  std::int32_t row = -1;
  friend bool operator==(const CameraRow&, const CameraRow&) = default;
};

// Kind 1 asks for a second value of 0 and bit 0 of `enable`; any other kind for `flag`,
// second and third values of 0 and `enable` 1. The code then gives rows 0 to 18, and
// with `extra_table` the second table's codes 100 to 108 rows 19 onwards.
CameraRow camera_row_for_code(bool extra_table, std::int32_t kind, std::int32_t second, bool flag,
                              std::int32_t third, std::int32_t code, std::uint8_t enable);

// Aims the camera's selected preset along eye to look: its 16-bit and radian yaw and
// pitch (the pitch a quarter turn less, so level is 0) and its distance, which it answers.
std::uint32_t aim_camera(battle::Camera& camera, const ps2f::Vec4& eye, const ps2f::Vec4& look);

// The sequence's own state, kept by its caller.
struct ActionCameraState {
  std::uint32_t alpha = 0;
  std::int32_t counter = 0;
  std::uint32_t value = 0;
  std::uint8_t running = 0;
  std::uint8_t clip_ended = 0;
};

// What the sequence reads and writes of the player's action (world combat's record).
struct ActionCameraRecord {
  ps2f::Vec4 reference;
  std::uint32_t flags = 0;
  std::int32_t mode = 0;
  std::uint32_t alpha = 0;
  std::int32_t state = 0;
  std::uint8_t byte = 0;
  ps2f::Vec4 eye;
  ps2f::Vec4 look;
};

// The clip whose camera nodes the sequence follows.
class ActionClip {
 public:
  virtual ~ActionClip() = default;
  // Whether a clip started.
  virtual bool start() = 0;
  // One frame; whether the clip has ended.
  virtual bool step() = 0;
  // The world point of the clip's camera node n (0 the eye, 1 the look, 2 the action's
  // reference), none when the clip has no such node.
  virtual std::optional<ps2f::Vec4> node_point(std::int32_t n) = 0;
  virtual void end() = 0;
};

// One frame of the special action's camera: the clip's camera in the event preset, a
// wait, the action fading in, then the camera handed back to the first preset.
void player_camera_sequence(ActionCameraState& sequence, ActionClip& clip, battle::Camera& camera,
                            ActionCameraRecord& action);

}  // namespace tovel::chara

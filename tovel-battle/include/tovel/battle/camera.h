#pragma once
// The battle camera record that the world's follow camera embeds: three camera presets
// (the follow, second and event presets), the preset selector and the square-root
// selector, with the view questions the battle code asks of it; beside it the eight-slot
// shake table and the pad's camera amount. Floats are console float bit patterns.
#include <array>
#include <cstdint>

#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

class BattleWorld;

// One preset. Its first five vectors are, in order: the eye, the target, the angles
// (pitch radians, a word the console leaves 0, yaw radians, another 0), four words of the
// world's camera code and the alternate angles; the rest is the world camera's own.
struct CameraState {
  ps2f::Vec4 eye;
  ps2f::Vec4 target;
  std::uint32_t pitch_radians = 0;
  std::uint32_t yaw_radians = 0;
  // The world camera's four words, then the alternate angles.
  std::array<ps2f::Vec4, 2> spare{};
  std::uint32_t distance = 0;
  std::int16_t yaw = 0;
  std::uint16_t pitch = 0;
  // 1 free, 3 follow-behind.
  std::int32_t style = 0;
  std::uint32_t follow_value = 0;
  bool follow = false;
  // The heading the player's control is held to while `lock` is 1 (the camera code
  // leaves other values while it turns into or out of the lock).
  std::uint32_t locked_heading = 0;
  std::uint8_t lock = 0;

  ps2f::Vec4 angles() const { return {pitch_radians, 0, yaw_radians, 0}; }
  const ps2f::Vec4& angles_alt() const { return spare[1]; }
};

// An eye and a target.
struct CameraView {
  ps2f::Vec4 eye;
  ps2f::Vec4 target;
  friend bool operator==(const CameraView&, const CameraView&) = default;
};

struct Camera {
  // Follow, second and event presets.
  std::array<CameraState, 3> presets{};
  // 0 the first preset, 1 the battle camera (the first preset with its stored angles),
  // 2 the second preset, 3 and above the event preset.
  std::uint8_t selector = 0;
  // Which square root the camera's distances use (the volume's).
  std::uint8_t sqrt_selector = 0;

  // The preset of the camera's own selector.
  const CameraState& selected() const;
  // The preset a selector chooses.
  const CameraState& preset_of(std::uint8_t selector) const;

  // The pitch and yaw of the chosen preset's eye-to-target line in lanes 0 and 2, the
  // given lanes 1 and 3 between them.
  ps2f::Vec4 preset_angles(std::uint8_t selector, std::uint32_t lane1, std::uint32_t lane3) const;
  // Selector 1 answers the first preset's stored angles; any other the computed ones.
  ps2f::Vec4 angles() const;
  ps2f::Vec4 angles_at(std::uint8_t selector, const ps2f::Vec4& v) const;
  ps2f::Vec4 angles_at_alt(std::uint8_t selector, const ps2f::Vec4& v) const;

  // Within 0x2FFF binary-angle units of the view direction in the battle frame, and
  // nearer the eye than 2000.0.
  bool in_view(const BattleWorld& world, const ps2f::Vec4& point) const;

  // The eye and target moved by the owner's reach along its matrix, turned by the view's
  // yaw: the eye by half of it, the target by half plus half of it scaled by the distance
  // up to 280.0.
  static CameraView follow_view(const ps2f::Mat4& matrix, std::uint32_t reach, std::uint8_t sqrt_selector,
                                const ps2f::Vec4& eye, const ps2f::Vec4& target);
};

// The timed shakes of the battle camera: eight request slots and the running shake, whose
// rotation and offset the world camera turns into a moved view.
struct CameraShake {
  struct Slot {
    // Frames left; negative is held until replaced.
    std::int16_t frames = 0;
    // Binary angle, 32768 a half turn.
    std::uint16_t angle = 0;
    // -1 a free slot; requests use -8 to 7.
    std::int8_t priority = -1;
    // 0 to 15; 0, 1 and 2 shake.
    std::uint8_t kind = 0;
    // 1 turns the shake's direction every frame.
    std::uint8_t turning = 0;
    friend bool operator==(const Slot&, const Slot&) = default;
  };

  std::array<Slot, 8> slots{};
  ps2f::Mat4 rotation = ps2f::Mat4::identity();
  std::uint32_t amplitude = 0;
  std::int32_t turning_slot = -1;
  std::uint32_t offset = 0;
  std::int16_t period = 0;
  std::uint16_t phase = 0;

  // A timed shake: the priority as a signed 4-bit value, the kind's low four bits, the
  // frames as an i16; mode 0 starts at angle 0, mode 1 at a quarter turn, mode 2 at a
  // random multiple of 2048 that turns every frame (the only mode that draws). Dropped
  // when a stronger slot has more frames left or no slot is free.
  void request(std::int32_t priority, std::int32_t kind, std::int32_t frames, std::int32_t mode, Rand& random);
  // One frame: the strongest timed slot starts a larger shake, the shake oscillates and
  // fades by 0.2 each half cycle, the slots count down.
  void update();
};

// The camera amount's settings: mode 0 the buttons, any other the stick; `invert` 1 flips
// the stick's sign.
struct CameraInputConfig {
  std::uint32_t mode = 0;
  std::uint8_t invert = 0;
};

// The pad's part of the camera amount: the held buttons, the stick's angle (radians),
// the pressures of the two zoom buttons (bits 0x08 and 0x02) and the stick's magnitude.
struct CameraInput {
  std::uint32_t buttons = 0;
  std::uint32_t angle = 0;
  std::uint8_t pressure_a = 0;
  std::uint8_t pressure_b = 0;
  std::uint8_t stick = 0;
};

// The signed camera amount of this frame.
std::uint32_t camera_input(const CameraInputConfig& config, const CameraInput& input);

}  // namespace tovel::battle

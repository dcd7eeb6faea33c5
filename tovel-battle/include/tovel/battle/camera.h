#pragma once
// The battle camera record that the world's follow camera embeds: three camera states
// (the follow, second and event presets), the preset selector and the square-root
// selector. Floats are console float bit patterns.
#include <array>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct CameraState {
  ps2f::Vec4 eye;
  ps2f::Vec4 target;
  // Radians, each followed by a zero word on the console.
  std::uint32_t pitch_radians = 0;
  std::uint32_t yaw_radians = 0;
  std::array<ps2f::Vec4, 2> spare{};
  std::uint32_t distance = 0;
  std::int16_t yaw = 0;
  std::uint16_t pitch = 0;
  // 1 free, 3 follow-behind.
  std::int32_t style = 0;
  std::uint32_t follow_value = 0;
  bool follow = false;
};

struct Camera {
  // Follow, second and event presets.
  std::array<CameraState, 3> states{};
  // 0 the first state, 1 the battle camera, 2 the second state, 3 the event state.
  std::uint8_t mode = 0;
  // The volume number: which square root the camera's distances use.
  std::uint8_t volume = 0;

  // The state a character looks at to judge how near the camera is: the first for
  // modes 0 and 1, the second for mode 2, the event state otherwise.
  const CameraState& selected() const;
};

}  // namespace tovel::battle

#pragma once
// The view every ambient system draws with, made once per system draw from the area's
// common part and the frame: the lights, the view position, the focus, the current camera
// record and the area's bounds.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

struct AmbientView {
  // 2 when the area has lights, 3 when it has none.
  std::uint8_t light_kind = 3;
  const std::vector<light::Light>* lights = nullptr;
  ps2f::Vec4 view_position;
  // The focus (x, y), then 0.0 and 1.0, then the focus again.
  std::array<std::uint32_t, 6> focus{};
  // The current camera record's eye, and the first record's.
  ps2f::Vec4 camera, first_camera;
  ps2f::Vec4 angles;
  world::Bounds bounds;
  std::uint8_t frame_byte = 0;
  std::uint8_t volume = 0;
};

// The camera record a mode reads: the first for modes 0 and 1, the second for 2, the
// third for any other.
const battle::CameraState& current_camera(const battle::Camera& camera);

AmbientView ambient_view(const world::AreaCommon& common, const FrameView& frame);

}  // namespace tovel::systems

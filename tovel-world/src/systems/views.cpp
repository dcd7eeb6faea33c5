#include "tovel/world/systems/views.h"

#include <bit>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f.h"

namespace tovel::systems {

const battle::CameraState& current_camera(const battle::Camera& camera) { return camera.preset_of(camera.selector); }

AmbientView ambient_view(const world::AreaCommon& common, const FrameView& frame) {
  AmbientView v;
  if (!common.lights.empty()) {
    v.light_kind = 2;
    v.lights = &common.lights;
  }
  v.view_position = frame.position;
  v.focus = {common.focus_x, common.focus_y, 0, ps2f::kOne, common.focus_x, common.focus_y};
  if (frame.camera) {
    const battle::Camera& c = *frame.camera;
    v.camera = current_camera(c).eye;
    v.first_camera = c.presets[0].eye;
    v.angles = c.angles_at(c.selector, {});
  }
  constexpr std::uint32_t kWorld = std::bit_cast<std::uint32_t>(48000.0f);
  v.bounds = (common.flags & 1) != 0 ? common.bounds : world::Bounds{0, 0, kWorld, kWorld};
  v.frame_byte = frame.frame_data[0];
  v.volume = common.volume;
  return v;
}

}  // namespace tovel::systems

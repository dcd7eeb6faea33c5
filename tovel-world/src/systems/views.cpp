/*
 * Gathers area, frame and camera values into the plain records the field systems read. An ambient
 * view is made first and then reduced to a context holding the wrap box around the viewer; the
 * stage matrices use the same kind of wrapping for the camera. The last two functions copy 16-bit
 * words out of a raw table and out of the battle scene's slots.
 */
#include "tovel/world/systems/views.h"

#include <bit>
#include <cstring>

#include <fmt/core.h>

#include "tovel/battle/camera.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"

namespace tovel::systems {

const battle::CameraState& current_camera(const battle::Camera& camera) { return camera.preset_of(camera.selector); }

// The view keeps a pointer to the area's lights, so it must not outlive the area's common data.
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
  // Without bit 0 of the flags the area's own bounds are ignored and a square world of 48000 by
  // 48000 is used.
  v.bounds = (common.flags & 1) != 0 ? common.bounds : world::Bounds{0, 0, kWorld, kWorld};
  v.frame_byte = frame.frame_data[0];
  v.volume = common.volume;
  return v;
}

AmbientContext ambient_context(const AmbientView& view, const Heights* ground) {
  AmbientContext c;
  if (ground) c.ground = GroundSource{GroundSource::Map, ground->field(), {}};
  c.focus = {view.focus[0], view.focus[1], 0, ps2f::kOne};
  c.angles = view.angles;
  c.viewer = view.view_position;
  // The world repeats with the bounds' width and height; a point is kept within half of
  // each on either side of the viewer.
  const std::uint32_t half_w = ps2f::mul(ps2f::sub(view.bounds.x1, view.bounds.x0), 0x3F000000u);
  const std::uint32_t half_h = ps2f::mul(ps2f::sub(view.bounds.y1, view.bounds.y0), 0x3F000000u);
  // Flipping the top bit negates a float, so a width of 48000 gives a box from -24000 to 24000.
  c.box = {half_w ^ 0x80000000u, half_h ^ 0x80000000u, half_w, half_h};
  c.precision = view.volume;
  return c;
}

std::optional<std::uint32_t> Heights::height(std::uint32_t x, std::uint32_t y) const {
  if (!field_) return std::nullopt;
  return FieldMap::height_at(*field_, x, y);
}

StageView stage_view_matrices(const battle::Camera& camera, const ps2f::Vec4& reference, const map::Box& box,
                              const ps2f::Mat4& stage) {
  const battle::CameraState& record = current_camera(camera);
  // Eye and target are wrapped separately, each to its copy nearest the reference, then turned
  // back from offsets into places.
  const ps2f::Vec4 eye = map::wrap_place_offset(map::wrap_into_box(record.eye, reference, box), reference, box);
  const ps2f::Vec4 target = map::wrap_place_offset(map::wrap_into_box(record.target, reference, box), reference, box);
  StageView v;
  v.view = map::look_at_matrix(eye, target);
  v.stage_view = ps2f::Mat4::mul(stage, v.view);
  return v;
}

std::vector<std::int16_t> table_words(std::span<const std::uint8_t> table, std::size_t base, std::size_t first,
                                      std::size_t count) {
  std::vector<std::int16_t> out;
  out.reserve(count);
  for (std::size_t k = first; k < first + count; ++k) {
    // Entries are 8 bytes apart and the first five are passed over, so k = 0 reads the two bytes
    // at base + 40.
    const std::size_t at = base + 8 * (k + 5);
    if (at + 2 > table.size()) fatal(fmt::format("a table word at {} is past the table's {} bytes", at, table.size()));
    std::int16_t v = 0;
    std::memcpy(&v, table.data() + at, 2);
    out.push_back(v);
  }
  return out;
}

std::vector<std::int16_t> slot_states(const battle::Scene& scene, std::span<const std::uint64_t> slots) {
  std::vector<std::int16_t> out;
  out.reserve(slots.size());
  for (const std::uint64_t slot : slots) out.push_back(std::bit_cast<std::int16_t>(scene.at(slot).state));
  return out;
}

}  // namespace tovel::systems

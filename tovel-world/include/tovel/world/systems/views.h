#pragma once
// The view every ambient system draws with, made once per system draw from the area's
// common part and the frame: the lights, the view position, the focus, the current camera
// record and the area's bounds.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/mod.h"

namespace tovel::battle {
struct Scene;
}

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

// What the view-bound systems (fireflies, thunder) read of a view: its focus, angles and
// viewer, with the area's bounds turned into the box around the viewer that a point is
// wrapped into, and the ground when the area has one.
AmbientContext ambient_context(const AmbientView& view, const Heights* ground);

// A generated field's ground: the height of its map under (x, y), or none off the map.
class Heights {
 public:
  Heights() = default;
  explicit Heights(std::shared_ptr<const Field> field) : field_(std::move(field)) {}
  std::optional<std::uint32_t> height(std::uint32_t x, std::uint32_t y) const;
  const Field* field() const { return field_.get(); }
  std::string_view text() const { return "Heights"; }

 private:
  std::shared_ptr<const Field> field_;
};

// A battle stage's view: the look-at matrix of the camera record's eye and target, both
// first brought next to the reference point, and the stage's own matrix times it.
struct StageView {
  ps2f::Mat4 view, stage_view;
};
StageView stage_view_matrices(const battle::Camera& camera, const ps2f::Vec4& reference, const map::Box& box,
                              const ps2f::Mat4& stage);

// The i16 at byte base + 8 * (k + 5) of the table for each k of [first, first + count);
// an offset past the table is a broken build.
std::vector<std::int16_t> table_words(std::span<const std::uint8_t> table, std::size_t base, std::size_t first,
                                      std::size_t count);

// The state word of each listed scene slot, in list order (0 active, 1 withdrawn, 2 down,
// 4 out, 5 reviving); a slot past the scene is a broken list.
std::vector<std::int16_t> slot_states(const battle::Scene& scene, std::span<const std::uint64_t> slots);

}  // namespace tovel::systems

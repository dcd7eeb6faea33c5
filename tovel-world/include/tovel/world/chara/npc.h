#pragma once
// A town or field character's presence on screen: whether it is drawn this frame and how
// far it is faded by the camera's distance and by an event fade, and where its feet are
// (for the dust and footsteps of the effect host). Console floats throughout.
#include <array>
#include <cstdint>
#include <span>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::chara {

struct Pose;

// The part of every town character's record the view fade reads and writes.
struct ViewFade {
  ps2f::Vec4 position;
  // Close-fade radii for a level camera and for one pitched 45 degrees.
  std::uint32_t close_radius_level = 0, close_radius_45 = 0;
  std::uint32_t distance_factor = 0;
  std::uint32_t base_alpha = ps2f::kOne;  // set by the owner
  std::uint32_t shown_alpha = 0;
  // The event fade: its counter runs toward 0 by `step` unless held.
  std::int32_t tint = 0;
  std::uint16_t hold = 0;
  std::int16_t step = 0;
  std::int16_t counter = 0;
  std::uint8_t close_mode = 0;  // 1 enables the close-camera fade
  std::uint8_t drawn = 0;
  // The fade output: on, alpha, then the low three bytes of the tint.
  std::uint8_t fade_on = 0, fade_alpha = 0;
  std::array<std::uint8_t, 3> fade_tint{};
};

struct ViewCameraSet {
  ps2f::Vec4 eye;
  ps2f::Vec4 target;
  std::uint16_t pitch = 0;        // 16-bit angle units
  std::int32_t close_switch = 0;  // 1 disables the close-camera fade
};

struct ViewCamera {
  std::array<ViewCameraSet, 3> sets{};
  std::uint8_t mode = 0;  // 0 and 1 the first set, 2 the second, others the third
  std::uint8_t sqrt_selector = 0;
  const ViewCameraSet& chosen() const { return sets[mode <= 1 ? 0 : mode == 2 ? 1 : 2]; }
};

// Writes the block's factor, alphas, drawn flag and fade output; answers the drawn flag.
std::uint8_t chara_view_fade(ViewFade& fade, const ViewCamera& camera, const ps2f::Vec4& player);

struct FootPositions {
  std::int32_t found = 0;
  ps2f::Vec4 left{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 right{0, 0, 0, ps2f::kOne};
};

inline constexpr const char* kLeftFoot = "OBJ_t0 l foot";
inline constexpr const char* kRightFoot = "OBJ_t0 r foot";

// The first node of each foot name in `nodes` (object ids of `file`), -1 where missing.
std::array<std::int32_t, 2> foot_nodes(const desktop::QrsFile& file, std::span<const std::int32_t> nodes);

// Both feet in the world, the pose placed at `position` turned by `rotation` (x, y and the
// facing about z); found 0 unless both foot nodes are listed and evaluated.
FootPositions foot_positions(const Pose& pose, const desktop::QrsFile& file, std::span<const std::int32_t> nodes,
                             const ps2f::Vec4& position, const ps2f::Vec4& rotation);

}  // namespace tovel::chara

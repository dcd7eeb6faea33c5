#pragma once
// A town or field character's presence on screen: whether it is drawn this frame and how
// far it is faded by the camera's distance and by an event fade, and where its feet are
// (for the dust and footsteps of the effect host). Console floats throughout.
#include <array>
#include <cstdint>
#include <span>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/hits.h"

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::chara {

struct Pose;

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

// Writes the block's factor, alphas, drawn flag and fade output for a character at
// `position`; answers the drawn flag.
std::uint8_t chara_view_fade(WalkerFade& fade, const ps2f::Vec4& position, const ViewCamera& camera,
                             const ps2f::Vec4& player);

// The view the fade reads of the follow camera: each preset's eye, target and pitch, its
// style word as the close-fade switch (a free camera, 1, fades no one for closeness),
// the preset selector as the mode and the camera's square-root selector.
ViewCamera view_camera_of(const battle::Camera& camera);

// The characters' fade step (`WalkerSteps::fade_step`): the view fade under the follow
// camera.
std::uint8_t chara_view_fade(WalkerFade& fade, const ps2f::Vec4& position, const battle::Camera& camera,
                             const ps2f::Vec4& player);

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

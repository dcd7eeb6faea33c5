#pragma once
// The moving object (kind 36): an animated object of the area's model file that travels
// along its clip and carries its own collision, its hit meshes following the animated
// nodes every frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/world/chara/pose.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// The kind-36 record: mode 2 has no clip, mode 1 may resume the saved time.
struct MovingParams {
  std::int32_t mode = 0;
  std::int32_t saved_time = 0;
  std::string clip, object;
  std::int32_t value = 0;
};
// What the build reads besides the record: whether a save is being resumed, the two area
// values that must agree to resume, the area's model file, which also holds the hit meshes.
struct MovingBuild {
  bool restore = false;
  std::int32_t area_a = 0, area_b = 0;
  std::shared_ptr<const desktop::QrsFile> model;
  std::uint8_t sqrt_sel = 0;
};

struct MovingObject {
  std::vector<hit::HitMesh> meshes;
  std::optional<chara::Pose> pose;
  std::int32_t found = 0, object = 0;
  const MovingParams* params = nullptr;
  std::shared_ptr<const desktop::QrsFile> model;
  ps2f::Vec4 marker{0, 0, 0, ps2f::kOne};
  std::int32_t value = 0;
  std::int32_t started = 1;
  // Where a step left it: its node plus the marker, and its hit meshes on the nodes.
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  std::vector<hit::HitMesh> placed;
};

Built<MovingObject> moving_object_build(const MovingParams& params, const MovingBuild& context);
// The object's node under its pose at the identity; the origin without a pose or object.
ps2f::Vec4 node_world_position(const MovingObject& s);
// The hit meshes put on the pose's nodes under `root`, by order value, equal values in
// list order; none when not present.
std::vector<hit::HitMesh> place_object_hit_meshes(const MovingObject& s, const chara::Pose& pose,
                                                  const ps2f::Mat4& root, bool present);
// A step advances the pose and moves the object and its hit meshes with it.
void moving_object_update(MovingObject& s, std::uint8_t operation);

}  // namespace tovel::systems

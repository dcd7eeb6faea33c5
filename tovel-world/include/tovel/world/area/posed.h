#pragma once
// A named object of an area's model file posed in the world: its clip rolled forward a
// few frames from the start and every node of it given a local and a world matrix under
// the object's placement. Rooms, doors, blocks, pieces and several ambient systems are
// placed this way, searched by node name and drawn from it.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/pose.h"

namespace tovel::desktop {
class QrsFile;
}
namespace tovel::dungeon {
struct AreaModels;
}

namespace tovel::area {

struct ObjectNode {
  ps2f::Mat4 local;
  ps2f::Mat4 world;  // its translation row is the node's position
  std::uint32_t node_id = 0;    // both ids index the file's name table; 0 names nothing
  std::uint32_t object_id = 0;
  friend bool operator==(const ObjectNode&, const ObjectNode&) = default;
};

// A local matrix put in place of one node's animation.
struct NodeOverride {
  std::int32_t present = 0;  // 1 when it applies
  std::int32_t node_id = 0;
  ps2f::Mat4 local = ps2f::Mat4::identity();
};

struct PosedObject {
  chara::Pose pose;  // never hides a node here
  std::vector<ObjectNode> nodes;     // the clip's node order
  std::vector<ps2f::Mat4> matrices;  // each node's world matrix; owners that animate refresh them
  NodeOverride node_override;
  ps2f::Mat4 root = ps2f::Mat4::identity();
  std::uint8_t from_stage = 0;

  // The first node whose node id names that text in the file's name table.
  const ObjectNode* find_node(const desktop::QrsFile& file, std::string_view name) const;
};

// Every node of the pose's clip at its shown time under `root`. Unlike a character's pose,
// a parent the clip does not animate still places its children, with no motion of its
// own; hierarchies are followed 64 levels deep. A clip past the file's list stops the
// program (the clip always comes from a lookup in the same file).
std::vector<ObjectNode> pose_object_nodes(const desktop::QrsFile& file, const chara::Pose& pose,
                                          const ps2f::Mat4& root, const std::optional<NodeOverride>& node_override);
// The same into `out`, whose room is kept: what a frame that poses every step calls.
void pose_object_nodes(const desktop::QrsFile& file, const chara::Pose& pose, const ps2f::Mat4& root,
                       const std::optional<NodeOverride>& node_override, std::vector<ObjectNode>& out);

// The object of that name posed after `steps` steps of 256 from time 0, from the stage
// model when asked and the area has one (else the main model: `from_stage` still says
// what was asked). None when the file holds no such object.
std::optional<PosedObject> area_posed_object(const dungeon::AreaModels& models, bool use_stage, std::string_view name,
                                             const ps2f::Mat4& root, std::uint32_t steps);

}  // namespace tovel::area

/*
 * Poses the nodes of a model file at one moment of a clip, giving each a local and a world matrix.
 * area_posed_object picks the file, finds the clip by name, advances a fresh pose and hands it to
 * pose_object_nodes. That function first samples the clip into a table of locals and only then
 * lets NodeWorld climb the parents, because a child may be listed before its parent. The tables
 * live in per-thread scratch space, so each evaluation has to clear them before use.
 */
#include "tovel/world/area/posed.h"

#include <fmt/format.h>

#include <utility>

#include "tovel/data/fatal.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/node_world.h"
#include "tovel/world/dungeon/models.h"

namespace tovel::area {

using ps2f::Mat4;

namespace {

using chara::NodeTable;

// One evaluation's world matrices, each computed once.
class NodeWorld {
 public:
  // Keeps references to both tables, which must outlive it. The memo holds finished matrices, so
  // it has to start empty for each root and set of locals.
  NodeWorld(const desktop::QrsFile& file, const Mat4& root, const NodeTable& locals, NodeTable& memo)
      : file_(file), root_(root), locals_(locals), memo_(memo) {}

  Mat4 world(std::int32_t node, std::uint32_t depth) {
    if (const Mat4* m = memo_.get(node)) return *m;
    const Mat4* local = locals_.get(node);
    const std::int32_t parent = chara::parent_of(file_, node);
    // Parent 0, a node that is its own parent, or too great a depth ends the climb at the root
    // matrix, so a loop in the parent links still terminates.
    const bool chained = parent != 0 && depth < chara::kMaxNodeDepth && parent != node;
    // A node the clip doesn't sample counts as identity, yet its own parents still apply.
    const Mat4 m = Mat4::mul(chained ? world(parent, depth + 1) : root_, local ? *local : Mat4::identity());
    memo_.insert_or_assign(node, m);
    return m;
  }

 private:
  const desktop::QrsFile& file_;
  Mat4 root_;
  const NodeTable& locals_;
  NodeTable& memo_;
};

// The room one thread's evaluations reuse.
struct Scratch {
  std::vector<anim::SampledObject> samples;
  NodeTable locals;
  NodeTable memo;
};

}  // namespace

const ObjectNode* PosedObject::find_node(const desktop::QrsFile& file, std::string_view name) const {
  const auto& names = file.index.objects;
  // Node id 0 and ids past the name table are skipped. The pointer returned leads into nodes, so
  // it lasts only until that vector changes.
  for (const ObjectNode& n : nodes)
    if (n.node_id != 0 && n.node_id < names.size() && names[n.node_id].name == name) return &n;
  return nullptr;
}

std::vector<ObjectNode> pose_object_nodes(const desktop::QrsFile& file, const chara::Pose& pose, const Mat4& root,
                                          const std::optional<NodeOverride>& node_override) {
  std::vector<ObjectNode> out;
  pose_object_nodes(file, pose, root, node_override, out);
  return out;
}

void pose_object_nodes(const desktop::QrsFile& file, const chara::Pose& pose, const Mat4& root,
                       const std::optional<NodeOverride>& node_override, std::vector<ObjectNode>& out) {
  if (pose.clip >= file.anims.size())
    fatal(fmt::format("a posed object's clip {} past the file's {} clips", pose.clip, file.anims.size()));
  const anim::Anim& clip = file.anims[pose.clip];
  thread_local Scratch scratch;
  std::vector<anim::SampledObject>& samples = scratch.samples;
  clip.sample_at(pose.shown, samples);
  const std::size_t count = std::min(samples.size(), clip.object_ids.size());

  out.clear();
  out.reserve(count);
  // Without these clears, world() would return matrices remembered from the previous pose.
  scratch.locals.clear();
  scratch.memo.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const auto [node, object] = clip.object_ids[i];
    Mat4 local = samples[i].present ? samples[i].matrix : Mat4::identity();
    // The override replaces the local matrix before any world matrix is worked out, so the node's
    // descendants move with it.
    if (node_override && node_override->present == 1 && node_override->node_id == node) local = node_override->local;
    scratch.locals.insert_or_assign(node, local);
    out.push_back({local, Mat4::identity(), static_cast<std::uint32_t>(node), static_cast<std::uint32_t>(object)});
  }
  NodeWorld world(file, root, scratch.locals, scratch.memo);
  for (ObjectNode& n : out) n.world = world.world(static_cast<std::int32_t>(n.node_id), 0);
}

std::optional<PosedObject> area_posed_object(const dungeon::AreaModels& models, bool use_stage, std::string_view name,
                                             const Mat4& root, std::uint32_t steps) {
  // A stage model that is absent or has no file falls back to the area's own model.
  const desktop::QrsFileRef& ref =
      use_stage && models.stage_model && models.stage_model->file ? models.stage_model->file : models.model.file;
  if (!ref) return std::nullopt;
  const desktop::QrsFile& file = *ref;
  const std::optional<std::size_t> clip = file.find(name);
  if (!clip) return std::nullopt;

  PosedObject out;
  out.from_stage = use_stage ? 1 : 0;
  out.pose.clip = *clip;
  for (std::uint32_t i = 0; i < steps; ++i) (void)out.pose.advance(file);
  out.root = root;
  out.nodes = pose_object_nodes(file, out.pose, root, std::nullopt);
  out.matrices.reserve(out.nodes.size());
  for (const ObjectNode& n : out.nodes) out.matrices.push_back(n.world);
  return out;
}

}  // namespace tovel::area

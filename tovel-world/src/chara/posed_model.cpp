/*
 * Draws a posed model part by part and builds the matrix palette of a skinned object.
 * draw_posed_model gets the pose's draw list, swaps each node's object for the replacement the
 * file names, skips those without a model, and fills one reused PartDraw for the target. The
 * palette remaps its skin ids the same way before it evaluates the pose.
 */
#include "tovel/world/chara/posed_model.h"

#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/node_world.h"
#include "tovel/world/systems/draw.h"

namespace tovel::chara {

using ps2f::Mat4;

namespace {

constexpr std::uint32_t kLit = 1u << 0;
// A mask of two bits, 6: either one marks the object as skinned.
constexpr std::uint32_t kSkinned = 3u << 1;

// An id the file remaps stands for its replacement.
std::int32_t remapped(const desktop::QrsFile& file, std::int32_t id) {
  // One step only: a replacement that is itself remapped isn't followed further.
  const auto it = file.objects.pair_first.find(id);
  return it == file.objects.pair_first.end() ? id : it->second;
}

}  // namespace

std::vector<std::uint64_t> node_track_values(const desktop::QrsFile&, std::span<const TrackValues> tracks,
                                             std::int32_t node) {
  // A step track belongs to the node whose id is its track id.
  for (const TrackValues& t : tracks)
    if (t.track == node) return t.values;
  return {};
}

std::vector<Mat4> object_skin_palette(const desktop::QrsFile& file, const Pose& pose, const Mat4& root,
                                      std::int32_t object, std::int32_t record) {
  const auto info = file.models.find(record);
  const std::uint32_t flags = info == file.models.end() ? 0 : info->second.flags;
  const std::vector<std::int32_t>* skin = qrs::clump_of(file.objects, object);
  // A missing record leaves flags at 0, so it ends here with an empty palette, as does an object
  // without a clump.
  if ((flags & kSkinned) == 0 || !skin) return {};
  std::vector<std::int32_t> ids;
  ids.reserve(skin->size());
  for (const std::int32_t id : *skin) ids.push_back(remapped(file, id));
  // The ids also go in as extra nodes, so those the clip doesn't drive get a matrix too.
  return palette_of(ids, pose.evaluate(file, root, ids), root);
}

void draw_posed_model(BodyTarget& target, const PosedModelInputs& in) {
  const desktop::QrsFile& file = *in.file;
  const Pose& pose = *in.pose;
  // What every frame's draw refills: cleared, never freed, so a steady frame asks the
  // heap for nothing.
  thread_local DrawListRoom room;
  thread_local PartDraw part;
  // 1 to 3.
  std::optional<TextureOffsets> own_offsets;
  // own_offsets is declared outside the branch because offsets may refer to it for the whole loop.
  if (!in.node_table) own_offsets = pose.node_table(file);
  const TextureOffsets& offsets = in.node_table ? *in.node_table : *own_offsets;
  const std::span<const PosedNode> nodes = systems::pose_draw_list(file, pose, in.root, in.extra, room);
  // 4. Each node as the model object its file hangs there.
  for (const PosedNode& node : nodes) {
    const std::int32_t object = remapped(file, node.object);
    if (!file.objects.models.contains(object)) continue;
    const auto [model, info] = file.object_by_id(object);
    const std::uint32_t flags = info ? info->flags : 0;
    part.file = &file;
    part.object = object;
    part.matrix = node.matrix;
    part.alpha = in.alpha;
    part.offsets = offsets;
    // Tracks go by the node's id, the model by its remapped object.
    pose.track_values(file, node.node, part.tracks);
    // part outlives each node and each call, so whatever this node may not fill is emptied, or the
    // previous part's lighting would be drawn with it.
    part.values.clear();
    part.palette = {};
    part.lighting.reset();
    if (in.shade && (flags & kLit) != 0) part.lighting = in.shade->shade(node.matrix);
    part.record = in.special && in.special->object == object ? in.special->record : std::span<const std::uint64_t>{};
    target.draw_part(in.layer, in.view, part, in.tint, {}, in.draw_flags);
  }
}

}  // namespace tovel::chara

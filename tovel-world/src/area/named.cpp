/*
 * Turns object names from a model file into placements and drawable instances. A placement list is
 * walked one entry per call, with the position kept in the caller's PlacementWalk, until
 * PlacementEnd comes back. Named instances and posed nodes both resolve their model through
 * model_of, so the two can be compared by model id.
 */
#include "tovel/world/area/named.h"

#include <bit>

#include "tovel/data/anim.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/pose.h"

namespace tovel::area {

using ps2f::Mat4;
using ps2f::Vec4;

namespace {

// The model an object is drawn as: its id through the alias map, then the object-model
// map; none when the file has no such model.
std::optional<std::int32_t> model_of(const desktop::QrsFile& file, std::int32_t object) {
  const std::int32_t id = anim::resolve_object(file.objects.pair_first, object);
  const auto model = file.objects.models.find(id);
  if (model == file.objects.models.end() || !file.models.contains(model->second)) return std::nullopt;
  return model->second;
}

}  // namespace

std::expected<PlacementStep, std::string> place_named_object(PlacementWalk& walk) {
  if (walk.next >= walk.entries.size()) return PlacementEnd{};
  // Tested after the end check, so a finished or empty walk may have no file.
  if (walk.file == nullptr) fatal("a placement walk without its model file");
  // Advances before any check, so a skipped or failed entry is used up and the next call takes the
  // one after it.
  const NamedPlacement& entry = walk.entries[walk.next++];
  // Bit 0 makes an entry conditional: with condition false, flags 3 is skipped but flags 2 is
  // still placed.
  if (!entry.object || ((entry.flags & 1) != 0 && !walk.condition)) return PlacementSkip{};
  PlacedObject placed;
  if (entry.at) {
    const std::optional<std::int32_t> id = walk.file->object_index(*entry.at);
    const auto& stored = walk.file->objects.dummies;
    const auto point = id ? stored.find(*id) : stored.end();
    // An unknown point name and a known object without a stored point both end here, with the
    // point's name as the error.
    if (point == stored.end()) return std::unexpected(*entry.at);
    const auto& p = point->second.position;
    placed.matrix = Mat4::from_translation(
        Vec4{std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]), std::bit_cast<std::uint32_t>(p[2]),
             ps2f::kOne});
  }
  placed.parts = chara::object_part_ids(*walk.file, *entry.object);
  return placed;
}

std::optional<NamedInstance> named_model_instance(const desktop::QrsFile& file, std::string_view object) {
  const std::optional<std::int32_t> index = file.object_index(object);
  if (!index) return std::nullopt;
  const std::optional<std::int32_t> model = model_of(file, *index);
  if (!model) return std::nullopt;
  return NamedInstance{.file = &file, .model = *model};
}

// The first node with the target's model wins; if none matches, target.instance keeps its earlier
// value.
void posed_node_instance(NodeTarget& target, const desktop::QrsFile& file, const chara::Pose& pose, const Mat4& root) {
  for (const chara::PosedNode& node : pose.node_matrices(file, root)) {
    if (model_of(file, node.object) != target.model) continue;
    target.instance = NamedInstance{.file = &file, .model = target.model, .matrix = node.matrix};
    return;
  }
}

std::uint32_t movement_length(std::uint8_t sqrt_sel, const Vec4& movement) {
  return libm::sqrtf_sel(sqrt_sel, Vec4::dot3(movement, movement));
}

}  // namespace tovel::area

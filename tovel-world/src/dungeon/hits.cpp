/*
 * Turns collision templates into placed meshes and lists the drawable parts of model objects. Both
 * go through the maps area_models builds: an object id leads to its parts, and a part id leads to
 * its hit templates. The three placing functions differ in where they start: a node of a posed
 * object, an entry in an id list, or a part itself. Ids absent from the maps add nothing and are
 * not errors.
 */
#include "tovel/world/dungeon/hits.h"

#include "tovel/world/area/posed.h"
#include "tovel/world/dungeon/models.h"

namespace tovel::dungeon {
namespace {

// The template's number n restarts at 0 for each part, so two parts of one object can give meshes
// with the same owner, index and n.
void place_parts(const ModelFile& maps, std::uint32_t object, const ps2f::Mat4& placement, std::uint64_t index,
                 std::uint32_t owner, std::vector<hit::HitMesh>& out) {
  const auto parts = maps.parts.find(object);
  if (parts == maps.parts.end()) return;
  for (const std::uint32_t part : parts->second) {
    const auto templates = maps.hits.find(part);
    if (templates == maps.hits.end()) continue;
    // The fields are packed unmasked, as the console did: callers keep within them.
    for (std::size_t n = 0; n < templates->second.size(); ++n)
      out.push_back(hit::place_mesh(templates->second[n], placement, static_cast<std::int32_t>(owner),
                                    static_cast<std::int32_t>(index), static_cast<std::int32_t>(n)));
  }
}

}  // namespace

std::vector<hit::HitMesh> place_hit_meshes(const AreaModels& models, const area::PosedObject& posed,
                                           std::uint64_t node, std::uint32_t owner) {
  std::vector<hit::HitMesh> out;
  if (node >= posed.nodes.size()) return out;
  // Object ids are looked up in the file the object was posed from; a stage object falls back to
  // the main model when no stage model is loaded.
  const ModelFile& maps = posed.from_stage && models.stage_model ? *models.stage_model : models.model;
  // A stored matrix wins over the node's world matrix, so collision can stay put while the nodes
  // animate; nodes past the stored list use their current pose.
  const ps2f::Mat4& placement = node < posed.matrices.size() ? posed.matrices[node] : posed.nodes[node].world;
  place_parts(maps, posed.nodes[node].object_id, placement, node, owner, out);
  return out;
}

// Looks only in the main model, and uses one matrix for the parts of the chosen id; an index past
// the list gives no meshes.
std::vector<hit::HitMesh> place_node_hit_meshes(const AreaModels& models, std::span<const std::uint32_t> ids,
                                                std::uint64_t index, const ps2f::Mat4& matrix, std::uint32_t owner) {
  std::vector<hit::HitMesh> out;
  if (index >= ids.size()) return out;
  place_parts(models.model, ids[index], matrix, index, owner, out);
  return out;
}

// Skips the object-to-parts step, so index is just a label carried into the meshes.
std::vector<hit::HitMesh> place_part_hit_meshes(const AreaModels& models, std::uint32_t part, const ps2f::Mat4& matrix,
                                                std::uint64_t index, std::uint32_t owner) {
  std::vector<hit::HitMesh> out;
  const auto templates = models.model.hits.find(part);
  if (templates == models.model.hits.end()) return out;
  for (std::size_t n = 0; n < templates->second.size(); ++n)
    out.push_back(hit::place_mesh(templates->second[n], matrix, static_cast<std::int32_t>(owner),
                                  static_cast<std::int32_t>(index), static_cast<std::int32_t>(n)));
  return out;
}

bool part_drawn(const desktop::QrsFile& file, std::int32_t part) {
  const auto [model, info] = file.object_by_id(part);
  (void)model;
  // Both bits of 0x600 must be set to hide a part: flags 0x200 still draw, 0x600 do not. A part
  // the file does not know is not drawn.
  return info != nullptr && (info->flags & 0x600u) != 0x600u;
}

std::vector<std::pair<std::int32_t, ps2f::Mat4>> collect_model_objects(const AreaModels& models,
                                                                       std::span<const std::uint32_t> ids,
                                                                       const ps2f::Mat4& matrix) {
  std::vector<std::uint32_t> parts;
  for (const std::uint32_t id : ids) {
    const auto listed = models.model.parts.find(id);
    if (listed == models.model.parts.end()) continue;
    // Drops only neighbouring repeats: parts 5, 5, 7, 5 become 5, 7, 5.
    for (const std::uint32_t part : listed->second)
      if (parts.empty() || parts.back() != part) parts.push_back(part);
  }
  std::vector<std::pair<std::int32_t, ps2f::Mat4>> out;
  if (!models.model.file) return out;
  for (const std::uint32_t part : parts) {
    if (!part_drawn(*models.model.file, static_cast<std::int32_t>(part))) continue;
    out.emplace_back(static_cast<std::int32_t>(part), matrix);
  }
  return out;
}

}  // namespace tovel::dungeon

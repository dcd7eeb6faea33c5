/*
 * Loads model files for posed objects, finds the part to draw, and derives each object's node
 * matrices, node table and draw record. Poses stand still: the matrices and the record both come
 * from the object's clip and first time slot. The node table reads the nodes already stored in the
 * object, so those have to be filled beforehand. Loading and part lookup report failure as text,
 * while an object without a file just gives an empty result.
 */
#include "tovel/world/systems/posed_models.h"

#include <algorithm>
#include <fmt/core.h>

#include "tovel/desktop/qrs_file.h"

namespace tovel::systems {

namespace {

chara::Pose posed_at_first_slot(const PosedSystemObject& object) {
  chara::Pose pose;
  pose.clip = object.clip;
  pose.time = pose.shown = object.times[0];
  return pose;
}

}  // namespace

std::unique_ptr<AreaPosedModels> AreaPosedModels::make(ArchiveRef archive,
                                                       std::shared_ptr<const desktop::QrsFile> shared) {
  return std::unique_ptr<AreaPosedModels>(new AreaPosedModels(std::move(archive), std::move(shared)));
}

// The loaded file is handed over as shared and const, so it lives until its last holder lets go
// and none of them can alter it through this pointer.
Built<std::shared_ptr<const desktop::QrsFile>> AreaPosedModels::load(std::string_view file) {
  if (!archive_) return std::unexpected(fmt::format("{}: the area has no archive", file));
  auto loaded = desktop::QrsFile::load(*archive_, file);
  if (!loaded) return std::unexpected(loaded.error().display());
  return std::shared_ptr<const desktop::QrsFile>(std::move(*loaded));
}

// The name gives an object index, which is matched against the clump ids and is not a position in
// the clump list. The number then picks a member, and the part holds that member's value: members
// 7 and 9 with number 1 give 9. An unknown name, an object that is not a clump and a number
// outside the members all fail.
Built<PosedPart> AreaPosedModels::find_part(const desktop::QrsFile& file, std::string_view name,
                                            std::int32_t number) {
  const std::optional<std::int32_t> at = file.object_index(name);
  const auto& clumps = file.objects.clumps;
  const auto clump =
      at ? std::find_if(clumps.begin(), clumps.end(), [&](const qrs::Clump& c) { return c.id == *at; }) : clumps.end();
  if (clump == clumps.end()) return std::unexpected(fmt::format("{}: {}", file.name, name));
  if (number < 0 || static_cast<std::size_t>(number) >= clump->members.size())
    return std::unexpected(fmt::format("{}: {} has no part {}", file.name, name, number));
  return PosedPart{static_cast<std::uint32_t>(clump->members[static_cast<std::size_t>(number)])};
}

// The pose is rebuilt on every call and the eye position has no effect, so the result depends on
// the object and the placement alone.
std::optional<std::vector<chara::PosedNode>> AreaPosedModels::evaluate(const PosedSystemObject& object,
                                                                       const ps2f::Vec4& /*eye*/,
                                                                       const ps2f::Mat4& placement) {
  if (!object.file) return std::nullopt;
  return posed_at_first_slot(object).node_matrices(*object.file, placement);
}

// Gives one entry per node in node order. A node without a material gets zeros instead of being
// dropped, which keeps the entries in step with the nodes.
std::vector<PosedNodeEntry> AreaPosedModels::node_table(const PosedSystemObject& object) {
  std::vector<PosedNodeEntry> out;
  if (!object.file) return out;
  const auto& materials = object.file->objects.materials;
  out.reserve(object.nodes.size());
  for (const chara::PosedNode& node : object.nodes) {
    const auto m = materials.find(node.object);
    if (m == materials.end()) {
      out.push_back({node.node, 0, 0});
    } else {
      // The v base is kept unsigned.
      out.push_back({node.node, m->second.a, static_cast<std::int32_t>(static_cast<std::uint16_t>(m->second.b))});
    }
  }
  return out;
}

std::unique_ptr<PartDrawRecord> AreaPosedModels::default_draw_record(const PosedSystemObject& object) {
  return std::make_unique<PartDrawRecord>(PartDrawRecord{{object.part.value, object.clip, object.times[0]}});
}

}  // namespace tovel::systems

/*
 * Indexes a model file for drawing and collision, and finds named points in it. area_models builds
 * the object-to-parts and part-to-hits maps that the hit placement reads; the point lookups give
 * nothing when a name or pose is absent.
 */
#include "tovel/world/dungeon/models.h"

#include <algorithm>
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/world/area/posed.h"

namespace tovel::dungeon {

std::expected<ModelFile, std::string> area_models(desktop::QrsFileRef file, std::uint8_t volume) {
  ModelFile out;
  if (!file) return out;
  // Parts without model data or materials are left out of their owner's list, but their hit meshes
  // are still indexed below.
  for (const auto& [part, owner] : file->objects.owners) {
    const auto data = file->models.find(part);
    if (data == file->models.end() || data->second.materials.empty()) continue;
    out.parts[static_cast<std::uint32_t>(owner)].push_back(static_cast<std::uint32_t>(part));
  }
  // Sorting makes the part order independent of how owners is iterated.
  for (auto& [owner, parts] : out.parts) std::ranges::sort(parts);
  auto meshes = hit::HitFile::read(volume, file->index);
  if (!meshes) return std::unexpected(std::move(meshes.error()));
  for (hit::HitMesh& mesh : *meshes) out.hits[static_cast<std::uint32_t>(mesh.first_id)].push_back(std::move(mesh));
  // Moved last, because the steps above still read through file.
  out.file = std::move(file);
  return out;
}

// The object is posed at the identity, so the point is relative to the model's origin and not to a
// room.
std::optional<ps2f::Vec4> user_point(const AreaModels& models, std::string_view object) {
  // A loaded stage file is used instead of the main one, and node names must come from the same
  // file as the pose.
  const bool stage = models.stage_model && models.stage_model->file;
  const auto posed = area::area_posed_object(models, stage, object, ps2f::Mat4::identity(), 1);
  if (!posed) return std::nullopt;
  const desktop::QrsFile& file = stage ? *models.stage_model->file : *models.model.file;
  const area::ObjectNode* node = posed->find_node(file, "OBJ_user_point");
  if (node == nullptr) return std::nullopt;
  return node->world[3];
}

std::optional<ps2f::Vec4> marker01_point(const desktop::QrsFile* file, std::array<float, 2> offset) {
  if (file == nullptr) return std::nullopt;
  const std::optional<std::int32_t> id = file->object_index("DMY_marker01");
  if (!id) return std::nullopt;
  const auto dummy = file->objects.dummies.find(*id);
  if (dummy == file->objects.dummies.end()) return std::nullopt;
  const auto& p = dummy->second.position;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  // The w written here is 1 + 1 = 2, not the usual 1.
  return ps2f::Vec4{ps2f::add(bits(p[0]), bits(offset[0])), ps2f::add(bits(p[1]), bits(offset[1])),
                    ps2f::add(bits(p[2]), 0), ps2f::add(ps2f::kOne, ps2f::kOne)};
}

}  // namespace tovel::dungeon

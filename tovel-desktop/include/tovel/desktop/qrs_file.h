#pragma once
// One QRS file parsed once for the game side and shared by everything that draws or
// queries it: the index and name table, the object tables, the animations with their name
// lookup and, per model, what game logic asks of it (mesh materials, bounds, flags and a
// silhouette mesh for shadow models). Geometry and pixels are not kept: the renderer's
// asset store parses its own copy of the same file for drawing.
//
//   auto file = QrsFile::load(*archive, "xddesk01");
//   if (auto at = file->find(name)) player.bind(file, *at);
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/anim.h"
#include "tovel/data/archive.h"
#include "tovel/data/error.h"
#include "tovel/data/model.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/qrs.h"
#include "tovel/data/qrs_objects.h"

namespace tovel::desktop {

// The other name this layer's callers use for a model's silhouette mesh.
using ShadowMesh = model::SilhouetteMesh;
using ShadowMeshRef = std::shared_ptr<const ShadowMesh>;

struct MeshMaterial {
  std::int32_t mesh_kind = 0;    // the part's header A word
  std::int32_t material_id = 0;  // the part's header B word
  float material_value = 1.0f;
  std::int32_t material_word = 0;
  std::uint8_t texture_byte_a = 0, texture_byte_b = 0;
  bool operator==(const MeshMaterial&) const = default;
};

// Bit 0 of `flag` set when the model has bounds; three points min, max, centre (w = 1),
// console floats as bit patterns.
struct ModelBounds {
  std::uint32_t flag = 0;
  std::array<ps2f::Vec4, 3> points{};
};

struct ModelInfo {
  std::vector<MeshMaterial> materials;
  ModelBounds bounds;
  std::uint16_t flags = 0;  // bit 3: a shadow model
  std::uint8_t kind = 0;    // low two bits of the header's first kept half
  bool shadow() const { return (flags & model::flag::kSilhouette) != 0; }
};

struct ShadowEntry {
  ShadowMeshRef mesh;  // none when the first mesh gives no silhouette
  float scale = 0;
};

class QrsFile;
using QrsFileRef = std::shared_ptr<const QrsFile>;

class QrsFile {
 public:
  std::string name;
  qrs::QrsIndex index;
  qrs::QrsObjects objects;
  std::vector<anim::Anim> anims;
  std::unordered_map<std::string, std::size_t> anim_by_name;
  std::unordered_map<std::int32_t, std::int32_t> first_model;
  std::unordered_map<std::int32_t, ModelInfo> models;
  std::unordered_map<std::int32_t, ShadowEntry> shadow_meshes;

  // The member `name` of the archive through every reader; the first reader's error.
  static DataResult<QrsFileRef> load(const Archive& archive, std::string_view name);
  // The same on bytes already read.
  static DataResult<QrsFileRef> parse(std::string_view name, std::vector<std::uint8_t> bytes);
  static QrsFileRef empty();

  // The position in `anims` of the animation of that name (exact bytes), or none.
  std::optional<std::size_t> find(std::string_view name) const;
  // The object's model id and its info; none for shadow models and models without meshes.
  std::pair<std::uint32_t, const ModelInfo*> object_by_id(std::int32_t id) const;
  // Objects are found by name in the index's table.
  std::optional<std::int32_t> object_index(std::string_view object) const { return qrs::object_index(index, object); }
};

// The second bound point when the strength (a float's bit pattern) is a positive normal
// number above 1/128, the model has bounds and at least one mesh material.
std::optional<ps2f::Vec4> shadow_object_params(const ModelInfo& info, std::uint32_t strength);

}  // namespace tovel::desktop

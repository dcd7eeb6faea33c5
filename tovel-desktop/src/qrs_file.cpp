// Loading a shared QRS file: every reader in the order the file needs them, then the
// lookups the game side asks for, kept by model id and animation name.
#include "tovel/desktop/qrs_file.h"

#include <bit>

#include "tovel/data/qrs_texture.h"

namespace tovel::desktop {
namespace {

// The material of a part of kind 1 from the material table, with two bytes of the first
// texture of the material's texture id.
MeshMaterial mesh_material(const model::ModelPart& part, const qrs::QrsObjects& objects,
                           std::span<const qrs::Texture> textures) {
  MeshMaterial m;
  m.mesh_kind = std::int32_t(part.a.value_or(0));
  m.material_id = std::int32_t(part.b.value_or(0));
  // Other kinds leave with just their kind and id; the remaining fields keep their initial values,
  // as they do when the material is not in the table.
  if (m.mesh_kind != 1) return m;
  const auto it = objects.materials.find(m.material_id);
  if (it == objects.materials.end()) return m;
  const qrs::Material& entry = it->second;
  // The four kept bytes are a little-endian float: 00 00 80 3F gives 1.0. draw_posed_object
  // multiplies the alpha by it.
  m.material_value = std::bit_cast<float>(std::uint32_t(entry.kept[0]) | std::uint32_t(entry.kept[1]) << 8 |
                                          std::uint32_t(entry.kept[2]) << 16 | std::uint32_t(entry.kept[3]) << 24);
  // The table's entry is (texture id, f32, i32): the two halves at +20 make the word.
  m.material_word = std::int32_t(std::uint32_t(std::uint16_t(entry.a)) | std::uint32_t(std::uint16_t(entry.b)) << 16);
  // The first texture with the right id wins. The top byte of its format later scales the part's
  // alpha; the low byte carries the bits that pick clamping and rule out the opaque batch.
  for (const qrs::Texture& t : textures)
    if (t.id == entry.value) {
      m.texture_byte_a = std::uint8_t(t.format >> 24);
      m.texture_byte_b = std::uint8_t(t.format);
      break;
    }
  return m;
}

// Bit 0 of flag tells whether the points were filled in, so readers test it first. They rely on
// the order too: shadow_object_params takes the maximum and draw_posed_object the centre.
ModelBounds bounds_of(const model::Model& m) {
  ModelBounds b;
  if (const auto found = model::model_bounds(m)) {
    b.flag = 1;
    b.points = {found->min, found->max, found->centre};
  }
  return b;
}

}  // namespace

DataResult<QrsFileRef> QrsFile::load(const Archive& archive, std::string_view name) {
  auto bytes = archive.read(name);
  if (!bytes) return std::unexpected(bytes.error());
  return parse(name, std::move(*bytes));
}

// The index comes first because each reader works from it, and the animations also need the
// objects. Any reader's error is returned as it is and the partly built file is dropped, so a
// caller never gets half a file.
DataResult<QrsFileRef> QrsFile::parse(std::string_view name, std::vector<std::uint8_t> bytes) {
  auto file = std::make_shared<QrsFile>();
  auto index = qrs::QrsIndex::read(std::move(bytes));
  if (!index) return std::unexpected(index.error());
  file->index = std::move(*index);
  auto objects = qrs::read_objects(file->index);
  if (!objects) return std::unexpected(objects.error());
  file->objects = std::move(*objects);
  auto anims = anim::read_anims(file->index, file->objects);
  if (!anims) return std::unexpected(anims.error());
  file->anims = std::move(*anims);

  // An animation's name is its chunk id's entry in the name table; 0 names nothing.
  const std::size_t names = file->index.objects.size();
  for (std::size_t i = 0; i < file->anims.size(); ++i) {
    const auto at = std::uint32_t(file->anims[i].id);
    // A negative id turns into a huge unsigned number and fails the range check. When two
    // animations share a name, the later index stays.
    if (at != 0 && at < names) file->anim_by_name.insert_or_assign(file->index.objects[at].name, i);
  }
  for (const auto& [model_id, object] : file->objects.owners) {
    auto [it, fresh] = file->first_model.try_emplace(object, model_id);
    // Keeps the lowest model id for each object, compared as unsigned, so of -1 and 7 the 7 is
    // kept.
    if (!fresh && std::uint32_t(model_id) < std::uint32_t(it->second)) it->second = model_id;
  }

  auto textures = qrs::read_textures(file->index);
  if (!textures) return std::unexpected(textures.error());
  auto models = model::read_models(file->index);
  if (!models) return std::unexpected(models.error());
  for (const model::Model& m : *models) {
    if (m.flags & model::flag::kSilhouette) {
      // The entry is stored even when no mesh can be built, with a null mesh and its scale, so
      // users must test the pointer. A silhouette model is still listed in models below.
      ShadowEntry shadow{nullptr, std::bit_cast<float>(m.scale)};
      if (!m.parts.empty())
        if (auto mesh = model::build_silhouette_mesh(m.parts.front()))
          shadow.mesh = std::make_shared<const ShadowMesh>(std::move(*mesh));
      file->shadow_meshes.insert_or_assign(m.id, std::move(shadow));
    }
    ModelInfo info;
    info.bounds = bounds_of(m);
    for (const model::ModelPart& part : m.parts) info.materials.push_back(mesh_material(part, file->objects, textures->textures));
    info.flags = m.flags;
    // Two bits give kinds 0 to 3; draw_posed_object sends meshes to the opaque batch for kind 0
    // alone.
    info.kind = std::uint8_t(m.kept_a & 3);
    file->models.insert_or_assign(m.id, std::move(info));
  }
  file->name = std::string(name);
  return file;
}

QrsFileRef QrsFile::empty() { return std::make_shared<const QrsFile>(); }

std::optional<std::size_t> QrsFile::find(std::string_view name) const {
  const auto it = anim_by_name.find(std::string(name));
  if (it == anim_by_name.end()) return std::nullopt;
  return it->second;
}

// The number tells how far the lookup got: 0 without any models, the id asked for when it is not
// mapped, otherwise the model's id. The pointer is null for shadow models and those without
// meshes, and is good only while the file lives.
std::pair<std::uint32_t, const ModelInfo*> QrsFile::object_by_id(std::int32_t id) const {
  if (objects.models.empty()) return {0, nullptr};
  const auto it = objects.models.find(id);
  if (it == objects.models.end()) return {std::uint32_t(id), nullptr};
  const std::int32_t m = it->second;
  const auto info = models.find(m);
  if (info == models.end() || info->second.shadow() || info->second.materials.empty()) return {std::uint32_t(m), nullptr};
  return {std::uint32_t(m), &info->second};
}

std::optional<ps2f::Vec4> shadow_object_params(const ModelInfo& info, std::uint32_t s) {
  // s holds the bits of a float. Positive floats sort like their bits, so the test against
  // 0x3C000000 means greater than 1/128; the sign must be checked apart, since 0xBF800000 (-1.0)
  // is the larger unsigned number.
  const bool positive_normal = (s >> 31) == 0 && ((s >> 23) & 0xFF) != 0;
  if (!positive_normal || !(info.bounds.flag & 1) || s <= 0x3C000000u || info.materials.empty()) return std::nullopt;
  return info.bounds.points[1];
}

}  // namespace tovel::desktop

/*
 * Builds hit objects and town smoke from cached model files, and works out the clips and colours
 * of posed items. The loading functions return either the finished object or a string saying what
 * failed, and stop at the first failure. load_hit_object gets the body and then the hit meshes
 * from one shared file; build_se4_8_system uses it for its floor and adds a backdrop clip.
 */
#include "tovel/world/area_objects.h"

#include <algorithm>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/hit.h"

namespace tovel::world {

// A null file gives an empty hit set, not an error. Each mesh is placed with its position in the
// file as the last argument.
Made<std::unique_ptr<chara::HitSet>> ObjectServices::hit_set(const QrsShare& file, std::uint8_t sqrt_sel,
                                                             const ps2f::Mat4& placement) {
  std::vector<hit::HitMesh> placed;
  if (file) {
    auto meshes = hit::HitFile::read(sqrt_sel, file->index);
    if (!meshes) return std::unexpected(std::move(meshes.error()));
    placed.reserve(meshes->size());
    for (std::size_t i = 0; i < meshes->size(); ++i)
      placed.push_back(hit::place_mesh((*meshes)[i], placement, 0, 0, static_cast<std::int32_t>(i)));
  }
  return std::make_unique<hit::HitSet>(hit::HitSet::make(sqrt_sel, std::move(placed)));
}

Made<HitObject> load_hit_object(const CachedLoader& load, ObjectServices& services, std::uint8_t sqrt_sel,
                                std::string_view file, std::string_view object, std::span<const std::string> clips,
                                const ps2f::Mat4& placement) {
  Made<QrsShare> shared = load(file);
  if (!shared) return std::unexpected(std::move(shared.error()));
  // A null file and an unknown object end alike, with the object's name as the error.
  const auto id = *shared ? (*shared)->object_index(object) : std::nullopt;
  if (!id) return std::unexpected(std::string(object));
  auto body = services.object_body(*shared, *id, clips, sqrt_sel);
  if (!body) return std::unexpected(std::move(body.error()));
  auto hits = services.hit_set(*shared, sqrt_sel, placement);
  if (!hits) return std::unexpected(std::move(hits.error()));
  // The share is moved last, after the body and hit set have been built from it, and the result
  // then holds on to it.
  return HitObject{std::move(*body), std::move(*hits), std::move(*shared)};
}

Made<SmokeSystem> build_town_smoke(const CachedLoader& load, ObjectServices& services,
                                   const SmokeDescriptor& descriptor) {
  Made<QrsShare> file = load("town_z");
  if (!file) return std::unexpected(std::move(file.error()));
  const auto marker = *file ? services.dummy_chunk_word(*file, "EFF_srzsmo1") : std::nullopt;
  if (!marker) return std::unexpected(std::string("town_z: EFF_srzsmo1"));
  SmokeSystem smoke;
  smoke.marker = *marker;
  smoke.descriptor = descriptor;
  // The range is half open: first 3 and end 8 give five objects. Without the comparison a reversed
  // range would turn into a huge size.
  if (!descriptor.disabled && descriptor.end > descriptor.first)
    smoke.objects.resize(descriptor.end - descriptor.first);
  return smoke;
}

Made<Se48System> build_se4_8_system(const CachedLoader& load, ObjectServices& services, std::uint8_t sqrt_sel,
                                    const ps2f::Mat4& placement) {
  Made<QrsShare> file = load("se4_8");
  if (!file) return std::unexpected(std::move(file.error()));
  if (!*file || !(*file)->object_index("CMP_se4_8f01")) return std::unexpected(std::string("se4_8: CMP_se4_8f01"));
  Se48System system;
  // The backdrop is looked up without a check, so a file lacking that clip still loads.
  system.backdrop = (*file)->find("ANM_se4_8bac1a");
  Made<HitObject> floor = load_hit_object(load, services, sqrt_sel, "se4_8", "CMP_se4_8f01", {}, placement);
  if (!floor) return std::unexpected(std::move(floor.error()));
  system.floor = std::move(*floor);
  system.file = std::move(*file);
  return system;
}

// Changes the eighth character only, so "ABC_defghi" becomes "ABC_defxhi"; shorter names come back
// as they are.
std::string second_clip_name(std::string_view clip) {
  std::string name(clip);
  if (name.size() >= 8) name[7] = 'x';
  return name;
}

// Players are cleared first, so too few clips or a name not found leaves an empty player instead
// of an old one. The second file is searched under the name from second_clip_name.
ClippedBody attach_seventh_clip(ClippedBody body) {
  body.players = {};
  if (body.clips.size() < 7) return body;
  const std::string& name = body.clips[6];
  if (body.main)
    if (const auto at = body.main->find(name)) body.players[0] = ClipPlayer{*at, 0, 256};
  if (body.second)
    if (const auto at = body.second->find(second_clip_name(name))) body.players[1] = ClipPlayer{*at, 0, 256};
  return body;
}

std::optional<std::uint32_t> held_item_colour(std::uint32_t percent, std::int32_t value) {
  if (ps2f::order_key(percent) == 0) return std::nullopt;
  constexpr std::uint32_t k100 = 0x42C80000u, k2_55 = 0x40233333u;
  const std::int32_t alpha = ps2f::to_i32(ps2f::mul(ps2f::sub(k100, percent), k2_55));
  const std::uint32_t byte = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
  // The alpha takes the low byte and value moves up above it, losing its own top byte. At 50
  // percent the alpha is 127, so 0x112233 becomes 0x1122337F.
  return (static_cast<std::uint32_t>(value) << 8) | byte;
}

void draw_held_item(ItemDrawer& drawer, const HeldItem& item) {
  if (item.model_flag != 1) return;
  drawer.draw_posed_item(item, 10, held_item_colour(item.percent, item.value));
}

}  // namespace tovel::world

#include "tovel/world/systems/hud_textures.h"

#include <string>

#include "tovel/data/qrs.h"
#include "tovel/data/qrs_texture.h"

namespace tovel::systems {

DataResult<std::array<HudTexture, 4>> load_hud_textures(const std::array<std::string_view, 4>& names,
                                                        const Archive& assets) {
  // One read of the file serves all four pictures.
  auto bytes = assets.read(kHudTextFile);
  if (!bytes) return std::unexpected(bytes.error());
  auto index = qrs::QrsIndex::read(std::move(*bytes));
  if (!index) return std::unexpected(index.error());
  auto set = qrs::read_textures(*index);
  if (!set) return std::unexpected(set.error());

  std::array<HudTexture, 4> out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto object = qrs::object_index(*index, names[i]);
    const qrs::Texture* found = nullptr;
    if (object)
      for (const auto& t : set->textures)
        if (t.id == *object) {
          found = &t;
          break;
        }
    if (!found) return std::unexpected(DataError::not_found(std::string(names[i])));
    // Only the low five bits of a stored log2 size count, as the console's shift took them.
    out[i].texture = {std::string(kHudTextFile), found->id, found->palette_id, 1u << (found->height_log2 & 31u)};
    out[i].width = 1u << (found->width_log2 & 31u);
  }
  return out;
}

}  // namespace tovel::systems

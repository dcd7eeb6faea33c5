// Reads arbitrary bytes as a QRS file: index, chunk list, objects, textures, and every
// level of every texture decoded with its own palette.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/qrs.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/data/qrs_texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto index = tovel::qrs::QrsIndex::read(std::vector<std::uint8_t>(data, data + size));
  if (!index) return 0;
  (void)tovel::qrs::scan_chunks(*index);
  (void)tovel::qrs::read_objects(*index);
  auto set = tovel::qrs::read_textures(*index);
  if (!set) return 0;
  for (const auto& t : set->textures) {
    const auto it = set->palettes.find(t.palette_id);
    const std::vector<tovel::qrs::Rgba8> none;
    for (std::uint32_t level = 0; level <= t.levels.size(); ++level)
      (void)tovel::qrs::decode_texture(t, it != set->palettes.end() ? it->second.entries : none, level);
  }
  return 0;
}

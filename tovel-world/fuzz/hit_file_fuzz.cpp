// Any bytes as a model file, through the index reader and the hit reader: no crash, no
// hang, and the triangles kept never exceed what the bytes can hold (36 bytes each). The
// meshes read then answer a few segments and spheres made of the input's first words
// exactly as a set that walks every triangle does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/qrs.h"
#include "tovel/world/hit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto index = tovel::qrs::QrsIndex::read(std::vector<std::uint8_t>(data, data + size));
  if (!index) return 0;
  for (std::uint8_t sel : {0, 2}) {
    const auto meshes = tovel::hit::HitFile::read(sel, *index);
    if (!meshes) continue;
    std::size_t triangles = 0;
    for (const tovel::hit::HitMesh& m : *meshes) {
      if (!m.tris) std::abort();
      triangles += m.size();
    }
    if (triangles * 36 > size) std::abort();
    if (meshes->empty()) continue;
    tovel::hit::HitSet quick = tovel::hit::HitSet::make(sel, *meshes);
    tovel::hit::HitSet plain = tovel::hit::HitSet::make_plain(sel, *meshes);
    auto word = [&](std::size_t k) {
      std::uint32_t w = 0;
      if (size >= 4) std::memcpy(&w, data + (4 * k) % (size - 3), 4);
      return w;
    };
    for (std::size_t q = 0; q < 4; ++q) {
      const tovel::ps2f::Vec4 from{word(8 * q), word(8 * q + 1), word(8 * q + 2), tovel::ps2f::kOne};
      const tovel::ps2f::Vec4 to{word(8 * q + 3), word(8 * q + 4), word(8 * q + 5), tovel::ps2f::kOne};
      if (quick.sweep(from, to, word(8 * q + 6), q % 2 == 0) != plain.sweep(from, to, word(8 * q + 6), q % 2 == 0))
        std::abort();
      if (quick.hit_total() != plain.hit_total() || quick.last_hit() != plain.last_hit()) std::abort();
      tovel::ps2f::Vec4 p1 = from, p2 = from;
      if (quick.push_sphere(p1, from, word(8 * q + 7), 0xFFFFFFFFu, false, q % 2 == 1) !=
              plain.push_sphere(p2, from, word(8 * q + 7), 0xFFFFFFFFu, false, q % 2 == 1) ||
          p1 != p2 || quick.hit_total() != plain.hit_total())
        std::abort();
    }
  }
  return 0;
}

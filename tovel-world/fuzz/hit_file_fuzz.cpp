// Any bytes as a model file, through the index reader and the hit reader: no crash, no
// hang, and the triangles kept never exceed what the bytes can hold (36 bytes each).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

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
  }
  return 0;
}

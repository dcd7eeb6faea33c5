#pragma once
// Hit meshes built in code: points, triangles from nine floats, a floor square of two
// triangles, a set of one mesh and a body record.
#include <array>
#include <vector>

#include "float_bits.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/hit.h"

namespace tovel::hit::testing {

using Tri = std::array<float, 9>;

inline ps2f::Vec4 pt(float x, float y, float z) { return {test::bits(x), test::bits(y), test::bits(z), ps2f::kOne}; }

inline HitTri tri(const Tri& t, std::int32_t attribute = 0, std::uint8_t sqrt_sel = 0) {
  std::array<std::uint32_t, 9> v{};
  for (std::size_t i = 0; i < 9; ++i) v[i] = test::bits(t[i]);
  return HitTri::make(v, sqrt_sel, static_cast<std::uint32_t>(attribute));
}

// A floor square of half-width w at height z, as two triangles facing up. A power of two
// for w keeps the normals exactly (0, 0, 1).
inline std::vector<HitTri> floor_square(float w, float z, std::int32_t attribute = 0) {
  return {tri({-w, -w, z, w, -w, z, w, w, z}, attribute), tri({-w, -w, z, w, w, z, -w, w, z}, attribute)};
}

inline HitSet set_of(std::vector<HitTri> tris, std::uint8_t sqrt_sel = 0) {
  std::vector<HitMesh> meshes;
  meshes.push_back(HitMesh::make(std::move(tris), 1, 0));
  return HitSet::make(sqrt_sel, std::move(meshes));
}

inline chara::HitEntry body(std::int32_t id, ps2f::Vec4 at, std::uint32_t radius, std::uint32_t class_bits) {
  chara::HitEntry b;
  b.id = id;
  b.position = at;
  b.radius = radius;
  b.class_bits = class_bits;
  return b;
}

}  // namespace tovel::hit::testing

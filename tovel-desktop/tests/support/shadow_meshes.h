#pragma once
// Shadow meshes built in code through the model reader's own silhouette builder, and a
// shadow transform that maps mesh units straight onto a 256 x 256 target.
#include <bit>
#include <cstdint>
#include <memory>

#include "tovel/desktop/shadow.h"

namespace tovel::desktop::testing {

// A float's bit pattern, as the console arithmetic takes it.
inline std::uint32_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// An axis-aligned cube from `low` to `high` on every axis (4096 = one unit), its faces
// wound outward.
ShadowMesh cube_mesh(std::int16_t low, std::int16_t high);
// The corner tetrahedron (0, 0, 0), (u, 0, 0), (0, u, 0), (0, 0, u).
ShadowMesh tetrahedron_mesh(std::int16_t u);
// One triangle (0, 0, 0), (u, 0, 0), (0, u, 0) facing +z, its three edges open.
ShadowMesh triangle_mesh(std::int16_t u);

// X = 2048 + k x, Y = 2048 - k y (y up turns to the GS's y down), Z = z0 + 4096 z in
// 1/16 units, w 1 between the near 0.5 and far 2; light from above (0, 0, -1), the
// extrusion `drop` units down, pair A (front, value 0x11) and pair B (value 0x22).
ShadowTransform flat_transform(float k = 64.0f, float drop = 10.0f, float z0 = 65536.0f);
inline constexpr std::uint64_t kFrontValue = 0x11, kBackValue = 0x22;

}  // namespace tovel::desktop::testing

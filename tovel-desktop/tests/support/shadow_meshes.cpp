/*
 * Lists corners and triangles by hand, has the silhouette builder turn them into shadow meshes,
 * and sets up a transform with simple numbers to go with them. The meshes all pass through built,
 * which marks the part as a silhouette before building and stops through fatal if the builder
 * refuses it.
 */
#include "shadow_meshes.h"

#include <bit>

#include "tovel/data/fatal.h"

namespace tovel::desktop::testing {
namespace {

ShadowMesh built(model::ModelPart part) {
  part.kind = model::Silhouette;
  auto mesh = model::build_silhouette_mesh(part);
  if (!mesh) fatal("a test mesh is no silhouette mesh");
  return *mesh;
}

}  // namespace

ShadowMesh cube_mesh(std::int16_t low, std::int16_t high) {
  model::ModelPart part;
  // Bits 0, 1 and 2 of the index choose high on x, y and z: corner 5 is (high, low, high).
  for (int i = 0; i < 8; ++i)
    part.positions.push_back({(i & 1) ? high : low, (i & 2) ? high : low, (i & 4) ? high : low});
  const std::uint32_t quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  // Both halves share the diagonal from q[0] to q[2] and keep the quad's order, so they face the
  // same way.
  for (const auto& q : quads) {
    part.triangles.push_back({q[0], q[1], q[2]});
    part.triangles.push_back({q[0], q[2], q[3]});
  }
  return built(std::move(part));
}

ShadowMesh tetrahedron_mesh(std::int16_t u) {
  model::ModelPart part;
  part.positions = {{0, 0, 0}, {u, 0, 0}, {0, u, 0}, {0, 0, u}};
  part.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  return built(std::move(part));
}

ShadowMesh triangle_mesh(std::int16_t u) {
  model::ModelPart part;
  part.positions = {{0, 0, 0}, {u, 0, 0}, {0, u, 0}};
  part.triangles = {{0, 1, 2}};
  return built(std::move(part));
}

ShadowTransform flat_transform(float k, float drop, float z0) {
  ShadowTransform t;
  t.matrix = ps2f::Mat4::identity();
  t.matrix[0] = {float_bits(k), 0, 0, 0};
  t.matrix[1] = {0, float_bits(-k), 0, 0};
  t.matrix[2] = {0, 0, float_bits(4096.0f), 0};
  t.matrix[3] = {float_bits(2048.0f), float_bits(2048.0f), float_bits(z0), float_bits(1.0f)};
  t.lower = {float_bits(-1920.0f), float_bits(-1920.0f), 0, float_bits(-1.0f)};
  t.upper = {float_bits(2176.0f), float_bits(2176.0f), 0, float_bits(1.0f)};
  t.guard_lower = {0, 0, 0, float_bits(0.5f)};
  t.guard_upper = {float_bits(4095.75f), float_bits(4095.75f), 0, float_bits(2.0f)};
  t.pair_a = {0x80000001u, kFrontValue};
  t.pair_b = {0x80000001u, kBackValue};
  t.light_point = {0, 0, 0, 0};
  t.light_direction = {0, 0, float_bits(-1.0f), 0};
  t.offset = {0, 0, float_bits(-drop), 0};
  // 0x7800 is 1920 in 1/16 pixels, so the mesh origin at 2048 lands on pixel 128, the middle of
  // the target.
  t.xyoffset = 0x7800u | (std::uint64_t{0x7800u} << 32);
  return t;
}

}  // namespace tovel::desktop::testing

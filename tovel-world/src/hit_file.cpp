// Hit chunks into hit meshes: each triangle's plane, edges, bounds and surface class
// worked out once at load, so the per-frame queries only compare and multiply.
#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/error.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/hit.h"

#include "hit_grid.h"

namespace tovel::hit {
namespace {

constexpr std::uint32_t kMinusOne = 0xBF800000u;
constexpr std::uint32_t kBig = 0x4B800000u;  // 16777216.0

std::uint32_t min3(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t m = a;
  if (ps2f::lt(b, m)) m = b;
  if (ps2f::lt(c, m)) m = c;
  return m;
}

std::uint32_t max3(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t m = a;
  if (ps2f::lt(m, b)) m = b;
  if (ps2f::lt(m, c)) m = c;
  return m;
}

std::uint32_t length_of(std::uint8_t sqrt_sel, const ps2f::Vec4& v) {
  return libm::sqrtf_sel(sqrt_sel, ps2f::Vec4::dot3(v, v));
}

void widen(Bounds& b, const HitTri& t) {
  if (ps2f::lt(t.min_x, b.min_x)) b.min_x = t.min_x;
  if (ps2f::lt(t.min_y, b.min_y)) b.min_y = t.min_y;
  if (ps2f::lt(t.min_z, b.min_z)) b.min_z = t.min_z;
  if (ps2f::lt(b.max_x, t.max_x)) b.max_x = t.max_x;
  if (ps2f::lt(b.max_y, t.max_y)) b.max_y = t.max_y;
  if (ps2f::lt(b.max_z, t.max_z)) b.max_z = t.max_z;
}

// A bounds-checked reader whose every failure is the one sentence with the field's offset.
// A chunk's groups are read up to the chunk's own end: groups that ran on through the
// chunks after it would read the same bytes again for every chunk before them, and a
// file of many small chunks would then hold far more triangles than it has bytes.
struct HitReader {
  std::span<const std::uint8_t> bytes;
  std::uint64_t end = 0;
  std::expected<std::uint32_t, std::string> u32(std::uint64_t at) const {
    if (at > end || end - at < 4) return std::unexpected(fmt::format("Hit chunk runs past the end at 0x{:x}", at));
    const std::size_t i = static_cast<std::size_t>(at);
    return std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 | std::uint32_t{bytes[i + 2]} << 16 |
           std::uint32_t{bytes[i + 3]} << 24;
  }
};

#define HIT_READ(var, expr)            \
  const auto var##_read = (expr);      \
  if (!var##_read) return std::unexpected(var##_read.error()); \
  const std::uint32_t var = *var##_read

std::expected<HitMesh, std::string> read_chunk(const HitReader& r, std::uint64_t o, std::uint8_t sqrt_sel,
                                                bool& has_groups) {
  HIT_READ(first, r.u32(o + 8));
  HIT_READ(second, r.u32(o + 12));
  // The u16 count is read as the low half of a whole word.
  HIT_READ(count_word, r.u32(o + 16));
  const std::uint32_t groups = count_word & 0xFFFFu;
  has_groups = groups != 0;
  if (!has_groups) return HitMesh{};
  std::vector<HitTri> tris;
  std::uint64_t g = o + 24;
  for (std::uint32_t i = 0; i < groups; ++i) {
    HIT_READ(n, r.u32(g));
    if (n < 3) {
      g += 8;
      continue;
    }
    HIT_READ(attribute, r.u32(g + 4));
    const std::uint64_t t = std::uint64_t{n} / 3;
    // Reserve only what the data can hold: a huge count fails at its first missing vertex.
    if (g + 8 + 36 * t <= r.end) tris.reserve(tris.size() + static_cast<std::size_t>(t));
    for (std::uint64_t k = 0; k < t; ++k) {
      std::array<std::uint32_t, 9> v{};
      for (std::size_t j = 0; j < 9; ++j) {
        HIT_READ(value, r.u32(g + 8 + 36 * k + 4 * j));
        v[j] = value;
      }
      tris.push_back(HitTri::make(v, sqrt_sel, attribute));
    }
    g += 8 + 72 * t;
  }
  return HitMesh::make(std::move(tris), static_cast<std::int32_t>(first), static_cast<std::int32_t>(second));
}

#undef HIT_READ

}  // namespace

Bounds empty_bounds() { return {kBig, kBig, kBig, ps2f::neg(kBig), ps2f::neg(kBig), ps2f::neg(kBig)}; }

std::uint32_t surface_class(const ps2f::Vec4& normal, std::uint8_t sqrt_sel) {
  const ps2f::Vec4 flat{normal.x, normal.y, 0, 0};
  const std::uint32_t h = libm::sqrtf_sel(sqrt_sel, ps2f::Vec4::dot3(flat, flat));
  const std::uint32_t e = libm::atan2f(normal.z, h);
  const std::uint32_t a =
      ps2f::sub(ps2f::div(ps2f::mul(ps2f::add(e, chara::kPi), chara::kHalfTurnUnits), chara::kPi), chara::kHalfTurnUnits);
  return surface_class_of_elevation(static_cast<std::uint32_t>(ps2f::to_i32(a)) & 0xFFFFu);
}

std::uint32_t surface_class_of_elevation(std::uint32_t c) {
  if (c >= 7169 && c <= 25599) return kFloor;
  if (c >= 40961 && c <= 57343) return kCeiling;
  return kWall;
}

HitTri HitTri::make(std::span<const std::uint32_t, 9> v, std::uint8_t sqrt_sel, std::uint32_t attribute) {
  HitTri t;
  for (std::size_t k = 0; k < 3; ++k) t.p[k] = {v[3 * k], v[3 * k + 1], v[3 * k + 2], ps2f::kOne};
  const ps2f::Vec4 e0 = ps2f::Vec4::sub(t.p[1], t.p[0]);
  const ps2f::Vec4 e1 = ps2f::Vec4::sub(t.p[2], t.p[1]);
  const ps2f::Vec4 e2 = ps2f::Vec4::sub(t.p[0], t.p[2]);
  t.normal = ps2f::Vec4::normalize3(ps2f::Vec4::cross(e0, ps2f::Vec4::sub(t.p[2], t.p[0])));
  t.normal.w = ps2f::kOne;
  t.edge = {ps2f::Vec4::normalize3(e0), ps2f::Vec4::normalize3(e1), ps2f::Vec4::normalize3(e2)};
  t.min_x = min3(t.p[0].x, t.p[1].x, t.p[2].x);
  t.min_y = min3(t.p[0].y, t.p[1].y, t.p[2].y);
  t.min_z = min3(t.p[0].z, t.p[1].z, t.p[2].z);
  t.attribute = (attribute & 0x1FFFFFFFu) + surface_class(t.normal, sqrt_sel);
  t.max_x = max3(t.p[0].x, t.p[1].x, t.p[2].x);
  t.max_y = max3(t.p[0].y, t.p[1].y, t.p[2].y);
  t.max_z = max3(t.p[0].z, t.p[1].z, t.p[2].z);
  t.d = ps2f::mul(kMinusOne, ps2f::Vec4::dot3(t.normal, t.p[0]));
  t.length = {length_of(sqrt_sel, e0), length_of(sqrt_sel, e1), length_of(sqrt_sel, e2)};
  return t;
}

std::expected<std::vector<HitMesh>, std::string> HitFile::read(std::uint8_t sqrt_sel, const qrs::QrsIndex& file) {
  std::vector<HitMesh> out;
  for (const qrs::QrsChunk& c : qrs::scan_chunks(file).chunks) {
    // A stream chunk ends the model data; what follows it is never collision.
    if (c.in_stream || c.type() == qrs::chunk::kStream) break;
    if (c.type() != kHitChunk) continue;
    bool has_groups = false;
    const HitReader r{file.bytes, std::min<std::uint64_t>(c.end, file.bytes.size())};
    auto mesh = read_chunk(r, c.offset, sqrt_sel, has_groups);
    if (!mesh) return std::unexpected(std::move(mesh.error()));
    if (has_groups) out.push_back(std::move(*mesh));
  }
  return out;
}

HitMesh HitMesh::make(std::vector<HitTri> tris, std::int32_t first_id, std::int32_t second_id) {
  HitMesh mesh;
  for (const HitTri& t : tris) widen(mesh.bounds, t);
  mesh.tris = std::make_shared<const std::vector<HitTri>>(std::move(tris));
  mesh.grid = TriGrid::make(*mesh.tris, mesh.bounds);
  mesh.first_id = first_id;
  mesh.second_id = second_id;
  mesh.key = first_id;
  return mesh;
}

HitMesh place_mesh(const HitMesh& mesh, const ps2f::Mat4& placement, std::int32_t piece_key, std::int32_t piece_index,
                   std::int32_t mesh_index) {
  HitMesh copy = mesh;
  copy.placement = placement;
  copy.inverse = ps2f::Mat4::inverse_rigid(placement);
  copy.placed = 1;
  copy.key = static_cast<std::int32_t>(static_cast<std::uint32_t>(piece_key) << 20 |
                                       static_cast<std::uint32_t>(piece_index) << 4 |
                                       static_cast<std::uint32_t>(mesh_index));
  return copy;
}

}  // namespace tovel::hit

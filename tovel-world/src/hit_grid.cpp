// The triangle index of the large collision meshes and the quick miss test of every
// mesh. Cells are found by one rising mapping of console values, the same for a
// triangle's bounds and for a query's box: when the console's comparison says two ranges
// meet, their cells meet too, so no triangle the full walk would test is left out.
#include "hit_grid.h"
#include "hit_sure.h"

#include <algorithm>
#include <cmath>

#include "tovel/data/ps2f.h"
#include "tovel/world/hit.h"

namespace tovel::hit {
namespace {

// Below this many triangles a mesh is walked whole.
constexpr std::size_t kIndexedFrom = 64;
// A side of the index is at most this many cells.
constexpr std::uint32_t kMaxSide = 256;
// A triangle over more cells than this sits in the always-visited list instead.
constexpr std::uint32_t kWideCells = 32;
// A query over more cells than this walks every triangle.
constexpr std::uint32_t kMaxQueryCells = 64;

// Console floats as doubles, ordered exactly as the console compares them (a zero
// exponent is a zero, the largest exponent an ordinary power).
double host_value(std::uint32_t bits) { return exact(bits); }

std::uint32_t cell_of(double value, double origin, double inverse_cell, std::uint32_t count) {
  const double t = (value - origin) * inverse_cell;
  if (!(t > 0)) return 0;
  if (t >= static_cast<double>(count)) return count - 1;
  return static_cast<std::uint32_t>(t);
}

}  // namespace

std::shared_ptr<const TriGrid> TriGrid::make(const std::vector<HitTri>& tris, const Bounds& bounds) {
  if (tris.size() < kIndexedFrom) return nullptr;
  const double x0 = host_value(bounds.min_x), x1 = host_value(bounds.max_x);
  const double y0 = host_value(bounds.min_y), y1 = host_value(bounds.max_y);
  const double w = x1 - x0, h = y1 - y0;
  if (!(w >= 0 && h >= 0) || !std::isfinite(w) || !std::isfinite(h) || (w == 0 && h == 0)) return nullptr;
  // About two triangles a cell over the mesh's extent.
  const double cells = static_cast<double>(tris.size()) / 2.0;
  const double side = w > 0 && h > 0 ? std::sqrt(w * h / cells) : std::max(w, h) / cells;
  if (!(side > 0) || !std::isfinite(side)) return nullptr;
  auto count = [&](double extent) {
    return static_cast<std::uint32_t>(std::clamp(std::floor(extent / side) + 1.0, 1.0, double{kMaxSide}));
  };
  auto grid = std::make_shared<TriGrid>();
  grid->origin_x = x0;
  grid->origin_y = y0;
  grid->inverse_cell = 1.0 / side;
  grid->columns = count(w);
  grid->rows = count(h);
  const std::size_t total = std::size_t{grid->columns} * grid->rows;

  struct Span {
    std::uint32_t c0, c1, r0, r1;
  };
  std::vector<Span> spans(tris.size());
  std::vector<std::uint32_t> filled(total + 1, 0);
  for (std::size_t i = 0; i < tris.size(); ++i) {
    const HitTri& t = tris[i];
    Span& s = spans[i];
    s.c0 = cell_of(host_value(t.min_x), x0, grid->inverse_cell, grid->columns);
    s.c1 = cell_of(host_value(t.max_x), x0, grid->inverse_cell, grid->columns);
    s.r0 = cell_of(host_value(t.min_y), y0, grid->inverse_cell, grid->rows);
    s.r1 = cell_of(host_value(t.max_y), y0, grid->inverse_cell, grid->rows);
    // A triangle whose minimum lies above its maximum meets no box; it is kept where the
    // walk would reach it anyway.
    if (s.c1 < s.c0 || s.r1 < s.r0 || (s.c1 - s.c0 + 1) * (s.r1 - s.r0 + 1) > kWideCells) {
      grid->wide.push_back(static_cast<std::uint32_t>(i));
      s.c0 = 1, s.c1 = 0;
      continue;
    }
    for (std::uint32_t r = s.r0; r <= s.r1; ++r)
      for (std::uint32_t c = s.c0; c <= s.c1; ++c) ++filled[r * grid->columns + c + 1];
  }
  for (std::size_t k = 1; k <= total; ++k) filled[k] += filled[k - 1];
  grid->start = filled;
  grid->items.resize(filled[total]);
  for (std::size_t i = 0; i < tris.size(); ++i) {
    const Span& s = spans[i];
    if (s.c1 < s.c0) continue;
    for (std::uint32_t r = s.r0; r <= s.r1; ++r)
      for (std::uint32_t c = s.c0; c <= s.c1; ++c) grid->items[filled[r * grid->columns + c]++] = static_cast<std::uint32_t>(i);
  }
  grid->boxes.reserve(grid->items.size());
  for (const std::uint32_t i : grid->items) {
    const HitTri& t = tris[i];
    using ps2f::order_key;
    grid->boxes.push_back({t.attribute,
                           {order_key(t.min_x), order_key(t.min_y), order_key(t.min_z)},
                           {order_key(t.max_x), order_key(t.max_y), order_key(t.max_z)}});
  }
  return grid;
}

std::optional<std::span<const std::uint32_t>> TriGrid::candidates(const ps2f::Vec4& lo, const ps2f::Vec4& hi,
                                                                  std::vector<std::uint32_t>& scratch) const {
  const std::uint32_t c0 = cell_of(host_value(lo.x), origin_x, inverse_cell, columns);
  const std::uint32_t c1 = cell_of(host_value(hi.x), origin_x, inverse_cell, columns);
  const std::uint32_t r0 = cell_of(host_value(lo.y), origin_y, inverse_cell, rows);
  const std::uint32_t r1 = cell_of(host_value(hi.y), origin_y, inverse_cell, rows);
  // A box whose low corner lies above its high one: the console's test reads it as it is,
  // so the walk decides.
  if (c1 < c0 || r1 < r0 || (c1 - c0 + 1) * (r1 - r0 + 1) > kMaxQueryCells) return std::nullopt;
  auto cell = [&](std::uint32_t c, std::uint32_t r) {
    const std::size_t k = std::size_t{r} * columns + c;
    return std::span<const std::uint32_t>(items).subspan(start[k], start[k + 1] - start[k]);
  };
  if (c0 == c1 && r0 == r1 && wide.empty()) return cell(c0, r0);
  scratch.clear();
  for (std::uint32_t r = r0; r <= r1; ++r)
    for (std::uint32_t c = c0; c <= c1; ++c) {
      const auto list = cell(c, r);
      scratch.insert(scratch.end(), list.begin(), list.end());
    }
  scratch.insert(scratch.end(), wide.begin(), wide.end());
  std::ranges::sort(scratch);
  scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
  return std::span<const std::uint32_t>(scratch);
}

Reach reach_of(const HitMesh& mesh) {
  Reach out;
  const Bounds& b = mesh.bounds;
  out.lo = {host_value(b.min_x), host_value(b.min_y), host_value(b.min_z)};
  out.hi = {host_value(b.max_x), host_value(b.max_y), host_value(b.max_z)};
  for (int i = 0; i < 3; ++i)
    if (!(out.lo[i] <= out.hi[i])) return Reach{};
  out.turned = mesh.placed != 0;
  if (out.turned)
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) out.turn[k][i] = host_value(mesh.inverse[k][i]);
  out.shift = {host_value(mesh.placement[3].x), host_value(mesh.placement[3].y), host_value(mesh.placement[3].z)};
  for (int k = 0; k < 3; ++k) {
    const auto& row = out.turn[k];
    out.stretch = std::max(out.stretch, std::abs(row[0]) + std::abs(row[1]) + std::abs(row[2]));
    out.size += std::abs(out.shift[k]) + std::max(std::abs(out.lo[k]), std::abs(out.hi[k]));
  }
  out.known = std::isfinite(out.stretch) && std::isfinite(out.size);
  for (int k = 0; k < 3; ++k) {
    out.world_lo[k] = out.lo[k] + out.shift[k];
    out.world_hi[k] = out.hi[k] + out.shift[k];
  }
  out.spread = 1e-4 * out.stretch;
  out.base = out.spread * out.size;
  return out;
}

QueryBox::QueryBox(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t radius_bits)
    : radius(std::abs(host_value(radius_bits))) {
  size = 1 + radius;
  for (int k = 0; k < 3; ++k) {
    a[k] = host_value(from[k]);
    b[k] = host_value(to[k]);
    size += std::max(std::abs(a[k]), std::abs(b[k]));
    lo[k] = std::min(a[k], b[k]);
    hi[k] = std::max(a[k], b[k]);
  }
}

bool misses_turned(const Reach& reach, const QueryBox& q) {
  // As misses: the margin covers the console's rounding of the turn.
  const double grow = q.radius + 1e-4 * (q.size + reach.size) * reach.stretch;
  double pa[3], pb[3];
  for (int k = 0; k < 3; ++k) {
    pa[k] = q.a[k] - reach.shift[k];
    pb[k] = q.b[k] - reach.shift[k];
  }
  for (int i = 0; i < 3; ++i) {
    const double u = pa[0] * reach.turn[0][i] + pa[1] * reach.turn[1][i] + pa[2] * reach.turn[2][i];
    const double v = pb[0] * reach.turn[0][i] + pb[1] * reach.turn[1][i] + pb[2] * reach.turn[2][i];
    if (std::max(u, v) + grow < reach.lo[i] || std::min(u, v) - grow > reach.hi[i]) return true;
  }
  return false;
}

}  // namespace tovel::hit

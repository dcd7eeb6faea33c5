#pragma once
// Two ways a query skips work it would only throw away: a mesh whose bounds the query's
// box surely misses is not turned into its own space at all, and a large mesh keeps
// an index of its triangles by x and y so a small box visits only the cells it covers.
// Both only narrow what the exact console-float tests see, and the triangles still come
// in their own order, so every query answers as the plain walk over every triangle did.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::hit {

struct Bounds;
struct HitMesh;
struct HitTri;

// What a query reads of a triangle before it turns to the plane: its attribute and its
// bounds, kept beside each cell's triangle numbers so that the triangles a query throws
// away are never fetched whole. The bounds are kept as the console's order keys
// (ps2f::order_key), which compare as the values do.
struct CellBox {
  std::uint32_t attribute = 0;
  std::array<std::int32_t, 3> min{}, max{};
};

struct TriGrid {
  double origin_x = 0, origin_y = 0, inverse_cell = 0;
  std::uint32_t columns = 0, rows = 0;
  std::vector<std::uint32_t> start;  // columns * rows + 1 offsets into `items`
  std::vector<std::uint32_t> items;  // triangle numbers, rising within each cell
  std::vector<CellBox> boxes;        // the boxes of `items`' triangles, in its order
  std::vector<std::uint32_t> wide;   // triangles too wide for the cells: always candidates

  // None for a mesh too small to gain from an index or without finite bounds.
  static std::shared_ptr<const TriGrid> make(const std::vector<HitTri>& tris, const Bounds& bounds);

  // The triangles whose x and y bounds may meet the box, rising, with no repeats: a cell's
  // own list, or `scratch` filled. None when the box covers so many cells that walking
  // every triangle is as cheap.
  std::optional<std::span<const std::uint32_t>> candidates(const ps2f::Vec4& lo, const ps2f::Vec4& hi,
                                                           std::vector<std::uint32_t>& scratch) const;
  // The boxes of a list `candidates` gave, when it is one cell's own list; else none.
  std::span<const CellBox> boxes_of(std::span<const std::uint32_t> listed) const {
    if (listed.empty() || listed.data() < items.data() || listed.data() >= items.data() + items.size()) return {};
    return std::span<const CellBox>(boxes).subspan(static_cast<std::size_t>(listed.data() - items.data()),
                                                   listed.size());
  }
};

// A mesh's bounds and its turn into its own space in doubles, to tell that a query's box
// surely misses the bounds before the console arithmetic turns the query's points.
struct Reach {
  double turn[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // mesh a_i = sum_k v_k turn[k][i]
  std::array<double, 3> shift{}, lo{}, hi{};
  double stretch = 1;  // the turn's largest row sum, at least 1
  double size = 0;     // the shift's and the bounds' magnitudes
  // Unturned: the bounds moved by the shift, and the margin as base + spread × the query's
  // size, so that a query asks each mesh a few comparisons.
  std::array<double, 3> world_lo{}, world_hi{};
  double base = 0, spread = 0;
  bool turned = false;
  bool known = false;  // false: the query always turns its points and tests
};
Reach reach_of(const HitMesh& mesh);

// A query's two world points (the same point twice for a sphere) and its radius, read once
// for every mesh.
struct QueryBox {
  std::array<double, 3> a{}, b{}, lo{}, hi{};
  double radius = 0, size = 0;
  QueryBox(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t radius_bits = 0);
};
// True when the box the query's points make in the mesh's space, grown by the radius,
// surely misses the mesh's bounds: farther from them than any rounding of the console's
// turn could carry it.
bool misses_turned(const Reach& reach, const QueryBox& query);
// Inline: every query asks it of every mesh.
inline bool misses(const Reach& reach, const QueryBox& q) {
  if (!reach.known) return false;
  if (reach.turned) return misses_turned(reach, q);
  // The console rounds every step to 24 bits; a ten-thousandth of the sizes involved,
  // stretched by the turn, is far wider than what a handful of such steps can move (the
  // doubles' own rounding of the shifted bounds lies far inside it too).
  const double slack = q.radius + reach.base + reach.spread * q.size;
  for (int i = 0; i < 3; ++i)
    if (q.hi[i] + slack < reach.world_lo[i] || q.lo[i] - slack > reach.world_hi[i]) return true;
  return false;
}


}  // namespace tovel::hit

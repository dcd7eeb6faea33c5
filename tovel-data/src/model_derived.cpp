// What is computed from a model in console floats and 16-bit fixed point: its bounds, the
// silhouette mesh of a silhouette part, vertex positions, texture coordinates and morphs.
#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <unordered_map>

#include "tovel/data/model.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"

namespace tovel::model {
namespace {

using ps2f::Vec4;

using ps2f::kOne;
// This pattern is 0.99609375 as a float, the cosine of about 5 degrees: two unit normals whose dot
// product exceeds it count as one plane.
constexpr std::uint32_t kSamePlane = 0x3F7F0000;

// An index past the list reads as the origin instead of failing. The coordinates are widened to 64
// bits so that the callers' subtractions cannot overflow.
std::array<std::int64_t, 3> at(const ModelPart& p, std::uint32_t i) {
  if (i >= p.positions.size()) return {0, 0, 0};
  const Position& v = p.positions[i];
  return {v[0], v[1], v[2]};
}

Vec4 normalised(const std::array<std::int32_t, 3>& n) {
  return Vec4::normalize3({ps2f::from_i32(n[0]), ps2f::from_i32(n[1]), ps2f::from_i32(n[2]), 0});
}

// The weight as the console's fixed-point factor of each axis.
std::array<std::int16_t, 3> weight_factors(float weight) {
  const float f = weight * 4096.0f;
  std::int32_t F = 0;
  // Converting a NaN or an out-of-range float to an integer is undefined in C++, so those cases
  // are settled before the cast.
  if (std::isnan(f)) F = 0;
  else if (f >= 2147483648.0f) F = INT32_MAX;
  else if (f <= -2147483648.0f) F = INT32_MIN;
  else F = std::int32_t(f);
  const auto u = std::uint32_t(F);
  // A weight of 0.5 gives 2048 on all three axes. A weight of -0.5 gives 0xFFFFF800: x is its low
  // half, -2048, while the OR with the high half makes y -1, and z is -1 from the sign.
  const auto x = std::uint16_t(u), y = std::uint16_t(u | (u >> 16));
  // The sign is taken from the weight and not from F, so -0.0, or a negative weight that truncates
  // to zero, still gives z -1 beside zeros for x and y.
  const std::uint16_t z = std::signbit(weight) ? 0xFFFF : y;
  return {std::int16_t(x), std::int16_t(y), std::int16_t(z)};
}

}  // namespace

std::optional<Bounds> model_bounds(const Model& m) {
  if (m.flags & (flag::kLongHeader | flag::kSkinned)) return std::nullopt;
  // The starting values lie outside the 16-bit range, so the first vertex replaces them. A model
  // without vertices keeps them and gets a minimum above its maximum.
  std::array<std::int32_t, 3> lo{65536, 65536, 65536}, hi{-65536, -65536, -65536};
  for (const ModelPart& p : m.parts)
    for (const Position& v : p.positions)
      for (std::size_t k = 0; k < 3; ++k) {
        lo[k] = std::min<std::int32_t>(lo[k], v[k]);
        hi[k] = std::max<std::int32_t>(hi[k], v[k]);
      }
  const std::uint32_t s = shadow::shift_exponent(m.scale, -12);
  auto lanes = [&](auto value) {
    Vec4 out{0, 0, 0, kOne};
    for (int k = 0; k < 3; ++k) out[k] = ps2f::mul(ps2f::from_i32(value(std::size_t(k))), s);
    return out;
  };
  // The midpoint is taken on the integers, before scaling, and rounds down: -3 and 0 give -2.
  return Bounds{lanes([&](std::size_t k) { return lo[k]; }), lanes([&](std::size_t k) { return hi[k]; }),
                lanes([&](std::size_t k) { return (lo[k] + hi[k]) >> 1; })};
}

// Gathers faces into shared planes and keeps the edges where two different planes meet or where no
// neighbour was found. An edge between two faces of one plane is dropped, since it cannot be part
// of an outline.
std::optional<SilhouetteMesh> build_silhouette_mesh(const ModelPart& part) {
  if (part.kind != Silhouette || part.positions.empty()) return std::nullopt;
  SilhouetteMesh mesh;
  mesh.positions = part.positions;
  std::vector<Vec4> unit;  // each plane normalised, for the comparisons
  // The list positions of the edges of each (first, second) vertex pair: the smallest is
  // the one a search of the list from its start finds.
  std::unordered_map<std::uint64_t, std::set<std::size_t>> where;
  // The pair is ordered, so an edge from a to b and one from b to a have different keys.
  auto key = [](std::uint32_t a, std::uint32_t b) { return std::uint64_t(a) << 32 | b; };
  unsigned closing = 0, opening = 0;
  for (const Triangle& t : part.triangles) {
    const auto A = at(part, t[0]), B = at(part, t[1]), C = at(part, t[2]);
    std::array<std::uint32_t, 3> u{}, v{};
    // The differences and the cross product are worked in unsigned 32 bits, where a large triangle
    // wraps instead of overflowing a signed type. Corners (0,0,0), (1,0,0), (0,1,0) give the
    // normal (0,0,1).
    for (std::size_t k = 0; k < 3; ++k) {
      u[k] = std::uint32_t(B[k] - C[k]);
      v[k] = std::uint32_t(C[k] - A[k]);
    }
    const std::array<std::int32_t, 3> N{std::int32_t(u[1] * v[2] - u[2] * v[1]), std::int32_t(u[2] * v[0] - u[0] * v[2]),
                                        std::int32_t(u[0] * v[1] - u[1] * v[0])};
    const Vec4 n = normalised(N);
    std::size_t plane = unit.size();
    for (std::size_t i = 0; i < unit.size(); ++i) {
      const std::uint32_t d = Vec4::dot3(unit[i], n);
      // Patterns of positive floats sort like integers, so the comparison needs no conversion. The
      // first plane close enough is taken, even if a later one is closer.
      if (((d >> 23) & 0xFF) != 0 && !(d & 0x80000000u) && d > kSamePlane) {
        plane = i;
        break;
      }
    }
    if (plane == unit.size()) {
      // Past the limit the mesh is refused anyway; stopping here keeps a damaged part
      // from costing a comparison with every plane for every face.
      if (unit.size() == kMaxSilhouettePlanes) return std::nullopt;
      unit.push_back(n);
      mesh.planes.push_back(N);
    }
    const auto pl = std::uint16_t(plane);
    mesh.faces.push_back({t, pl});
    for (int e = 0; e < 3; ++e) {
      const std::uint32_t p = t[std::size_t(e)], q = t[std::size_t((e + 1) % 3)], w = t[std::size_t((e + 2) % 3)];
      // Neighbours wound the same way run their common edge in opposite directions, so the search
      // is for q to p. An edge met again in the same direction is listed a second time.
      const auto found = where.find(key(q, p));
      if (found == where.end() || found->second.empty()) {
        where[key(p, q)].insert(mesh.edges.size());
        mesh.edges.push_back({0, 0, p, q, pl});
        continue;
      }
      const std::size_t slot = *found->second.begin();
      const auto it = mesh.edges.begin() + std::ptrdiff_t(slot);
      if (it->plane == pl) {
        // The last listed edge takes the removed one's place.
        found->second.erase(slot);
        // With six edges and slot 2 removed, edge 5 moves to slot 2 and its set must trade 5 for
        // 2, or later searches would reach a wrong edge.
        const std::size_t last = mesh.edges.size() - 1;
        if (slot != last) {
          auto& moved = where[key(mesh.edges[last].first, mesh.edges[last].second)];
          moved.erase(last);
          moved.insert(slot);
          *it = mesh.edges[last];
        }
        mesh.edges.pop_back();
      } else {
        // The edge stays in the lookup after this, so a further face running along it from q to p
        // is compared with the newest plane.
        const std::uint16_t old = it->plane;
        it->shared = 1;
        it->other_plane = old;
        it->plane = pl;
        const auto& on = mesh.planes[old];
        const auto W = at(part, w), P = at(part, p);
        // The sign tells on which side of the older plane the new face's third corner lies: behind
        // it the surface bends closed, and on or in front of it the edge counts as opening. The
        // products need 64 bits.
        const std::int64_t dot = std::int64_t(on[0]) * (W[0] - P[0]) + std::int64_t(on[1]) * (W[1] - P[1]) +
                                 std::int64_t(on[2]) * (W[2] - P[2]);
        ++(dot < 0 ? closing : opening);
      }
    }
  }
  // A mesh with more opening edges than closing ones is refused, while a tie passes. One whose
  // edges have all cancelled has no outline to give.
  if (opening > closing || mesh.planes.size() > kMaxSilhouettePlanes || mesh.edges.empty()) return std::nullopt;
  return mesh;
}

std::array<std::uint32_t, 3> vertex_position(const Model& m, const Position& v) { return vertex_position(m.scale, v); }

std::array<std::uint32_t, 3> vertex_position(std::uint32_t scale, const Position& v) {
  const std::uint32_t k = shadow::shift_exponent(scale, -8);
  return {shadow::vertex_lane(v[0], k), shadow::vertex_lane(v[1], k), shadow::vertex_lane(v[2], k)};
}

// Adds to each base vertex the weighted differences of the targets, in fixed point with 12
// fraction bits. A missing or empty base part gives nothing; a target without that part is
// skipped.
std::optional<std::vector<Position>> morph_part_vertices(const Model& base, std::size_t part,
                                                         std::span<const MorphTarget> targets) {
  if (part >= base.parts.size() || base.parts[part].positions.empty()) return std::nullopt;
  const std::vector<Position>& from = base.parts[part].positions;
  struct Kept {
    std::vector<Position> positions;
    std::array<std::int16_t, 3> factors;
  };
  std::vector<Kept> kept;
  for (const MorphTarget& t : targets) {
    if (!t.model || part >= t.model->parts.size()) continue;
    Kept k{t.model->parts[part].positions, weight_factors(t.weight)};
    // Comparing as floats makes 0.0 and -0.0 equal, where comparing the patterns would not. The
    // rescaling below works on the copy held in k, so the target's model stays as it was.
    if (std::bit_cast<float>(t.model->scale) != std::bit_cast<float>(base.scale)) {
      const std::uint32_t r = ps2f::div(t.model->scale, base.scale);
      for (Position& p : k.positions)
        for (std::int16_t& c : p) c = std::int16_t(std::uint16_t(std::uint32_t(shadow::scaled_i16(c, r))));
    }
    kept.push_back(std::move(k));
  }
  std::vector<Position> out(from);
  for (std::size_t v = 0; v < from.size(); ++v)
    for (std::size_t axis = 0; axis < 3; ++axis) {
      std::uint32_t sum = 0;
      for (const Kept& k : kept) {
        // A target with fewer vertices than the base leaves the remaining ones unmoved.
        if (v >= k.positions.size()) continue;
        // The difference wraps to 16 bits: 30000 less -30000 becomes -5536.
        const auto diff = std::int16_t(std::uint16_t(k.positions[v][axis] - from[v][axis]));
        sum += std::uint32_t(std::int32_t(diff) * std::int32_t(k.factors[axis]));
      }
      // The shift comes after all targets are added, so their fractions accumulate. A difference
      // of 100 at weight 0.5 sums to 204800 and steps by 50; negative sums round down, because the
      // cast keeps the sign bits that it needs.
      const auto step = std::int16_t(std::uint16_t(sum >> 12));
      out[v][axis] = std::int16_t(std::clamp<std::int32_t>(std::int32_t(from[v][axis]) + step, -32768, 32767));
    }
  return out;
}

// Each half of the word gives its low 12 bits divided by 256, and its top four bits are dropped.
// 0x00800100 unpacks to 1.0 and 0.5.
std::array<float, 2> unpack_uv(std::uint32_t word) {
  return {float((word << 4) & 0xFFFFu) * (1.0f / 4096.0f), float((word >> 12) & 0xFFF0u) * (1.0f / 4096.0f)};
}

std::array<std::uint32_t, 3> fixed_point_xyz(const std::array<std::int32_t, 3>& v) {
  std::array<std::uint32_t, 3> out{};
  // The factor is 2 to the power -12, so 4096 becomes 1.0.
  for (std::size_t k = 0; k < 3; ++k) out[k] = ps2f::mul(ps2f::from_i32(v[k]), 0x39800000);
  return out;
}

}  // namespace tovel::model

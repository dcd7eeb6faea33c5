// The area's collision queries. Every mesh is asked in its own space (the point less the
// placement's translation, turned by the inverse's rotation when the mesh was placed), a
// box test per mesh and per triangle comes before any plane arithmetic, and the contacts
// go into a fixed list of 32 so that no query allocates.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <type_traits>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/quotients_each.h"
#include "tovel/world/hit.h"

#include "hit_grid.h"
#include "hit_sure.h"

namespace tovel::hit {
namespace {

constexpr std::uint32_t kRaise = 0x42D20000u;       // 105.0
constexpr std::uint32_t kDrop = 0x447A0000u;        // 1000.0
constexpr std::uint32_t kEdgeSlack = 0xBA83126Fu;   // -0.001
const double kEdgeSlackValue = exact(kEdgeSlack);
constexpr std::uint32_t kSameNormal = 0x358637BDu;  // 0.000001
constexpr std::uint32_t kFar = 0x461C4000u;         // 10000.0
constexpr std::uint64_t kNoTriangle = ~std::uint64_t{0};

bool is_zero(std::uint32_t v) { return ps2f::detail::exponent(v) == 0; }
bool negative(std::uint32_t v) { return ps2f::lt(v, 0); }

bool attribute_matches(std::uint32_t attribute, std::uint32_t mask, bool all_bits) {
  return all_bits ? (attribute & mask) == mask : (attribute & mask) != 0;
}

// The vector steps of the queries' inner loops, kept here so that they inline: the same
// lane operations in the same order as ps2f::Vec4's, on x, y and z only, since no query
// reads a w they would give (w comes back +0).
[[gnu::always_inline]] inline ps2f::Vec4 add3(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {ps2f::add(a.x, b.x), ps2f::add(a.y, b.y), ps2f::add(a.z, b.z), 0};
}
[[gnu::always_inline]] inline ps2f::Vec4 sub3(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {ps2f::sub(a.x, b.x), ps2f::sub(a.y, b.y), ps2f::sub(a.z, b.z), 0};
}
[[gnu::always_inline]] inline std::uint32_t dot3(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return ps2f::add(ps2f::add(ps2f::mul(a.x, b.x), ps2f::mul(a.y, b.y)), ps2f::mul(a.z, b.z));
}
[[gnu::always_inline]] inline ps2f::Vec4 cross3(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {ps2f::sub(ps2f::mul(a.y, b.z), ps2f::mul(a.z, b.y)), ps2f::sub(ps2f::mul(a.z, b.x), ps2f::mul(a.x, b.z)),
          ps2f::sub(ps2f::mul(a.x, b.y), ps2f::mul(a.y, b.x)), 0};
}
[[gnu::always_inline]] inline ps2f::Vec4 normalize3(const ps2f::Vec4& v) {
  const std::uint32_t k = ps2f::div(ps2f::kOne, ps2f::sqrt(dot3(v, v)));
  return {ps2f::mul(v.x, k), ps2f::mul(v.y, k), ps2f::mul(v.z, k), 0};
}
[[gnu::always_inline]] inline ps2f::Vec4 scale3(const ps2f::Vec4& v, std::uint32_t s) { return {ps2f::mul(v.x, s), ps2f::mul(v.y, s), ps2f::mul(v.z, s), v.w}; }

// x, y, z turned by the three upper rows; the translation row is not part of it.
ps2f::Vec4 rotate3(const ps2f::Mat4& m, const ps2f::Vec4& v) {
  ps2f::Vec4 out;
  for (int i = 0; i < 3; ++i)
    out[i] = ps2f::add(ps2f::add(ps2f::mul(v.x, m[0][i]), ps2f::mul(v.y, m[1][i])), ps2f::mul(v.z, m[2][i]));
  return out;
}

// A query point in the mesh's space; its w is +0.
ps2f::Vec4 to_mesh(const HitMesh& mesh, const ps2f::Vec4& p) {
  const ps2f::Vec4 local = sub3(p, mesh.placement[3]);
  return mesh.placed ? rotate3(mesh.inverse, local) : local;
}

// Whether the placement's upper rows are the identity's in x, y and z.
bool upright(const ps2f::Mat4& m) {
  return m[0].x == ps2f::kOne && m[0].y == 0 && m[0].z == 0 && m[1].x == 0 && m[1].y == ps2f::kOne && m[1].z == 0 &&
         m[2].x == 0 && m[2].y == 0 && m[2].z == ps2f::kOne;
}

// A contact back in the world; its w is 1.0. A mesh that was never turned (most of them)
// takes Mat4::apply's lane sums with the identity's entries written in, the same
// operations in the same order; the full product is for the turned ones.
ps2f::Vec4 point_to_world(const HitMesh& mesh, const ps2f::Vec4& p) {
  const ps2f::Mat4& m = mesh.placement;
  if (!upright(m)) {
    ps2f::Vec4 out = ps2f::Mat4::apply(m, {p.x, p.y, p.z, ps2f::kOne});
    out.w = ps2f::kOne;
    return out;
  }
  using ps2f::add, ps2f::mul, ps2f::kOne;
  const std::uint32_t x = add(add(add(mul(kOne, p.x), mul(0, p.y)), mul(0, p.z)), mul(m[3].x, kOne));
  const std::uint32_t y = add(add(add(mul(0, p.x), mul(kOne, p.y)), mul(0, p.z)), mul(m[3].y, kOne));
  const std::uint32_t z = add(add(add(mul(0, p.x), mul(0, p.y)), mul(kOne, p.z)), mul(m[3].z, kOne));
  return {x, y, z, kOne};
}

ps2f::Vec4 normal_to_world(const HitMesh& mesh, const ps2f::Vec4& n) {
  ps2f::Vec4 w = ps2f::Vec4::normalize3(
      ps2f::Vec4::sub(ps2f::Mat4::apply(mesh.placement, {n.x, n.y, n.z, ps2f::kOne}), mesh.placement[3]));
  w.w = ps2f::kOne;
  return w;
}

ps2f::Vec4 box_min(const HitTri& t) { return {t.min_x, t.min_y, t.min_z, 0}; }
ps2f::Vec4 box_max(const HitTri& t) { return {t.max_x, t.max_y, t.max_z, 0}; }
ps2f::Vec4 box_min(const Bounds& b) { return {b.min_x, b.min_y, b.min_z, 0}; }
ps2f::Vec4 box_max(const Bounds& b) { return {b.max_x, b.max_y, b.max_z, 0}; }

ps2f::Vec4 lane_min(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {ps2f::lt(b.x, a.x) ? b.x : a.x, ps2f::lt(b.y, a.y) ? b.y : a.y, ps2f::lt(b.z, a.z) ? b.z : a.z, 0};
}
ps2f::Vec4 lane_max(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {ps2f::lt(a.x, b.x) ? b.x : a.x, ps2f::lt(a.y, b.y) ? b.y : a.y, ps2f::lt(a.z, b.z) ? b.z : a.z, 0};
}

std::uint32_t squared(const ps2f::Vec4& v) { return dot3(v, v); }

inline bool box_disjoint(const ps2f::Vec4& min1, const ps2f::Vec4& max1, const ps2f::Vec4& min2,
                         const ps2f::Vec4& max2) {
  for (int i = 0; i < 3; ++i)
    if (ps2f::lt(max1[i], min2[i]) || ps2f::lt(max2[i], min1[i])) return true;
  return false;
}

// Visits, in order, the triangles of a mesh whose attribute matches and whose bounds meet
// the box (in the mesh's space); a mesh whose bounds miss it is skipped whole. A mesh with
// an index offers only the triangles of the cells the box covers, in the same order.
template <class Visit>
void each_candidate(const HitMesh& mesh, const ps2f::Vec4& lo, const ps2f::Vec4& hi, std::uint32_t mask,
                    bool all_bits, std::vector<std::uint32_t>& scratch, Visit&& visit) {
  if (!mesh.tris || box_disjoint(lo, hi, box_min(mesh.bounds), box_max(mesh.bounds))) return;
  const std::vector<HitTri>& tris = *mesh.tris;
  auto test = [&](std::size_t i) {
    const HitTri& t = tris[i];
    if (!attribute_matches(t.attribute, mask, all_bits)) return;
    if (box_disjoint(lo, hi, box_min(t), box_max(t))) return;
    visit(i, t);
  };
  if (mesh.grid)
    if (const auto listed = mesh.grid->candidates(lo, hi, scratch)) {
      // One cell's list comes with its boxes: the same tests, read from the cell.
      if (const std::span<const CellBox> boxes = mesh.grid->boxes_of(*listed); !boxes.empty()) {
        const std::array<std::int32_t, 3> low{ps2f::order_key(lo.x), ps2f::order_key(lo.y), ps2f::order_key(lo.z)};
        const std::array<std::int32_t, 3> high{ps2f::order_key(hi.x), ps2f::order_key(hi.y), ps2f::order_key(hi.z)};
        for (std::size_t k = 0; k < boxes.size(); ++k) {
          const CellBox& c = boxes[k];
          if (!attribute_matches(c.attribute, mask, all_bits)) continue;
          // box_disjoint on the keys.
          if (high[0] < c.min[0] || c.max[0] < low[0] || high[1] < c.min[1] || c.max[1] < low[1] ||
              high[2] < c.min[2] || c.max[2] < low[2])
            continue;
          const std::uint32_t i = (*listed)[k];
          visit(i, tris[i]);
        }
        return;
      }
      for (const std::uint32_t i : *listed) test(i);
      return;
    }
  for (std::size_t i = 0; i < tris.size(); ++i) test(i);
}

// Meshes no query can tell apart: the same shared triangles, placed alike under the same
// ids. The triangle index is made from the triangles, so it is not compared (a plain set
// drops it).
// The matrices are compared as bytes: bit for bit is what the queries would see, and an
// area asks this of every mesh it places whenever its list may have changed.
bool same_placed_mesh(const HitMesh& a, const HitMesh& b) {
  static_assert(std::has_unique_object_representations_v<ps2f::Mat4>);
  return a.tris == b.tris && a.key == b.key && std::memcmp(&a.placement, &b.placement, sizeof(ps2f::Mat4)) == 0 &&
         std::memcmp(&a.inverse, &b.inverse, sizeof(ps2f::Mat4)) == 0 && a.first_id == b.first_id &&
         a.second_id == b.second_id && a.bounds == b.bounds && a.placed == b.placed;
}

struct Contact {
  bool found = false;
  ps2f::Vec4 point;
  std::uint32_t distance = 0, kind = 0, feature = 0;
};

// The contact of a sphere with one triangle: its face, else its nearest edge, else its
// nearest vertex.
Contact sphere_contact(const HitTri& t, const ps2f::Vec4& c, std::uint32_t r, std::uint32_t s, std::uint8_t sel) {
  Contact out;
  if (!is_zero(s)) {
    const ps2f::Vec4 into = ps2f::Vec4::scale_xyz(t.normal, ps2f::neg(s));
    bool inside = true;
    for (std::size_t k = 0; k < 3 && inside; ++k) {
      const ps2f::Vec4 towards = ps2f::Vec4::normalize3(ps2f::Vec4::sub(c, t.p[k]));
      if (ps2f::lt(ps2f::Vec4::dot3(ps2f::Vec4::cross(t.edge[k], into), towards), kEdgeSlack)) inside = false;
    }
    if (inside) {
      out.found = true;
      out.point = ps2f::Vec4::sub(c, ps2f::Vec4::scale_xyz(t.normal, s));
      out.distance = s;
      out.kind = 1;
      return out;
    }
  }
  const std::uint32_t rr = ps2f::mul(r, r);
  for (std::size_t k = 0; k < 3; ++k) {
    const ps2f::Vec4& e = t.edge[k];
    if (is_zero(e.x) && is_zero(e.y) && is_zero(e.z)) continue;
    const std::uint32_t along = ps2f::sub(ps2f::Vec4::dot3(e, c), ps2f::Vec4::dot3(e, t.p[k]));
    if (negative(along) || ps2f::lt(t.length[k], along)) continue;
    const ps2f::Vec4 q = ps2f::Vec4::add(t.p[k], ps2f::Vec4::scale_xyz(e, along));
    const std::uint32_t q2 = squared(ps2f::Vec4::sub(q, c));
    if (ps2f::lt(rr, q2)) continue;
    const std::uint32_t dist = libm::root(sel, q2);
    if (!out.found || ps2f::le(dist, out.distance)) out = {true, q, dist, 2, static_cast<std::uint32_t>(k + 1)};
  }
  if (out.found) return out;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::uint32_t p2 = squared(ps2f::Vec4::sub(t.p[k], c));
    if (ps2f::lt(rr, p2)) continue;
    const std::uint32_t dist = libm::root(sel, p2);
    if (!out.found || ps2f::le(dist, out.distance)) out = {true, t.p[k], dist, 3, static_cast<std::uint32_t>(k + 1)};
  }
  return out;
}

}  // namespace

bool aabb_disjoint(const ps2f::Vec4& min1, const ps2f::Vec4& max1, const ps2f::Vec4& min2, const ps2f::Vec4& max2) {
  return box_disjoint(min1, max1, min2, max2);
}

HitSet::HitSet() = default;
HitSet::HitSet(HitSet&&) noexcept = default;
HitSet& HitSet::operator=(HitSet&&) noexcept = default;
HitSet::~HitSet() = default;

HitSet HitSet::make(std::uint8_t sqrt_sel, std::vector<HitMesh> meshes) {
  HitSet set;
  set.precision_ = sqrt_sel;
  set.meshes_ = std::move(meshes);
  set.index_meshes();
  return set;
}

HitSet HitSet::make_plain(std::uint8_t sqrt_sel, std::vector<HitMesh> meshes) {
  HitSet set;
  set.precision_ = sqrt_sel;
  set.plain_ = true;
  set.meshes_ = std::move(meshes);
  set.index_meshes();
  return set;
}

void HitSet::index_meshes() {
  if (plain_) {
    for (HitMesh& mesh : meshes_) mesh.grid = nullptr;
    reaches_ = nullptr;
    return;
  }
  auto reaches = std::make_shared<std::vector<Reach>>();
  reaches->reserve(meshes_.size());
  for (const HitMesh& mesh : meshes_) reaches->push_back(reach_of(mesh));
  reaches_ = std::move(reaches);
}

void HitSet::set_meshes(std::vector<HitMesh> meshes) {
  meshes_ = std::move(meshes);
  index_meshes();
  // A remembered normal is keyed by the mesh's place in the list: the mesh now there may
  // be turned otherwise.
  normals_.clear();
  ++mesh_swaps_;
}

bool HitSet::follow_meshes(std::span<const HitMesh> meshes) {
  if (std::ranges::equal(meshes, meshes_, same_placed_mesh)) return false;
  set_meshes({meshes.begin(), meshes.end()});
  return true;
}

void HitSet::set_wrap(std::uint32_t min_x, std::uint32_t min_y, std::uint32_t max_x, std::uint32_t max_y) {
  wrap_ = 1;
  wrap_min_x_ = min_x;
  wrap_min_y_ = min_y;
  wrap_max_x_ = max_x;
  wrap_max_y_ = max_y;
}

void HitSet::set_ground(GroundFunction function, std::uint32_t mode, std::uint32_t attribute_bits) {
  ground_ = std::move(function);
  ground_mode_ = mode;
  ground_bits_ = attribute_bits;
}

// Both are pure functions of their input (and of the mesh's fixed placement), so the
// latest answer is kept: the rays of a map reveal and of the ground under the characters
// all run straight down, and a floor's triangles mostly share one normal.
ps2f::Vec4 HitSet::unit_direction(const ps2f::Vec4& v) {
  if (direction_.known && direction_.from == v) return direction_.to;
  direction_ = {true, v, normalize3(v)};
  return direction_.to;
}

ps2f::Vec4 HitSet::world_normal(std::size_t m, const ps2f::Vec4& n) {
  if (m >= normals_.size()) normals_.resize(meshes_.size());
  Memo& memo = normals_[m];
  if (!memo.known || memo.from != n) memo = {true, n, normal_to_world(meshes_[m], n)};
  return memo.to;
}

void HitSet::reset_hits() {
  hit_count_ = 0;
  hit_total_ = 0;
}

void HitSet::record(const HitRecord& r) {
  if (hit_count_ < kHitCapacity) hits_[hit_count_++] = r;
  else hits_[kHitCapacity - 1] = r;
  ++hit_total_;
}

void HitSet::settle_last_hit() {
  if (hit_count_ == 0) return;
  std::size_t best = 0;
  for (std::size_t i = 1; i < hit_count_; ++i)
    if (ps2f::le(hits_[i].distance, hits_[best].distance)) best = i;
  last_hit_ = hits_[best];
}

HitSet::WrappedPoint HitSet::wrap_point(const ps2f::Vec4& point) const {
  WrappedPoint out{{point.x, point.y, point.z, ps2f::kOne}, false};
  if (!wrap_) return out;
  auto wrap = [&out](std::uint32_t& v, std::uint32_t lo, std::uint32_t hi) {
    if (ps2f::lt(v, lo)) {
      v = ps2f::add(v, ps2f::sub(hi, lo));
      out.changed = true;
    } else if (ps2f::lt(hi, v)) {
      v = ps2f::add(v, ps2f::sub(lo, hi));
      out.changed = true;
    }
  };
  wrap(out.point.x, wrap_min_x_, wrap_max_x_);
  wrap(out.point.y, wrap_min_y_, wrap_max_y_);
  return out;
}

std::uint32_t HitSet::shift(std::uint32_t dx, std::uint32_t dy) {
  scroll_x_ = ps2f::add(scroll_x_, dx);
  scroll_y_ = ps2f::add(scroll_y_, dy);
  if (wrap_) {
    auto wrap = [](std::uint32_t& v, std::uint32_t lo, std::uint32_t hi) {
      if (ps2f::lt(hi, v)) v = ps2f::add(v, ps2f::sub(lo, hi));
      else if (ps2f::lt(v, lo)) v = ps2f::add(v, ps2f::sub(hi, lo));
    };
    wrap(scroll_x_, wrap_min_x_, wrap_max_x_);
    wrap(scroll_y_, wrap_min_y_, wrap_max_y_);
  }
  return scroll_y_;
}

chara::SweepHit HitSet::sweep(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool all_bits) {
  reset_hits();
  const QueryBox query(from, to);
  for (std::size_t m = 0; m < meshes_.size(); ++m) {
    const HitMesh& mesh = meshes_[m];
    if (reaches_ && misses((*reaches_)[m], query)) continue;
    const ps2f::Vec4 a = to_mesh(mesh, from), b = to_mesh(mesh, to);
    const ps2f::Vec4 lo = lane_min(a, b), hi = lane_max(a, b);
    std::optional<ps2f::Vec4> direction;
    // The query's points and direction as doubles, for the tests they settle.
    struct Sides {
      Host3 a, b, dir;
    };
    std::optional<Sides> sides;
    each_candidate(mesh, lo, hi, mask, all_bits, scratch_, [&](std::size_t i, const HitTri& t) {
      // Every test below only decides whether the triangle is hit, so their order is free:
      // the edges come first, since most triangles a segment is tried against lie beside
      // it, and doubles settle most of them.
      if (!direction) direction = unit_direction(sub3(b, a));
      const ps2f::Vec4& dir = *direction;
      if (!sides) sides.emplace(Host3(a), Host3(b), Host3(dir));
      std::array<Sure, 3> edges;
      for (std::size_t k = 0; k < 3; ++k) {
        edges[k] = sure_edge_side(Host3(t.edge[k]), sides->dir, sides->a, Host3(t.p[k]), kEdgeSlackValue);
        if (edges[k] == Sure::Below) return;
      }
      const std::uint32_t s0 = ps2f::add(t.d, dot3(t.normal, a));
      // Only a segment from the front side to the back side (or onto the plane) hits.
      if (negative(s0)) return;
      const Sure s1 = sure_plane_side(Host3(t.normal), widened(t.d), sides->b);
      if (s1 == Sure::Above || (s1 == Sure::Unsure && ps2f::lt(0, ps2f::add(t.d, dot3(t.normal, b))))) return;
      const std::uint32_t den = dot3(t.normal, dir);
      if (is_zero(den)) return;
      for (std::size_t k = 0; k < 3; ++k) {
        if (edges[k] != Sure::Unsure) continue;
        const std::uint32_t side = dot3(cross3(t.edge[k], dir), sub3(a, t.p[k]));
        if (ps2f::lt(side, kEdgeSlack)) return;
      }
      const ps2f::Vec4 q = scale3(scale3(dir, ps2f::neg(s0)), ps2f::div(ps2f::kOne, den));
      HitRecord r;
      r.point = point_to_world(mesh, add3(a, q));
      r.point.w = ps2f::kOne;
      r.world_normal = world_normal(m, t.normal);
      r.local_normal = t.normal;
      r.tri = i;
      r.distance = libm::root(precision_, squared(q));
      r.attribute = t.attribute;
      record(r);
    });
  }
  settle_last_hit();
  if (hit_total_ == 0) return {};
  return {true, last_hit_.point, last_hit_.distance, last_hit_.attribute};
}

std::uint32_t HitSet::ground_function_at(const ps2f::Vec4& point) const {
  if (!ground_ || suppress_) return 0;
  const ps2f::Vec4 p = wrap_point(point).point;
  return ground_(p.x, p.y);
}

std::uint32_t HitSet::move_point(const ps2f::Vec4& point, std::uint32_t mask) {
  const ps2f::Vec4 p = wrap_point(point).point;
  const ps2f::Vec4 top{p.x, p.y, ps2f::add(p.z, kRaise), ps2f::kOne};
  const ps2f::Vec4 bottom{p.x, p.y, ps2f::sub(p.z, kDrop), ps2f::kOne};
  if (const chara::SweepHit hit = sweep(top, bottom, mask, true); hit.hit) return hit.point.z;
  if (ground_mode_ != 1 || suppress_) return p.z;
  std::uint32_t height = ground_ ? ground_(p.x, p.y) : 0;
  if (negative(height)) height = p.z;
  // The ground function's answer stands in for a floor hit, so the ground attributes of
  // the query read the area's bits.
  last_hit_.point = {p.x, p.y, height, ps2f::kOne};
  last_hit_.world_normal = {0, 0, ps2f::kOne, ps2f::kOne};
  last_hit_.tri = kNoTriangle;
  last_hit_.distance = 0;
  last_hit_.attribute = ground_bits_ | 0x20000F0Fu;
  hits_[0] = last_hit_;
  hit_count_ = 1;
  hit_total_ = 1;
  return height;
}

bool HitSet::push_sphere(ps2f::Vec4& position, const ps2f::Vec4& centre, std::uint32_t radius, std::uint32_t mask,
                         bool all_bits, bool vertical) {
  reset_hits();
  const ps2f::Vec4 reach{radius, radius, radius, 0};
  const QueryBox query(centre, centre, radius);
  for (std::size_t m = 0; m < meshes_.size(); ++m) {
    const HitMesh& mesh = meshes_[m];
    if (reaches_ && misses((*reaches_)[m], query)) continue;
    const ps2f::Vec4 c = to_mesh(mesh, centre);
    const ps2f::Vec4 lo = ps2f::Vec4::sub(c, reach), hi = ps2f::Vec4::add(c, reach);
    each_candidate(mesh, lo, hi, mask, all_bits, scratch_, [&](std::size_t i, const HitTri& t) {
      const std::uint32_t s = ps2f::add(t.d, ps2f::Vec4::dot3(t.normal, c));
      if (negative(s) || ps2f::lt(radius, s)) return;
      const Contact contact = sphere_contact(t, c, radius, s, precision_);
      if (!contact.found) return;
      HitRecord r;
      r.point = point_to_world(mesh, contact.point);
      r.point.w = ps2f::kOne;
      r.world_normal = world_normal(m, t.normal);
      r.local_normal = t.normal;
      r.tri = i;
      r.distance = contact.distance;
      r.kind = contact.kind;
      r.feature = contact.feature;
      r.attribute = t.attribute;
      record(r);
    });
  }
  if (hit_total_ != 0) {
    settle_last_hit();
    // Contacts with one plane (two triangles of one wall, say) push once: of each group
    // of equal normals only the nearest stays.
    for (std::size_t i = 0; i < hit_count_; ++i) {
      hits_[i].cluster = static_cast<std::int32_t>(i);
      for (std::size_t j = 0; j < i; ++j) {
        if (hits_[j].cluster != static_cast<std::int32_t>(j)) continue;
        if (ps2f::lt(squared(ps2f::Vec4::sub(hits_[i].local_normal, hits_[j].local_normal)), kSameNormal)) {
          hits_[i].cluster = static_cast<std::int32_t>(j);
          break;
        }
      }
    }
    for (std::size_t i = 0; i < hit_count_; ++i) {
      if (hits_[i].cluster != static_cast<std::int32_t>(i)) continue;
      std::size_t nearest = i;
      for (std::size_t j = i + 1; j < hit_count_; ++j)
        if (hits_[j].cluster == static_cast<std::int32_t>(i) && ps2f::lt(hits_[j].distance, hits_[nearest].distance))
          nearest = j;
      for (std::size_t j = i; j < hit_count_; ++j)
        if (hits_[j].cluster == static_cast<std::int32_t>(i) && j != nearest) hits_[j].cluster = -1;
      if (nearest != i) hits_[i].cluster = -1;
    }
    for (std::size_t i = 0; i < hit_count_; ++i) {
      const HitRecord& h = hits_[i];
      if (h.cluster < 0) continue;
      ps2f::Vec4 move = ps2f::Vec4::scale_xyz(h.world_normal, ps2f::sub(radius, h.distance));
      if (!vertical) move.z = 0;
      position.x = ps2f::add(position.x, move.x);
      position.y = ps2f::add(position.y, move.y);
      position.z = ps2f::add(position.z, move.z);
    }
  }
  position.w = ps2f::kOne;
  return hit_total_ != 0;
}

// When no contact qualifies, the console read the last hit's first word (its point's x)
// as the attribute; areas that never saw a floor show the same bits it showed.
std::uint32_t ground_attribute_fallback(const HitRecord& last) { return last.point.x & 0xF0F0F0u; }

void push_from_bodies(BodyPush& out, std::uint8_t sqrt_sel, const ps2f::Vec4& point, std::uint32_t radius,
                      std::uint32_t mask, std::span<const chara::HitEntry> bodies, std::int32_t own_id) {
  out.pushed = 0;
  for (const chara::HitEntry& body : bodies) {
    if (body.id == own_id || (body.class_bits & mask) == 0) continue;
    const ps2f::Vec4 d = ps2f::Vec4::sub(body.position, point);
    const std::uint32_t reach = ps2f::add(body.radius, radius);
    const std::uint32_t overlap = ps2f::sub(reach, libm::sqrtf_sel_native(sqrt_sel, squared(d)));
    if (negative(overlap)) continue;
    ps2f::Vec4 push = ps2f::Vec4::scale(ps2f::Vec4::normalize3(ps2f::Vec4::sub(point, body.position)), overlap);
    push.w = 0;
    if (!out.pushed) {
      out.push = ps2f::Vec4::add({}, push);
      out.masks = body.class_bits;
    } else {
      out.push = ps2f::Vec4::add(out.push, push);
      out.masks |= body.class_bits;
    }
    out.pushed = 1;
  }
}

std::uint32_t HitSet::ground_attributes() const {
  const std::size_t n = std::min<std::size_t>(hit_total_, hit_count_);
  std::uint32_t all = 0;
  std::uint32_t best = kFar;
  const HitRecord* chosen = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const HitRecord& h = hits_[i];
    all |= h.attribute;
    if ((h.attribute & 0x40000u) != 0 || (h.attribute & 0xF0F0F0u) == 0xE000E0u) continue;
    if (ps2f::lt(h.distance, best)) {
      best = h.distance;
      chosen = &h;
    }
  }
  const std::uint32_t picked = chosen ? chosen->attribute & 0xF0F0F0u : ground_attribute_fallback(last_hit_);
  return (all & 0xFF0F0F0Fu) | picked;
}

void HitSet::add_body(chara::HitEntry& body) {
  if (body.registered) return;
  body.registered = 1;
  bodies_.push_back(body);
}

void HitSet::remove_body(chara::HitEntry& body) {
  if (!body.registered) return;
  body.registered = 0;
  const auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](const chara::HitEntry& b) { return b.id == body.id; });
  if (it != bodies_.end()) bodies_.erase(it);
}

std::uint32_t HitSet::ground_at(chara::HitEntry& body) {
  body.push = {};
  body_class_bits_ = 0;
  for (chara::HitEntry& listed : bodies_)
    if (listed.id == body.id) {
      listed = body;
      break;
    }
  std::uint32_t result = 0;
  if (body.registered) {
    BodyPush pushed;
    push_from_bodies(pushed, precision_, body.position, body.radius, body.body_mask, bodies_, body.id);
    if (pushed.pushed) {
      // Bodies push along the ground only.
      body.push = {pushed.push.x, pushed.push.y, 0, pushed.push.w};
      body_class_bits_ = pushed.masks;
      result = 1;
    }
  }
  if (body.mesh_mask != 0) {
    ps2f::Vec4 centre = body.position;
    centre.z = ps2f::add(centre.z, body.centre_height);
    body.result_attributes = 0;
    if (push_sphere(body.push, centre, body.radius, body.mesh_mask, true, false)) {
      result |= 2;
      body.result_attributes = ground_attributes();
    }
  }
  return result;
}

chara::SweepHit BattleProbe::segment(HitSet& set, const ps2f::Vec4& from, const ps2f::Vec4& to) {
  return set.sweep(from, to, 4, false);
}

std::uint32_t BattleProbe::ground(const HitSet& set, const ps2f::Vec4& point) { return set.ground_function_at(point); }

ps2f::Vec4 BattleProbe::push(HitSet& set, const ps2f::Vec4& point) {
  ps2f::Vec4 moved{};
  set.push_sphere(moved, point, 0x41C80000u /* 25.0 */, set.selector() == 0 ? 1u : 4u, false, true);
  return moved;
}

}  // namespace tovel::hit

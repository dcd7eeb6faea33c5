// An area's collision world is asked every frame: a town of 20,000 triangles in 50 meshes
// takes 100 ground heights, 50 body push-outs and 20 segments a frame, which must stay
// well under a millisecond of one core without allocating. Measured in the same run: the
// console-float queries against their peer, the same plain walk in host floats (the
// factor is what exact console arithmetic costs); and a route over a town of 60
// landmarks against its peer, the two nearest-landmark searches it starts with.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "alloc_count.h"
#include "bench_timing.h"
#include "hit_fixtures.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/navi.h"
#include "tovel/world/hit.h"

namespace {

using namespace tovel;
using tovel::hit::testing::pt;
using tovel::world::bench::time_ns;

// Reads the bits as a host float without converting them: 0x3F800000 becomes 1.0f.
float f(std::uint32_t b) { return std::bit_cast<float>(b); }

// 50 meshes of 1000 x 1000 in a 10 x 5 grid, each a floor of 200 triangles on a gentle
// slope and 200 wall triangles standing on it.
std::vector<hit::HitMesh> town_meshes() {
  std::vector<hit::HitMesh> meshes;
  // A fixed seed, so each run of a build measures the same town.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> spot(0.0f, 1000.0f);
  for (int m = 0; m < 50; ++m) {
    // Mesh 23 has its corner at (3000, 2000): column 23 % 10 = 3, row 23 / 10 = 2.
    const float ox = 1000.0f * static_cast<float>(m % 10), oy = 1000.0f * static_cast<float>(m / 10);
    std::vector<hit::HitTri> tris;
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j) {
        const float x0 = ox + 100.0f * static_cast<float>(i), y0 = oy + 100.0f * static_cast<float>(j);
        // The floor climbs 1 for every 100 along x, so a tile's far edge at z + 1 meets the next
        // tile's near edge without a gap. At the town's far side it reaches 100.
        const float z = 0.01f * x0;
        tris.push_back(hit::testing::tri({x0, y0, z, x0 + 100, y0, z + 1, x0 + 100, y0 + 100, z + 1}, 2));
        tris.push_back(hit::testing::tri({x0, y0, z, x0 + 100, y0 + 100, z + 1, x0, y0 + 100, z}, 2));
      }
    for (int w = 0; w < 200; ++w) {
      // The top corner lies over the middle of the base, (20, 5) being half of (40, 10), so the
      // wall is upright. It runs from 0 to 200 and so cuts through the floor wherever the floor
      // has climbed.
      const float x = ox + spot(random), y = oy + spot(random);
      tris.push_back(hit::testing::tri({x, y, 0, x + 40, y + 10, 0, x + 20, y + 5, 200}, 1));
    }
    meshes.push_back(hit::HitMesh::make(std::move(tris), m, 0));
  }
  return meshes;
}

// The frame's questions, drawn once so that the console-float walk and its peer answer the same
// ones. sweeps_from and sweeps_to are parallel: segment i runs between the two entries at i.
struct Queries {
  std::vector<ps2f::Vec4> grounds, sweeps_from, sweeps_to;
  std::vector<chara::HitEntry> bodies;
  Queries() {
    std::mt19937 random(5);
    // Starting spots keep 50 inside the town's 10000 x 5000 outline, more than a body's radius of
    // 30. The ground points' height of 120 clears the highest floor, 100.
    std::uniform_real_distribution<float> x(50.0f, 9950.0f), y(50.0f, 4950.0f);
    for (int i = 0; i < 100; ++i) grounds.push_back(pt(x(random), y(random), 120));
    for (int i = 0; i < 50; ++i) {
      chara::HitEntry b = hit::testing::body(i, pt(x(random), y(random), 60), test::bits(30.0f), 1);
      b.centre_height = test::bits(60.0f);
      b.mesh_mask = 0x40000001u;
      b.body_mask = 1;
      bodies.push_back(b);
    }
    for (int i = 0; i < 20; ++i) {
      const ps2f::Vec4 a = pt(x(random), y(random), 150);
      sweeps_from.push_back(a);
      // Each segment drops from 150 to 20 while moving 300 and -200 across, about 383 long. Its
      // end may leave the town.
      sweeps_to.push_back(pt(f(a.x) + 300, f(a.y) - 200, 20));
    }
  }
};

// The same walk in host floats: the peer.
struct HostTri {
  // Corners, normal, edges, box and lengths are copied from the HitTri, not worked out again, so
  // the peer's walk starts with the same precomputed data. The edges must be unit vectors, because
  // host_push measures distances along them.
  std::array<std::array<float, 3>, 3> p;
  std::array<float, 3> n;
  std::array<std::array<float, 3>, 3> e;
  std::array<float, 3> lo, hi, len;
  // Plane offset: d + dot(n, p) is the signed distance of p from the triangle's plane, positive on
  // the side the normal points to.
  float d;
  std::uint32_t attribute;
};
struct HostMesh {
  std::array<float, 3> lo, hi;
  std::vector<HostTri> tris;
};
using V3 = std::array<float, 3>;
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 v3(const ps2f::Vec4& v) { return {f(v.x), f(v.y), f(v.z)}; }
// One separated axis is enough. Boxes that only touch still count as meeting, since the
// comparisons are strict.
bool disjoint(const V3& lo1, const V3& hi1, const V3& lo2, const V3& hi2) {
  for (int i = 0; i < 3; ++i)
    if (hi1[i] < lo2[i] || hi2[i] < lo1[i]) return true;
  return false;
}

std::vector<HostMesh> host_meshes(const std::vector<hit::HitMesh>& meshes) {
  std::vector<HostMesh> out;
  for (const hit::HitMesh& m : meshes) {
    HostMesh h{{f(m.bounds.min_x), f(m.bounds.min_y), f(m.bounds.min_z)},
               {f(m.bounds.max_x), f(m.bounds.max_y), f(m.bounds.max_z)},
               {}};
    // The braces fill HostTri by position. Several neighbouring fields share a type, so swapping
    // lo and hi, for example, would still compile; keep this order in step with the struct.
    for (const hit::HitTri& t : *m.tris)
      h.tris.push_back({{v3(t.p[0]), v3(t.p[1]), v3(t.p[2])},
                        v3(t.normal),
                        {v3(t.edge[0]), v3(t.edge[1]), v3(t.edge[2])},
                        {f(t.min_x), f(t.min_y), f(t.min_z)},
                        {f(t.max_x), f(t.max_y), f(t.max_z)},
                        {f(t.length[0]), f(t.length[1]), f(t.length[2])},
                        f(t.d),
                        t.attribute});
    out.push_back(std::move(h));
  }
  return out;
}

// Distance from a to the nearest triangle crossed on the way to b, or 1e30 when there is none. The
// points must differ, because the direction is divided by its length.
float host_sweep(const std::vector<HostMesh>& meshes, const V3& a, const V3& b, std::uint32_t mask) {
  V3 lo, hi;
  for (int i = 0; i < 3; ++i) lo[i] = std::min(a[i], b[i]), hi[i] = std::max(a[i], b[i]);
  const V3 ab = sub(b, a);
  const float inv = 1.0f / std::sqrt(dot(ab, ab));
  const V3 dir{ab[0] * inv, ab[1] * inv, ab[2] * inv};
  // Also the answer for a miss. Even 120 misses add up to 1.2e32, well within a float, so the
  // peer's sum stays finite.
  float best = 1e30f;
  for (const HostMesh& m : meshes) {
    if (disjoint(lo, hi, m.lo, m.hi)) continue;
    for (const HostTri& t : m.tris) {
      // A triangle needs every bit of the mask, not just one: attribute 1 fails against mask 3.
      // The box test then spares most of the arithmetic.
      if ((t.attribute & mask) != mask || disjoint(lo, hi, t.lo, t.hi)) continue;
      const float s0 = t.d + dot(t.n, a), s1 = t.d + dot(t.n, b);
      // Counts crossings from front to back only. Over a level floor at 0, a segment from 150 to
      // 20 stops short and is skipped; one from 150 to -50 goes on.
      if (s0 < 0 || s1 > 0) continue;
      const float den = dot(t.n, dir);
      // A segment lying in the plane passes the test above with both distances 0, and would divide
      // by zero below.
      if (den == 0) continue;
      bool inside = true;
      // Tests the line against each edge. The cross product is perpendicular to dir, so the start
      // point serves as well as the hit point. The small tolerance keeps a line through a shared
      // edge from slipping between two triangles.
      for (int k = 0; k < 3 && inside; ++k) inside = dot(cross(t.e[k], dir), sub(a, t.p[k])) >= -0.001f;
      if (!inside) continue;
      // Since dir has length 1 this is a true distance: 150 above a level floor and heading
      // straight down, -150 / -1 = 150.
      best = std::min(best, -s0 / den);
    }
  }
  return best;
}

// Adds up how deep a sphere sits in the triangles it touches. The centre is not moved between
// them, so each depth is measured from the same place.
float host_push(const std::vector<HostMesh>& meshes, const V3& c, float r, std::uint32_t mask) {
  const V3 lo{c[0] - r, c[1] - r, c[2] - r}, hi{c[0] + r, c[1] + r, c[2] + r};
  float pushed = 0;
  for (const HostMesh& m : meshes) {
    if (disjoint(lo, hi, m.lo, m.hi)) continue;
    for (const HostTri& t : m.tris) {
      if ((t.attribute & mask) != mask || disjoint(lo, hi, t.lo, t.hi)) continue;
      const float s = t.d + dot(t.n, c);
      if (s < 0 || s > r) continue;
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k) {
        const V3 to = sub(c, t.p[k]);
        const float l = std::sqrt(dot(to, to));
        inside = dot(cross(t.e[k], {t.n[0] * -s, t.n[1] * -s, t.n[2] * -s}), to) >= -0.001f * l;
      }
      // With the centre over the face the depth is r - s: radius 30 at distance 12 adds 18. Going
      // on to the next triangle keeps its edges from adding to it again.
      if (inside) {
        pushed += r - s;
        continue;
      }
      for (int k = 0; k < 3; ++k) {
        // How far along the edge the point nearest to the centre lies. Outside 0 to the edge's
        // length it is skipped, so corners get no test of their own.
        const float along = dot(t.e[k], c) - dot(t.e[k], t.p[k]);
        if (along < 0 || along > t.len[k]) continue;
        const V3 q{t.p[k][0] + t.e[k][0] * along, t.p[k][1] + t.e[k][1] * along, t.p[k][2] + t.e[k][2] * along};
        const V3 qc = sub(q, c);
        // Compares squares first, so the root is taken only for an edge within reach. At radius 30
        // and distance 24 it adds 6.
        if (dot(qc, qc) <= r * r) pushed += r - std::sqrt(dot(qc, qc));
      }
    }
  }
  return pushed;
}

void BM_HitSetFrame(benchmark::State& state) {
  hit::HitSet set = hit::HitSet::make(2, town_meshes());
  // Copied from the set's own meshes, so both walks cover the same triangles.
  const std::vector<HostMesh> host = host_meshes(std::vector<hit::HitMesh>(set.meshes().begin(), set.meshes().end()));
  Queries q;
  for (chara::HitEntry& b : q.bodies) set.add_body(b);
  // Folds every answer into one value by exclusive or, so no query's result goes unused.
  auto frame = [&] {
    std::uint32_t sum = 0;
    for (const ps2f::Vec4& p : q.grounds) sum ^= set.move_point(p, 0x20000002u);
    for (chara::HitEntry& b : q.bodies) sum ^= set.ground_at(b);
    for (std::size_t i = 0; i < q.sweeps_from.size(); ++i) sum ^= set.sweep(q.sweeps_from[i], q.sweeps_to[i], 1, true).distance;
    return sum;
  };
  auto peer = [&] {
    float sum = 0;
    // Each ground query becomes an upright segment: a point at 120 is swept from 225 down to -880.
    for (const ps2f::Vec4& p : q.grounds)
      sum += host_sweep(host, {f(p.x), f(p.y), f(p.z) + 105.0f}, {f(p.x), f(p.y), f(p.z) - 1000.0f}, 0x20000002u);
    // The 60 and 30 repeat the centre height and radius that Queries gives its bodies, and must
    // change with them.
    for (const chara::HitEntry& b : q.bodies)
      sum += host_push(host, {f(b.position.x), f(b.position.y), f(b.position.z) + 60.0f}, 30.0f, 0x40000001u);
    for (std::size_t i = 0; i < q.sweeps_from.size(); ++i)
      sum += host_sweep(host, v3(q.sweeps_from[i]), v3(q.sweeps_to[i]), 1);
    return sum;
  };
  // One frame before counting, so that buffers made on first use do not show up as allocations per
  // frame.
  benchmark::DoNotOptimize(frame());
  double frame_ns = 0, peer_ns = 0;
  std::int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    frame_ns += time_ns([&] { benchmark::DoNotOptimize(frame()); });
    // Read before the peer runs, so its allocations are not charged to the frame.
    allocations += tovel::bench::allocations() - before;
    peer_ns += time_ns([&] { benchmark::DoNotOptimize(peer()); });
    ++frames;
    state.SetIterationTime((frame_ns + peer_ns) * 1e-9 / static_cast<double>(frames));
  }
  state.counters["frame_us"] = frame_ns / static_cast<double>(frames) * 1e-3;
  state.counters["host_float_us"] = peer_ns / static_cast<double>(frames) * 1e-3;
  state.counters["factor"] = frame_ns / peer_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_HitSetFrame)->UseManualTime();

// Six rows of ten landmarks, each row a line, joined by a line through the rows' first
// landmarks.
chara::Navi sixty_landmarks() {
  chara::Navi navi;
  navi.limit = 61;
  navi.landmarks.resize(61);
  navi.lines.resize(8);
  std::vector<std::uint8_t> spine{0, 0, 6};
  for (std::uint8_t r = 1; r <= 6; ++r) {
    // Row 2 becomes 0, 0, 1, 7, 11, 10 and then 11 to 20: one joining line, 7, met at landmark 11,
    // then ten landmarks. The spine has the same layout with six such pairs.
    std::vector<std::uint8_t> row{0, 0, 1, 7, static_cast<std::uint8_t>(10 * r - 9), 10};
    for (std::uint8_t c = 0; c < 10; ++c) {
      const std::uint8_t n = static_cast<std::uint8_t>(10 * (r - 1) + c + 1);
      chara::Landmark& m = navi.landmarks[n];
      m.position = pt(500.0f * c, 2000.0f * r, 0);
      m.neighbours.fill(chara::kRouteEnd);
      m.head = static_cast<std::int8_t>(n);
      m.lines = {r, static_cast<std::uint8_t>(c == 0 ? 7 : 0xFF), 0xFF, 0xFF};
      row.push_back(n);
    }
    navi.lines[r] = row;
    spine.push_back(r);
    spine.push_back(static_cast<std::uint8_t>(10 * r - 9));
  }
  spine.push_back(6);
  for (std::uint8_t r = 1; r <= 6; ++r) spine.push_back(static_cast<std::uint8_t>(10 * r - 9));
  navi.lines[7] = spine;
  return navi;
}

void BM_NaviStep(benchmark::State& state) {
  const chara::Navi navi = sixty_landmarks();
  // A set without meshes, so no triangles enter into the route's cost.
  hit::HitSet hits = hit::HitSet::make(0, {});
  // Beside landmarks 10 and 60, the far ends of the first and last rows. The rows join only at
  // their first landmarks, so the route must run back along one row, down the spine and out along
  // the other.
  const ps2f::Vec4 start = pt(4450, 2050, 0), goal = pt(4450, 12050, 0);
  chara::NaviRoute route;
  // Checked before timing: a failed or short route would be quick and make the ratio meaningless,
  // so the program stops instead.
  if (navi.step(route, start, goal, hits) != 1 || route.length < 10) std::abort();
  double step_ns = 0, peer_ns = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    step_ns += time_ns([&] { benchmark::DoNotOptimize(navi.step(route, start, goal, hits)); });
    peer_ns += time_ns([&] {
      benchmark::DoNotOptimize(navi.nearest_landmark(start));
      benchmark::DoNotOptimize(navi.nearest_landmark(goal));
    });
    ++rounds;
    state.SetIterationTime((step_ns + peer_ns) * 1e-9 / static_cast<double>(rounds));
  }
  state.counters["step_us"] = step_ns / static_cast<double>(rounds) * 1e-3;
  state.counters["nearest_us"] = peer_ns / static_cast<double>(rounds) * 1e-3;
  state.counters["ratio"] = step_ns / peer_ns;
}
BENCHMARK(BM_NaviStep)->UseManualTime();

}  // namespace

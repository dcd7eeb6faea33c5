// The quick paths of the collision queries (the per-mesh miss test and the triangle index
// of large meshes) must answer every query bit for bit as walking every triangle does:
// the same contacts in the same order, the same nearest hit, the same push.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "float_bits.h"
#include "hit_fixtures.h"
#include "hit_grid.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/quotients_each.h"
#include "tovel/world/hit.h"

namespace tovel::hit {
namespace {

using test::bits;
using namespace testing;

// A mesh of `count` triangles over a square of `side` units: most small and snapped to a
// 250-unit lattice (so queries meet shared edges and cell borders), some long, a few
// spanning the whole mesh, a few with tiny or -0.0 corners, and attributes that differ.
std::vector<HitTri> mixed_triangles(std::mt19937& rng, int count, float side) {
  std::uniform_real_distribution<float> at(-side, side), small(-300.0f, 300.0f), height(-50.0f, 50.0f);
  std::uniform_int_distribution<int> kind(0, 19), lattice(-8, 8);
  std::vector<HitTri> tris;
  for (int n = 0; n < count; ++n) {
    const int k = kind(rng);
    std::array<float, 9> v{};
    if (k < 10) {
      const float x = 250.0f * static_cast<float>(lattice(rng)), y = 250.0f * static_cast<float>(lattice(rng));
      const float z = height(rng);
      v = {x, y, z, x + 250, y, z + height(rng) * 0.1f, x + 250, y + 250, z};
      if (k % 2 == 1) v = {x, y, z, x + 250, y + 250, z, x, y + 250, z + height(rng) * 0.1f};
    } else if (k < 16) {
      const float x = at(rng), y = at(rng), z = height(rng);
      v = {x, y, z, x + small(rng), y + small(rng), z + height(rng), x + small(rng), y + small(rng), z};
    } else if (k < 18) {
      v = {-side, -side, height(rng), side, -side, height(rng), at(rng), side, height(rng)};
    } else {
      v = {1e-41f, -0.0f, 0.0f, 300.0f, -0.0f, 10.0f, -0.0f, 1e-41f * (k == 18 ? 1.0f : -1.0f), -10.0f};
    }
    tris.push_back(tri(Tri{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}, k % 3 == 0 ? 0x10000 : 0x30000));
  }
  return tris;
}

std::vector<HitMesh> mixed_meshes() {
  std::mt19937 rng(0x5EED);
  std::vector<HitMesh> meshes;
  meshes.push_back(HitMesh::make(mixed_triangles(rng, 400, 2000.0f), 1, 0));
  meshes.push_back(HitMesh::make(mixed_triangles(rng, 70, 600.0f), 2, 0));
  meshes.push_back(HitMesh::make(mixed_triangles(rng, 20, 900.0f), 3, 0));  // too few for an index
  const HitMesh turned = HitMesh::make(mixed_triangles(rng, 300, 1500.0f), 4, 0);
  struct Place {
    float tx, ty, tz, rx, ry, rz, s;
  };
  const Place kPlaces[] = {{3000, -500, 20, 0, 0, 0.7f, 1},
                           {-2500, 1800, -40, 0.2f, -0.1f, 2.4f, 1},
                           {0, 0, 0, 0, 0, 3.14159265f, 1},
                           {900, 900, 0, 0, 0, 1.1f, 2}};  // a scaled piece: its inverse is not exact
  for (int i = 0; const Place& p : kPlaces) {
    const ps2f::Mat4 m = ps2f::Mat4::from_srt_zyx(pt(p.tx, p.ty, p.tz), pt(p.rx, p.ry, p.rz), pt(p.s, p.s, p.s));
    meshes.push_back(place_mesh(turned, m, 5, i++, 0));
  }
  return meshes;
}

void expect_same_state(const HitSet& quick, const HitSet& plain) {
  ASSERT_EQ(quick.hit_total(), plain.hit_total());
  ASSERT_EQ(quick.hits().size(), plain.hits().size());
  for (std::size_t i = 0; i < quick.hits().size(); ++i) ASSERT_EQ(quick.hits()[i], plain.hits()[i]) << "contact " << i;
  ASSERT_EQ(quick.last_hit(), plain.last_hit());
}

TEST(HitQuickPaths, SweepsAnswerAsTheFullWalkDoes) {
  HitSet quick = HitSet::make(0, mixed_meshes());
  HitSet plain = HitSet::make_plain(0, mixed_meshes());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> at(-4500.0f, 4500.0f), near(-300.0f, 300.0f);
  std::uniform_int_distribution<int> lattice(-18, 18), shape(0, 3);
  const std::uint32_t kMasks[] = {0xFFFFFFFFu, 0x10000u, 0x20000u};
  int hits = 0;
  for (int n = 0; n < 4000; ++n) {
    ps2f::Vec4 from, to;
    switch (shape(rng)) {
      case 0: {  // straight down, on the lattice: shared edges and cell borders
        const float x = 250.0f * static_cast<float>(lattice(rng)), y = 250.0f * static_cast<float>(lattice(rng));
        from = pt(x, y, 1500), to = pt(x, y, -500);
        break;
      }
      case 1: {  // straight down anywhere
        const float x = at(rng), y = at(rng);
        from = pt(x, y, 1500), to = pt(x, y, -500);
        break;
      }
      case 2: {  // a short slanted segment
        const float x = at(rng), y = at(rng);
        from = pt(x, y, 60), to = pt(x + near(rng), y + near(rng), -60);
        break;
      }
      default:  // a long one across several meshes
        from = pt(at(rng), at(rng), 200), to = pt(at(rng), at(rng), -200);
    }
    const std::uint32_t mask = kMasks[n % 3];
    const bool all = n % 5 == 0;
    SCOPED_TRACE(n);
    const chara::SweepHit a = quick.sweep(from, to, mask, all), b = plain.sweep(from, to, mask, all);
    ASSERT_EQ(a, b);
    expect_same_state(quick, plain);
    hits += a.hit ? 1 : 0;
  }
  // The fixture is only worth something when most rays find ground.
  EXPECT_GT(hits, 1500);
}

// The console's own steps for one triangle and one segment, in the order the query first
// took them: whether the triangle is hit.
bool console_says_hit(const HitTri& t, const ps2f::Vec4& from, const ps2f::Vec4& to) {
  using ps2f::add, ps2f::sub, ps2f::mul, ps2f::lt;
  auto dot = [](const ps2f::Vec4& u, const ps2f::Vec4& v) { return add(add(mul(u.x, v.x), mul(u.y, v.y)), mul(u.z, v.z)); };
  auto less = [](const ps2f::Vec4& u, const ps2f::Vec4& v) {
    return ps2f::Vec4{sub(u.x, v.x), sub(u.y, v.y), sub(u.z, v.z), 0};
  };
  const ps2f::Vec4 origin{0, 0, 0, 0};
  const ps2f::Vec4 a = less(from, origin), b = less(to, origin);
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t lo = lt(b[i], a[i]) ? b[i] : a[i], hi = lt(a[i], b[i]) ? b[i] : a[i];
    const std::uint32_t tmin = i == 0 ? t.min_x : i == 1 ? t.min_y : t.min_z;
    const std::uint32_t tmax = i == 0 ? t.max_x : i == 1 ? t.max_y : t.max_z;
    if (lt(hi, tmin) || lt(tmax, lo)) return false;
  }
  const std::uint32_t s0 = add(t.d, dot(t.normal, a)), s1 = add(t.d, dot(t.normal, b));
  if (lt(s0, 0) || lt(0, s1)) return false;
  const ps2f::Vec4 v = less(b, a);
  const std::uint32_t k = ps2f::div(ps2f::kOne, ps2f::sqrt(dot(v, v)));
  const ps2f::Vec4 dir{mul(v.x, k), mul(v.y, k), mul(v.z, k), 0};
  if (ps2f::detail::exponent(dot(t.normal, dir)) == 0) return false;
  for (std::size_t e = 0; e < 3; ++e) {
    const ps2f::Vec4& g = t.edge[e];
    const ps2f::Vec4 c{sub(mul(g.y, dir.z), mul(g.z, dir.y)), sub(mul(g.z, dir.x), mul(g.x, dir.z)),
                       sub(mul(g.x, dir.y), mul(g.y, dir.x)), 0};
    if (lt(dot(c, less(a, t.p[e])), bits(-0.001f))) return false;
  }
  return true;
}

TEST(HitQuickPaths, SegmentsMeetATriangleExactlyWhenTheConsoleSaysSo) {
  // Points on and just off the edges and corners, straight down and slanted, at every
  // scale from a flush-to-zero crumb to values past the console's reach.
  std::mt19937 rng(0xED6E);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), along(0.0f, 1.0f);
  std::uniform_int_distribution<int> scale_exp(-40, 64), off_exp(-30, 2), pick(0, 5);
  int hits = 0, misses = 0;
  for (int n = 0; n < 30000; ++n) {
    const float scale = std::ldexp(1.0f, n % 7 == 0 ? scale_exp(rng) : 8);
    std::array<float, 9> v{};
    for (float& c : v) c = unit(rng) * scale;
    if (n % 3 == 0) v[2] = v[5] = v[8] = unit(rng) * scale;  // a flat one
    const HitTri t = tri(Tri{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}, 0x10000);
    // A point on an edge (or a corner), nudged off it by a little.
    const int e = pick(rng) % 3;
    const float w = pick(rng) == 0 ? 0.0f : along(rng);
    const std::size_t i = static_cast<std::size_t>(e) * 3, j = static_cast<std::size_t>((e + 1) % 3) * 3;
    const float nudge = std::ldexp(unit(rng), off_exp(rng)) * scale * 0.01f;
    const float x = v[i] + w * (v[j] - v[i]) + nudge, y = v[i + 1] + w * (v[j + 1] - v[i + 1]) - nudge;
    const float zc = (v[2] + v[5] + v[8]) / 3.0f, h = scale * (pick(rng) == 0 ? 0.25f : 4.0f);
    const float tilt = pick(rng) < 2 ? unit(rng) * scale * 0.1f : 0.0f;
    const ps2f::Vec4 from = pt(x - tilt, y + tilt, zc + h), to = pt(x + tilt, y - tilt, zc - h);
    HitSet set = HitSet::make_plain(0, {HitMesh::make({t}, 1, 0)});
    set.sweep(from, to, 0xFFFFFFFFu, false);
    const bool expected = console_says_hit(t, from, to);
    ASSERT_EQ(set.hit_total() != 0, expected) << "case " << n;
    (expected ? hits : misses) += 1;
  }
  // Both answers must be common for the table to mean anything.
  EXPECT_GT(hits, 5000);
  EXPECT_GT(misses, 5000);
}

TEST(HitQuickPaths, SpherePushesAnswerAsTheFullWalkDoes) {
  HitSet quick = HitSet::make(0, mixed_meshes());
  HitSet plain = HitSet::make_plain(0, mixed_meshes());
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> at(-4500.0f, 4500.0f), z(-60.0f, 60.0f), radius(1.0f, 400.0f);
  int touched = 0;
  for (int n = 0; n < 2000; ++n) {
    const ps2f::Vec4 centre = pt(at(rng), at(rng), z(rng));
    const std::uint32_t r = n % 50 == 0 ? bits(-30.0f) : bits(radius(rng));
    ps2f::Vec4 p1 = centre, p2 = centre;
    SCOPED_TRACE(n);
    const bool a = quick.push_sphere(p1, centre, r, 0xFFFFFFFFu, false, n % 2 == 0);
    const bool b = plain.push_sphere(p2, centre, r, 0xFFFFFFFFu, false, n % 2 == 0);
    ASSERT_EQ(a, b);
    ASSERT_EQ(p1, p2);
    expect_same_state(quick, plain);
    touched += a ? 1 : 0;
  }
  EXPECT_GT(touched, 200);
}

TEST(HitQuickPaths, DistanceRootsMatchTheLibraryRoot) {
  // Every exponent's parity, the smallest and largest exponents, the ends of the
  // significand, zero-exponent and negative patterns, and the console's selector.
  std::vector<std::uint32_t> patterns = {0u, 1u, 0x007FFFFFu, 0x80000000u, 0x80000001u, 0xBF800000u, 0xFFFFFFFFu};
  for (const std::uint32_t e : {1u, 2u, 126u, 127u, 128u, 254u, 255u})
    for (std::uint32_t f = 0; f < (1u << 23); f += 4099) {
      patterns.push_back(e << 23 | f);
      patterns.push_back(e << 23 | (0x7FFFFFu - f));
    }
  std::mt19937 rng(5);
  for (int n = 0; n < 20000; ++n) patterns.push_back(static_cast<std::uint32_t>(rng()));
  for (const std::uint8_t sel : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}})
    for (const std::uint32_t x : patterns) ASSERT_EQ(libm::root(sel, x), libm::sqrtf_sel(sel, x)) << std::hex << x;
}

TEST(HitQuickPaths, AQueryAnswersAlikeWhateverTheSetAnsweredBefore) {
  // The set keeps the latest direction and each mesh's latest world normal; a set that
  // has answered other queries must still give what a fresh one gives.
  HitSet used = HitSet::make(0, mixed_meshes());
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> at(-4500.0f, 4500.0f), near(-300.0f, 300.0f);
  for (int n = 0; n < 600; ++n) {
    const float x = at(rng), y = at(rng);
    const ps2f::Vec4 from = pt(x, y, 150), to = n % 2 == 0 ? pt(x, y, -150) : pt(x + near(rng), y + near(rng), -150);
    HitSet fresh = HitSet::make(0, mixed_meshes());
    SCOPED_TRACE(n);
    ASSERT_EQ(used.sweep(from, to, 0xFFFFFFFFu, false), fresh.sweep(from, to, 0xFFFFFFFFu, false));
    // A query that meets nothing leaves the latest hit of the one before it, as it should.
    if (fresh.hit_total() != 0) expect_same_state(used, fresh);
    else ASSERT_EQ(used.hit_total(), 0u);
  }
}

}  // namespace
}  // namespace tovel::hit

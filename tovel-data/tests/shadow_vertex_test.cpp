// The shadow program's facing list and vertex projections against their compositions of
// scalar console operations, bit for bit: drawn shadow transforms over random meshes,
// lanes of every special kind, and every host rounding mode.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host_modes.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"
#include "tovel/data/shadow_vertex.h"

namespace tovel::shadow {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t kVertexSign = 0x80000000u;

// Each step through the scalar operations alone, the product included.
ShadowVertex vertex_ref(const Mat4& m, const Vec4& offset, const Vec4& lower, const Vec4& upper,
                        const std::array<std::int16_t, 3>& p, bool moved) {
  Vec4 v{itof12(p[0]), itof12(p[1]), itof12(p[2]), ps2f::kOne};
  if (moved)
    for (int k = 0; k < 4; ++k) v[k] = ps2f::add(v[k], offset[k]);
  auto lane = [&](int j) {
    return ps2f::add(ps2f::add(ps2f::add(ps2f::mul(m[0][j], v.x), ps2f::mul(m[1][j], v.y)), ps2f::mul(m[2][j], v.z)),
                     ps2f::mul(m[3][j], v.w));
  };
  ShadowVertex out;
  out.q = {lane(0), lane(1), lane(2), lane(3)};
  const std::uint32_t r = ps2f::div(ps2f::kOne, out.q.w);
  out.d = {ps2f::mul(out.q.x, r), ps2f::mul(out.q.y, r), ps2f::mul(out.q.z, r), out.q.w};
  const Vec4& d = out.d;
  out.inside = ps2f::le(lower.x, d.x) && ps2f::le(d.x, upper.x) && ps2f::le(lower.y, d.y) && ps2f::le(d.y, upper.y) &&
               ps2f::le(lower.w, d.w) && ps2f::le(d.w, upper.w);
  out.fixed = {ftoi4(d.x), ftoi4(d.y), ftoi4(d.z)};
  return out;
}

std::uint32_t turn_ref(const Vec4& a, const Vec4& b, const Vec4& c) {
  using namespace ps2f;
  return sub(mul(sub(b.x, a.x), sub(c.y, b.y)), mul(sub(c.x, b.x), sub(b.y, a.y)));
}

std::uint32_t facing_ref(const Vec4& d, const std::array<std::int32_t, 3>& n) {
  using namespace ps2f;
  const std::uint32_t v = add(add(mul(d.x, from_i32(n[0])), mul(d.z, from_i32(n[2]))), add(0, mul(d.y, from_i32(n[1]))));
  return (v & kVertexSign) ? 0x80u : 0u;
}

// A value of the kind shadow transforms hold (exponents 110 to 150, a few zeros), or now
// and then one of the console's special patterns.
std::uint32_t transform_lane(std::mt19937& rng, bool special) {
  const std::uint32_t sign = rng() & kVertexSign, fraction = rng() & 0x7FFFFFu;
  if (special) {
    switch (rng() % 8) {
      case 0: return sign | fraction;                                  // a zero exponent, maybe dirty
      case 1: return sign | ((1 + rng() % 40) << 23) | fraction;       // tiny
      case 2: return sign | ((215 + rng() % 41) << 23) | fraction;     // huge, exponent 255 too
      case 3: return sign | 0x7FFFFFFFu;
      default: break;
    }
  }
  if (rng() % 10 == 0) return sign;
  return sign | ((rng() % 4 ? 118 + rng() % 19 : 105 + rng() % 46) << 23) | fraction;
}

struct Draw {
  Mat4 matrix;
  Vec4 offset, lower, upper;
};

// Object to target space with a translation and a w near one, as prepare_shadow makes them.
Draw shadow_draw(std::mt19937& rng, bool special) {
  Draw d;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) d.matrix[r][c] = transform_lane(rng, special && rng() % 4 == 0);
    // A perspective term now and then, small against w's one.
    d.matrix[r][3] = rng() % 4 ? 0u : (rng() & kVertexSign) | ((100 + rng() % 15) << 23) | (rng() & 0x7FFFFFu);
  }
  d.matrix[3] = {transform_lane(rng, special), transform_lane(rng, special), transform_lane(rng, special),
                 rng() % 4 ? ps2f::kOne : transform_lane(rng, special)};
  d.offset = {transform_lane(rng, special), transform_lane(rng, special), transform_lane(rng, special),
              rng() % 4 ? 0u : transform_lane(rng, special)};
  d.lower = {transform_lane(rng, special), transform_lane(rng, special), 0, transform_lane(rng, special)};
  d.upper = {0x457FFC00u, 0x457FFC00u, 0, transform_lane(rng, special)};  // 4095.75
  return d;
}

// The corners of a random mesh: a jittered shell, with the extremes of the coordinates.
std::vector<std::array<std::int16_t, 3>> mesh_positions(std::mt19937& rng, int n) {
  std::vector<std::array<std::int16_t, 3>> out = {{0, 0, 0}, {32767, -32768, 1}, {-1, 4096, -4096}};
  for (int i = 0; i < n; ++i) {
    std::array<std::int16_t, 3> p{};
    for (auto& c : p) c = std::int16_t(int(rng() % 16385) - 8192 + (rng() % 7 == 0 ? int(rng() % 40000) - 20000 : 0));
    out.push_back(p);
  }
  return out;
}

TEST(ShadowVertex, EveryVertexOfRandomMeshesIsTheScalarOne) {
  std::mt19937 rng(4404);
  for (int draw = 0; draw < 3000; ++draw) {
    const bool special = draw % 3 == 2;
    const Draw t = shadow_draw(rng, special);
    const ShadowProjector projector(t.matrix, t.offset, t.lower, t.upper);
    std::vector<ShadowVertex> projected;
    for (const auto& p : mesh_positions(rng, 40))
      for (bool moved : {false, true}) {
        projected.push_back(projector.project(p, moved));
        const ShadowVertex want = vertex_ref(t.matrix, t.offset, t.lower, t.upper, p, moved);
        ASSERT_EQ(projector.project(p, moved), want) << draw << " " << p[0] << " " << p[1] << " " << p[2] << " " << moved;
        ASSERT_EQ(projector.project_plain(p, moved), want) << draw;
      }
    // Which way triangles of those vertices turn, with repeated corners and the two
    // forms of one vertex among them, where steps cancel.
    for (std::size_t i = 0; i + 2 < projected.size(); ++i) {
      const ShadowVertex &a = projected[i], &b = projected[i + 1 + i % 2], &c = projected[i % 3 == 0 ? i : i + 2];
      ASSERT_EQ(turns_negative(a, b, c), ps2f::lt(turn_ref(a.d, b.d, c.d), 0)) << draw << " " << i;
    }
  }
}

TEST(ShadowVertex, FacingsOfRandomPlaneListsAreTheScalarOnes) {
  std::mt19937 rng(5505);
  for (int list = 0; list < 4000; ++list) {
    const bool special = list % 3 == 2;
    const Vec4 d{transform_lane(rng, special), transform_lane(rng, special), transform_lane(rng, special),
                 transform_lane(rng, true)};
    std::vector<std::array<std::int32_t, 3>> planes(rng() % 40);
    for (auto& n : planes)
      for (auto& c : n) {
        switch (rng() % 12) {
          case 0: c = 0; break;
          case 1: c = std::int32_t(rng());  // past 2^24, where from_i32 drops bits
          break;
          case 2: c = rng() % 2 ? INT32_MIN : (1 << 24) + int(rng() % 3) - 1; break;
          default: c = int(rng() % 16385) - 8192; break;
        }
      }
    // A plane and its negation cancel in every product: the signs of zero sums.
    auto negated = [](std::int32_t v) { return std::int32_t(0u - std::uint32_t(v)); };
    if (planes.size() > 3) planes[1] = {negated(planes[0][0]), negated(planes[0][1]), negated(planes[0][2])};
    std::vector<std::uint32_t> got(planes.size(), 7);
    facings(d, planes, got);
    for (std::size_t i = 0; i < planes.size(); ++i) {
      ASSERT_EQ(got[i], facing_ref(d, planes[i])) << list << " " << i;
      ASSERT_EQ(facing_of(d, planes[i]), got[i]);
    }
  }
}

// The lanes use host doubles; away from round-to-nearest, or with denormals flushed, the
// results must stay the same.
TEST(ShadowVertex, TheHostRoundingModeChangesNothing) {
  std::mt19937 rng(6606);
  struct Input {
    Draw t;
    std::array<std::int16_t, 3> p;
    std::array<std::int32_t, 3> plane;
    ShadowVertex want_still, want_moved;
    std::uint32_t want_facing;
  };
  std::vector<Input> inputs;
  for (int i = 0; i < 3000; ++i) {
    Input in{shadow_draw(rng, i % 2 == 1), mesh_positions(rng, 1).back(), {int(rng() % 999) - 499, int(rng() % 999) - 499, int(rng() % 999) - 499}, {}, {}, 0};
    in.want_still = vertex_ref(in.t.matrix, in.t.offset, in.t.lower, in.t.upper, in.p, false);
    in.want_moved = vertex_ref(in.t.matrix, in.t.offset, in.t.lower, in.t.upper, in.p, true);
    in.want_facing = facing_ref(in.t.offset, in.plane);
    inputs.push_back(in);
  }
  test::in_every_host_mode([&](unsigned round, unsigned flush) {
    int wrong = 0;
    for (const Input& in : inputs) {
      const ShadowProjector projector(in.t.matrix, in.t.offset, in.t.lower, in.t.upper);
      const std::array<std::array<std::int32_t, 3>, 3> planes = {in.plane, in.plane, in.plane};
      std::array<std::uint32_t, 3> facing{};
      facings(in.t.offset, planes, facing);
      if (!(projector.project(in.p, false) == in.want_still) || !(projector.project(in.p, true) == in.want_moved) ||
          facing != std::array<std::uint32_t, 3>{in.want_facing, in.want_facing, in.want_facing})
        ++wrong;
    }
    EXPECT_EQ(wrong, 0) << std::hex << "rounding " << round << " flush " << flush;
  });
}

}  // namespace
}  // namespace tovel::shadow

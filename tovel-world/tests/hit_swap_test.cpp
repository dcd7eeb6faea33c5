// An area swaps its hit set's meshes whenever the meshes near it change, while the bodies
// registered in the set stay: the swapped set must answer every query as a set made afresh
// over the new meshes would, and following an unchanged list must not swap at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "float_bits.h"
#include "hit_fixtures.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/hit.h"

namespace tovel::hit {
namespace {

using test::bits;
using namespace testing;

// A floor square of half-width 64 at the origin of its own space, put down tilted about
// x by `tilt` radians and moved to (x, y).
HitMesh tilted_floor(float x, float y, float tilt, std::int32_t index) {
  const ps2f::Mat4 m = ps2f::Mat4::from_rotation_translation(pt(x, y, 0), {bits(tilt), 0, 0, 0});
  return place_mesh(HitMesh::make(floor_square(64, 0, 0x10), 1, 0), m, 1, index, 0);
}

// A floor of 32 x 32 squares, 64 units a side around (x, y): large enough to be indexed.
HitMesh wide_floor(float x, float y) {
  std::vector<HitTri> tris;
  for (int i = -16; i < 16; ++i)
    for (int j = -16; j < 16; ++j) {
      const float x0 = x + 64.0f * static_cast<float>(i), y0 = y + 64.0f * static_cast<float>(j);
      tris.push_back(tri({x0, y0, 5, x0 + 64, y0, 5, x0 + 64, y0 + 64, 5}, 0x10));
      tris.push_back(tri({x0, y0, 5, x0 + 64, y0 + 64, 5, x0, y0 + 64, 5}, 0x10));
    }
  return HitMesh::make(std::move(tris), 9, 0);
}

chara::HitEntry swap_body(std::int32_t id, ps2f::Vec4 at) {
  chara::HitEntry b = body(id, at, bits(20.0f), 1);
  b.body_mask = 0xFF;
  b.mesh_mask = 0x10;
  return b;
}

// The set-up an area gives its set: a wrap, a ground function and two bodies.
void set_up_area(HitSet& set) {
  set.set_wrap(bits(-2000.0f), bits(-2000.0f), bits(2000.0f), bits(2000.0f));
  set.set_ground([](std::uint32_t, std::uint32_t) { return bits(7.0f); }, 1, 0x0101);
  chara::HitEntry a = swap_body(1, pt(0, 0, 0)), b = swap_body(2, pt(30, 0, 0));
  set.add_body(a);
  set.add_body(b);
}

// Every kind of query at the points the cases' meshes cover, each answer and the contacts
// it left compared.
// A contact as a query made it. The ground function's stand-in for a floor hit sets only
// its point, normal, triangle, distance and attribute and keeps the rest of whatever hit
// came last, in a swapped set as in any other: those fields are not the query's.
void expect_same_contact(const HitRecord& a, const HitRecord& b) {
  EXPECT_EQ(a.point, b.point);
  EXPECT_EQ(a.world_normal, b.world_normal);
  EXPECT_EQ(a.tri, b.tri);
  EXPECT_EQ(a.distance, b.distance);
  EXPECT_EQ(a.attribute, b.attribute);
  if (b.tri != ~std::uint64_t{0}) {
    EXPECT_EQ(a, b);
  }
}

// Every kind of query at the points the cases' meshes cover, each answer and the contacts
// it left compared.
void expect_same_answers(HitSet& swapped, HitSet& fresh) {
  auto same_state = [&] {
    ASSERT_EQ(swapped.hit_total(), fresh.hit_total());
    ASSERT_EQ(swapped.hits().size(), fresh.hits().size());
    for (std::size_t i = 0; i < swapped.hits().size(); ++i) {
      SCOPED_TRACE(i);
      expect_same_contact(swapped.hits()[i], fresh.hits()[i]);
    }
    // A query that met nothing leaves the last hit of an earlier one.
    if (fresh.hit_total() != 0) {
      expect_same_contact(swapped.last_hit(), fresh.last_hit());
    }
  };
  const ps2f::Vec4 kPoints[] = {pt(0, 0, 0), pt(10, 20, 0), pt(500, 500, 0), pt(1500, -900, 0), pt(2100, 10, 0)};
  for (std::size_t n = 0; n < std::size(kPoints); ++n) {
    SCOPED_TRACE(n);
    const ps2f::Vec4& p = kPoints[n];
    const ps2f::Vec4 top{p.x, p.y, bits(100.0f), ps2f::kOne}, bottom{p.x, p.y, bits(-100.0f), ps2f::kOne};
    EXPECT_EQ(swapped.sweep(top, bottom, 0x10, true), fresh.sweep(top, bottom, 0x10, true));
    same_state();
    EXPECT_EQ(swapped.move_point(p, 0x20000000u), fresh.move_point(p, 0x20000000u));
    same_state();
    EXPECT_EQ(swapped.ground_attributes(), fresh.ground_attributes());
    ps2f::Vec4 pushed_a = p, pushed_b = p;
    const ps2f::Vec4 centre{p.x, p.y, bits(10.0f), ps2f::kOne};
    EXPECT_EQ(swapped.push_sphere(pushed_a, centre, bits(30.0f), 0x10, true, true),
              fresh.push_sphere(pushed_b, centre, bits(30.0f), 0x10, true, true));
    EXPECT_EQ(pushed_a, pushed_b);
    same_state();
    chara::HitEntry a = swapped.bodies()[0], b = fresh.bodies()[0];
    a.position = b.position = p;
    EXPECT_EQ(swapped.ground_at(a), fresh.ground_at(b));
    EXPECT_EQ(a, b);
  }
  ASSERT_EQ(swapped.bodies().size(), fresh.bodies().size());
  for (std::size_t i = 0; i < fresh.bodies().size(); ++i) EXPECT_EQ(swapped.bodies()[i], fresh.bodies()[i]);
}

TEST(HitSetSwap, ASwappedSetAnswersAsAFreshOne) {
  struct Case {
    const char* name;
    std::function<std::vector<HitMesh>()> before, after;
  } kCases[] = {
      // The first mesh keeps its triangles and their normal but is turned otherwise: a
      // normal turned for the old placement must not answer for the new one.
      {"the same triangles turned another way", [] { return std::vector{tilted_floor(0, 0, 0.3f, 0)}; },
       [] { return std::vector{tilted_floor(0, 0, -0.5f, 0)}; }},
      // The old mesh lay far away: its quick miss data would have the query pass the new
      // one by.
      {"a mesh moved under the queries", [] { return std::vector{tilted_floor(1500, 1500, 0, 0)}; },
       [] { return std::vector{tilted_floor(0, 0, 0, 0)}; }},
      {"more meshes than before", [] { return std::vector{tilted_floor(500, 500, 0.2f, 0)}; },
       [] { return std::vector{tilted_floor(0, 0, 0.1f, 0), wide_floor(500, 500), tilted_floor(1500, -900, -0.2f, 2)}; }},
      {"fewer meshes than before",
       [] { return std::vector{tilted_floor(0, 0, 0.1f, 0), wide_floor(500, 500), tilted_floor(1500, -900, 0, 2)}; },
       [] { return std::vector{wide_floor(0, 0)}; }},
      {"no meshes at all", [] { return std::vector{tilted_floor(0, 0, 0.3f, 0)}; },
       [] { return std::vector<HitMesh>{}; }},
  };
  struct Kind {
    const char* name;
    HitSet (*make)(std::uint8_t, std::vector<HitMesh>);
  } kKinds[] = {{"quick", &HitSet::make}, {"plain", &HitSet::make_plain}};
  for (const Kind& kind : kKinds)
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      HitSet swapped = kind.make(2, c.before());
      set_up_area(swapped);
      // The old meshes answered first, so the set remembers what they gave.
      HitSet warm = kind.make(2, c.before());
      set_up_area(warm);
      expect_same_answers(swapped, warm);
      swapped.set_meshes(c.after());
      HitSet fresh = kind.make(2, c.after());
      set_up_area(fresh);
      EXPECT_EQ(swapped.mesh_swaps(), 1u);
      EXPECT_EQ(swapped.meshes().size(), fresh.meshes().size());
      for (std::size_t i = 0; i < fresh.meshes().size(); ++i)
        EXPECT_EQ(swapped.meshes()[i].grid == nullptr, fresh.meshes()[i].grid == nullptr)
            << "a plain set keeps no index, a quick one its meshes' own";
      expect_same_answers(swapped, fresh);
    }
}

TEST(HitSetSwap, FollowingSwapsOnlyWhenTheListDiffers) {
  const std::vector<HitMesh> kept{tilted_floor(0, 0, 0.3f, 0), tilted_floor(200, 0, 0, 1)};
  struct Case {
    const char* name;
    std::function<void(std::vector<HitMesh>&)> change;
    bool swaps;
  } kCases[] = {
      {"an equal copy", [](std::vector<HitMesh>&) {}, false},
      {"a mesh placed elsewhere", [](std::vector<HitMesh>& l) { l[1] = tilted_floor(300, 0, 0, 1); }, true},
      {"the same placement under another key", [](std::vector<HitMesh>& l) { l[1].key += 1; }, true},
      {"the same triangles list copied",
       [](std::vector<HitMesh>& l) { l[0].tris = std::make_shared<std::vector<HitTri>>(*l[0].tris); }, true},
      {"one mesh fewer", [](std::vector<HitMesh>& l) { l.pop_back(); }, true},
      {"the two in the other order", [](std::vector<HitMesh>& l) { std::swap(l[0], l[1]); }, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HitSet set = HitSet::make(0, kept);
    chara::HitEntry b = swap_body(4, pt(0, 0, 0));
    set.add_body(b);
    ASSERT_TRUE(set.sweep(pt(200, 10, 50), pt(200, 10, -50), 0x10, true).hit);
    const HitRecord last = set.last_hit();
    std::vector<HitMesh> list = kept;
    c.change(list);
    EXPECT_EQ(set.follow_meshes(list), c.swaps);
    EXPECT_EQ(set.last_hit(), last) << "what the latest query left stays";
    EXPECT_EQ(set.mesh_swaps(), c.swaps ? 1u : 0u);
    ASSERT_EQ(set.meshes().size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(set.meshes()[i].tris, list[i].tris);
      EXPECT_EQ(set.meshes()[i].placement, list[i].placement);
      EXPECT_EQ(set.meshes()[i].key, list[i].key);
    }
    EXPECT_EQ(set.bodies().size(), 1u) << "the registered body stays";
    EXPECT_FALSE(set.follow_meshes(list)) << "followed once, the same list is the set's own";
  }
}

}  // namespace
}  // namespace tovel::hit

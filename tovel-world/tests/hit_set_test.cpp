/*
 * Builds small hit sets out of a few triangles and asks them segment, ground-height, sphere and
 * body queries, mostly with numbers that can be checked by hand. A query returns its answer and
 * also leaves its contacts in the set, where hits, hit_total, last_hit and ground_attributes find
 * them, so these are read right after the query they belong to. Bodies go in through add_body, and
 * ground_at then works on the caller's entry while testing it against the listed ones. The last
 * tests compare a placed mesh with triangles placed by hand and run the BattleProbe questions.
 */
#include <bit>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "float_bits.h"
#include "hit_fixtures.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/hit.h"

namespace tovel::hit {
namespace {

using test::bits;
using test::real;

using namespace testing;

// The floor faces +z. A segment from z = 8 to -8 meets it after 8 units, and one that starts on
// the plane and goes down meets it at distance 0. Lying in the plane, having no length or coming
// from below gives no hit.
TEST(HitSet, ASegmentHitsOnlyFromTheFrontSide) {
  struct Case {
    const char* name;
    ps2f::Vec4 from, to;
    bool hit;
    float z, distance;
  };
  const Case kCases[] = {
      {"from above to below", pt(1, 2, 8), pt(1, 2, -8), true, 0, 8},
      {"starting on the plane", pt(1, 2, 0), pt(1, 2, -16), true, 0, 0},
      {"from behind to the front", pt(1, 2, -8), pt(1, 2, 8), false, 0, 0},
      {"parallel in the plane", pt(1, 2, 0), pt(5, 2, 0), false, 0, 0},
      {"of zero length on the plane", pt(1, 2, 0), pt(1, 2, 0), false, 0, 0},
      {"beside the triangle", pt(200, 2, 10), pt(200, 2, -10), false, 0, 0},
      {"ending above it", pt(1, 2, 8), pt(1, 2, 1), false, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HitSet set = set_of(floor_square(64, 0, 0x10));
    const chara::SweepHit hit = set.sweep(c.from, c.to, 0x10, true);
    EXPECT_EQ(hit.hit, c.hit);
    if (!c.hit) continue;
    EXPECT_EQ(hit.point.z, bits(c.z));
    EXPECT_EQ(hit.distance, bits(c.distance));
    // The triangle was given 0x10; the 0x20000000 on top marks it as a floor, as 0x40000000 marks
    // the wall in the mesh mask test, and a query's mask can ask for these bits too.
    EXPECT_EQ(hit.attribute, 0x20000010u);
    EXPECT_EQ(set.last_hit().distance, bits(c.distance));
    EXPECT_EQ(set.last_hit().kind, 0u);
  }
}

TEST(HitSet, TheMaskMatchesAllOrAnyOfItsBits) {
  struct Case {
    std::uint32_t mask;
    bool all, hit;
  };
  // The floor's attribute is 0x20000010. Mask 0x30 shares 0x10 with it but not 0x20, so asking for
  // all bits misses and asking for any of them hits; 0x40000000 shares nothing.
  for (const Case& c : {Case{0x30, true, false}, Case{0x30, false, true}, Case{0x10, true, true}, Case{0x20000010, true, true},
                        Case{0x40000000, false, false}}) {
    SCOPED_TRACE(c.mask);
    HitSet set = set_of(floor_square(64, 0, 0x10));
    EXPECT_EQ(set.sweep(pt(0, 1, 8), pt(0, 1, -8), c.mask, c.all).hit, c.hit);
  }
}

TEST(HitSet, TheGroundQueryReaches105UpAnd1000Down) {
  struct Case {
    const char* name;
    float point_z;
    std::uint32_t mode;
    bool function;
    float expected;
  };
  const Case kCases[] = {
      {"a floor 105 above the point", -105.0f, 0, false, 0.0f},
      {"a floor just under 1000 below", 999.0f, 0, false, 0.0f},
      {"a floor more than 1000 below keeps z", 1000.5f, 0, false, 1000.5f},
      {"the ground function answers in mode 1", 1000.5f, 1, true, 12.0f},
      {"mode 1 without a function gives 0.0", 1000.5f, 1, false, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HitSet set = set_of(floor_square(64, 0));
    if (c.function) set.set_ground([](std::uint32_t, std::uint32_t) { return bits(12.0f); }, c.mode, 0x100);
    else set.set_ground(nullptr, c.mode, 0x100);
    // In mode 0 the floor at z = 0 answers while it is in reach; from 1000.5 it is not, and the
    // point's own z comes back. Mode 1 gives that same point 12.0 from the function, or 0.0 when
    // there is none.
    EXPECT_NEAR(real(set.move_point(pt(1, 1, c.point_z), 0x20000000u)), c.expected, 1e-3);
  }
}

TEST(HitSet, TheGroundFunctionStandsInForAFloorHit) {
  HitSet set = set_of({});
  set.set_ground(nullptr, 1, 0x4000);
  EXPECT_EQ(set.move_point(pt(3, 4, 50), 1), 0u);
  EXPECT_EQ(set.last_hit().world_normal, (ps2f::Vec4{0, 0, ps2f::kOne, ps2f::kOne}));
  EXPECT_EQ(set.last_hit().point, pt(3, 4, 0));
  EXPECT_EQ(set.last_hit().tri, ~std::uint64_t{0});
  EXPECT_EQ(set.last_hit().attribute, 0x20004F0Fu);
  EXPECT_EQ(set.hit_total(), 1u);
  ASSERT_EQ(set.hits().size(), 1u);
  // A negative height is the point's own; a suppressed function is not asked.
  set.set_ground([](std::uint32_t, std::uint32_t) { return bits(-5.0f); }, 1, 0);
  EXPECT_EQ(set.move_point(pt(3, 4, 50), 1), bits(50.0f));
  set.set_ground([](std::uint32_t, std::uint32_t) { return bits(7.0f); }, 1, 0);
  set.set_suppress(true);
  // While suppressed, move_point gives back the point's own z of 50, whereas ground_function_at
  // reports 0.
  EXPECT_EQ(set.move_point(pt(3, 4, 50), 1), bits(50.0f));
  EXPECT_EQ(set.ground_function_at(pt(3, 4, 50)), 0u);
  set.set_suppress(false);
  EXPECT_EQ(set.ground_function_at(pt(3, 4, 50)), bits(7.0f));
}

TEST(HitSet, FortyHitsKeepThirtyTwoAndTheNearestOfThose) {
  // Heights 1 to 31, then 40 (the nearest, overwritten later), then 33 to 39.
  std::vector<HitTri> tris;
  // By this formula i = 0 to 34 give heights 1 to 35, i = 35 gives 40, and i = 36 to 39 give 36 to
  // 39, so the last triangle lies at 39.
  for (int i = 0; i < 40; ++i) {
    const float z = i == 35 ? 40.0f : static_cast<float>(i < 35 ? i + 1 : i);
    tris.push_back(tri({-10, -10, z, 10, -10, z, 0, 10, z}));
  }
  HitSet set = set_of(std::move(tris));
  // The first 31 slots keep heights 1 to 31; from the 32nd hit on, a new one lands in the last
  // slot, which ends with 39. Height 40 was nearer to the start at 50 but has been written over,
  // so 39 is the answer, while hit_total still counts 40.
  const chara::SweepHit hit = set.sweep(pt(0, 0, 50), pt(0, 0, -10), 0x20000000u, true);
  ASSERT_TRUE(hit.hit);
  EXPECT_EQ(set.hit_total(), 40u);
  EXPECT_EQ(set.hits().size(), kHitCapacity);
  EXPECT_NEAR(real(hit.point.z), 39.0f, 1e-3);
  EXPECT_NEAR(real(set.hits()[31].point.z), 39.0f, 1e-3);
}

TEST(HitSet, ASphereOnTwoCoplanarTrianglesIsPushedOnce) {
  HitSet set = set_of(floor_square(64, 0));
  // On the shared diagonal, so both triangles touch it.
  ps2f::Vec4 moved{};
  // The centre is 6 above the floor and the radius is 10, so either triangle alone asks for 10 - 6
  // = 4. Two contacts are counted, yet the push must stay 4 and not become 8.
  ASSERT_TRUE(set.push_sphere(moved, pt(5, 5, 6), bits(10.0f), 0x20000000u, true, true));
  EXPECT_EQ(set.hit_total(), 2u);
  EXPECT_EQ(moved, pt(0, 0, 4));
  // Without vertical pushes nothing is left of a floor's push.
  moved = {};
  ASSERT_TRUE(set.push_sphere(moved, pt(5, 5, 6), bits(10.0f), 0x20000000u, true, false));
  EXPECT_EQ(moved, pt(0, 0, 0));
}

// Kind 1 is a face, 2 an edge and 3 a vertex, with edges and vertices numbered from 1. For (5, -3,
// 4) the nearest point is (5, 0, 0) on the first edge, sqrt(9 + 16) = 5 away and within the radius
// of 6. The point (2, 2, -3) is just 3 away but lies behind the plane, so it does not touch.
TEST(HitSet, ASphereTouchesAFaceAnEdgeOrAVertex) {
  struct Case {
    const char* name;
    ps2f::Vec4 centre;
    bool touched;
    std::uint32_t kind, feature;
    float distance;
  };
  // One triangle in the plane z = 0 with its right angle at the origin.
  const Case kCases[] = {
      {"over the face", pt(2, 2, 3), true, 1, 0, 3},
      {"beside the first edge", pt(5, -3, 4), true, 2, 1, 5},
      {"beside the third edge", pt(-3, 5, 4), true, 2, 3, 5},
      {"beyond the first vertex", pt(-3, -4, 0), true, 3, 1, 5},
      {"out of reach", pt(-30, -40, 0), false, 0, 0, 0},
      {"behind the plane", pt(2, 2, -3), false, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HitSet set = set_of({tri({0, 0, 0, 16, 0, 0, 0, 16, 0})});
    ps2f::Vec4 moved{};
    ASSERT_EQ(set.push_sphere(moved, c.centre, bits(6.0f), 0x20000000u, true, true), c.touched);
    if (!c.touched) continue;
    EXPECT_EQ(set.last_hit().kind, c.kind);
    EXPECT_EQ(set.last_hit().feature, c.feature);
    EXPECT_EQ(set.last_hit().distance, bits(c.distance));
  }
}

// The wide body mask meets the class bits 1, 2 and 4 used here, and the default mesh mask of 0
// keeps the floor from adding a push of its own.
chara::HitEntry mover(std::int32_t id, ps2f::Vec4 at, float radius, std::uint32_t class_bits,
                      std::uint32_t mesh_mask = 0) {
  chara::HitEntry b = body(id, at, bits(radius), class_bits);
  b.body_mask = 0xFF;
  b.mesh_mask = mesh_mask;
  return b;
}

TEST(HitSet, BodiesPushEachOtherAlongTheGround) {
  HitSet set = set_of(floor_square(64, 0));
  chara::HitEntry a = mover(1, pt(0, 0, 0), 10, 1), b = mover(2, pt(15, 0, 10), 10, 2);
  set.add_body(a);
  set.add_body(b);
  EXPECT_EQ(set.bodies().size(), 2u);
  // The centres are 15 apart in x and 10 in z, about 18.03 in all, against radii that add up to
  // 20, so the two overlap by nearly 2. The push on a points toward -x and its z part is dropped;
  // class bits 2 are those of b.
  EXPECT_EQ(set.ground_at(a), 1u);
  EXPECT_EQ(set.body_class_bits(), 2u);
  EXPECT_EQ(a.push.z, 0u);
  EXPECT_TRUE(ps2f::lt(a.push.x, 0));
  EXPECT_EQ(set.ground_at(b), 1u);
  EXPECT_TRUE(ps2f::lt(0, b.push.x));
  // An unregistered body is not pushed by the others; a body is never pushed by itself.
  chara::HitEntry c = mover(3, pt(0, 0, 0), 10, 4);
  // c stands where a does, with a mask that would meet it, and still gets nothing because it was
  // not added to the set.
  EXPECT_EQ(set.ground_at(c), 0u);
  EXPECT_EQ(c.push, ps2f::Vec4{});
  set.remove_body(b);
  EXPECT_EQ(b.registered, 0);
  EXPECT_EQ(set.ground_at(a), 0u);
}

TEST(HitSet, TheMeshesPushABodyOnlyThroughItsMeshMask) {
  struct Case {
    const char* name;
    std::uint32_t mesh_mask;
    std::uint32_t expected;
  };
  const Case kCases[] = {
      {"a wall mask pushes it out of the wall", 0x40000000u, 2},
      {"mask 0 never tests the meshes", 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A wall in the plane x = 0 facing +x, with attribute bits the ground summary reads.
    HitSet set = set_of({tri({0, -64, -64, 0, 64, -64, 0, 0, 64}, 0x30)});
    chara::HitEntry b = mover(1, pt(4, 0, 0), 10, 1, c.mesh_mask);
    b.centre_height = bits(5.0f);
    // The body was not added to the set, and the mesh push does not need that. Its centre is 4 in
    // front of the wall and its radius is 10, hence 6 along +x. The result is 2 here, where a push
    // by a body gave 1.
    EXPECT_EQ(set.ground_at(b), c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(b.push, ps2f::Vec4{});
      continue;
    }
    EXPECT_EQ(b.push, pt(6, 0, 0));
    EXPECT_EQ(b.result_attributes, 0x40000030u);
  }
}

TEST(HitSet, WrappingQueriesAPointOneWidthOver) {
  HitSet set = set_of({tri({0, 0, 0, 16, 0, 0, 0, 16, 0})});
  // x = 1000.5 is far from the triangle, so without a wrap the point's z comes back. With a width
  // of 1000 the query also covers x = 0.5, where the floor at 0 answers.
  EXPECT_EQ(set.move_point(pt(1000.5f, 1, 5), 0x20000000u), bits(5.0f));
  set.set_wrap(0, 0, bits(1000.0f), bits(1000.0f));
  EXPECT_NEAR(real(set.move_point(pt(1000.5f, 1, 5), 0x20000000u)), 0.0f, 1e-3);
  const HitSet::WrappedPoint w = set.wrap_point(pt(-1, 1001, 5));
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(w.point, pt(999, 1, 5));
  // A point exactly on the upper edge counts as inside and stays at 1000 instead of becoming 0.
  EXPECT_FALSE(set.wrap_point(pt(1000, 0, 5)).changed);
}

TEST(HitSet, TheScrollOffsetWrapsInTheRectangle) {
  HitSet set = set_of({});
  EXPECT_EQ(set.shift(bits(30.0f), bits(-20.0f)), bits(-20.0f));
  set.set_wrap(0, 0, bits(100.0f), bits(100.0f));
  // shift adds to the offset held so far and returns its y part. x goes to 30 + 80 = 110 and wraps
  // to 10; y goes to -20 + 10 = -10 and wraps to 90.
  EXPECT_EQ(set.shift(bits(80.0f), bits(10.0f)), bits(90.0f));
  EXPECT_EQ(set.scroll_x(), bits(10.0f));
}

TEST(HitSet, RegisteringTestsAndSetsTheFlag) {
  HitSet set = set_of({});
  // The copy is taken before add_body sets the flag, so it shares a's id but keeps registered at
  // 0, which is what makes its removal below do nothing.
  chara::HitEntry a = mover(5, pt(0, 0, 0), 1, 1), same = a;
  set.add_body(a);
  EXPECT_EQ(a.registered, 1);
  set.add_body(a);
  EXPECT_EQ(set.bodies().size(), 1u);
  EXPECT_EQ(set.bodies()[0].registered, 1);
  set.remove_body(same);  // not registered: nothing leaves
  EXPECT_EQ(set.bodies().size(), 1u);
  set.remove_body(a);
  EXPECT_TRUE(set.bodies().empty());
}

TEST(HitSet, TheGroundAttributesSkipMarkedAndFarHits) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, std::int32_t>> floors;  // height, attribute
    float from;
    std::uint32_t expected;
  };
  // With a floor that qualifies, the high half of each low byte comes from the nearest such floor
  // and the low half is joined over the hits: 0x101010 and 0x020202 give 0x121212. Bit 18 costs
  // 0x140010 its high halves, but its 4 still joins 0x202020 to make 0x242020.
  const Case kCases[] = {
      {"the nearest floor's bits", {{10, 0x101010}, {5, 0x020202}}, 20, 0x20121212u},
      {"bit 18 passes the nearest by", {{10, 0x140010}, {5, 0x202020}}, 20, 0x20242020u},
      {"0xE000E0 passes it by", {{10, 0xE000E0}, {5, 0x202020}}, 20, 0x20202020u},
      {"a floor 9000 away counts", {{-9000, 0x101010}}, 0, 0x20101010u},
      // Nothing qualifies within 10000.0: the last hit's x (1.5, 0x3FC00000) stands in.
      {"a floor 10500 away falls back", {{-10500, 0x101010}}, 0, 0x20C00000u},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<HitTri> tris;
    for (const auto& [z, attribute] : c.floors) tris.push_back(tri({-10, -10, z, 10, -10, z, 0, 10, z}, attribute));
    HitSet set = set_of(std::move(tris));
    // ground_attributes works on the contacts of the latest query, so the sweep has to come first
    // and must reach past the farthest floor at -10500.
    ASSERT_TRUE(set.sweep(pt(1.5f, 0, c.from), pt(1.5f, 0, -20000), 0x20000000u, true).hit);
    EXPECT_EQ(set.ground_attributes(), c.expected);
  }
  HitRecord last;
  last.point.x = 0x12345678u;
  // The fallback keeps the high half of the three low bytes: 0x12345678 & 0x00F0F0F0 = 0x00305070.
  EXPECT_EQ(ground_attribute_fallback(last), 0x00305070u);
}

TEST(HitSet, APlacedMeshAnswersAsTheSameTrianglesPlacedByHand) {
  const std::vector<Tri> local{{-50, -50, 0, 50, -50, 0, 50, 50, 0}, {-50, -50, 0, 50, 50, 0, -50, 50, 0},
                               {0, -50, -50, 0, 50, -50, 0, 0, 50}};
  const ps2f::Mat4 m = ps2f::Mat4::from_rotation_translation(pt(300, -200, 40), {0, 0, bits(0.7f), 0});
  std::vector<HitTri> mine, by_hand;
  for (const Tri& t : local) {
    mine.push_back(tri(t));
    Tri w{};
    for (std::size_t k = 0; k < 3; ++k) {
      const ps2f::Vec4 p = ps2f::Mat4::apply(m, pt(t[3 * k], t[3 * k + 1], t[3 * k + 2]));
      w[3 * k] = real(p.x);
      w[3 * k + 1] = real(p.y);
      w[3 * k + 2] = real(p.z);
    }
    by_hand.push_back(tri(w));
  }
  std::vector<HitMesh> placed;
  placed.push_back(place_mesh(HitMesh::make(std::move(mine), 1, 0), m, 1, 2, 0));
  HitSet a = HitSet::make(0, std::move(placed));
  HitSet b = set_of(std::move(by_hand));
  // The two sets reach the same geometry by different arithmetic, so results are compared within
  // 0.01 and not bit for bit.
  auto near = [](std::uint32_t x, std::uint32_t y) { return std::fabs(real(x) - real(y)) < 0.01f; };
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-45.0f, 45.0f);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    const ps2f::Vec4 local_point = pt(spread(random), spread(random), 20);
    const ps2f::Vec4 p = ps2f::Mat4::apply(m, local_point);
    EXPECT_TRUE(near(a.move_point(p, 0x20000000u), b.move_point(p, 0x20000000u)));
    const chara::SweepHit ha = a.sweep(p, {p.x, p.y, bits(-100.0f), ps2f::kOne}, 0, false);
    const chara::SweepHit hb = b.sweep(p, {p.x, p.y, bits(-100.0f), ps2f::kOne}, 0, false);
    ASSERT_EQ(ha.hit, hb.hit);
    EXPECT_TRUE(near(ha.point.x, hb.point.x) && near(ha.point.y, hb.point.y) && near(ha.point.z, hb.point.z));
    EXPECT_TRUE(near(ha.distance, hb.distance));
    ps2f::Vec4 pa{}, pb{};
    // The centre lies 10 above the floor with a radius of 25. An x near 0 also brings the sphere
    // to the upright triangle, so contacts with both can add up.
    const ps2f::Vec4 c = ps2f::Mat4::apply(m, pt(spread(random), spread(random), 10));
    ASSERT_EQ(a.push_sphere(pa, c, bits(25.0f), 0, false, true), b.push_sphere(pb, c, bits(25.0f), 0, false, true));
    EXPECT_TRUE(near(pa.x, pb.x) && near(pa.y, pb.y) && near(pa.z, pb.z));
    EXPECT_EQ(a.hit_total(), b.hit_total());
    EXPECT_EQ(a.last_hit().kind, b.last_hit().kind);
  }
}

TEST(HitSet, TheBattleProbeAsksItsThreeQuestions) {
  for (std::uint8_t volume : {0, 2}) {
    SCOPED_TRACE(volume);
    std::vector<HitMesh> meshes;
    meshes.push_back(HitMesh::make(floor_square(64, 0, volume == 0 ? 1 : 4), 1, 0));
    HitSet set = HitSet::make(volume, std::move(meshes));
    set.set_ground([](std::uint32_t, std::uint32_t) { return bits(3.0f); }, 0, 0);
    EXPECT_EQ(BattleProbe::segment(set, pt(0, 1, 5), pt(0, 1, -5)).hit, volume != 0);
    EXPECT_EQ(BattleProbe::ground(set, pt(0, 1, 5)), bits(3.0f));
    // A push of 20 off a floor 5 below the point means a reach of 25. It is the same for both
    // volumes, while the segment question passes the attribute 1 floor of volume 0 by.
    EXPECT_EQ(BattleProbe::push(set, pt(0, 1, 5)), pt(0, 0, 20));
  }
}

}  // namespace
}  // namespace tovel::hit

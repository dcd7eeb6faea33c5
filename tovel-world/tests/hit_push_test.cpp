/*
 * Hands made-up bodies to the push arithmetic and compares the resulting pushes as float bit
 * patterns. The first test calls push_from_bodies directly on a list; the second goes through a
 * HitSet, whose ground_at tests the caller's entry against the bodies listed earlier with add_body
 * and writes the push back into that entry.
 */
#include <gtest/gtest.h>

#include "float_bits.h"
#include "hit_fixtures.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/hit.h"

namespace tovel::hit {
namespace {

using test::bits;

using namespace testing;

TEST(BodyPush, SumsThePushesOfTheBodiesThatTouch) {
  // An offset whose square has a zero exponent: the unit vector takes the factor
  // 0x7FFFFFFF and comes out huge.
  const std::uint32_t kTiny = bits(1e-20f);
  struct Case {
    const char* name;
    std::vector<chara::HitEntry> bodies;
    std::uint32_t radius;
    std::uint32_t pushed;
    ps2f::Vec4 push;
    std::uint32_t masks;
  };
  const Case kCases[] = {
      {"exactly touching pushes by zero", {body(2, pt(30, 0, 0), bits(10), 1)}, bits(20), 1, {}, 1},
      {"an overlap of -0.0 pushes too", {body(2, pt(0, 0, 0), 0x80000000u, 1)}, 0x80000000u, 1, {}, 1},
      {"a body at the point pushes by nothing", {body(2, pt(0, 0, 0), bits(10), 1)}, bits(20), 1, {}, 1},
      {"a body a hair away pushes by the huge factor",
       {body(2, {kTiny, 0, 0, ps2f::kOne}, bits(10), 1)},
       bits(20),
       1,
       {ps2f::mul(ps2f::mul(ps2f::neg(kTiny), 0x7FFFFFFFu), bits(30)), 0, 0, 0},
       1},
      {"the owner's own bodies never push", {body(7, pt(1, 0, 0), bits(10), 1)}, bits(20), 0, {}, 0x55},
      {"a body outside the mask never pushes", {body(2, pt(1, 0, 0), bits(10), 8)}, bits(20), 0, {}, 0x55},
      {"a body out of reach keeps the masks", {body(2, pt(40, 0, 0), bits(10), 1)}, bits(20), 0, {}, 0x55},
      {"a body above pushes down", {body(2, pt(0, 0, 16), bits(8), 2)}, bits(16), 1, {0, 0, bits(-8), 0}, 2},
      {"two bodies add up and their masks join",
       {body(2, pt(16, 0, 0), bits(8), 1), body(3, pt(-16, 0, 0), bits(16), 2)},
       bits(16),
       1,
       {bits(8), 0, 0, 0},
       3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BodyPush out;
    // No case expects this value from a touch, so where nothing pushes it shows that masks was
    // left alone.
    out.masks = 0x55;
    // Mask 3 admits classes 1 and 2, and 7 is the owner's id. In the last case the overlaps are 16
    // + 8 - 16 = 8 toward -x and 16 + 16 - 16 = 16 toward +x, which leaves 8, and the masks join
    // to 1 | 2 = 3.
    push_from_bodies(out, 0, pt(0, 0, 0), c.radius, 3, c.bodies, 7);
    EXPECT_EQ(out.pushed, c.pushed);
    EXPECT_EQ(out.masks, c.masks);
    if (c.pushed) {
      EXPECT_EQ(out.push, c.push);
    }
  }
}

TEST(BodyPush, TheGroundQueryKeepsOnlyTheHorizontalPart) {
  HitSet set = HitSet::make(0, {});
  chara::HitEntry above = body(2, pt(0, 0, 16), bits(8), 2);
  chara::HitEntry me = body(1, pt(0, 0, 0), bits(16), 1);
  me.body_mask = 2;
  me.mesh_mask = 0;
  set.add_body(above);
  set.add_body(me);
  // The radii overlap by 16 + 8 - 16 = 8 straight along z, so the contact still counts and its
  // class is recorded, but nothing is left of the push once z is dropped.
  EXPECT_EQ(set.ground_at(me), 1u);
  EXPECT_EQ(me.push, ps2f::Vec4{});
  EXPECT_EQ(set.body_class_bits(), 2u);
  // The listed copy takes the body as it was given.
  me.position = pt(0, 4, 0);
  set.ground_at(me);
  EXPECT_EQ(set.bodies()[1].position, pt(0, 4, 0));
}

}  // namespace
}  // namespace tovel::hit

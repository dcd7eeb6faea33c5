/*
 * Pins down the camera, angle and wrap-around maths of the map code with numbers worked out by
 * hand. Coordinates and results travel as the bit patterns of floats, so the tests turn plain
 * floats into bits on the way in, then either compare bits exactly or turn them back to allow a
 * small tolerance. The wrap tests also run the battle code's counterpart on the same cases, so a
 * change to the rounding or the edge rule on one side has to be matched on the other.
 */
#include "tovel/world/map/geometry.h"

#include <bit>
#include <vector>

#include <gtest/gtest.h>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::map {
namespace {

constexpr std::uint32_t fbits(float v) { return std::bit_cast<std::uint32_t>(v); }
float value(std::uint32_t v) { return std::bit_cast<float>(v); }

TEST(CameraGeometry, AnOrbitAtYawZeroSitsBehindAlongY) {
  const ps2f::Vec4 base{fbits(10.0f), fbits(20.0f), fbits(30.0f), ps2f::kOne};
  // With pitch and yaw both 0, the whole distance of 100 goes onto the base's y: 20 + 100 = 120.
  // The height and w must come through bit for bit.
  const ps2f::Vec4 eye = orbit_offset(base, 0, 0, fbits(100.0f));
  EXPECT_NEAR(value(eye.x), 10.0f, 1e-3f);
  // The console's cosine of -pi is a hair short of -1.
  EXPECT_NEAR(value(eye.y), 120.0f, 1e-4f);
  EXPECT_EQ(eye.z, fbits(30.0f));
  EXPECT_EQ(eye.w, ps2f::kOne);
}

TEST(CameraGeometry, AnOrbitsPitchRaisesTheEye) {
  const ps2f::Vec4 eye = orbit_offset({}, fbits(1.5707964f), 0, fbits(100.0f));
  EXPECT_NEAR(value(eye.z), 100.0f, 1e-3f);
  EXPECT_NEAR(value(eye.y), 0.0f, 1e-3f);
}

TEST(CameraGeometry, TheLookAtTakesItsReferenceUpByTheDirection) {
  struct Case {
    const char* name;
    ps2f::Vec4 eye;
    ps2f::Vec4 target;
    float side_y;
  } kCases[] = {
      // Looking along +x with (0, 0, -1) up: side = normalise(up x f) = (0, -1, 0).
      {"along x", {0, 0, 0, ps2f::kOne}, {fbits(1.0f), 0, 0, ps2f::kOne}, -1.0f},
      // Straight down takes (1, 0, 0): side = (1, 0, 0) x (0, 0, -1) = (0, 1, 0).
      {"straight down", {0, 0, fbits(5.0f), ps2f::kOne}, {0, 0, 0, ps2f::kOne}, 1.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ps2f::Mat4 m = look_at_matrix(c.eye, c.target);
    // The side vector lies down the first column, so its y is the x of row 1. Its sign shows which
    // reference up was taken.
    EXPECT_NEAR(value(m[1].x), c.side_y, 1e-5f);
    EXPECT_EQ(m[0].w, 0u);
    EXPECT_EQ(m[3].w, ps2f::kOne);
  }
}

TEST(CameraGeometry, TheEyeMovesTheLastRow) {
  const ps2f::Vec4 eye{0, 0, fbits(5.0f), ps2f::kOne};
  const ps2f::Mat4 m = look_at_matrix(eye, {0, 0, 0, ps2f::kOne});
  // fwd = (0, 0, -1), so -(fwd . eye) = 5.
  EXPECT_NEAR(value(m[3].z), 5.0f, 1e-5f);
}

TEST(WorldAngles, TurnBetweenRadiansAndSixteenBitUnits) {
  EXPECT_EQ(chara::world_radians_to_angle(0), 0);
  EXPECT_EQ(chara::world_radians_to_angle(chara::kPi), -32768);  // 32768 comes round the circle
  // The half turn comes back with its sign bit set, so a round trip of pi ends at minus pi.
  EXPECT_EQ(chara::world_angle_to_radians(-32768), chara::kPi | 0x80000000u);
  EXPECT_EQ(chara::world_angle_to_radians(16384), ps2f::div(ps2f::mul(fbits(16384.0f), chara::kPi), fbits(32768.0f)));
}

ps2f::Vec4 at(float x, float y, float z) { return {fbits(x), fbits(y), fbits(z), ps2f::kOne}; }

TEST(WrapGeometry, TheNearestImageIsOneCorrectionAway) {
  // A box is its low x and y, then its high x and y. This one is 48000 wide, so half a width is
  // 24000; the dungeon's half is 30000.
  const Box field{fbits(-24000.0f), fbits(-24000.0f), fbits(24000.0f), fbits(24000.0f)};
  const Box dungeon{0, 0, fbits(60000.0f), fbits(60000.0f)};
  struct Case {
    const char* name;
    Box box;
    ps2f::Vec4 pos, ref;
    float x, y, z;
  };
  // The x and y expected are offsets from ref, moved by at most one width: 120000 - 48000 = 72000,
  // still outside the box. In the dungeon 50001 - 20000 = 30001 is just past half, giving 30001 -
  // 60000 = -29999.
  const Case kCases[] = {
      {"2.5 widths to the right stay 1.5 out", field, at(120000, 0, 5), at(0, 0, 0), 72000, 0, 5},
      {"z is the point's own height", field, at(10, 20, 77), at(0, 0, 10), 10, 20, 77},
      {"exactly half a width is not corrected", field, at(24000, -24000, 0), at(0, 0, 0), 24000, -24000, 0},
      {"just past half a width comes round", field, at(24001, -24001, 0), at(0, 0, 0), -23999, 23999, 0},
      {"a box off the origin wraps about its centre", dungeon, at(50001, 100, 0), at(20000, 100, 0), -29999, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ps2f::Vec4 expected = at(c.x, c.y, c.z);
    EXPECT_EQ(wrap_into_box(c.pos, c.ref, c.box), expected);
    // The battle side's offset takes the same steps, bit for bit.
    EXPECT_EQ(battle::wrap_offset(c.box, c.ref, c.pos).offset, expected);
  }
}

TEST(WrapGeometry, APlacedOffsetIsCorrectedOnlyAcrossTheSeam) {
  const Box field{fbits(-24000.0f), fbits(-24000.0f), fbits(24000.0f), fbits(24000.0f)};
  struct Case {
    const char* name;
    ps2f::Vec4 offset, base;
    float x, y, z;
  };
  // The result is base plus offset, with z taken from the offset alone. Reaching right from -100
  // gives 29900, less 48000 is -18100. Reaching left from the same side stays at -30100, although
  // that is outside the box, because no seam lies between.
  const Case kCases[] = {
      {"left of centre, reaching right past half", at(30000, 0, 9), at(-100, 0, 50), -18100, 0, 9},
      {"right of centre, reaching left past half", at(-30000, 0, 9), at(100, 0, 50), 18100, 0, 9},
      {"left of centre, reaching left", at(-30000, 0, 9), at(-100, 0, 50), -30100, 0, 9},
      {"the centre counts as the right side", at(0, -30000, 9), at(0, 0, 50), 0, 18000, 9},
      {"within half a width", at(24000, 0, 9), at(-100, 0, 50), 23900, 0, 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ps2f::Vec4 expected = at(c.x, c.y, c.z);
    EXPECT_EQ(wrap_place_offset(c.offset, c.base, field), expected);
    EXPECT_EQ(battle::wrap_into(field, c.base, c.offset).offset, expected);
  }
}

TEST(CameraGeometry, TheEyeWalkSamplesFromTheTargetOut) {
  struct Case {
    const char* name;
    ps2f::Vec4 eye;
    std::uint16_t yaw;
    float ground;
    std::size_t samples;
    float first_y;  // the first sample's distance along -y
    ps2f::Vec4 expected;
  };
  const ps2f::Vec4 far_eye = at(0, -1000, 0), near_eye = at(0, -200, 100);
  // Steps of 300 pass the far eye's 1000 at the fourth sample (1200), and steps of 75 pass the
  // near eye's 200 at the third (225). At 45 degrees the step is 300 / cos 45 = 424.26. On the
  // rise the eye stops at the first sample, 50 above the ground's 10.
  const Case kCases[] = {
      {"flat ground far below keeps the eye", far_eye, 0, -1000, 4, 300, far_eye},
      {"an eye nearer than a span samples in quarter spans", near_eye, 0, -1000, 3, 75, near_eye},
      {"a rise ends the walk at its first sample", far_eye, 0, 10, 1, 300, at(0, -300, 60)},
      {"a diagonal yaw steps one half cell on the nearer axis", far_eye, 8192, -1000, 3, 424.26f, far_eye},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ps2f::Vec4> asked;
    // Keeping the points asked about makes the number and place of the samples visible, which the
    // returned eye alone would not show.
    const GroundQuery ground = [&](const ps2f::Vec4& p) {
      asked.push_back(p);
      return fbits(c.ground);
    };
    const ps2f::Vec4 eye = clear_eye_over_ground(0, at(0, 0, 0), c.eye, {c.yaw, 0}, ground);
    EXPECT_EQ(asked.size(), c.samples);
    ASSERT_FALSE(asked.empty());
    EXPECT_NEAR(-value(asked[0].y), c.first_y, 0.01f);
    EXPECT_NEAR(value(eye.x), value(c.expected.x), 0.01f);
    EXPECT_NEAR(value(eye.y), value(c.expected.y), 0.01f);
    EXPECT_EQ(eye.z, c.expected.z);
  }
}

TEST(CameraGeometry, AnUnsignedCountBecomesAFloat) {
  struct Case {
    std::uint32_t n;
    std::uint32_t expected;
  };
  // The largest signed value has more digits than a float holds, so the expected bits come from
  // the same console-style conversion instead of a literal.
  const std::uint32_t top = ps2f::from_i32(2147483647);
  // Counts with the top bit set do not fit a signed conversion and are expected as twice their
  // half: 0x80000000 is 2 x 2^30, and 0xFFFFFFFF is top + top.
  for (const Case& c : {Case{0, 0}, Case{5, fbits(5.0f)}, Case{0x7FFFFFFFu, top}, Case{0xFFFFFFFFu, ps2f::add(top, top)},
                        Case{0x80000000u, fbits(2147483648.0f)}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(float_from_u32(c.n), c.expected);
  }
}

}  // namespace
}  // namespace tovel::map

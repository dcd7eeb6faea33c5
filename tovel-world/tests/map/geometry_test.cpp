#include "tovel/world/map/geometry.h"

#include <bit>

#include <gtest/gtest.h>

#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::map {
namespace {

constexpr std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
float value(std::uint32_t v) { return std::bit_cast<float>(v); }

TEST(CameraGeometry, AnOrbitAtYawZeroSitsBehindAlongY) {
  const ps2f::Vec4 base{bits(10.0f), bits(20.0f), bits(30.0f), ps2f::kOne};
  const ps2f::Vec4 eye = orbit_offset(base, 0, 0, bits(100.0f));
  EXPECT_NEAR(value(eye.x), 10.0f, 1e-3f);
  // The console's cosine of -pi is a hair short of -1.
  EXPECT_NEAR(value(eye.y), 120.0f, 1e-4f);
  EXPECT_EQ(eye.z, bits(30.0f));
  EXPECT_EQ(eye.w, ps2f::kOne);
}

TEST(CameraGeometry, AnOrbitsPitchRaisesTheEye) {
  const ps2f::Vec4 eye = orbit_offset({}, bits(1.5707964f), 0, bits(100.0f));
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
      {"along x", {0, 0, 0, ps2f::kOne}, {bits(1.0f), 0, 0, ps2f::kOne}, -1.0f},
      // Straight down takes (1, 0, 0): side = (1, 0, 0) x (0, 0, -1) = (0, 1, 0).
      {"straight down", {0, 0, bits(5.0f), ps2f::kOne}, {0, 0, 0, ps2f::kOne}, 1.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ps2f::Mat4 m = look_at_matrix(c.eye, c.target);
    EXPECT_NEAR(value(m[1].x), c.side_y, 1e-5f);
    EXPECT_EQ(m[0].w, 0u);
    EXPECT_EQ(m[3].w, ps2f::kOne);
  }
}

TEST(CameraGeometry, TheEyeMovesTheLastRow) {
  const ps2f::Vec4 eye{0, 0, bits(5.0f), ps2f::kOne};
  const ps2f::Mat4 m = look_at_matrix(eye, {0, 0, 0, ps2f::kOne});
  // fwd = (0, 0, -1), so -(fwd . eye) = 5.
  EXPECT_NEAR(value(m[3].z), 5.0f, 1e-5f);
}

TEST(WorldAngles, TurnBetweenRadiansAndSixteenBitUnits) {
  EXPECT_EQ(chara::world_radians_to_angle(0), 0);
  EXPECT_EQ(chara::world_radians_to_angle(chara::kPi), -32768);  // 32768 comes round the circle
  EXPECT_EQ(chara::world_angle_to_radians(-32768), chara::kPi | 0x80000000u);
  EXPECT_EQ(chara::world_angle_to_radians(16384), ps2f::div(ps2f::mul(bits(16384.0f), chara::kPi), bits(32768.0f)));
}

}  // namespace
}  // namespace tovel::map

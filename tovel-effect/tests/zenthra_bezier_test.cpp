// The final boss's Bézier effect follows its curve from the first point to the last.
#include <gtest/gtest.h>

#include <array>
#include <bit>

#include "tovel/effect/zenthra.h"

namespace tovel::effect::zenthra {
namespace {

ps2f::Vec4 at(float x, float y, float z) {
  return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z), ps2f::kOne};
}

TEST(ZenthraBezier, RunsFromItsFirstPointToItsLast) {
  const std::array<ps2f::Vec4, 4> curve{at(0, 0, 0), at(100, 0, 300), at(200, 0, 300), at(300, 0, 0)};
  BezierFx fx = start_bezier(curve);
  EXPECT_EQ(fx.mover.point, curve[0]);
  EXPECT_EQ(step_bezier(fx), curve[0]);
  fx.mover.t = std::bit_cast<std::uint32_t>(0.5f);
  const ps2f::Vec4 mid = step_bezier(fx);
  EXPECT_NEAR(std::bit_cast<float>(mid.x), 150.0f, 1e-3f);
  EXPECT_NEAR(std::bit_cast<float>(mid.z), 225.0f, 1e-3f);
  fx.mover.t = ps2f::kOne;
  EXPECT_EQ(step_bezier(fx), curve[3]);
}

}  // namespace
}  // namespace tovel::effect::zenthra

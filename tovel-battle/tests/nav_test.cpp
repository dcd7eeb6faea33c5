/*
 * Checks the refresh that turns a walk map into per-cell neighbour bits, the nearest-waypoint
 * search, the step of a pulsing object and the adapter between a battle world and gimmicks. The
 * grid tests set a fake world's square and map, refresh, and read back the bytes written. Floats
 * are raw 32-bit patterns handled through ps2f, so results are compared bit for bit. The pulse
 * tests rely on call order, because the object carries its phase, counter and cycle from one step
 * to the next.
 */
#include "tovel/battle/nav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "support/float_bits.h"
#include "tovel/battle/battle_world.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "ride_kit.h"

namespace tovel::battle {
namespace {

using testkit::f32;

class MapWorld final : public NavWorld {
 public:
  NavSquare square;
  std::vector<std::uint8_t> map = std::vector<std::uint8_t>(NavGrid::kCells, 1);
  NavSquare nav_square() const override { return square; }
  std::span<const std::uint8_t> walk_map() const override { return map; }
};

TEST(NavGridRefresh, OpenNeighboursSetTheirBits) {
  MapWorld world;
  world.square = {0, 0, 256};
  // Cell (10, 10) is closed (only bit 4), its neighbours open.
  world.map[10 * 256 + 10] = 0x04;
  NavGrid grid;
  nav_grid::refresh(grid, 2, world);
  EXPECT_EQ(grid.available, 1u);
  struct Case {
    const char* name;
    std::size_t row, column;
    // Bit 1 stands for an open left neighbour, 2 for below, 4 for right and 8 for above. Column 0
    // has nothing to its left, so 15 becomes 14; the cell left of the closed one loses 4 and reads
    // 11.
    std::uint8_t bits;
  } kCases[] = {
      {"an inner cell", 100, 100, 15},      {"column 0 has no left", 5, 0, 14},
      {"column 255 has no right", 5, 255, 11}, {"row 0 has no above", 0, 5, 7},
      {"row 255 has no below", 255, 5, 13},  {"the closed cell stays 0", 10, 10, 0},
      {"left of the closed cell", 10, 9, 11}, {"below the closed cell", 11, 10, 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grid.walk[c.row * 256 + c.column], c.bits);
  }
}

TEST(NavGridRefresh, OnlyModeTwoAndAPositiveSizeRefresh) {
  MapWorld world;
  world.square = {0, 0, 4};
  NavGrid grid;
  // The neighbour bits stay within 15, so a cell that still holds 0xEE afterwards was not written.
  grid.walk[0] = 0xEE;
  nav_grid::refresh(grid, 0, world);
  EXPECT_EQ(grid.walk[0], 0xEE);
  EXPECT_EQ(grid.available, 0u);
  world.square.size = 0;
  nav_grid::refresh(grid, 2, world);
  EXPECT_EQ(grid.walk[0], 0xEE);
  EXPECT_EQ(grid.available, 0u);
  // A map shorter than the grid closes the cells past it.
  world.square = {0, 0, 3};
  // 257 entries cover row 0 and just the first cell of row 1. Cell 0 has open cells below and to
  // the right (2 | 4), cell 256 has one only above (8), and cell 257 is itself closed.
  world.map.resize(256 + 1);
  nav_grid::refresh(grid, 2, world);
  EXPECT_EQ(grid.walk[0], 2 | 4);
  EXPECT_EQ(grid.walk[256], 8);
  EXPECT_EQ(grid.walk[257], 0);
}

TEST(NavGridRefresh, SquaresOutsideTheGridWriteNothingBeyondIt) {
  struct Case {
    const char* name;
    NavSquare square;
    // Cells written: the part of the square that lies on the 256 by 256 grid. From row 250 a size
    // of 20 leaves rows 250 to 255, so 6 * 20; from -5 a size of 10 leaves 0 to 4 each way, so 5 *
    // 5. The huge square ends just before row 0.
    std::size_t changed;
  } kCases[] = {
      {"past row 255", {250, 0, 20}, 6 * 20},     {"past column 255", {0, 250, 20}, 20 * 6},
      {"negative start", {-5, -5, 10}, 5 * 5},    {"far away", {100000, 100000, 50}, 0},
      {"huge", {-2000000000, -2000000000, 2000000000}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MapWorld world;
    world.square = c.square;
    NavGrid grid;
    std::fill(grid.walk.begin(), grid.walk.end(), 0xAA);
    nav_grid::refresh(grid, 2, world);
    EXPECT_EQ(grid.walk.size(), NavGrid::kCells);
    const auto changed = static_cast<std::size_t>(std::ranges::count_if(grid.walk, [](auto b) { return b != 0xAA; }));
    EXPECT_EQ(changed, c.changed);
  }
  // Random squares, some negative, huge or partly outside, never write past the grid.
  Mt19937 seed;
  for (int i = 0; i < 100; ++i) {
    MapWorld world;
    world.square = {static_cast<std::int32_t>(seed.next_u32() % 700) - 350,
                    static_cast<std::int32_t>(seed.next_u32() % 700) - 350,
                    static_cast<std::int32_t>(seed.next_u32() % 400) - 20};
    if (i % 10 == 0) world.square.size = static_cast<std::int32_t>(seed.next_u32());
    for (auto& b : world.map) b = static_cast<std::uint8_t>(seed.next_u32());
    NavGrid grid;
    nav_grid::refresh(grid, 2, world);
    ASSERT_EQ(grid.walk.size(), NavGrid::kCells);
    // Nothing outside the square's part in the grid changed.
    for (std::size_t p = 0; p < NavGrid::kCells; ++p) {
      const auto r = static_cast<std::int64_t>(p / 256), col = static_cast<std::int64_t>(p % 256);
      // The sums are formed in 64 bits because a start plus a size drawn from all 32 bits can pass
      // the int32 range.
      const bool inside = world.square.size > 0 && r >= world.square.row && col >= world.square.column &&
                          r < std::int64_t{world.square.row} + world.square.size &&
                          col < std::int64_t{world.square.column} + world.square.size;
      if (!inside) {
        ASSERT_EQ(grid.walk[p], 0) << p;
      }
    }
  }
}

WaypointRoute route(std::initializer_list<ps2f::Vec4> points, std::int32_t count) {
  WaypointRoute r;
  for (const ps2f::Vec4& p : points) r.waypoints.push_back({p, 0});
  r.count = count;
  return r;
}

TEST(WaypointRoute, TheNearestWaypointSkipsTheFirstAndTheFarAboveOrBelow) {
  const ps2f::Vec4 at{f32(100.0f), f32(100.0f), f32(50.0f), f32(1.0f)};
  const ps2f::Vec4 near{f32(110.0f), f32(100.0f), f32(50.0f), 0};
  const ps2f::Vec4 also_near{f32(90.0f), f32(100.0f), f32(50.0f), 0};
  const ps2f::Vec4 high{f32(101.0f), f32(100.0f), f32(352.0f), 0};
  // Exactly 301 above, and 5 away in x against 10 for near. It wins over near, so height limits
  // the choice but doesn't add to the distance.
  const ps2f::Vec4 edge{f32(105.0f), f32(100.0f), f32(351.0f), 0};
  const ps2f::Vec4 far{f32(20000.0f), 0, 0, 0};
  struct Case {
    const char* name;
    WaypointRoute r;
    // The index of the chosen waypoint, or -1. An index past the list but under the count reads as
    // the origin, about 141 away across the ground; in a list of two, 2 is the first such index,
    // and later ones only tie with it.
    std::int32_t expected;
  } kCases[] = {
      {"one waypoint", route({near}, 1), -1},
      {"waypoint 0 is never chosen", route({at, near}, 2), 1},
      {"a tie goes to the lower index", route({at, near, also_near}, 3), 1},
      {"more than 301 above is skipped", route({at, high, near}, 3), 2},
      {"301 above counts", route({at, near, edge}, 3), 2},
      {"nothing within 10000", route({at, far}, 2), -1},
      {"a count past the list reads the origin", route({at, far}, 5), 2},
      {"a negative count", route({at, near}, -3), -1},
      {"a huge count ends at the list", route({at, far}, 0x7FFFFFFF), 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(waypoint_route::nearest(c.r, 2, at), c.expected);
  }
}

ps2f::Vec4 lift(void* context, const ps2f::Vec4& p) {
  ++*static_cast<int*>(context);
  return {p.x, p.y, ps2f::add(p.z, f32(1.0f)), p.w};
}

TEST(PulseObject, SpinsPulsesPlacesAndDraws) {
  PulseObject o;
  o.period = 30;
  o.word = 0x1234;
  o.vector = {1, 2, 3, 4};
  int calls = 0;
  std::vector<PulseDraw> draws;
  pulse_object::step(o, &calls, lift, draws);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(o.spin, f32(0.24f));
  // The sine is taken before the phase advances, so the first step sees phase 0 and the second a
  // half turn divided by 30.
  EXPECT_EQ(o.pulse, libm::sinf(0));
  EXPECT_EQ(o.position.z, f32(1.0f));
  EXPECT_EQ(o.drawn, 1);
  EXPECT_EQ(o.pushed, 1);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].matrix, ps2f::Mat4::translate(ps2f::Mat4::identity(), o.position));
  EXPECT_EQ(draws[0].vector, o.vector);
  EXPECT_EQ(draws[0].word, 0x1234u);
  EXPECT_EQ(o.phase, ps2f::div(0x40490FDBu, ps2f::from_i32(30)));
  EXPECT_EQ(o.frame, 1);
  pulse_object::step(o, &calls, lift, draws);
  EXPECT_EQ(o.pulse, libm::sinf(ps2f::div(0x40490FDBu, ps2f::from_i32(30))));
  EXPECT_EQ(o.scaled_pulse, ps2f::mul(f32(1.5f), o.pulse));
  EXPECT_EQ(o.sizes[0], ps2f::mul(f32(40.0f), o.pulse));
  EXPECT_EQ(o.sizes[2], ps2f::mul(f32(10.0f), o.pulse));
  // The cycle turns when the counter passes the period.
  for (int i = 0; i < 29; ++i) pulse_object::step(o, &calls, lift, draws);
  // After 31 steps the counter stands at 31, because a step compares it with the period before
  // adding to it. The 32nd step finds 31 above 30, sets it back to 0 and turns the cycle.
  EXPECT_EQ(o.cycle, 0);
  EXPECT_EQ(o.frame, 31);
  pulse_object::step(o, &calls, lift, draws);
  EXPECT_EQ(o.cycle, 1);
  EXPECT_EQ(o.frame, 0);
}

TEST(PulseObject, APeriodOfZeroTakesTheLargestStepAndCyclesEverySecondFrame) {
  PulseObject o;
  std::vector<PulseDraw> draws;
  pulse_object::step(o, nullptr, nullptr, draws);
  EXPECT_EQ(o.phase, 0x7FFFFFFFu);
  EXPECT_EQ(o.cycle, 0);
  for (int frame = 2; frame <= 10; ++frame) {
    pulse_object::step(o, nullptr, nullptr, draws);
    // The counter goes 1, 0, 1, 0: at 1 it is already above a period of 0, so the even frames turn
    // the cycle.
    EXPECT_EQ(o.cycle, frame / 2);
  }
}

TEST(PulseObject, TheSpinStaysWithinAHalfTurnEitherWay) {
  PulseObject o;
  o.period = 7;
  std::vector<PulseDraw> draws;
  for (int frame = 0; frame < 100000; ++frame) {
    pulse_object::step(o, nullptr, nullptr, draws);
    draws.clear();
    ASSERT_TRUE(ps2f::lt(ps2f::neg(0x40490FDBu), o.spin) && ps2f::le(o.spin, 0x40490FDBu)) << frame;
  }
}

// The w values 7 and 9 mark which override answered, so mixing up the two calls would show in the
// result.
class WrapWorld final : public BattleWorld {
 public:
  ps2f::Vec4 near_point(const ps2f::Vec4& p) const override { return {p.x, p.y, p.z, 7}; }
  ps2f::Vec4 wrap_point(const ps2f::Vec4& p) const override { return {p.x, p.y, p.z, 9}; }
};

TEST(GimmickHost, TheBattleAdapterPassesPointsAndFacesNothing) {
  const WrapWorld world;
  const BattleGimmickHost host(world);
  EXPECT_EQ(host.near_point({1, 2, 3, 4}), (ps2f::Vec4{1, 2, 3, 7}));
  EXPECT_EQ(host.wrap_point({1, 2, 3, 4}), (ps2f::Vec4{1, 2, 3, 9}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host.facing_angles(), (ps2f::Vec4{0, 0, 0, 0}));
}

}  // namespace
}  // namespace tovel::battle

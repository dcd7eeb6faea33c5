// The story map's opening camera sweep, frame by frame, and the floating rocks' place on
// the grid.
#include "tovel/world/systems/helpers.h"

#include <gtest/gtest.h>

#include <bit>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f.h"

namespace tovel::systems {
namespace {

// Floats are compared as bit patterns, so a result that is off by one rounding step, or a zero of
// the other sign, counts as different.
std::uint32_t helper_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
// The fourth component is one here, so comparing a whole preset checks that component as well.
ps2f::Vec4 point(float x, float y, float z) { return {helper_bits(x), helper_bits(y), helper_bits(z), ps2f::kOne}; }

TEST(CameraSweep, FliesTheEventViewInAHundredAndTwentyFramesHoldsItAndHandsBack) {
  battle::Camera camera;
  CameraSweep sweep;
  // This value has no part in the camera's path; it comes back as the number in the Arrived event,
  // which is how the caller learns which sweep has ended.
  sweep.value = 17;
  std::vector<SweepEvent> events;
  struct Case {
    const char* name;
    std::int32_t frame;  // the frame the call runs
    ps2f::Vec4 eye, target;
  } kCases[] = {
      {"frame 0: the first view", 0, point(1322, -1128, 1014), point(1678, -1433, 1188)},
      {"frame 60: half way", 60, point(556, -480.5f, 525), point(920, -783, 683)},
      {"frame 120: the second view", 120, point(-210, 167, 36), point(162, -133, 178)},
      {"frame 139: still held", 139, point(-210, 167, 36), point(162, -133, 178)},
  };
  // The rows share one sweep and one camera, so their frames must go up. Half way is the plain
  // mean of the two views: eye x is (1322 - 210) / 2 = 556 and eye y is (-1128 + 167) / 2 =
  // -480.5.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    while (sweep.frame < c.frame) camera_sweep_step(sweep, camera, true, events);
    // The loop above stops with the counter at the row's frame, so this call is the one that runs
    // that frame.
    camera_sweep_step(sweep, camera, true, events);
    EXPECT_EQ(camera.selector, 3);
    EXPECT_EQ(camera.presets[2].eye, c.eye);
    EXPECT_EQ(camera.presets[2].target, c.target);
    // Selector 3 and presets[2] are the same view, the selector counting from one. Pitch is read
    // from x and yaw from z.
    const ps2f::Vec4 angles = camera.angles_at(3, {});
    EXPECT_EQ(camera.presets[2].pitch_radians, angles.x) << "the angles follow the view";
    EXPECT_EQ(camera.presets[2].yaw_radians, angles.z);
  }
  // The list gathers over all the calls so far, so this also shows that the frames between start
  // and arrival report nothing.
  EXPECT_EQ(events, (std::vector<SweepEvent>{{SweepNote::Begun, 0}, {SweepNote::Arrived, 17}}));
  EXPECT_EQ(sweep.frame, 141) << "past frame 139 it waits at 141";

  // Frame 141 waits while the story map holds it, then hands the camera back.
  camera_sweep_step(sweep, camera, false, events);
  EXPECT_EQ(sweep.frame, 141);
  EXPECT_EQ(camera.selector, 3);
  camera_sweep_step(sweep, camera, true, events);
  EXPECT_EQ(sweep.frame, 142);
  EXPECT_TRUE(sweep.done);
  EXPECT_EQ(camera.selector, 1);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2].note, SweepNote::HandingBack);
  EXPECT_EQ(events[3].note, SweepNote::HandedBack);
  // Kept to compare against after one more call on the finished sweep.
  const battle::Camera after = camera;
  camera_sweep_step(sweep, camera, true, events);
  EXPECT_EQ(events.size(), 4u) << "a finished sweep does nothing";
  EXPECT_EQ(camera.presets[2].eye, after.presets[2].eye);
}

TEST(FloatingRocks, NineDrawsAFreeCellAndTheSpacingOfTheType) {
  struct Case {
    const char* name;
    std::int32_t type;
    float spacing;
  } kCases[] = {{"type 10 spaces 1500", 10, 1500.0f}, {"type 11 spaces 800", 11, 800.0f}, {"type 3 spaces 800", 3, 800.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rng rng{1234, 0};
    // A copy taken before the call replays the same nine values afterwards, so the expectations
    // follow the order of the draws and not fixed results.
    Rng draws = rng;
    std::uint64_t random = 99;
    std::uint64_t second = random;
    // The first cell the second source names is kept by the stage, so the next free one
    // is taken.
    const std::uint32_t i0 = lcg64_next(second) % 10, j0 = lcg64_next(second) % 10;
    std::uint32_t i = i0, j = j0;
    // A taken cell costs a fresh pair of draws, column first and then row, and not a step to a
    // neighbouring cell.
    while (i == i0 && j == j0) {
      i = lcg64_next(second) % 10;
      j = lcg64_next(second) % 10;
    }
    // A cell is numbered column times ten plus row, so column 3, row 7 is 37. The grid is indexed
    // the same way.
    const std::uint8_t kept[] = {static_cast<std::uint8_t>(i0 * 10 + j0)};
    RockGrid grid{};
    const auto rock = place_floating_rock(c.type, grid, kept, rng, random);
    ASSERT_TRUE(rock) << rock.error();
    EXPECT_EQ(rng.count, 9u) << "nine draws of the area's generator";
    std::array<std::uint32_t, 9> r{};
    for (auto& v : r) v = draws.next();
    // The count runs from 90 to 239 and the step below from 5 to 24.
    EXPECT_EQ(rock->count, 90 + r[0] % 150);
    EXPECT_EQ(rock->step, 5 + r[1] % 20);
    // The third coordinate lies between 600 and 7999 and comes from the seventh draw, so adding or
    // dropping an earlier draw would shift it.
    EXPECT_EQ(rock->position[2], ps2f::from_i32(static_cast<std::int32_t>(r[6] % 7400 + 600)));
    EXPECT_EQ(rock->position[3], ps2f::kOne);
    // The size of the spin is 0 to 14 thousandths. The division goes through ps2f so that its
    // rounding matches bit for bit.
    std::uint32_t spin = ps2f::div(ps2f::from_i32(static_cast<std::int32_t>(r[7] % 15)), helper_bits(1000.0f));
    // The ninth draw gives the sign alone: remainders 51 to 99 turn the spin negative.
    if (r[8] % 100 >= 51) spin = ps2f::neg(spin);
    EXPECT_EQ(rock->spin, spin);
    EXPECT_EQ(rock->column, i);
    EXPECT_EQ(rock->row, j);
    // Cell 5 lies at zero, so the grid is not symmetric: with a spacing of 1500, column 0 is at
    // -7500 and column 9 at 6000.
    EXPECT_EQ(rock->position[0], helper_bits(c.spacing * (static_cast<float>(i) - 5.0f)));
    EXPECT_EQ(rock->position[1], helper_bits(c.spacing * (static_cast<float>(j) - 5.0f)));
    EXPECT_EQ(grid[i0 * 10 + j0], 1) << "the stage's cell is marked";
    EXPECT_EQ(grid[i * 10 + j], 1) << "and so is the rock's";
    EXPECT_EQ(std::count(grid.begin(), grid.end(), 1), 2);
  }
}

// With no free cell the redraw could not end, so the full grid has to be noticed before the first
// cell is drawn; the untouched random state shows that it is.
TEST(FloatingRocks, AFullGridPlacesNoRockAndThePatternsAreNotKnown) {
  RockGrid grid;
  grid.fill(1);
  Rng rng{5, 0};
  std::uint64_t random = 1;
  const auto rock = place_floating_rock(11, grid, {}, rng, random);
  ASSERT_FALSE(rock);
  EXPECT_EQ(rock.error(), "floating rocks: the 10 x 10 grid is full");
  EXPECT_EQ(random, 1u) << "no cell drawn";
  for (const std::int32_t type : {3, 10, 12}) EXPECT_FALSE(rock_pattern(type).known);
}

}  // namespace
}  // namespace tovel::systems

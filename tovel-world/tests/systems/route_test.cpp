// The marker route over a model file built in code: legs of 2000 frames and an arrival,
// the 300-frame turns and waits, the route's order and the wakes it leaves.
#include "tovel/world/systems/route.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems::route_tests {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// Four corner markers, so the route has legs of 2000, 4000 and 2000 units with right-angle turns
// between. The flags drop the last marker's position or rename the clip, to make the build fail.
std::shared_ptr<const desktop::QrsFile> route_file(bool all_markers = true, bool clip = true) {
  test::QrsBuilder q;
  q.object("_");
  const std::array<std::array<float, 3>, 4> points = {{{0, 0, 0}, {2000, 0, 0}, {2000, 4000, 0}, {0, 4000, 0}}};
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(q.object("DMY_marker" + std::to_string(69 + i)));
  const std::int32_t ship = q.object(clip ? "ANM_sr3shi01_a" : "ANM_other");
  const std::int32_t hull = q.object("OBJ_hull");
  test::AnimBuilder a(ship, 20);
  a.frame(0);
  test::at(a, hull, {0, 0, 0});
  q.anim(a);
  auto file = std::make_shared<desktop::QrsFile>(*test::parse_qrs(q));
  // The name DMY_marker72 is registered in either case and just its dummy entry is left out, so
  // the build error shows that a name without a position is not enough.
  for (int i = 0; i < (all_markers ? 4 : 3); ++i) file->objects.dummies[ids[std::size_t(i)]].position = points[std::size_t(i)];
  return file;
}

TEST(MarkerRoute, NeedsItsMarkersAndClip) {
  EXPECT_TRUE(marker_route_build(route_file()));
  EXPECT_EQ(marker_route_build(route_file(false)).error(), "DMY_marker72");
  EXPECT_EQ(marker_route_build(route_file(true, false)).error(), "ANM_sr3shi01_a");
}

TEST(MarkerRoute, GlidesTurnsAndWaitsAtEachMarker) {
  auto s = *marker_route_build(route_file());
  Rng rng{1, 0};
  std::vector<world::EffectNote> requests;
  for (int f = 1; f <= 2000; ++f) marker_route_update(s, &rng, &requests);
  EXPECT_EQ(s.leg, 0u);
  EXPECT_EQ(s.angles.z, 0u);
  EXPECT_EQ(s.turn, 0u);
  // After 2000 frames the ship is within 10 units of marker 70 but not on it; the next frame puts
  // it there exactly.
  EXPECT_TRUE(ps2f::lt(s.position.x, f32(2000.0f)));
  EXPECT_TRUE(ps2f::lt(f32(1990.0f), s.position.x));
  marker_route_update(s, &rng, &requests);  // 2001: on marker 70
  EXPECT_EQ(s.position, s.markers[1]);
  EXPECT_EQ(s.turn, 300u);
  EXPECT_EQ(s.leg, 1u);
  // Runs 299 of the 300 turn frames, so the angle is short of the quarter turn. The 300th, frame
  // 2301, sets it exactly and starts the wait.
  for (int f = 2002; f <= 2300; ++f) marker_route_update(s, &rng, &requests);
  EXPECT_NE(s.angles.z, f32(-1.5707964f));
  EXPECT_TRUE(ps2f::lt(s.angles.z, 0));
  marker_route_update(s, &rng, &requests);  // 2301
  EXPECT_EQ(s.angles.z, f32(-1.5707964f));
  EXPECT_EQ(s.wait, 300u);
}

TEST(MarkerRoute, RunsOutAndBackAgain) {
  auto s = *marker_route_build(route_file());
  std::vector<std::size_t> arrivals;
  std::uint64_t leg = s.leg;
  // A full leg takes 2000 frames to glide, 1 to arrive, 300 to turn and 300 to wait, 2601 in all,
  // so seven of them are enough for seven arrivals.
  for (int f = 0; f < 7 * 2601 && arrivals.size() < 7; ++f) {
    marker_route_update(s, nullptr, nullptr);
    if (s.leg != leg) {
      leg = s.leg;
      // The leg changes on the arrival frame, when the position equals the marker bit for bit, so
      // the match finds which marker was reached.
      for (std::size_t i = 0; i < 4; ++i)
        if (s.position == s.markers[i]) arrivals.push_back(69 + i);
    }
  }
  EXPECT_EQ(arrivals, (std::vector<std::size_t>{70, 71, 72, 71, 70, 69, 70}));
}

TEST(MarkerRoute, LeavesWakesAndSoundsOnlyWhileWaiting) {
  auto s = *marker_route_build(route_file());
  Rng rng{1, 0};
  std::vector<world::EffectNote> requests;
  std::vector<int> wakes;
  for (int f = 1; f <= 2000; ++f) {
    const std::size_t before = requests.size();
    marker_route_update(s, &rng, &requests);
    if (requests.size() != before) {
      // A gliding wake adds two requests at once; while waiting a sound joins them, which makes
      // the groups of three checked below.
      ASSERT_EQ(requests.size() - before, 2u);
      EXPECT_EQ(requests[before].kind, 0u);
      EXPECT_EQ(requests[before].position[1], 0x6Du);
      wakes.push_back(f);
    }
  }
  // Gaps of at most 14 frames give at least 142 wakes in 2000 frames, well above this floor.
  ASSERT_GT(wakes.size(), 100u);
  EXPECT_EQ(wakes[0], 2);  // the first countdown is 1
  for (std::size_t i = 1; i < wakes.size(); ++i) {
    EXPECT_GE(wakes[i] - wakes[i - 1], 7);
    EXPECT_LE(wakes[i] - wakes[i - 1], 14);
  }
  // Runs through the arrival and the turn up to the frame that sets the wait, so the 300 frames
  // after the clear are waiting ones.
  for (int f = 2001; f <= 2301; ++f) marker_route_update(s, &rng, &requests);
  requests.clear();
  for (int f = 0; f < 300; ++f) marker_route_update(s, &rng, &requests);
  // An empty list would pass the remainder check and leave requests[2] out of range.
  ASSERT_FALSE(requests.empty());
  ASSERT_EQ(requests.size() % 3, 0u);
  EXPECT_EQ(requests[2].kind, 3u);
  EXPECT_EQ(requests[2].value, 0x101u);
  EXPECT_EQ(requests[2].position, s.markers[1]);
}

}  // namespace
}  // namespace tovel::systems::route_tests

#include <gtest/gtest.h>

#include <algorithm>

#include "synthetic_area.h"

namespace tovel::world {
namespace {

using testing::SyntheticWorld;

TEST(SyntheticArea, TwoRunsHashEveryFrameAlike) {
  const std::vector<std::uint64_t> a = testing::step_synthetic(60);
  EXPECT_EQ(a, testing::step_synthetic(60));
  EXPECT_EQ(std::ranges::adjacent_find(a), a.end()) << "the count alone moves the hash each frame";
}

TEST(SyntheticArea, ItsEventsReachTheHostOnTheirFrames) {
  SyntheticWorld s;
  std::vector<std::pair<std::uint32_t, WorldEvent>> seen;
  for (std::uint32_t n = 0; n < 40; ++n) {
    desktop::Layers layers;
    s.world.step(FrameInput{}, layers, nullptr);
    for (const WorldEvent& e : s.world.events) seen.emplace_back(n, e);
    s.world.events.clear();
  }
  // Darkened on frame 9, set up on frame 11, the first update on 13, the area's first
  // pass on 14 (its update 0), brightened on frame 22.
  const std::vector<std::pair<std::uint32_t, WorldEvent>> want = {
      {9, {.tag = 4, .first = 2}},
      {11, {.tag = 6}},
      {11, {.tag = 4, .byte = 1, .first = 6}},
      {11, {.tag = 7}},
      {13, {.tag = 5}},
      {19, {.tag = 0, .byte = 1, .half = 7, .first = 8, .second = 9}},
      {20, {.tag = 0}},
      {22, {.tag = 4, .first = 4}},
      {24, {.tag = 1, .byte = 2, .half = 3, .first = 4, .second = 5}},
      {29, {.tag = 3, .byte = 6}},
      {34, {.tag = 5}},
  };
  EXPECT_EQ(seen, want);
  EXPECT_EQ(s.world.combat.pairs.size(), 3u) << "the player and both members are in the scene";
  EXPECT_EQ(s.world.combat.party.count, 3);
  EXPECT_EQ(s.world.place.kind, 0);
  EXPECT_EQ(s.world.place.dungeon, -1) << "the tag-2 change went back to town 3";
  EXPECT_EQ(s.world.place.place, 3);
}

}  // namespace
}  // namespace tovel::world

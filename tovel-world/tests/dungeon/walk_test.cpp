// The synthetic random dungeon walked through a door, down the stairs and back up: the
// floors and rooms it reaches, the map repainted after each floor change, and a save
// block that only the used doors and the town number may change.
#include "dungeon_walk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "dungeon_build_fixture.h"
#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"

namespace tovel::dungeon::testing {
namespace {

TEST(DungeonWalk, ThroughADoorDownTheStairsAndBackUp) {
  const std::vector<WalkFrame> walked = walk_dungeon(kUpFrame + 20);
  ASSERT_EQ(walked.size(), kUpFrame + 20);
  const WalkFrame& start = walked[0];
  EXPECT_EQ(start.floor, 0u);
  EXPECT_EQ(start.inside, 1) << "the walk starts in the first floor's start room";

  const WalkFrame& door = walked[kDoorFrame];
  EXPECT_EQ(door.floor, 0u);
  EXPECT_NE(door.room, start.room) << "the door leads into the next room";
  EXPECT_EQ(door.record, 0) << "a full town record naming the room";

  const WalkFrame& down = walked[kDownFrame];
  EXPECT_EQ(down.floor, 1u);
  EXPECT_EQ(down.record, 0);
  EXPECT_EQ(down.map_answer, 1u) << "the map is repainted for the new floor";

  const WalkFrame& up = walked[kUpFrame];
  EXPECT_EQ(up.floor, 0u);
  EXPECT_EQ(up.map_answer, 1u);
  EXPECT_NE(up.room, start.room) << "up the stairs lands in the first floor's exit room";

  for (std::size_t n = 0; n < walked.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(walked[n].save_outside_doors_kept);
    const bool acted = n == kDoorFrame || n == kDownFrame || n == kUpFrame;
    if (!acted) {
      EXPECT_EQ(walked[n].record, -1) << "no cell event between the steps";
    }
  }
}

TEST(DungeonWalk, EachRoomEnteredIsPosedDrawnAndRevealedOnTheMap) {
  const std::vector<WalkFrame> walked = walk_dungeon(kDownFrame);
  ASSERT_EQ(walked.size(), kDownFrame);
  // The first room stands posed from its model file at once: its floor is drawn and the
  // map's rays down onto its collision floor mark its cells.
  const WalkFrame& first = walked[0];
  EXPECT_GT(first.parts, 0u) << "the start room's parts are drawn";
  EXPECT_GT(first.revealed, 0u) << "the start room's cells are revealed";
  // Through the door the next room is posed instead, with parts of its own size, and its
  // cells join the first room's.
  const WalkFrame& next = walked[kDoorFrame];
  EXPECT_GT(next.parts, 0u);
  EXPECT_NE(next.parts, first.parts) << "the rooms are of other sizes";
  EXPECT_GT(next.revealed, first.revealed);
  EXPECT_NE(next.map, first.map);
  EXPECT_EQ(walked[kDoorFrame - 1].revealed, first.revealed) << "nothing more shows before the door";
}

// The frame pixel of a design-space point.
std::pair<std::int64_t, std::int64_t> pixel(float x, float y) {
  const auto [gx, gy] = desktop::Viewport::full_screen().to_gs(x, y);
  return {static_cast<std::int64_t>(gx / 16 - 1792), static_cast<std::int64_t>(gy / 16 - 1824)};
}

TEST(DungeonWalk, TheFirstAndLastFramesAreDrawnWithTheMapInItsWindowOnly) {
  struct Kept {
    std::uint32_t frame;
    desktop::Layers world, map;
  };
  std::vector<Kept> kept;
  const std::vector<WalkFrame> walked =
      walk_dungeon(300, [&](std::uint32_t n, desktop::Layers& world, desktop::Layers& map) {
        if (n == 0 || n == 299) kept.push_back({n + 1, std::move(world), std::move(map)});
      });
  ASSERT_EQ(walked.size(), 300u);
  ASSERT_EQ(kept.size(), 2u);
  // The window's corners, a pixel's slack on each side for the edges' rounding.
  const auto [x0, y0] = pixel(340.0f, 28.0f);
  const auto [x1, y1] = pixel(500.0f, 188.0f);
  for (Kept& k : kept) {
    SCOPED_TRACE(k.frame);
    const std::optional<desktop::testing::Picture> world =
        desktop::testing::draw_headless(std::move(k.world).into_frame(), archive(true, true, true));
    const std::optional<desktop::testing::Picture> map =
        desktop::testing::draw_headless(std::move(k.map).into_frame(), archive(true, true, true));
    if (!world || !map) return;
    const desktop::testing::Px clear = map->at(0, 0);
    std::size_t inside = 0, outside = 0;
    for (std::uint32_t y = 0; y < map->height; ++y)
      for (std::uint32_t x = 0; x < map->width; ++x) {
        if (map->at(x, y) == clear) continue;
        const bool in = x + 1 >= x0 && x <= x1 + 1 && y + 1 >= y0 && y <= y1 + 1;
        ++(in ? inside : outside);
      }
    EXPECT_GT(inside, 0u) << "the map shows in its window";
    EXPECT_EQ(outside, 0u) << "and nowhere else";
    // The start room's statue stands in its own pale yellow. The room reached back up the
    // stairs is told of the room while the event's two floors differ, and then the pieces
    // place no statue.
    std::size_t statue = 0;
    for (std::uint32_t y = 0; y < world->height; ++y)
      for (std::uint32_t x = 0; x < world->width; ++x) {
        const desktop::testing::Px px = world->at(x, y);
        if (px[0] > 150 && px[1] > 150 && px[2] < px[0] - 40) ++statue;
      }
    if (k.frame == 1)
      EXPECT_GT(statue, 0u) << "the statue is drawn";
    else
      EXPECT_EQ(statue, 0u) << "no statue in the room reached up the stairs";
    const std::string name = fmt::format("dungeon_walk_frame_{}", k.frame);
    desktop::testing::keep_if_failed(*world, name);
    desktop::testing::keep_if_failed(*map, name + "_map");
  }
}

}  // namespace
}  // namespace tovel::dungeon::testing

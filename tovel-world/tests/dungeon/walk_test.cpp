// The synthetic random dungeon walked through a door, down the stairs and back up: the
// floors and rooms it reaches, the map repainted after each floor change, and a save
// block that only the used doors and the town number may change.
#include "dungeon_walk.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovel::dungeon::testing

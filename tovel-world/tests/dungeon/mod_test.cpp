// A dungeon floor's rooms on the dungeon map, and the yaws of the four turns.
#include "tovel/world/dungeon/mod.h"

#include <gtest/gtest.h>

#include <bit>

namespace tovel::dungeon {
namespace {

// The expected corners equal the centre divided by 300, less half the square's size. The middle
// room gives 30000 / 300 - 20 / 2 = 90, and as a stage room of size 80 it gives 100 - 40 = 60.
// Corners are not clamped to the map: the small room's second one is 4 - 5 = -1.
TEST(DungeonFloor, RoomsHaveTheirSquaresOnTheMap) {
  DungeonFloor floor;
  floor.rooms[1] = {.centre = {30000.0f, 30000.0f}, .set = 1, .kind = 1};
  floor.rooms[2] = {.centre = {6000.0f, 45000.0f}, .set = 1, .kind = 2};
  floor.rooms[3] = {.centre = {1500.0f, 1200.0f}, .set = 1, .kind = 0};
  struct Case {
    const char* what;
    std::uint64_t room;
    bool stage;
    std::array<std::int32_t, 3> square;
  } kCases[] = {
      {"a room of size 1 in the middle", 1, false, {90, 90, 20}},
      {"a large room", 2, false, {0, 130, 40}},
      {"a small room", 3, false, {0, -1, 10}},
      {"a stage room", 1, true, {60, 60, 80}},
      {"an empty slot", 4, false, {-5, -5, 10}},
      {"a room past the slots", 40, false, {-5, -5, 10}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(room_map_square(floor, c.room, c.stage), c.square);
  }
  EXPECT_EQ(floor.exit_room, kNoRoom);
  EXPECT_EQ(floor.cells.size(), 6400u);
}

// The yaws are compared as bits, so a value that is merely close fails. Turn 3 is minus a quarter
// turn, not three quarters.
TEST(DungeonFloor, TurnsAreQuarterYaws) {
  const float kYaws[] = {0.0f, 1.5707964f, 3.1415927f, -1.5707964f};
  for (std::uint8_t r = 0; r < 4; ++r) EXPECT_EQ(yaw_of_rotation(r), std::bit_cast<std::uint32_t>(kYaws[r])) << int(r);
}

}  // namespace
}  // namespace tovel::dungeon

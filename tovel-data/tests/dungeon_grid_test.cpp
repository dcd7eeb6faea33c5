/*
 * Places rooms on an 80 x 80 map and checks the steps of laying out a floor: stamping a room's
 * number, marking its doors, finding space for a neighbour and linking doors that face each other.
 * Stamping writes room numbers, marking writes door bits, and linking reads both to store the
 * neighbour's number in the door cells, so it has to come last. Sides are numbered 0 to 3 for low
 * column, high column, low row and high row, and side n is bit 1 << n. The later tests cover the
 * map's edges, the checks that stop the process and the error texts.
 */
#include "tovel/data/dungeon_grid.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovel {
namespace {

// A fresh cell has no door, and 15 stands for no link and no room.
constexpr MapCell kFresh{0, 15, 15};

GridRoom room_at(std::int32_t row, std::int32_t col, std::uint8_t kind) {
  GridRoom r;
  r.row = row;
  r.col = col;
  r.kind = kind;
  return r;
}

TEST(DungeonGrid, AFreshGridAndStamping) {
  DungeonGrid g;
  EXPECT_EQ(g.cells().size(), 6400u);
  EXPECT_EQ(g.at(0, 0), kFresh);
  EXPECT_EQ(g.at(79, 79), kFresh);

  struct Case {
    const char* name;
    GridRoom room;
    std::uint32_t size;
  } cases[] = {
      {"kind 0", room_at(0, 0, 0), 4},
      {"kind 1", room_at(10, 20, 1), 8},
      {"kind 2 against the far corner", room_at(64, 64, 2), 16},
      {"kind 3 covers nothing", room_at(50, 50, 3), 0},
  };
  std::uint8_t number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(g.stamp(c.room, number), c.size);
    // The loops go one cell beyond the room on each side, so a stamp that is one cell too large
    // fails too. The rooms share one grid and have to lie apart for that ring to be empty.
    for (std::int32_t r = -1; r <= std::int32_t(c.size); ++r)
      for (std::int32_t col = -1; col <= std::int32_t(c.size); ++col) {
        const std::int32_t row = c.room.row + r, column = c.room.col + col;
        if (row < 0 || row > 79 || column < 0 || column > 79) continue;
        const bool inside = r >= 0 && col >= 0 && r < std::int32_t(c.size) && col < std::int32_t(c.size);
        EXPECT_EQ(g.at(row, column).room, inside ? number : 15) << row << ", " << column;
      }
    ++number;
  }
}

TEST(DungeonGrid, DoorsSitAtTheirOffsetsOnEachSide) {
  struct Case {
    const char* name;
    GridRoom room;
    std::uint8_t bits;
    std::vector<std::pair<std::int32_t, std::int32_t>> doors;
  } cases[] = {
      {"kind 0, side 0", room_at(10, 10, 0), 1, {{11, 10}, {12, 10}}},
      {"kind 1, side 1", room_at(10, 10, 1), 2, {{13, 17}, {14, 17}}},
      {"kind 2, side 2", room_at(10, 10, 2), 4, {{10, 17}, {10, 18}}},
      {"kind 2, side 3", room_at(10, 10, 2), 8, {{25, 17}, {25, 18}}},
      {"kind 0, sides 0 and 3", room_at(10, 10, 0), 9, {{11, 10}, {12, 10}, {13, 11}, {13, 12}}},
      {"kind 3 has its doors on its corner", room_at(10, 10, 3), 1, {{10, 10}, {11, 10}}},
      {"higher bits are no sides", room_at(10, 10, 0), 0xF0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DungeonGrid g;
    g.mark_doors(c.room, c.bits);
    std::size_t marked = 0;
    // Counting the marked cells catches doors in wrong places, which the check of the expected
    // cells alone would miss.
    for (const MapCell& cell : g.cells()) marked += cell.door != 0;
    EXPECT_EQ(marked, c.doors.size());
    for (auto [r, col] : c.doors) EXPECT_NE(g.at(r, col).door & c.bits, 0) << r << ", " << col;
  }
}

TEST(DungeonGrid, FitsFindsRoomForANeighbour) {
  struct Case {
    const char* name;
    GridRoom room;
    std::uint32_t side;
    std::uint8_t neighbour;
    std::function<void(DungeonGrid&)> before;
    bool want;
    GridPos at;
  } cases[] = {
      {"a kind-0 neighbour of a kind-2 room, side 0", room_at(30, 30, 2), 0, 0, nullptr, true, {36, 26}},
      {"side 1", room_at(30, 30, 2), 1, 1, nullptr, true, {34, 46}},
      {"a larger neighbour on side 2", room_at(30, 30, 0), 2, 2, nullptr, true, {14, 24}},
      {"side 3", room_at(30, 30, 1), 3, 0, nullptr, true, {38, 32}},
      {"a neighbour off the grid's low columns", room_at(30, 3, 0), 0, 0, nullptr, false, {30, -1}},
      {"a neighbour reaching past column 79", room_at(30, 70, 1), 1, 0, nullptr, false, {32, 78}},
      {"a kind-3 neighbour needs its one cell", room_at(30, 74, 2), 1, 3, nullptr, false, {38, 90}},
      {"a kind-3 neighbour at the edge", room_at(30, 75, 0), 1, 3, nullptr, true, {32, 79}},
      {"a taken cell", room_at(30, 30, 0), 1, 0,
       [](DungeonGrid& g) { g.stamp(room_at(33, 37, 0), 4); }, false, {30, 34}},
      {"a wrapping corner", room_at(INT32_MAX, 0, 0), 1, 0, nullptr, false, {INT32_MAX, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool mark : {false, true}) {
      DungeonGrid g;
      if (c.before) c.before(g);
      GridRoom room = c.room;
      room.neighbour_kind[c.side] = c.neighbour;
      EXPECT_EQ(g.fits(room, c.side, mark), c.want);
      // The position is stored even when the neighbour does not fit, so a caller has to go by the
      // result and not by the slot.
      EXPECT_EQ(room.neighbour_at[c.side], c.at);
      std::size_t doors = 0;
      for (const MapCell& cell : g.cells()) doors += cell.door != 0;
      // Two door cells are marked when marking is asked for and the neighbour fits. A failed try
      // leaves no doors behind.
      EXPECT_EQ(doors, mark && c.want ? 2u : 0u);
    }
  }

  // No neighbour wanted: false, and the slot keeps what it held.
  DungeonGrid g;
  GridRoom room = room_at(30, 30, 0);
  room.neighbour_at[2] = {-7, 7};
  EXPECT_FALSE(g.fits(room, 2, true));
  EXPECT_EQ(room.neighbour_at[2], (GridPos{-7, 7}));
}

// Two kind-0 rooms side by side, doors marked toward each other.
struct Pair {
  DungeonGrid grid;
  // Both rooms are 4 x 4. The left one ends at column 41 and the right one starts at 42, so the
  // door cells (39, 41) and (40, 41) touch (39, 42) and (40, 42).
  GridRoom left = room_at(38, 38, 0), right = room_at(38, 42, 0);
  Pair() {
    grid.stamp(left, 0);
    grid.stamp(right, 1);
    grid.mark_doors(left, 2);
    grid.mark_doors(right, 1);
  }
};

TEST(DungeonGrid, LinkDoorsLinksNeighbours) {
  Pair p;
  // The result is the bits of the sides that were linked. A call fills the links of the given room
  // alone, so the right room's doors still hold 15 until its own call.
  EXPECT_EQ(p.grid.link_doors(p.left), 2);
  EXPECT_EQ(p.grid.at(39, 41).link, 1);
  EXPECT_EQ(p.grid.at(40, 41).link, 1);
  EXPECT_EQ(p.grid.at(39, 42).link, 15);
  EXPECT_EQ(p.grid.link_doors(p.right), 1);
  EXPECT_EQ(p.grid.at(39, 42).link, 0);
  EXPECT_EQ(p.grid.at(40, 42).link, 0);
  EXPECT_EQ(p.grid.link_doors(p.left), 2);  // again: nothing changes

  // Side 1 takes each outside cell's room; side 0 takes the first one's for both.
  Pair q;
  // These stamps change the room numbers on row 40 and leave the door bits. Cell (40, 42) now
  // belongs to room 2 and (40, 41) to room 3, so each side's way of choosing the number shows.
  q.grid.stamp(room_at(40, 42, 0), 2);
  q.grid.stamp(room_at(40, 38, 0), 3);
  EXPECT_EQ(q.grid.link_doors(q.left), 2);
  EXPECT_EQ(q.grid.at(39, 41).link, 1);
  EXPECT_EQ(q.grid.at(40, 41).link, 2);
  EXPECT_EQ(q.grid.link_doors(q.right), 1);
  EXPECT_EQ(q.grid.at(39, 42).link, 0);
  EXPECT_EQ(q.grid.at(40, 42).link, 0);

  // Vertical neighbours.
  DungeonGrid g;
  const GridRoom top = room_at(20, 20, 1), bottom = room_at(28, 20, 1);
  g.stamp(top, 5);
  g.stamp(bottom, 6);
  g.mark_doors(top, 8);
  g.mark_doors(bottom, 4);
  EXPECT_EQ(g.link_doors(top), 8);
  EXPECT_EQ(g.link_doors(bottom), 4);
  EXPECT_EQ(g.at(27, 23).link, 6);
  EXPECT_EQ(g.at(28, 24).link, 5);
}

TEST(DungeonGrid, LinkDoorsStaysInsideTheGrid) {
  struct Case {
    const char* name;
    std::function<void(DungeonGrid&)> build;
    GridRoom room;
    std::uint8_t want;
  } cases[] = {
      {"column 2 links side 0",
       [](DungeonGrid& g) {
         g.mark_doors(room_at(10, 2, 0), 1);
         // The room at column -2 is partly off the map, but its doors are at column -2 + 3 = 1.
         // Marking needs just the door cells to be on the map.
         g.mark_doors(room_at(10, -2, 0), 2);
       },
       room_at(10, 2, 0), 1},
      {"column 1 never links side 0",
       [](DungeonGrid& g) {
         g.mark_doors(room_at(10, 1, 0), 1);
         // These doors are at column 0, directly beside the room's own at column 1. The facing
         // pair is there, and the side still stays unlinked.
         g.mark_doors(room_at(10, -3, 0), 2);
       },
       room_at(10, 1, 0), 0},
      // Doors on row 79 marked by rooms above it; the room itself would sit half off the grid.
      {"door cells on row 79 never link across sides 0 and 1",
       [](DungeonGrid& g) {
         g.mark_doors(room_at(76, 10, 0), 8);
         g.mark_doors(room_at(76, 14, 0), 8);
       },
       room_at(78, 12, 0), 0},
      {"a room above the grid reads nothing before it",
       [](DungeonGrid& g) {
         for (std::int32_t c = 0; c < 80; c += 4) g.mark_doors(room_at(0, c, 0), 15);
       },
       room_at(-3, 10, 0), 0},
      {"a room left of the grid", [](DungeonGrid& g) { g.mark_doors(room_at(10, 0, 0), 15); }, room_at(9, -4, 0), 0},
      {"a room far off the grid", [](DungeonGrid&) {}, room_at(INT32_MIN, INT32_MAX, 2), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DungeonGrid g;
    c.build(g);
    const std::vector<MapCell> before(g.cells().begin(), g.cells().end());
    const std::uint8_t linked = g.link_doors(c.room);
    EXPECT_EQ(linked, c.want);
    if (linked == 0) {
      // A call that links nothing must leave the whole grid as it was, not half of a door pair
      // changed.
      EXPECT_TRUE(std::equal(before.begin(), before.end(), g.cells().begin()));
    }
  }
}

TEST(DungeonGrid, BrokenInvariantsStop) {
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {"stamping past row 79", [] { DungeonGrid().stamp(room_at(70, 10, 2), 1); }, "map cell \\(80, 10\\) off the map"},
      {"stamping before row 0", [] { DungeonGrid().stamp(room_at(-1, 10, 0), 1); },
       "map cell \\(-1, 10\\) off the map"},
      {"a door past column 79", [] { DungeonGrid().mark_doors(room_at(10, 78, 0), 2); },
       "map cell \\(11, 81\\) off the map"},
      {"a room kind past 3", [] { DungeonGrid().stamp(room_at(0, 0, 4), 1); }, "index 4 out of range for a list of 4"},
      {"a side past 3",
       [] {
         GridRoom r = room_at(10, 10, 0);
         DungeonGrid().fits(r, 4, false);
       },
       "index 4 out of range for a list of 4"},
      {"a cell off the grid", [] { (void)DungeonGrid().at(80, 0); }, "map cell \\(80, 0\\) off the map"},
      {"side bit 0", [] { (void)side_index(0); }, "a single side bit"},
      {"side bit 3", [] { (void)side_index(3); }, "a single side bit"},
      {"side bit 16", [] { (void)side_index(16); }, "a single side bit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), c.message);
  }
  EXPECT_EQ(side_index(1), 0u);
  EXPECT_EQ(side_index(2), 1u);
  EXPECT_EQ(side_index(4), 2u);
  EXPECT_EQ(side_index(8), 3u);
}

TEST(DungeonGrid, ErrorTexts) {
  EXPECT_EQ(DungeonError::no_dead_end(0).fmt(),
            "floor 1 has no dead end for the down stairs; the game would never finish it");
  // Floors are printed counting from 1. The sum is made in more than 32 bits, so the largest floor
  // gives 4294967296 and not 0.
  EXPECT_EQ(DungeonError::no_dead_end(0xFFFFFFFF).fmt(),
            "floor 4294967296 has no dead end for the down stairs; the game would never finish it");
  EXPECT_EQ(DungeonError::bad_type(12).fmt(), "dungeon type 12 is not 0-9");
}

}  // namespace
}  // namespace tovel

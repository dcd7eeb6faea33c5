// Cell events of a two-floor dungeon laid out by hand: stairs, plain doors, a door of two
// bits, a cell leading nowhere, door gimmicks and the town records they become.
#include "tovel/world/dungeon/cells.h"

#include <gtest/gtest.h>

#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/town.h"
#include "world_fakes.h"

namespace tovel::dungeon {
namespace {

// The point in the middle of cell (column, row).
ps2f::Vec4 in_cell(std::int32_t column, std::int32_t row) {
  // Cells are squares 750 units wide and coordinates travel as float bits: cell (2, 0) gives x
  // 1875 and y 375. Half a cell in, the point stays clear of the borders.
  return {float_bits(750.0f * float(column) + 375.0f), float_bits(750.0f * float(row) + 375.0f), 0, ps2f::kOne};
}

struct Walk {
  SaveData save = SaveData::zeroed();
  // Built from `save` while the struct is constructed, so `save` has to stay declared above it.
  world::TownState place = world::TownState::from_save(save);
  world::testing::FixedRoomCheck free_rooms{true};
  std::uint32_t parked_key = 5;
  Mt19937 random;
  DungeonArea area;

  // Floor f: column 0 the start room 0, column 1 the exit room 1, column 2 a door (bit 1)
  // of room 2 into room 3, column 3 a door of two bits, column 4 room 2 away from doors.
  Walk() {
    // The 128 bytes hold 32 keys of four bytes, and 0xFF marks a free slot. Left zeroed, the slots
    // would hold the key {0, 0, 0, 0} instead.
    for (std::size_t i = 0; i < 128; ++i) save.set_u8(UsedDoors::kOffset + i, 0xFF);
    place.floor = 1;
    place.section = 0;
    area.floors.resize(2);
    for (std::size_t f = 0; f < 2; ++f) {
      DungeonFloor& floor = area.floors[f];
      floor.start_room = 0;
      floor.exit_room = 1;
      // The index is column * 80 + row, so these five cells lie along row 0. The values are the
      // door bits, the room beyond and the cell's own room; 15 stands for no room beyond.
      floor.cells[0 * 80] = {0, 15, 0};
      floor.cells[1 * 80] = {0, 15, 1};
      floor.cells[2 * 80] = {1, 3, 2};
      floor.cells[3 * 80] = {3, 3, 2};
      floor.cells[4 * 80] = {0, 15, 2};
      for (std::size_t r = 0; r < 4; ++r) {
        floor.rooms[r].set = 1;
        floor.rooms[r].centre = {1000.0f * float(r), 0};
      }
      // 11 and 22 are marks more than places: entry_point.x then tells which of the two entries
      // was copied.
      floor.start_entry = {float_bits(11), 0, 0, 0};
      floor.exit_entry = {float_bits(22), 0, 0, 0};
    }
    area.exit_value = 7;
  }
  world::RoomContext context(const ps2f::Vec4& at) { return {place, free_rooms, save, parked_key, random, at}; }
  // Runs the cell event alone, which changes the area but gives no town record; cell_town_change
  // needs the wider context above.
  std::int32_t step(const ps2f::Vec4& at) { return cell_event(area, at, place, free_rooms, save); }
};

TEST(DungeonCellEvents, StairsMoveBetweenFloorsAndThePastTheLast) {
  Walk w;
  EXPECT_EQ(w.step(in_cell(1, 0)), kDownStairs);
  EXPECT_EQ(w.area.special_room, (std::pair<std::uint64_t, std::uint64_t>{1, 0})) << "floor 1's start room";
  EXPECT_EQ(w.area.entry_point.x, float_bits(11));
  w.area.floor = 1;
  // Cleared by hand, so that the 1 expected below can only come from the second step.
  w.area.moved = 0;
  EXPECT_EQ(w.step(in_cell(1, 0)), kDownStairs) << "down from the last floor";
  EXPECT_EQ(w.area.moved, 1);
  EXPECT_EQ(w.area.special_room, (std::pair<std::uint64_t, std::uint64_t>{1, 0})) << "no floor entered";
  auto c = w.context(in_cell(1, 0));
  // The event above left area.floor at 1. The town change is what moves it to 2, and with two
  // floors no cell is left to read there, hence kNothing afterwards.
  const auto past = cell_town_change(w.area, c);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->floor, 2) << "the floor goes past the last";
  EXPECT_EQ(w.area.floor, 2u);
  EXPECT_EQ(w.step(in_cell(1, 0)), kNothing) << "below the last floor nothing happens";

  // With field type 4 the same stairs give a full record instead of a bare floor change.
  // parked_key starts at 5, so finding the place's room in it shows that the change wrote it.
  Walk field4;
  field4.area.field_type = 4;
  field4.area.floor = 1;
  auto c4 = field4.context(in_cell(1, 0));
  const auto leave = cell_town_change(field4.area, c4);
  ASSERT_TRUE(leave);
  EXPECT_EQ(*leave, (world::TownRecord{world::TownRecord::kFull, 2, -2, -2, 1, 0, 0}));
  EXPECT_EQ(field4.parked_key, std::uint32_t(field4.place.room));

  Walk up;
  // Room 0 is the start room, so from floor 1 its cell leads up, and the player arrives at the
  // exit of the floor above.
  up.area.floor = 1;
  EXPECT_EQ(up.step(in_cell(0, 0)), kUpStairs);
  EXPECT_EQ(up.area.special_room, (std::pair<std::uint64_t, std::uint64_t>{0, 1})) << "floor 0's exit room";
  EXPECT_EQ(up.area.entry_point.x, float_bits(22));
}

TEST(DungeonCellEvents, UpFromTheFirstFloorLeavesTheDungeon) {
  Walk w;
  w.place.floor = 0;
  auto c = w.context(in_cell(0, 0));
  // The 7 is the area's exit_value, carried into the record.
  EXPECT_EQ(cell_town_change(w.area, c), world::TownRecord::by_kind(1, 7));
  Walk f4;
  f4.place.floor = 0;
  f4.area.field_type = 4;
  auto c4 = f4.context(in_cell(0, 0));
  EXPECT_EQ(cell_town_change(f4.area, c4), (world::TownRecord{world::TownRecord::kFull, 2, -2, -2, 0, 0, 5}))
      << "riv everi's return value as the room";
}

TEST(DungeonCellEvents, DoorsMoveThePlayerThroughIntoTheNextRoom) {
  Walk w;
  const ps2f::Vec4 at = in_cell(2, 0);
  EXPECT_EQ(w.step(at), 3);
  // The point is (1875, 375), and door bit 1 moves it 1125 units, one and a half cells, down in y
  // to -750. The subtraction goes through ps2f::sub because the result is compared bit for bit.
  EXPECT_EQ(w.area.entry_point, (ps2f::Vec4{at.x, ps2f::sub(at.y, float_bits(1125.0f)), 0, 0}));
  EXPECT_EQ(w.area.special_room, (std::pair<std::uint64_t, std::uint64_t>{0, 3}));
  const ps2f::Vec4 two = in_cell(3, 0);
  EXPECT_EQ(w.step(two), 3);
  EXPECT_EQ(w.area.entry_point, two) << "two door bits: not moved, facing its fourth value";
  auto c = w.context(in_cell(3, 0));
  // The record names just the room beyond the door, 3, as its last value; the other places hold
  // -2.
  EXPECT_EQ(cell_town_change(w.area, c), (world::TownRecord{world::TownRecord::kFull, -2, -2, -2, -2, -2, 3}));

  // Set by hand to a known room, so the check below can tell an untouched value from one written
  // again by the door before.
  w.area.special_room = std::pair<std::uint64_t, std::uint64_t>{0, 2};
  auto nowhere = w.context(in_cell(4, 0));
  EXPECT_FALSE(cell_town_change(w.area, nowhere)) << "a cell leading nowhere gives no record";
  EXPECT_EQ(w.area.special_room, (std::pair<std::uint64_t, std::uint64_t>{0, 2})) << "and the room stays";
}

TEST(DungeonCellEvents, AnExitOfTypeSixtySixWorksOnce) {
  Walk w;
  w.area.type_code = 66;
  // The gimmick belongs to floor 0, room 3, which is the room the door of column 2 opens into.
  // Standing in room 2 is therefore enough to set it off.
  w.area.gimmicks = {{0, 3, {20, 20, 20, 20}, 16, {0, 0}}};
  auto c = w.context(in_cell(2, 0));
  EXPECT_EQ(cell_town_change(w.area, c), world::TownRecord::by_kind(1, 67));
  EXPECT_TRUE(UsedDoors::contains(w.save, {66, 0, 0, 3}));
  // Once the key is in the save image the door no longer leads on, and the area falls back to room
  // 2, the cell's own.
  EXPECT_EQ(w.step(in_cell(2, 0)), kNothing) << "used: the current room again";
  EXPECT_EQ(w.area.special_room, (std::pair<std::uint64_t, std::uint64_t>{0, 2}));

  struct Case {
    std::uint32_t code;
    std::int32_t volume;
    std::optional<std::int32_t> value;
  } kCases[] = {{27, 1, 1}, {46, 1, 2}, {47, 2, 9}, {47, 3, 10}, {73, 1, 4}, {108, 1, 9}, {108, 2, 12}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.code);
    // A fresh walk for each row, since an earlier row would leave its room and floor behind.
    Walk e;
    e.area.type_code = k.code;
    e.area.table_volume = k.volume;
    e.area.gimmicks = {{0, 3, {20, 20, 20, 20}, 40, {0, 0}}};
    auto ec = e.context(in_cell(2, 0));
    EXPECT_EQ(cell_town_change(e.area, ec), world::TownRecord::by_kind(1, *k.value));
    EXPECT_FALSE(UsedDoors::contains(e.save, {std::int32_t(k.code), 0, 0, 3})) << "only 66 is kept";
  }
}

TEST(DungeonCellEvents, StartingInARoomUsesTheFirstFloorsExitEntry) {
  Walk w;
  w.area.floor = 1;
  start_in_room(w.area, 2);
  EXPECT_EQ(w.area.floor, 0u);
  EXPECT_EQ(w.area.entry_point.x, float_bits(22));
  EXPECT_EQ(w.area.special_room, (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
  Walk n;
  n.area.floor = 1;
  // Floor 1 is set beforehand because a start that went ahead would reset it to 0, as it did for
  // room 2.
  start_in_room(n.area, -1);
  EXPECT_EQ(n.area.floor, 1u) << "a negative room does nothing";
}

}  // namespace
}  // namespace tovel::dungeon

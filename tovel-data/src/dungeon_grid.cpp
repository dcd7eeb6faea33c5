/*
 * Places dungeon rooms on a square grid whose cells each hold a room number, a door bit and a link
 * to another room. The calls build on one another: fits tests whether a neighbour has space and
 * can mark the doors toward it, stamp writes a room's number over its cells, and mark_doors sets
 * door bits. link_doors reads all of this, so both rooms along a wall need their numbers and doors
 * first. An off-grid cell is null from find but fatal in cell and at.
 */
#include "tovel/data/dungeon_grid.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/tables.h"

namespace tovel {
namespace {

// Side length and first door offset by room kind. The second door cell follows the first, which
// centres the pair: a side of 8 has doors at 3 and 4. Kind 3 has no size.
constexpr std::array<std::int64_t, 4> kSizes = {4, 8, 16, 0};
constexpr std::array<std::int64_t, 4> kDoorOffsets = {1, 3, 7, 0};

std::int64_t size_of(std::uint8_t kind) { return store::element(std::span<const std::int64_t>(kSizes), kind); }
std::int64_t offset_of(std::uint8_t kind) { return store::element(std::span<const std::int64_t>(kDoorOffsets), kind); }

bool on_grid(std::int64_t row, std::int64_t col) {
  return row >= 0 && row < DungeonGrid::kSide && col >= 0 && col < DungeonGrid::kSide;
}

[[noreturn]] void off_the_map(std::int64_t row, std::int64_t col) {
  fatal(fmt::format("map cell ({}, {}) off the map", row, col));
}

// The first of the two door cells of a side, and the step to the second.
struct DoorCells {
  std::int64_t row, col, row_step, col_step;
};

// Sides 0 and 1 are the lowest and highest column, 2 and 3 the lowest and highest row. A kind 0
// room at (8, 8) has its side 1 doors at (9, 11) and (10, 11).
DoorCells door_cells(const GridRoom& room, std::uint32_t side) {
  const std::int64_t r = room.row, c = room.col, s = size_of(room.kind), o = offset_of(room.kind);
  switch (side) {
    case 0: return {r + o, c, 1, 0};
    case 1: return {r + o, c + s - 1, 1, 0};
    case 2: return {r, c + o, 0, 1};
    default: return {r + s - 1, c + o, 0, 1};
  }
}

}  // namespace

DungeonGrid::DungeonGrid() : cells_(static_cast<std::size_t>(kSide * kSide)) {}

MapCell* DungeonGrid::find(std::int64_t row, std::int64_t col) {
  if (!on_grid(row, col)) return nullptr;
  return &cells_[static_cast<std::size_t>(row * kSide + col)];
}

MapCell& DungeonGrid::cell(std::int64_t row, std::int64_t col) {
  MapCell* found = find(row, col);
  if (found == nullptr) off_the_map(row, col);
  return *found;
}

bool DungeonGrid::has_door(std::int64_t row, std::int64_t col) {
  const MapCell* found = find(row, col);
  return found != nullptr && found->door != 0;
}

const MapCell& DungeonGrid::at(std::int32_t row, std::int32_t col) const {
  if (!on_grid(row, col)) off_the_map(row, col);
  return cells_[static_cast<std::size_t>(row * kSide + col)];
}

// Overwrites earlier numbers without a test, so a caller that needs free cells must ask fits
// first. Returns the side length, which is 0 for kind 3, where no cell is written.
std::uint32_t DungeonGrid::stamp(const GridRoom& room, std::uint8_t number) {
  const std::int64_t s = size_of(room.kind);
  for (std::int64_t c = room.col; c < room.col + s; ++c)
    for (std::int64_t r = room.row; r < room.row + s; ++r) cell(r, c).room = number;
  return static_cast<std::uint32_t>(s);
}

// Bit n stands for side n, and higher bits are ignored. A door holds one bit, so a cell shared by
// two sides keeps the later one.
void DungeonGrid::mark_doors(const GridRoom& room, std::uint8_t bits) {
  for (std::uint32_t side = 0; side < 4; ++side) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << side);
    if (!(bits & bit)) continue;
    const DoorCells d = door_cells(room, side);
    cell(d.row, d.col).door = bit;
    cell(d.row + d.row_step, d.col + d.col_step).door = bit;
  }
}

bool DungeonGrid::fits(GridRoom& room, std::uint32_t side, bool mark) {
  if (side > 3) store::index_out_of_range(side, 4);
  if (room.neighbour_kind[side] == kNoNeighbour) return false;
  // The neighbour is centred on the side; the first cell is computed as the console
  // did, in wrapping 32-bit arithmetic, and kept whatever the answer.
  const auto d = static_cast<std::int32_t>(size_of(room.kind));
  const auto e = static_cast<std::int32_t>(size_of(room.neighbour_kind[side]));
  // Negative when the neighbour is larger: sides of 4 and 16 give -6, so a room at row 20 gets a
  // neighbour from row 14, whose door row 14 + 7 meets the room's own 20 + 1.
  const std::int32_t h = (d - e) >> 1;
  auto wrapped = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  GridPos& first = room.neighbour_at[side];
  switch (side) {
    case 0: first = {wrapped(room.row, h), wrapped(room.col, -e)}; break;
    case 1: first = {wrapped(room.row, h), wrapped(room.col, d)}; break;
    case 2: first = {wrapped(room.row, -e), wrapped(room.col, h)}; break;
    default: first = {wrapped(room.row, d), wrapped(room.col, h)}; break;
  }
  if (!on_grid(first.row, first.col)) return false;
  // Even a room of no size needs its one cell free.
  const std::int64_t span = e == 0 ? 1 : e;
  for (std::int64_t r = first.row; r < first.row + span; ++r)
    for (std::int64_t c = first.col; c < first.col + span; ++c) {
      const MapCell* found = find(r, c);
      // A cell is free only while its room is 15, so a room stamped with that number would not
      // block others.
      if (found == nullptr || found->room != 15) return false;
    }
  if (mark) mark_doors(room, static_cast<std::uint8_t>(1u << side));
  return true;
}

std::uint8_t DungeonGrid::link_doors(const GridRoom& room) {
  const std::int64_t s = size_of(room.kind), o = offset_of(room.kind);
  const std::int64_t r = room.row, c = room.col;
  std::uint8_t linked = 0;
  // Each side links when its first door cell and both cells just outside have doors.
  // Every cell looked at is checked against the grid, so a room hanging off an edge
  // skips that side instead of reaching outside the grid.
  auto link = [&](std::uint8_t bit, DoorCells door, std::int64_t out_row, std::int64_t out_col, bool both_first) {
    const std::int64_t row2 = door.row + door.row_step, col2 = door.col + door.col_step;
    const std::int64_t out_row2 = out_row + door.row_step, out_col2 = out_col + door.col_step;
    if (!has_door(door.row, door.col) || !has_door(out_row, out_col) || !has_door(out_row2, out_col2)) return;
    MapCell* second = find(row2, col2);
    if (second == nullptr) return;
    const std::uint8_t first_room = cell(out_row, out_col).room;
    cell(door.row, door.col).link = first_room;
    // Toward lower columns both door cells take the room beyond the first, as the console did.
    second->link = both_first ? first_room : cell(out_row2, out_col2).room;
    linked |= bit;
  };
  // The first door row stays at 78 or less so that the second is at most 79. A kind 1 room at (16,
  // 24) tests door (19, 24) and the outside cells (19, 23) and (20, 23).
  if (c >= 2 && c < 80 && r + o < 80 && r + o != 79) link(1, door_cells(room, 0), r + o, c - 1, true);
  if (c + s >= 1 && c + s <= 79 && r + o < 80 && r + o != 79) link(2, door_cells(room, 1), r + o, c + s, false);
  if (r >= 2 && r < 80 && c + o < 80 && c + o != 79) link(4, door_cells(room, 2), r - 1, c + o, false);
  if (r + s >= 1 && r + s <= 79 && c + o < 80 && c + o != 79) link(8, door_cells(room, 3), r + s, c + o, false);
  return linked;
}

// Inverse of the 1 << side used for door bits: 4 gives 2. Zero or several bits together are fatal.
std::uint32_t side_index(std::uint8_t bit) {
  switch (bit) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: fatal("a single side bit");
  }
}

// The leading :: is needed because the member's own name hides the fmt namespace. Floors count
// from 0 in value and from 1 in the text.
std::string DungeonError::fmt() const {
  if (kind == Kind::NoLayout)
    return ::fmt::format("floor {} found no layout of {} rooms in {} attempts", std::uint64_t{value} + 1, rooms,
                         attempts);
  if (kind == Kind::NoDeadEnd)
    return ::fmt::format("floor {} has no dead end for the down stairs; the game would never finish it",
                       std::uint64_t{value} + 1);
  return ::fmt::format("dungeon type {} is not 0-9", value);
}

}  // namespace tovel

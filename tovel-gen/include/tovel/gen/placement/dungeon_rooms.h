#pragma once
// The rooms of a dungeon floor and the four floor layouts, taken from the code of the
// console's MakeFloor: its four ten-case switches each call MakeRoom with a ROOM_INFO
// array in $a3 and its row count in $t0. Also the room initialiser table MakeRoom stores
// its names from.
//
//   auto rooms = tovel::dungeon::floor_rooms(program);
//   if (!rooms) return std::unexpected(rooms.error());   // "MakeFloor: 3 room-table jump tables, expected 4"
//   if (auto pushed = tovel::dungeon::push_rooms(*rooms, blob); !pushed) ...
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

inline constexpr std::string_view kMakeFloor = "MakeFloor__7DUNGEONFv";
inline constexpr std::string_view kMakeRoom = "MakeRoom__7DUNGEONFiP4FOOTP9ROOM_INFOi";

// One 16-byte ROOM_INFO row as the console holds it, with its part names read.
struct RoomRow {
  std::uint32_t exit_mask = 0;     // the byte at offset 8
  std::uint32_t rotation = 0;      // float bits
  std::vector<std::string> parts;
};

struct FloorRoom {
  std::string name;                // "sroom_infoA", "lroom_infoX_2"
  std::uint32_t info = 0;          // the ROOM_INFO array
  std::uint32_t count = 0;         // rows, from the first case that built the room
  std::vector<RoomRow> rows;
};

struct FloorRooms {
  std::vector<FloorRoom> rooms;   // in the order the cases first reach them
  std::array<std::array<std::uint32_t, 10>, 4> layouts{};
};

// The name of the room that jump table t, case c creates.
std::string room_name(std::size_t table, std::size_t case_index);

// The four jump tables of MakeFloor's ten-case switches, in code order.
Result<std::array<std::uint32_t, 4>> jump_tables(const FunctionCode& make_floor);
// Everything of the rooms: the 40 cases, then every row of every room with its names.
Result<FloorRooms> floor_rooms(const Program& program);
// The rotation code (0 to 3) of a row's float bits, or "{label}: rotation 0x{:08x}".
Result<std::uint8_t> rotation_code(std::uint32_t bits, std::string_view label);
// Sections 2 and 3 of the blob: each row's exit mask and rotation are checked as it is
// written; the first failure leaves the blob partly written (the caller drops it).
Result<void> push_rooms(const FloorRooms& rooms, placement::Blob& blob);

// The address built just before a doubleword load at 0x20 (`ld rt, 0x20(rs)`, any
// registers) in MakeRoom, at most four words on,
// or "MakeRoom: no symroom initialiser".
Result<std::uint32_t> room_initialiser(const Program& program);

}  // namespace tovel::dungeon

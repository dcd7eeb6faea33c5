#pragma once
// A hand-assembled MakeFloor and MakeRoom with their ROOM_INFO arrays, part names and
// jump tables, in a small executable. Each case loads its array into $a3 and calls
// MakeRoom with the row count set in the delay slot; a test replaces any case body, the
// number of switches or a jump-table word to show one way the code can fail a decoder.
//
//   tovel::test::FloorFixture f = tovel::test::FloorFixture::standard();
//   f.body[{0, 2}] = {...};
//   auto program = tovel::Program::load(f.executable());
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "iso_builder.h"
#include "tovel/data/bytes.h"

namespace tovel::test {

// The fixture's two sections: code at FloorFixture::kCode (MakeFloor from its start,
// MakeRoom from `make_room` bytes in up to the end), data at FloorFixture::kData.
struct FloorImage {
  Bytes code;
  Bytes data;
  std::uint32_t code_base = 0, data_base = 0;
  std::uint32_t floor_size = 0;
  std::uint32_t make_room = 0;
  std::uint32_t make_room_size = 0;  // 0: up to the end of the code
  struct Global {
    std::string name;
    std::uint32_t address, size;
    bool function;
  };
  std::vector<Global> globals;
};

struct FloorFixture {
  static constexpr std::uint32_t kCode = 0x00100000, kData = 0x00300000;

  struct Row {
    std::vector<std::string> parts;
    std::uint32_t exit_mask = 1;
    std::uint32_t rotation = 0;
  };
  struct Room {
    std::vector<Row> rows;
  };
  // Where each case of each table lands: the array and the row count it passes.
  struct Call {
    std::uint32_t info;
    std::uint32_t count;
  };

  std::vector<Room> rooms;
  // The room each case builds.
  std::array<std::array<std::size_t, 10>, 4> uses{};
  // Ten-case switches in MakeFloor (the first four own the jump tables).
  std::size_t switches = 4;
  // Words cut from the end of MakeFloor's symbol (its return is two words).
  std::size_t floor_trim = 0;
  // A case body of the test's own, made from the call the case would make and the
  // address MakeRoom lies at; the default is lui/addiu $a3, jal, addiu $t0 in the slot.
  std::map<std::pair<std::size_t, std::size_t>, std::function<std::vector<std::uint32_t>(Call, std::uint32_t)>> body;
  // Jump-table words replaced after layout: (table, case) to the word, given MakeFloor's start.
  std::map<std::pair<std::size_t, std::size_t>, std::function<std::uint32_t(std::uint32_t)>> target;
  // MakeRoom's words; the default builds the initialiser table's address and stores with
  // ld ..., 0x20 two words later.
  std::function<std::vector<std::uint32_t>(std::uint32_t initialiser)> make_room;
  // The initialiser table: ten names.
  std::array<std::string, 10> initialisers{};
  // The globals the dungeon's first sections read; a name in `missing` gets no symbol.
  std::uint32_t volume_num = 1;
  std::array<std::array<std::string, 10>, 2> dungeon_names{};
  std::array<std::uint32_t, 22> dungeon_data{};
  std::uint32_t dungeon_size = 88;
  // SetAllGim's strings in code order.
  std::vector<std::string> gimmicks = {"OBJ_0ppi*", "OBJ_0ppm*", "OBJ_0ppg", "OBJ_o_fountain_l0_",
                                       "OBJ_0ps0*", "OBJ_0ps1*", "OBJ_0ps2*", "OBJ_0ps3*"};
  std::vector<std::string> missing;

  // Six rooms, the last shared by table 0 case 2 and table 2 case 5.
  static FloorFixture standard();
  // The executable's bytes; the room arrays' addresses are in `info` after the call.
  FloorImage image();
  // The same with the code and the data at addresses of the caller's.
  FloorImage image(std::uint32_t code_base, std::uint32_t data_base);
  Bytes executable();
  std::vector<std::uint32_t> info;
  std::uint32_t initialiser_table = 0;
};

// One routine of these words at FloorFixture::kCode, named `name`, and the data at
// FloorFixture::kData, for the decoders that read a single routine, with the globals given.
Bytes routine_executable(std::string_view name, const std::vector<std::uint32_t>& code, Bytes data,
                         const std::vector<FloorImage::Global>& globals = {});

// The executable of an image: its two sections with the two routines' symbols.
Bytes floor_executable(FloorImage image);

}  // namespace tovel::test

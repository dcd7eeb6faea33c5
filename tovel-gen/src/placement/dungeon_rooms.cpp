/*
 * Works out which room array MakeFloor hands to MakeRoom in each case of its four ten-way
 * switches, and writes those arrays with a 4 by 10 layout that points into them. jump_tables finds
 * the switches, decode_case follows each case up to its call, and floor_rooms merges cases that
 * share an array and then reads the rows. Rows keep their raw values until push_rooms, which
 * checks and converts them. room_initialiser is a separate search, through MakeRoom itself.
 */
#include "tovel/gen/placement/dungeon_rooms.h"

#include <optional>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/gen/codescan.h"

namespace tovel::dungeon {

namespace {

constexpr std::uint32_t kA3 = 7, kT0 = 8;
constexpr std::uint32_t kRoomRow = 16;
// The last two cases share a name, so room_name gives sroom_infoX for both case 8 and case 9 of
// table 0.
constexpr const char* kCaseNames[10] = {"A", "B", "C", "4", "E0", "E1", "E2", "E4", "X", "X"};
constexpr const char* kRunsOff = "MakeFloor: a case runs off the end";

bool is_li_t0(std::uint32_t w) { return mips::opcode(w) == 9 && mips::rs(w) == 0 && mips::rt(w) == kT0; }

struct Case {
  std::uint32_t info;
  std::uint32_t count;
};

// The ROOM_INFO array and the row count one case hands to MakeRoom.
Result<Case> decode_case(const FunctionCode& code, std::uint32_t make_room, std::uint32_t target, std::size_t t,
                         std::size_t c) {
  const std::size_t n = code.words.size();
  // A target below the start wraps to a huge index, so the one comparison with n rejects targets
  // on either side of the routine.
  const std::uint32_t m = (target - code.start) >> 2;
  if (m >= n) return std::unexpected(kRunsOff);
  std::optional<std::uint32_t> a, count;
  std::size_t k = m;
  // Walks straight on to the first jal, and later settings replace earlier ones, so a and count
  // end up as the register values at the call.
  for (;; ++k) {
    if (k >= n) return std::unexpected(kRunsOff);
    const std::uint32_t w = code.words[k];
    // The register test matters because the case may form addresses in other registers too; only
    // one in $a3 is the array argument.
    if (mips::rt(w) == kA3)
      if (auto built = code.built.at(k)) a = built;
    if (is_li_t0(w)) count = mips::imm(w);
    if (mips::opcode(w) == mips::kOpJal) break;
  }
  const std::uint32_t jal = code.words[k];
  const std::uint32_t at = code.address_of(k);
  // A jal replaces the low 28 bits of the address of its delay slot. At 0x00100000, the word
  // 0x0C040100 calls 0x00100400.
  const std::uint32_t callee = ((at + 4) & 0xF0000000u) | ((jal & 0x03FFFFFFu) << 2);
  if (callee != make_room) return std::unexpected(fmt::format("MakeFloor: case at 0x{:x} calls something else", at));
  // A call in the last word has its delay slot outside the routine.
  if (k + 1 >= n) return std::unexpected(kRunsOff);
  // The delay slot runs before the callee does, so an argument set there still reaches MakeRoom
  // and overrides what the walk found.
  const std::uint32_t slot = code.words[k + 1];
  if (mips::rt(slot) == kA3)
    if (auto built = code.built.at(k + 1)) a = built;
  const auto missing = [&] {
    return std::unexpected(fmt::format("MakeFloor: jump table {} type {} without its table or count", t, c));
  };
  if (mips::opcode(slot) == 9 && mips::rt(slot) == kT0) {
    if (!a) return missing();
    count = mips::imm(slot);
  } else if (!a || !count) {
    return missing();
  }
  return Case{*a, *count};
}

}  // namespace

// Tables 2 and 3 both use the prefix l and differ by the suffix: table 3, case 4 is
// lroom_infoE0_2.
std::string room_name(std::size_t table, std::size_t case_index) {
  const char* prefix = table == 0 ? "s" : table == 1 ? "m" : "l";
  return fmt::format("{}room_info{}{}", prefix, kCaseNames[case_index], table == 3 ? "_2" : "");
}

// The tables come back in code order, and that position is the table number room_name and the
// layout use. Any count other than four is an error, because the numbering would no longer hold.
Result<std::array<std::uint32_t, 4>> jump_tables(const FunctionCode& code) {
  std::vector<std::uint32_t> tables;
  for (std::size_t i = 0; i < code.words.size(); ++i) {
    if ((code.words[i] & 0xFC00FFFFu) != 0x2C00000Au) continue;
    std::optional<std::uint32_t> table;
    for (std::size_t k = i + 1; k <= i + 7 && !table; ++k) table = code.built.at(k);
    if (!table) return std::unexpected("MakeFloor: a switch without its table");
    tables.push_back(*table);
  }
  if (tables.size() != 4)
    return std::unexpected(fmt::format("MakeFloor: {} room-table jump tables, expected 4", tables.size()));
  return std::array<std::uint32_t, 4>{tables[0], tables[1], tables[2], tables[3]};
}

Result<FloorRooms> floor_rooms(const Program& program) {
  auto code = function_code(program, kMakeFloor);
  if (!code) return std::unexpected(code.error());
  const Symbol* make_room = program.symbol(kMakeRoom);
  if (!make_room) return std::unexpected(fmt::format("no symbol {}", kMakeRoom));
  auto tables = jump_tables(*code);
  if (!tables) return std::unexpected(tables.error());

  FloorRooms out;
  for (std::size_t t = 0; t < 4; ++t) {
    for (std::size_t c = 0; c < 10; ++c) {
      auto target = program.read_u32((*tables)[t] + 4 * static_cast<std::uint32_t>(c));
      if (!target) return std::unexpected(target.error());
      auto found = decode_case(*code, make_room->value, *target, t, c);
      if (!found) return std::unexpected(found.error());
      // Rooms are told apart by array address alone. The first case to reach an array gives the
      // room its name and its row count; later ones only record its index.
      std::size_t index = 0;
      while (index < out.rooms.size() && out.rooms[index].info != found->info) ++index;
      if (index == out.rooms.size()) out.rooms.push_back({room_name(t, c), found->info, found->count, {}});
      out.layouts[t][c] = static_cast<std::uint32_t>(index);
    }
  }

  for (FloorRoom& room : out.rooms) {
    for (std::uint32_t k = 0; k < room.count; ++k) {
      // A row is 16 bytes: a pointer to part names, their number, the exit mask in byte 8 and the
      // rotation in the word at 12.
      auto row = program.read(room.info + kRoomRow * k, kRoomRow);
      if (!row) return std::unexpected(row.error());
      const std::uint8_t* p = row->data();
      auto parts = read_name_table(program, le::u32(p), 0, le::u32(p + 4));
      if (!parts) return std::unexpected(parts.error());
      room.rows.push_back({p[8], le::u32(p + 12), std::move(*parts)});
    }
  }
  return out;
}

// The cases are the float bit patterns of 0, pi/2, pi and -pi/2, numbered as quarter turns, with
// -pi/2 as 3. Matching is on exact bits, so negative zero or 3pi/2 is an error.
Result<std::uint8_t> rotation_code(std::uint32_t bits, std::string_view label) {
  switch (bits) {
    case 0x00000000u: return 0;
    case 0x3FC90FDBu: return 1;
    case 0x40490FDBu: return 2;
    case 0xBFC90FDBu: return 3;
    default: return std::unexpected(fmt::format("{}: rotation 0x{:08x}", label, bits));
  }
}

Result<void> push_rooms(const FloorRooms& rooms, placement::Blob& blob) {
  placement::push_u32(blob, static_cast<std::uint32_t>(rooms.rooms.size()));
  for (const FloorRoom& room : rooms.rooms) {
    placement::push_bytes(blob, room.name);
    placement::push_u32(blob, room.info);
    placement::push_u32(blob, static_cast<std::uint32_t>(room.rows.size()));
    for (std::size_t k = 0; k < room.rows.size(); ++k) {
      const RoomRow& row = room.rows[k];
      const std::string label = fmt::format("{}[{}]", room.name, k);
      auto mask = exit_mask(row.exit_mask, label);
      if (!mask) return std::unexpected(mask.error());
      auto rotation = rotation_code(row.rotation, label);
      if (!rotation) return std::unexpected(rotation.error());
      le::put8(blob, *mask);
      le::put8(blob, *rotation);
      placement::push_u32(blob, static_cast<std::uint32_t>(row.parts.size()));
      for (const std::string& part : row.parts) placement::push_bytes(blob, part);
    }
  }
  // Forty indices with no count in front, table by table; they refer to the rooms written above.
  for (const auto& layout : rooms.layouts)
    for (std::uint32_t index : layout) placement::push_u32(blob, index);
  return {};
}

Result<std::uint32_t> room_initialiser(const Program& program) {
  auto code = function_code(program, kMakeRoom);
  if (!code) return std::unexpected(code.error());
  // Takes the first address that is followed within four words by an ld at offset 0x20, whatever
  // its registers. That marks a block being copied, not merely pointed at.
  for (const xfer::BuiltAddress& b : code->built) {
    const std::size_t g = b.index;
    for (std::size_t k = g + 1; k <= g + 4 && k < code->words.size(); ++k)
      if ((code->words[k] & 0xFC00FFFFu) == 0xDC000020u) return b.address;
  }
  return std::unexpected("MakeRoom: no symroom initialiser");
}

}  // namespace tovel::dungeon

/*
 * Builds the tables that map a field position and an area to a dungeon type, and finds the save
 * flag that changes the types of certain areas. The type rules are held here as constants; only
 * the flag's place is read from the program, by save_flag. push_dungeon_types samples
 * dungeon_type_entry for area 0, for an ordinary area, and for an ordinary area of kind 3, then
 * adds the exceptions and the flag.
 */
#include "tovel/gen/placement/dungeon_types.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

namespace tovel::dungeon {

namespace {

// The areas whose dungeon type is fixed whatever the field, and what the save flag turns
// them into.
constexpr std::array<std::pair<std::uint32_t, std::uint8_t>, 6> kOverrides = {
    {{120, 3}, {66, 5}, {91, 7}, {16, 7}, {18, 4}, {21, 6}}};
// Lists the same areas in the same order as kOverrides. All but 120 drop by four, such as 66 from
// 5 to 1.
constexpr std::array<std::pair<std::uint32_t, std::uint8_t>, 6> kSwitched = {
    {{120, 3}, {66, 1}, {91, 3}, {16, 3}, {18, 0}, {21, 2}}};
constexpr std::array<std::uint16_t, 11> kP1 = {2, 1, 3, 3, 8, 1, 1, 0, 3, 2, 0};
constexpr std::array<std::uint16_t, 11> kP2 = {6, 5, 7, 7, 9, 5, 5, 4, 7, 6, 4};
constexpr std::uint32_t kFieldPositions = 12;

void push_u16(placement::Blob& blob, std::uint16_t value) {
  blob.push_back(static_cast<std::uint8_t>(value));
  blob.push_back(static_cast<std::uint8_t>(value >> 8));
}

void push_pairs(placement::Blob& blob, const auto& pairs) {
  placement::push_u32(blob, static_cast<std::uint32_t>(pairs.size()));
  for (const auto& [code, type] : pairs) {
    placement::push_u32(blob, code);
    blob.push_back(type);
  }
}

}  // namespace

// The fixed areas repeat kOverrides, and the two must be changed together: first_plain_code skips
// areas by that list, while the answer comes from this switch.
std::uint16_t dungeon_type_entry(std::uint32_t position, std::uint32_t area, std::uint32_t kind) {
  switch (area) {
    case 16: return 7;
    case 18: return 4;
    case 21: return 6;
    case 66: return 5;
    case 91: return 7;
    case 120: return 3;
    case 0xFFFFFFFFu: return 0;
    default: break;
  }
  // Position 4 carries extra bits above the type. An ordinary area gives 0x208 there, or 0x609
  // when kind is 3.
  const std::uint16_t mark = position == 4 ? (area != 0 && kind == 3 ? 0x600 : 0x200) : 0;
  // Area 0 stops one position earlier than the others and falls back to 0, where they fall back to
  // 4.
  if (area == 0) return position < 10 ? static_cast<std::uint16_t>(kP1[position] | mark) : 0;
  const auto& p = kind == 3 ? kP2 : kP1;
  return position < 11 ? static_cast<std::uint16_t>(p[position] | mark) : 4;
}

// first_plain_code(16) is 17 and first_plain_code(18) is 19. It does not skip 0, which
// dungeon_type_entry treats specially, so the caller starts from 1.
std::uint32_t first_plain_code(std::uint32_t start) {
  std::uint32_t code = start;
  while (std::ranges::any_of(kOverrides, [&](const auto& o) { return o.first == code; })) ++code;
  return code;
}

Result<SaveFlag> save_flag(const Program& program) {
  auto code = function_code(program, "SetDungeonTypeFromField__9WORLD_MANFv");
  if (!code) return std::unexpected(code.error());
  const Symbol* save = program.symbol("saveData");
  if (!save) return std::unexpected("no symbol saveData");
  const Symbol* area = program.symbol("eventAreaInfo");
  if (!area) return std::unexpected("no symbol eventAreaInfo");
  // The scan begins where eventAreaInfo is first formed, so reads of saveData before that point
  // are ignored.
  const auto first = std::ranges::find_if(code->built, [&](const xfer::BuiltAddress& b) { return b.address == area->value; });
  if (first == code->built.end()) return std::unexpected("no eventAreaInfo");

  const std::vector<std::uint32_t>& words = code->words;
  std::uint32_t tracked = 0;  // a bit per register holding saveData's address
  for (std::size_t i = first->index; i < words.size(); ++i) {
    const std::uint32_t w = words[i], op = w >> 26, base = (w >> 21) & 31, offset = w & 0xFFFF;
    if (op < 32 || op > 55) continue;
    if (op == 35) {
      if (code->built.at(i) == save->value) tracked |= 1u << ((w >> 16) & 31);
    } else if ((op == 32 || op == 36) && (tracked >> base & 1)) {
      return SaveFlag{offset, 0, 0};
    } else if (op == 55 && (tracked >> base & 1)) {
      // The mask the flag is tested with: lui of its high half, moved to the upper word.
      const std::size_t end = std::min(i + 6, words.size() - 1);
      for (std::size_t j = i + 1; j < end; ++j)
        if ((words[j] & 0xFC000000u) == 0x3C000000u && (words[j + 1] & 0xFFE0003Fu) == 0x0000003Cu) {
          // The half ends up in bits 48 to 63, so a high half of 0x0001 means bit 48 and 0x8000
          // means bit 63.
          const auto high = static_cast<std::uint16_t>(words[j]);
          return SaveFlag{offset, 1, static_cast<std::uint32_t>(63 - std::countl_zero(high))};
        }
    }
  }
  return std::unexpected("SetDungeonTypeFromField: no save flag");
}

void push_dungeon_types(const SaveFlag& flag, placement::Blob& blob) {
  const std::uint32_t plain = first_plain_code(1);
  for (std::uint32_t p = 0; p < kFieldPositions; ++p) push_u16(blob, dungeon_type_entry(p, 0, 0));
  for (std::uint32_t p = 0; p < kFieldPositions; ++p) push_u16(blob, dungeon_type_entry(p, plain, 0));
  for (std::uint32_t p = 0; p < kFieldPositions; ++p) push_u16(blob, dungeon_type_entry(p, plain, 3));
  push_pairs(blob, kOverrides);
  // The kind byte comes after the pairs and decides whether a bit number follows the offset, so a
  // reader needs it to know where the data ends. For other kinds the switched list is written as
  // empty, which keeps the layout up to that byte the same.
  if (flag.kind == 1)
    push_pairs(blob, kSwitched);
  else
    placement::push_u32(blob, 0);
  blob.push_back(flag.kind == 1 ? 1 : 0);
  placement::push_u32(blob, flag.offset);
  if (flag.kind == 1) placement::push_u32(blob, flag.bit);
}

}  // namespace tovel::dungeon

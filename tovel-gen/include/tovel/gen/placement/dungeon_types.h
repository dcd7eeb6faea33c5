#pragma once
// The dungeon type a field's entrance leads to: fixed tables by field position, area code
// and kind, and the one thing read from the volume's code, where the save data keeps the
// flag that switches six areas to other types.
#include <cstdint>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

// Where the switching flag lives: the byte at `offset` (kind 0, non-zero is set) or bit
// `bit` of the 64-bit word at `offset` (kind 1).
struct SaveFlag {
  std::uint32_t offset = 0;
  std::uint8_t kind = 0;
  std::uint32_t bit = 0;

  bool operator==(const SaveFlag&) const = default;
};

// The entry for a field position (0 to 11), an area code and a kind: the type in the low
// byte, with bit 9 (and bit 10 for kind 3) marking position 4.
std::uint16_t dungeon_type_entry(std::uint32_t position, std::uint32_t area, std::uint32_t kind);
// The first code from `start` up that has no override of its own.
std::uint32_t first_plain_code(std::uint32_t start);

// The flag's load after SetDungeonTypeFromField's reference to eventAreaInfo, through a
// register loaded with saveData's address: "no eventAreaInfo" or "SetDungeonTypeFromField:
// no save flag" when the code takes another shape.
Result<SaveFlag> save_flag(const Program& program);
// Section 8: the three tables, the override lists and the flag.
void push_dungeon_types(const SaveFlag& flag, placement::Blob& blob);

}  // namespace tovel::dungeon

#pragma once
// The talk group (`talk`): the record arrays and pointer tables the talk pages reach
// through the addresses the game keeps, from the volume's talk table map.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/group.h"

namespace tovel::talk {

// One table of the map: a record array (`qrEvMsgData[]`, `count` records) or a pointer
// table (`qrEvMsgData *[]` or `**[]`, `count` words).
struct Table {
  bool records = true;
  std::uint32_t address = 0;
  std::uint32_t count = 0;
  bool operator==(const Table&) const = default;
};
// The seam of the tables only the talk pages' code reaches: per table three words, 0
// for a record array or 1 for a pointer table, its address and its count. Until it is
// ported, "{VOL}: the talk table map is not ported yet".
inline constexpr std::string_view kTalkTableSeam = "talk_tables";

// The volume's map in address order: the record arrays behind the addresses the
// registry and the race keep (the Item List's done record, the race's greeting, its
// nine results and the breeder's talk), and the seam's tables; built once per volume.
std::expected<std::vector<Table>, std::string> table_map(const ProgramHandle& h);

// A copy of a group's field as the locator reads it on the volume; an unknown group or
// field is a broken invariant.
std::expected<Value, std::string> group_value(std::string_view group, std::string_view field, std::uint8_t volume);

// The map's record arrays, each [address, records, their raw name and text addresses].
CustomReader read_record_arrays();
// The map's pointer tables, each [address, words].
CustomReader read_entries();

}  // namespace tovel::talk

namespace tovel::manifest {

Group talk_group();

}  // namespace tovel::manifest

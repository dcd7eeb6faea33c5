#pragma once
// The door and gate objects SetDoor searches and the door animation of each dungeon type,
// taken from the names its code builds.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

struct Doors {
  std::string door, gate;
  std::array<std::string, 10> animations;
};

// The search string without its final '*', when it is an OBJ_ prefix search; else "{label}:
// {:?} is not an OBJ_ prefix search".
Result<std::string> obj_search_name(std::string_view search, std::string_view label);
// The indices in [first, end) of sltiu rt, rs, 10.
std::vector<std::size_t> switch_sites(const std::vector<std::uint32_t>& words, std::size_t first, std::size_t end);
// The address built at the first index in [first, end) that builds one.
std::optional<std::uint32_t> first_built_in(const xfer::BuiltAddresses& built, std::size_t first, std::size_t end);
// Whether the address holds a name of at least four bytes starting OBJ_.
bool is_obj_name(const Program& program, std::uint32_t address);

// The door name through the first address SetDoor builds, the one other OBJ_ search, and
// the ANM_ name within 16 words of each case of the ten-case switch.
Result<Doors> set_door(const Program& program);
// Section 11.
void push_doors(const Doors& doors, placement::Blob& blob);

}  // namespace tovel::dungeon

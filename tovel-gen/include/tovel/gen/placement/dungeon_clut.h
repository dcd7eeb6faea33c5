#pragma once
// The colour lookup (CLT_) name lists of the console's SetClutList: five arrays of names
// whose addresses its code builds, with their lengths loaded as constants into one
// saved register.
#include <array>
#include <string>
#include <vector>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

using ClutLists = std::array<std::vector<std::string>, 5>;

// Whether the word at the address points at a name of at least four bytes starting CLT_.
bool is_clt_table(const Program& program, std::uint32_t address);
// The five lists in the order the code builds the arrays, or "SetClutList: {} name arrays
// and {} counts, expected 5 of each" or "SetClutList: the array at 0x{:08x} holds a name
// that is not a CLT_".
Result<ClutLists> set_clut_list(const Program& program);
// Section 12: each list's count and names.
void push_clut_lists(const ClutLists& lists, placement::Blob& blob);

}  // namespace tovel::dungeon

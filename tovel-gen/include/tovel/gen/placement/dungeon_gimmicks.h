#pragma once
// The gimmick searches of the console's SetAllGim: the OBJ_ names it looks objects up by
// must be the generator's own list, which the dungeon blob carries instead of the code's.
#include <array>
#include <string_view>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

struct Gimmick {
  std::string_view name;
  bool prefix;  // the console string ends in '*'
};

// The kind of each entry is its position.
inline constexpr std::array<Gimmick, 8> GIMMICKS = {{
    {"OBJ_0ppi", true},
    {"OBJ_0ppm", true},
    {"OBJ_0ppg", false},
    {"OBJ_o_fountain_l0_", false},
    {"OBJ_0ps0", true},
    {"OBJ_0ps1", true},
    {"OBJ_0ps2", true},
    {"OBJ_0ps3", true},
}};

// Checks SetAllGim__7DUNGEONFi against GIMMICKS, or "SetAllGim searches {:?}, the
// generator knows {:?}".
Result<void> set_all_gim(const Program& program);
// Section 6: each entry's name, prefix flag and kind.
void push_gimmicks(placement::Blob& blob);

}  // namespace tovel::dungeon

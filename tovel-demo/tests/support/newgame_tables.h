#pragma once
// Synthetic new-game tables for the writers' tests and benchmarks: rows whose every field
// is its own value, trade lists of chosen lengths, and a seeded random table.
#include <cstdint>
#include <random>
#include <string_view>

#include "tovel/data/newgame.h"

namespace tovel::demo::testing {

// Character i's row: every field a value of its own, named by `name` when given.
CharacterRow character_row(std::uint32_t i, std::optional<std::string_view> name = std::nullopt);
// The volume's row counts (18 characters, 21 from the second volume), 17 or 20 special
// trade rows, 48 or 54 other ones and 4 town rows, every trade list `trades` long.
NewGame newgame_table(unsigned volume_index, std::size_t trades = 3);
// Row counts 0 to 21 and trade lists of 0 to 20 entries.
NewGame random_newgame_table(std::mt19937& random);

}  // namespace tovel::demo::testing

#pragma once
// The shops' restock on area entry: the stock rows of the save image refilled from the
// NewGame group's two default trade lists, and one extra item for some rows of the
// second list, picked from the FieldUi group's pools near the tier of the first party
// member's equipment.
#include <cstdint>

#include "tovel/data/fieldui.h"
#include "tovel/data/newgame.h"
#include "tovel/data/savedata.h"

namespace tovel::systems {

// The save offset of row r of the first (the party members') and second (non-player
// characters') stock lists.
std::size_t first_stock_row(std::size_t r);
std::size_t second_stock_row(std::size_t r);
// How many rows of each list the save block has room for.
inline constexpr std::size_t kFirstStockRows = 20;
inline constexpr std::size_t kSecondStockRows = 70;

// Rewrites the stock rows through the save's 32-bit writer and leaves `random` where the
// draws left it. Rows past a list's room are skipped with one warning a run.
void restock(SaveData& save, const NewGame& newgame, const FieldUi& fieldui, std::int32_t server,
             std::uint64_t& random);

}  // namespace tovel::systems

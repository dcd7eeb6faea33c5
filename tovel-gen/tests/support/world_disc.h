#pragma once
// The world group's tables that its readers find through other tables, the code or the
// symbols, written into a synthetic volume after its located fields: the towns'
// navigation, the clip groups, the walking PCs' tables with the walking-PC scan's canned
// answer, the town maps' signs and the field map's icon tables.
#include <cstdint>
#include <string>
#include <vector>

#include "disc_region.h"
#include "tovel/data/volume.h"

namespace tovel::test {

struct WorldSymbol {
  std::string name;
  std::uint32_t address;
  std::uint32_t size;
  bool in_main;  // else gcmn's
  bool function = false;
};
struct WorldTables {
  std::vector<WorldSymbol> symbols;
  std::string finders;  // the walking-PC scan's canned answer for the volume
};

// Landmarks per town before the one past the last: n + 1 rows are read, 1 for n below 1.
inline constexpr std::int16_t kNaviMarks[5] = {2, 0, -1, 3, 1};
// The clip groups' file types: 16 on Saltwhirl, 17 later (type 15 has seven clips).
constexpr std::uint32_t world_file_types(Volume v) { return 16 + v.index(); }
// The walking PCs' tables: TV PCs' weapons, the SEARCH rows and their distinct lists.
constexpr std::uint32_t world_tvpc_weapons(Volume v) { return 5 + v.index(); }
inline constexpr std::uint32_t kSearchRows = 5;
inline constexpr std::uint32_t kSearchEntries = 3;
inline constexpr std::uint32_t kSearchDummies = 3;
inline constexpr std::int32_t kWalkExtraRows[] = {50, 61, -7};
// Signs per town map, in the symbols' name order (RT01ICONPOS, RT02ICONPOS).
inline constexpr std::uint32_t kTownSigns[] = {2, 3};

// gcmn's addresses are volume 1's plus `shift`; `main` is main's globals.
WorldTables write_world_tables(Region& gcmn, Region& main, Volume v, std::uint32_t shift);

}  // namespace tovel::test

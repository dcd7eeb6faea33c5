#pragma once
// The Flag Race's group (`race`) and the Event NPC's Item List (`registry`), whose tables
// no symbol names: two finders that know the race's and menu 91's code answer where they
// lie, and each field reads its layout at the address its slot picks.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "tovel/gen/group.h"

namespace tovel::race {

// The 28 addresses of the race's tables in slot order (coryl_pos, coryl_rot, ...,
// greet_va, results_va, prizes, prizes_gone, wallpapers, talk_va).
using FlagRaceTables = std::array<std::uint32_t, 28>;
// The Item List's done record, page counts and pages' categories.
using ItemListTables = std::array<std::uint32_t, 3>;

// The seams of the two code scans. Until they are ported, "{VOL}: the Flag Race's code
// scan is not ported yet" and "{VOL}: the Item List's code scan is not ported yet".
inline constexpr std::string_view kFlagRaceSeam = "flag_race";
inline constexpr std::string_view kItemListSeam = "item_list";

// The volume's race tables, once per volume on the thread; "Saltwhirl has no Flag Race"
// on volume 1, which has none.
std::expected<FlagRaceTables, std::string> tables(const ProgramHandle& h);
// The same for the Item List; "Saltwhirl has no Item List" on volume 1.
std::expected<ItemListTables, std::string> item_list_tables(const ProgramHandle& h);

}  // namespace tovel::race

namespace tovel::manifest {

Group race_group();
Group registry_group();

// A race field's layout: the reader reads `x` at the address of the finder's slot.
Layout race_field(std::size_t slot, Layout x);
Layout registry_field(std::size_t slot, Layout x);
// The readers those layouts hold.
CustomReader read_race(std::size_t slot, Layout x);
CustomReader read_item_list(std::size_t slot, Layout x);

}  // namespace tovel::manifest

#pragma once
// What AreaTable::area_from_words does once its rows are found, shared with AreaIndex,
// which finds the same rows without walking the lists: both make the area the same way.
#include <array>
#include <cstdint>

#include "tovel/data/area.h"

namespace tovel::area_rows {

// Only a few codes may be answered from the rows the console's lookup names in its code:
// '/' from the third volume on, and 'G' once the save's flag allows it.
inline bool code_row_allowed(std::uint32_t code, std::int32_t volume_num, bool code_g_flag) {
  if (code == '/') return volume_num >= 3;
  if (code == 'G') return code_g_flag;
  return false;
}

// The console's table search stops one row short when the coded rows are missing.
inline std::size_t searched_rows(const AreaTable& t) { return t.code_areas.empty() ? 126 : 127; }

// The area of the address a, b, c, whose words (at positions 0, 1 and 2, in that order)
// are found, whose event code is `code` and whose overriding row is `row` (none when the
// code is 0 or no row carries it).
AreaInfo made_area(const AreaTable& t, const std::array<const Keyword*, 3>& words, std::uint32_t code,
                   const EventArea* row, std::uint32_t a, std::uint32_t b, std::uint32_t c, bool code_g_flag);

}  // namespace tovel::area_rows

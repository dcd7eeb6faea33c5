#pragma once
// The area placement's globals of a volume-1 executable, laid out in a stretch of data
// with their symbols and a qrGetEventAreaInfo__Fi compiled the way the console's switch
// hands out its rows. The area tests build executables from it, and the synthetic series
// discs carry it so that their builds make the area table.
//
//   tovel::test::AreaGlobals g;
//   g.list('a', 1).push_back({.name = "Hidden"});
//   auto image = tovel::test::area_image(g, 0x00300000, 0x00100000);
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "iso_builder.h"
#include "tovel/data/bytes.h"

namespace tovel {
struct AreaTable;
}

namespace tovel::test {

struct AreaGlobals {
  struct Keyword {
    std::optional<std::string> name;  // none: a null name pointer
    std::array<std::uint32_t, 11> words{};
  };
  struct EventArea {
    std::uint32_t first = 0;
    std::array<std::optional<std::string>, 3> names;
    std::array<std::uint32_t, 17> words{};
  };

  // word_<letter><digit>, letter 'a' to 'c', digit 1 to 4.
  std::vector<Keyword>& list(char letter, int digit) { return lists[3 * (digit - 1) + (letter - 'a')]; }
  std::array<std::vector<Keyword>, 12> lists;
  // Bytes a list's symbol holds past its whole rows (4 for a list of 100 bytes).
  std::array<std::uint32_t, 12> tails{};
  std::array<std::uint32_t, 22> dungeon_data{};
  std::uint32_t dungeon_size = 88;
  std::vector<EventArea> event_areas;
  // The rows only qrGetEventAreaInfo__Fi names, one switch case each.
  std::vector<EventArea> code_areas;
  // The function's code when a test writes it by hand (addresses of code_areas' rows come
  // from area_image's `code_rows`).
  std::optional<std::vector<std::uint32_t>> code;
  std::uint32_t volume_num = 1;
  // Symbols the executable lacks.
  std::vector<std::string> missing;
};

struct AreaSymbol {
  std::string name;
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  bool function = false;
};

// The data at `data_base` (names, lists, rows, counts), the function's code at
// `code_base`, and the symbols that name them.
struct AreaImage {
  std::uint32_t data_base = 0;
  Bytes data;
  std::uint32_t code_base = 0;
  Bytes code;
  std::vector<AreaSymbol> symbols;
  std::vector<std::uint32_t> code_rows;  // where each of code_areas' rows lies
};
AreaImage area_image(const AreaGlobals& globals, std::uint32_t data_base, std::uint32_t code_base);

// The console's switch: for each row, `li v1, case`, a branch past the case, and the row's
// address built in v0; `move v0, zero` after the last.
std::vector<std::uint32_t> event_area_switch(const std::vector<std::uint32_t>& rows);

// The globals the synthetic series discs' volume-1 executable holds: two words in each
// list, two listed event areas and two that only the code names.
AreaGlobals series_area_globals();

// The table's areas carried in the globals, so that their area placement gives them back:
// each keyword in the list of its table and position (the placement reads the lists in
// table order, so keywords of one list keep their order and the lists theirs), the listed
// and the coded event areas and the volume number. The dungeon sizes' entries stay the
// globals' own.
void carry_areas(AreaGlobals& globals, const AreaTable& table);

// A volume-1 executable holding only the area globals (sections "main" and ".data").
Bytes area_executable(const AreaGlobals& globals);

}  // namespace tovel::test

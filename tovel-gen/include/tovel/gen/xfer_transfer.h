#pragma once
// The first step of the symbol carrying: program by program, the stripped volume's
// functions are named from volume 1's by identical code (exact), by what the paired
// functions call or take the address of when every vote agrees (call), and, between the
// functions already placed, by aligning the rest in address order by code similarity
// (order). Globals come out of the same votes. Each newly named function's body votes in
// the next round, for at most six rounds.
//
//   auto result = tovel::xfer::transfer(1);  // volume 2
//   for (const auto& row : result.rows) ...
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tovel/gen/carried.h"
#include "tovel/gen/xfer_code.h"
#include "tovel/gen/xfer_compare.h"

namespace tovel::xfer {

struct Transfer {
  std::vector<syms::CarriedSymbol> entries;
  std::vector<syms::SectionCounts> rows;
};

// The five programs of the volume (1 to 3) against volume 1's, in module order.
Transfer transfer(std::uint8_t volume);
// One program's entries and row, appended to `out`.
void transfer_program(const ProgramCode& source, const ProgramCode& target, std::string_view section, Transfer& out);

// The source functions the order stage may still place: inside the source words and below
// the code end, at least 8 bytes, named by nothing taken; ascending.
std::vector<const Symbol*> unplaced_functions(const ProgramCode& source, std::span<const Symbol* const> functions,
                                              const std::unordered_set<std::string>& taken);
// One "call" line per named target, sized by its extent.
std::vector<syms::CarriedSymbol> function_lines(const ProgramCode& target, std::span<const std::uint32_t> starts,
                                                std::string_view section,
                                                const std::map<std::uint32_t, std::string>& names);
// From the start to the next discovered start (or the code end), less trailing zero
// words, never below 4 bytes.
std::uint32_t function_extent(const ProgramCode& target, std::span<const std::uint32_t> starts, std::uint32_t at);

// The order stage inside one gap between anchors: which source goes to which candidate,
// as (functions index, candidates index); nothing when the gap's pairs exceed 4000. A
// pair is dropped when its source looks more like another candidate than its own, or its
// candidate more like another source; `named` marks the candidates already named, which
// rival nothing.
std::vector<std::pair<std::size_t, std::size_t>> order_gap(SimilarityContext& context,
                                                           const std::vector<bool>& named = {});

}  // namespace tovel::xfer

#pragma once
// What every dungeon decoder reads the gcmn overlay through: a routine's words with the
// addresses its code builds, the console's name strings and name tables, a symbol's name
// for an address, the exit-mask check and the list of shared runs.
//
//   auto code = tovel::dungeon::function_code(program, "MakeFloor__7DUNGEONFv");
//   if (!code) return std::unexpected(code.error());      // "no symbol MakeFloor__7DUNGEONFv"
//   if (auto a = code->built.at(3)) ...
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/gen/program.h"
#include "tovel/gen/xfer.h"

namespace tovel::dungeon {

template <class T>
using Result = std::expected<T, std::string>;

// A routine as code: word i lies at start + 4·i.
struct FunctionCode {
  std::uint32_t start = 0;
  std::vector<std::uint32_t> words;
  xfer::BuiltAddresses built;

  std::uint32_t address_of(std::size_t index) const { return start + 4 * static_cast<std::uint32_t>(index); }
};

// The symbol's words. The size is the one of the address-ordered entry that starts exactly
// at the symbol when that entry has a size, else the symbol's own, rounded down to whole
// words. "no symbol {}" when the name is missing; read failures pass up unchanged.
Result<FunctionCode> function_code(const Program& program, std::string_view name);
// The instruction indices that build an address, ascending.
std::vector<std::size_t> built_indices(const FunctionCode& code);

// The name of the symbol that starts exactly at the address when it is an identifier
// (letters, digits and '_' in the Unicode sense, not starting with a digit), else
// "{prefix}_{address:08x}".
std::string name_at(const Program& program, std::uint32_t address, std::string_view prefix);
// Whether the text is valid UTF-8 and an identifier in that sense.
bool is_identifier(std::string_view name);

// At most 64 bytes at the address, cut at the NUL, as Latin-1.
Result<std::string> read_name(const Program& program, std::uint32_t address);
// The same; an address that does not read gives the empty text.
std::string read_name_or_empty(const Program& program, std::uint32_t address);
// The names pointed to by the words base + 4·i, for i in [first, end).
Result<std::vector<std::string>> read_name_table(const Program& program, std::uint32_t base, std::uint32_t first,
                                                 std::uint32_t end);
// The same over 8-byte rows whose second word is the name pointer.
Result<std::vector<std::string>> read_name_rows(const Program& program, std::uint32_t base, std::uint32_t first,
                                                std::uint32_t end);
// The names of rows 0 to 9 of the named row table.
Result<std::vector<std::string>> dungeon_names(const Program& program, std::string_view symbol);

// The value as an exit mask (1 to 63), or "{label}: exit mask 0x{:x} has bits the port
// does not name".
Result<std::uint8_t> exit_mask(std::uint32_t value, std::string_view label);

// Runs by address: the index of the first with that address, appending (address, count)
// when there is none. A repeated address keeps the first count seen.
std::size_t intern_run(std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs, std::uint32_t address,
                       std::uint32_t count);

}  // namespace tovel::dungeon

#pragma once
// The small operations the naming passes share: an index of the globals already carried,
// an index of the texts a block of memory holds, whether an address holds a printable C
// text, where volume 1's sized globals begin, whether a stretch of code reads a register
// before it writes it, and the stop for a volume-1 word that cannot be read.
//
//   auto globals = tovel::syms::global_index(list);
//   auto reads = tovel::syms::reads_before_write(code, 1u << 4, va, size);  // a0
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/gen/carried.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/program.h"
#include "tovel/gen/syms.h"
#include "tovel/gen/xfer_code.h"

namespace tovel::syms {

// (section, name) of a carried entry.
using SectionName = std::pair<std::string, std::string>;

// The globals of a carried list by (section, name): where each lies and which pass put it
// there. A key met twice keeps its first place and takes the later entry's values.
struct GlobalIndex {
  InsertionOrderedMap<SectionName, std::uint32_t> address;
  std::unordered_map<SectionName, std::string, KeyHash<SectionName>> how;
};
GlobalIndex global_index(std::span<const CarriedSymbol> list);

// Every NUL-ended run of bytes added so far, to the addresses it starts at in the order
// they were added; overlapping blocks can list one address twice.
using StringIndex = std::unordered_map<std::string, std::vector<std::uint32_t>>;
void string_index(std::span<const std::uint8_t> bytes, std::uint32_t base, StringIndex& index);

// The text at the address when 256 bytes read there hold a NUL with 1 to 255 bytes before
// it, none of them a control byte other than tab, line feed and carriage return. Bytes of
// 0x7F and above pass: the game's texts are Shift-JIS.
std::optional<std::string> printable_cstr(const Program& program, std::uint32_t address);

// The smallest of `start` and the values of the program's sized OBJECT symbols of the
// section "main".
std::uint32_t lowest_global(const Program& program, std::uint32_t start);

// General register n as bit n of a mask.
constexpr std::uint32_t register_bit(unsigned n) { return 1u << n; }
// Whether the length / 4 words at the address read a register of the mask before any of
// them writes it; none when the range is empty or not wholly inside the code's words.
std::optional<bool> reads_before_write(const xfer::ProgramCode& code, std::uint32_t mask, std::uint32_t address,
                                       std::uint32_t length);
// The registers one instruction reads and writes (bit 0, the zero register, included as
// the word names it).
struct RegisterUse {
  std::uint32_t reads = 0, writes = 0;
};
RegisterUse register_use(std::uint32_t word);

// A word inside a volume-1 global just chosen could not be read: volume 1's image is
// broken, and nothing a pass could do would be right.
[[noreturn]] void volume1_word_failed(std::string_view name, std::string_view error);

// The module a volume-1 symbol belongs to, by its section: "<module>.prg" gives the
// module's label, any other section "main".
std::string_view section_module(const Program& program, const Symbol& symbol);

}  // namespace tovel::syms

#pragma once
// The readers, count functions and end tests that several table groups share. Each is a
// closure over a program handle; none writes anything.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tovel/gen/layout.h"

namespace tovel::manifest {

// True when item i of a row is a text whose Shift-JIS bytes are t.
RowEnd text_item_end(std::string t, std::size_t i);
// True when the row, an integer, is -1.
RowEnd is_minus_one();
// A script of opcodes with operands: a row while operands are still owed is skipped;
// any other row owes its opcode's operand count (0 for unlisted opcodes) and ends the
// list when it is -1. The count starts at 0 on every read.
RowEnd pattern_end(std::vector<std::pair<std::int64_t, std::uint32_t>> operands);

// The layout at the volume's address of a volume-1 address, plus 4 × the volume index.
CustomReader read_volume_entry(Layout layout, std::uint32_t address);
// The layout at the table a `gcmn` function builds last in its first 64 word pairs.
CustomReader read_built_table(Layout layout, std::uint32_t function);
// The layout at a console symbol of the volume; "no {name}" without one.
CustomReader read_symbol_rows(Layout layout, std::string symbol);
// The layout at the table built by the k-th unnamed call of a volume-1 code address.
CustomReader read_code_lines(Layout layout, std::uint32_t k, std::uint32_t function);
// Volume 1's gcmn objects named with the suffix, each carried to the volume and read as
// size / stride rows of the console type: [name, carried address, rows] per block.
CustomReader read_symbol_blocks(std::string suffix, std::string type, std::uint32_t stride);

}  // namespace tovel::manifest

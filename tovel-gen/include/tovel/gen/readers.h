#pragma once
// The readers, count functions and end tests that several table groups share. Each is a
// closure over a program handle; none writes anything.
#include <cstdint>
#include <optional>
#include <span>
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

namespace tovel::manifest {

// The towns' player characters' clip names, one group of texts per character file type:
// `rtpcAnmTbl`'s pointer j leads to 7 optional texts for type 15 and 3 for the others;
// the number of types is the number of file names in `rtpcQrsName`.
CustomReader read_text_groups();
// The text at the address as a path inside the disc image: what follows the first colon,
// without one leading backslash, backslashes turned to slashes ("cdrom0:\VOICE\A.BIN"
// gives "VOICE/A.BIN").
std::expected<Value, std::string> read_disc_path(const ProgramHandle& h, std::uint32_t address);

// The gift weigher's three tables, found at word i of a run of code: the table indexed
// after a shift by 6, the table walked through $fp, the table moved into $a0.
struct GiftTables {
  std::uint32_t shifted = 0;
  std::uint32_t walked = 0;
  std::uint32_t argument = 0;
  bool operator==(const GiftTables&) const = default;
};
// Whether the words at i begin the routine that weighs a gift; reads nothing else.
std::optional<GiftTables> match_gift_weigher(std::span<const std::uint32_t> words, std::size_t i);

}  // namespace tovel::manifest

namespace tovel::manifest {

// `qrEnemyListInfo`'s 5 × 7 lists: each list's address and the words from its end up to
// the next list or the table itself, whichever starts first at or above that end.
CustomReader read_enemy_list_ends();
// `qrGetItemIcon`'s 16 cases: the icon each loads with `li $v0`, 0 for any other case.
CustomReader read_item_icons();

}  // namespace tovel::manifest

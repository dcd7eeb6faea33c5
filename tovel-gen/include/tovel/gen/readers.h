#pragma once
// The readers, count functions and end tests that several table groups share. Each is a
// closure over a program handle; none writes anything.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/gen/layout.h"

namespace tovel::manifest {

// The reader with its failure as the build shows it: "{VOL}: {group}.{field}: {why}" (the
// reader's own leading "{VOL}: " dropped), so the log says which table of which volume
// stopped the port data.
CustomReader naming(std::string group, std::string field, CustomReader reader);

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

namespace tovel::manifest {

// The seam of the walking-PC code scan: for a volume, where the tables of the town PCs'
// constructors and `qrRegisterRandomNpc` lie on it, 0 for a table the scan finds none of.
inline constexpr std::string_view kWalkingPcSeam = "walking_pcs";
struct WalkingPcTables {
  std::uint32_t tvpc_weapons = 0;   // what `qrRtownPC::qrRtownPC` loads for the TV PCs
  std::uint32_t sign_weapons = 0;   // the sign PCs' weapons
  std::uint32_t search_marks = 0;   // the SEARCH PCs' `markPos` pointers
  std::uint32_t search_rows = 0;    // how many SEARCH PC rows the pointers serve
  std::uint32_t search_dummies = 0; // the SEARCH dummies' texts
  std::uint32_t extra_rows = 0;     // `qrRegisterRandomNpc`'s rows past its fifty
  std::uint32_t extra_count = 0;    // how many of them
};
// The scan's answer for the handle's volume: seven words in the order above. Until the
// scan is ported, "{VOL}: the walking-PC code scan is not ported yet".
std::expected<WalkingPcTables, std::string> find_walking_pc_tables(std::uint8_t volume);

// Each town's landmarks, one past its last (`naviMarkTable` + `naviMapTownTable`).
CustomReader read_navi_landmarks();
// Each town's main lines (`naviMainLinesOfTownTable`), a line's length read from itself.
CustomReader read_navi_lines();
CustomReader read_tvpc_weapon_names();
// The sign PCs' weapons: as many as the battle group's `npcs` has rows past 180.
CustomReader read_sign_weapon_names();
CustomReader read_search_marks();
CustomReader read_search_dummies();
CustomReader read_walk_extra_rows();
// Volume 1's gcmn symbols ending in "ICONPOS", each read on the volume as its signs.
CustomReader read_town_icons();
// An icon table of 11 field types at a volume-1 gcmn address: each pointer's rows, as
// many as the symbol starting there holds.
CustomReader read_icon_table(std::uint32_t table);

}  // namespace tovel::manifest

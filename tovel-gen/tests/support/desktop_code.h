#pragma once
// The desktop's part of the synthetic discs: the console types its rows take from volume
// 1's debugging information, and the routines its readers look into, as MIPS words (the
// name check's loop over the refused names and qrThMother's pause drawing).
#include <cstdint>
#include <vector>

#include "dwarf_builder.h"

#include "tovel/data/volume.h"

namespace tovel::test {

// The rows of the new game's, the desktop's, the mailer's, the staff roll's and the top
// page's tables: `qrSpcParamData` (220 bytes, with the element
// block `qrCharParamElement` at 40), `qrTradeList` (an item entry and a value), the
// wallpapers', music's, movies' and news' rows, the mails and replies, the staff roll's
// pages and credits, the board's threads and posts, in a compile unit of their own.
void add_desktop_types(DwarfBuilder& d);

// How many names the synthetic volumes refuse: three more from Gleamrot on.
constexpr std::uint32_t forbidden_names(Volume v) { return v.index() == 0 ? 8 : 11; }

// CheckName: a loop over `names` names, its bound in a slti that a backward bne of v0
// against zero follows.
std::vector<std::uint32_t> check_name_code(std::int16_t names);

// A function that draws each text through a call of MakePacketStr at
// `make_packet`, loading its address into a1 with lui and addiu the words before.
std::vector<std::uint32_t> pause_code(std::uint32_t make_packet, const std::vector<std::uint32_t>& texts);

}  // namespace tovel::test

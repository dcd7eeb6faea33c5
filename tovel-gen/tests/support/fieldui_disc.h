#pragma once
// The field UI group's part of the synthetic discs: the console types its rows take from
// volume 1's debugging information, and the routines its code readers look into, as the
// console's compiler would have left them.
#include <cstdint>
#include <optional>
#include <vector>

#include "dwarf_builder.h"

namespace tovel::test {

// `qrEvMsgData` (a value, a name, the lines: 12 bytes), `FOOD_PARAM` (six shorts) and
// `qrItemList` (a short and two bytes) under the compile unit.
void add_fieldui_types(DwarfBuilder& d, DwarfBuilder::Id cu);

using Words = std::vector<std::uint32_t>;

// The routine that weighs a gift: the rates moved into $a0, the bands walked through $fp
// 16 bytes at a time, the wanted gifts indexed by the member shifted by 6.
Words gift_weigher_code(std::uint32_t wants, std::uint32_t bands, std::uint32_t rates);

// `qrCheckVoiceGrp`'s head: the case count's bound, then the jump table's address in
// its 5th and 6th words; the routine's cases follow elsewhere.
Words voice_group_code(std::uint32_t cases, std::uint32_t table);

// The gate's warp function at `at`: from Gleamrot on it tests `eventStatus[status]`,
// compares the story area with `count` numbers at `table` and opens `record` with
// qrMessage::Open at `open`. Without a status it tests no flag (Saltwhirl's).
struct GateWarp {
  std::optional<std::int32_t> status;
  std::uint32_t table = 0;
  std::int32_t count = 0;
  std::uint32_t record = 0;
  std::uint32_t open = 0;
  // Each part of the refusal, to leave out for the readers' failures.
  bool bound = true;
  bool record_in_a1 = true;
  bool call = true;
};
Words gate_warp_code(const GateWarp& g);

// The epitaph chooser: for each (item, table) a test of the item and a branch to a
// block that builds the table's address (none for table 0).
struct EpitaphBranch {
  std::uint32_t item;
  std::uint32_t table;
};
Words epitaph_code(const std::vector<EpitaphBranch>& branches);

// The Moggle Flute's menu: a load of the word at `word` relative to `gp`, or none.
Words moggle_flute_code(std::optional<std::uint32_t> word, std::uint32_t gp);

}  // namespace tovel::test

#pragma once
// The field UI group (`fieldui`): what the field's menus read from a volume, 156 fields,
// nearly all in gcmn; its row structs, the gift tables' layouts, and the readers that
// find its tables through the console code.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "tovel/gen/group.h"
#include "tovel/gen/readers.h"

namespace tovel::manifest {

// The group record with its 156 fields in declaration order.
Group fieldui_group();
// Its fields 1 to 91 (menus, help, item lists) and 92 to 156 (party, trade, records).
void add_fieldui_menus(std::vector<GroupField>& fields);
void add_fieldui_party(std::vector<GroupField>& fields);

// The gift tables' layouts, shared by the manifest's result layouts and the readers.
Layout gift_wants();  // Rows 20 × Array 16 × DWARF row `qrItemList`
Layout gift_bands();  // Rows 2 × Array 4 × I32
Layout gift_rates();  // Rows 20 × Array 14 × I16
// The Flag Race's rankings and offered Moggles: Rows 4 × Array 3 × `RaceRank` / `RaceMoggle`.
Layout race_ranks();
Layout race_moggles();
// `GateRefusal` (size 0, built by its reader): the status, the story areas, the record.
Layout gate_refusal_row();

// `skillMenuHelp`'s rows: 3 on Saltwhirl and Gleamrot, 4 from Fernhold on.
CountFn skill_help_count();

// The gate's warp function's refusal: None where it tests no `eventStatus` flag.
CustomReader read_gate_refusal();
// The table the epitaph function builds on the branch that tests the item.
CustomReader read_epitaph_branch(Layout layout, std::uint32_t item);
// The Moggle Flute's list help, None where the flute's menu loads no word after
// `mogglesuCallWarnStr` through $gp.
CustomReader read_moggle_select();
// `breederMenuStr`'s 3 texts (5 from Gleamrot on: Flag Race and Rankings).
CustomReader read_breeder_rows();
CustomReader read_race_ranks();
CustomReader read_race_moggles();
CustomReader read_gift_wants();
CustomReader read_gift_bands();
CustomReader read_gift_rates();
// `qrCheckVoiceGrp`'s 17 cases: the constant each loads into $v0, -1 for any other case.
CustomReader read_voice_groups();

// The seam of the Flag Race getter scan: its answer is the two getters' tables. Until
// it is ported, "{VOL}: the Flag Race getter scan is not ported yet".
inline constexpr std::string_view kRaceGetterSeam = "race_getters";
// The rankings' and the offered Moggles' table addresses, in that order.
struct RaceGetters {
  std::uint32_t ranks = 0;
  std::uint32_t moggles = 0;
};
std::expected<RaceGetters, std::string> find_race_getters(const ProgramHandle& h);
// Every index of the words at which match_gift_weigher matches must be one: the tables
// of that one match, else "{n} places weigh a gift, want one".
std::expected<GiftTables, std::string> find_gift_weigher(std::span<const std::uint32_t> words);
// The same over the main code section of the handle's program.
std::expected<GiftTables, std::string> find_gift_weigher(const ProgramHandle& h);

// The save block's 80 `eventStatus` bytes: a byte load at one of these offsets from the
// save data is the gate's test of a story flag.
inline constexpr std::int32_t kEventStatusFirst = 25848;
inline constexpr std::int32_t kEventStatusLast = 25927;

}  // namespace tovel::manifest

#pragma once
// The symbol carrying of a stripped volume: the transfer, then the naming passes in their
// fixed order over one growing list of carried names, a report of what each found on
// standard error, and the list as the text the program model reads as the volume's
// symbol table and the build writes as its symbol list.
//
//   tovel::syms::install();  // once, before any stripped volume's program is read
//   auto text = tovel::syms::carried_list(1);
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/volume.h"
#include "tovel/gen/carried.h"
#include "tovel/gen/volume.h"

namespace tovel::syms {

// Plugs carried_list into the program model (source::set_carried_list).
void install();

// The carried list of volume index 1 to 3 as text, or recover_names' error unchanged.
std::expected<std::string, std::string> carried_list(std::uint8_t volume);
// Every step in order; prints the report and returns the list.
std::expected<std::vector<CarriedSymbol>, std::string> recover_names(std::uint8_t volume);

// How long the stages of this thread's last run of recover_names took, in seconds: the
// two volumes' programs, the transfer, the passes and the report; and each pass's run,
// by its report label, in the order they ran.
struct StageTimes {
  double load = 0, transfer = 0, passes = 0, report = 0;
  std::vector<std::pair<std::string_view, double>> steps;
};
const StageTimes& last_stage_times();

// The volume's program for a section label; a label none of the five stops the process,
// and so does a program that cannot be had (volume::unloaded).
ProgramHandle program_for_section(std::uint8_t volume, std::string_view section);

// One count per report line; pointer and layout count the globals named and, of them,
// the data pass's moved.
struct Counters {
  std::uint32_t callees = 0, cross = 0, code = 0;
  std::uint32_t pointer = 0, pointer_moved = 0;
  std::uint32_t layout = 0, layout_moved = 0;
  std::uint32_t content = 0, ref = 0, prefix = 0, late = 0, ctor = 0, overload = 0;
};

// The list's text: the two header lines, then one tab-separated line per name.
std::string list_text(std::span<const CarriedSymbol> list);
// The report's text, line by line.
std::vector<std::string> report_lines(Volume volume, std::span<const SectionCounts> rows, const Counters& counts);

// Sorted by section (byte-wise) and then va; stable.
void sort_by_section(std::vector<CarriedSymbol>& list);

}  // namespace tovel::syms

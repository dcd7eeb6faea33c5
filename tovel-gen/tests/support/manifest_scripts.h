#pragma once
// The event interpreter and event scripts that each synthetic disc's boot executable
// carries, as the console's does: Execute's dispatch numbered for the volume (168 cases
// on volume 1, 169 on volume 2, 170 with case 169 back to the dispatch on volume 3, 170
// on volume 4), CheckOpen with its callers, and a handful of events with conditions,
// settings, several blocks and both message tables, written as the console's words.
//
//   auto interpreter = tovel::test::manifest_interpreter(Volume::from_index(1), 0x01100000);
//   // interpreter.code at 0x01100000, interpreter.data and the scripts above it
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter_fixture.h"
#include "script_layout.h"
#include "tovel/data/volume.h"

namespace tovel::test {

// The field menus' help texts that events 2, 3 and 4 carry, a list of lines each (a
// message a line); none leaves the three events out, as the series' discs do.
using HelpEventLines = std::array<std::vector<std::string>, 3>;

// The volume's events in its interpreter's numbering: opcode 99 in every event, 168
// (volume codes 1 to 3 only) from volume 2 on; with the help events when given.
std::vector<LaidEvent> manifest_events(Volume v, const HelpEventLines* help = nullptr);

struct ManifestInterpreter {
  InterpreterOptions options;  // with the scripts in them
  InterpreterFixture fixture;
  // The memory the three parts take, from `base` on: code, tables, scripts.
  std::uint32_t base = 0, end = 0;
};
// The interpreter and the volume's events laid out from `base` on.
ManifestInterpreter manifest_interpreter(Volume v, std::uint32_t base, const HelpEventLines* help = nullptr);

}  // namespace tovel::test

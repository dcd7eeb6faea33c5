#pragma once
// A volume's event scripts for the scenes: read from the build's TOVEL/EVENTS.EVS, or,
// where a source has none, decoded from the disc's boot executable; loaded at most once
// per volume and process and shared by every scene.
//
//   auto scripts = tovel::event::load_scripts(source);   // VolumeScripts or an error
//   auto text = tovel::event::print_scripts_file(volume, events);   // the build's file
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/data/volume.h"
#include "tovel/event/official/elf.h"
#include "tovel/event/script.h"

namespace tovel::event {

inline constexpr std::string_view kScriptsFile = "TOVEL/EVENTS.EVS";

// The volume's identification error, unchanged, or the loader's text.
using ScriptsError = std::variant<DataError, std::string>;
// Either kind as one line.
std::string describe(const ScriptsError& error);

// The cached list when the volume has one; else read, decoded and stored. No failure
// is stored: the next call tries again.
std::expected<VolumeScripts, ScriptsError> load_scripts(const DiscSource& source);

// The file name SYSTEM.CNF boots: the first line whose key before its first "=" is,
// trimmed, exactly BOOT2; its value without device, folder and version.
std::expected<std::string, std::string> boot_file_name(std::string_view system_cnf);
// That file, parsed; a read's error as its text.
std::expected<official::BootElf, std::string> read_boot_executable(const DiscSource& source);
// The boot executable's scripts, decoded each time (the build's road).
std::expected<std::vector<ScriptEvent>, std::string> official_scripts(const DiscSource& source);
// The whole of TOVEL/EVENTS.EVS for the volume's events.
std::string print_scripts_file(Volume volume, std::span<const ScriptEvent> events);

// Empties the four slots. Only for tests, with no load running.
void forget_loaded_scripts_for_tests();

}  // namespace tovel::event

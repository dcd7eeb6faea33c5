#pragma once
// The symbol list the build writes beside each disc: volume 1's from its ELF, the
// stripped volumes' as carried from volume 1.
#include <expected>
#include <string>

#include "tovel/data/volume.h"

namespace tovel {

class Program;

// "# symbols of SLUS_901.01", "# section\tva\tsize\ttype\tname\thow", then one line per
// FUNC or OBJECT symbol; "{VOL}: no carried names" for a stripped volume without them.
std::expected<std::string, std::string> symbol_list(Volume volume);

// Volume 1's list text for a program: every FUNC and OBJECT symbol in file order, with
// "main" or the module name as its section and "elf" as how.
std::string elf_symbol_list(const Program& program, Volume volume);

}  // namespace tovel

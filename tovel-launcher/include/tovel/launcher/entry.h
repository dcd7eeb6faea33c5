#pragma once
// The program's roles once the command line is read and the data folder placed: the
// game and the build job under their locks, the window, the terminal modes, the usage.
#include "tovel/data/datadir.h"
#include "tovel/game/roles.h"

namespace tovel {

// The process's exit code.
int run_role(const Role& role, const ProgramPlace& place);

// The whole program: the raw arguments after the program's name in, the exit code out.
int program_main(const std::vector<std::string>& args);

}  // namespace tovel

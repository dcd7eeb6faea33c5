#pragma once
// The game role: one volume played in this process.
#include <string>
#include <vector>

namespace tovel {

// The game with its command line (everything after --play); its result is the exit code.
int run_game(std::vector<std::string> args);

}  // namespace tovel

/*
 * Hands the arguments to `game_main` and returns its result.
 */
#include "tovel/game/run.h"

#include <cstdio>

#include "tovel/game/logging.h"
#include "tovel/game/startup.h"

namespace tovel {

int run_game(std::vector<std::string> args) { return game_main(args); }

}  // namespace tovel

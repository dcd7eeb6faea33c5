#include "tovel/game/run.h"

#include <cstdio>

#include "tovel/game/logging.h"

namespace tovel {

int run_game(std::vector<std::string> args) {
  (void)args;
  init_logging();
  std::fputs("tovel-quodle: the game itself is not built yet\n", stderr);
  return 1;
}

}  // namespace tovel

#pragma once
// The game run in-process as its command line would run it, with what it printed.
#include <string>
#include <vector>

namespace tovel::test {

struct GameOutput {
  int code = 0;
  std::string out, err;
};

GameOutput play(std::vector<std::string> args);

}  // namespace tovel::test

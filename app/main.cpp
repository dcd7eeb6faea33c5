#include <string>
#include <vector>

#include "tovel/launcher/entry.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tovel::program_main(args);
}

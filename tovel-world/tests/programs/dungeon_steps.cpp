// Walks the synthetic random dungeon headless and prints one line a frame (its floor and
// room, the town record a cell event gave, the arrival, the map's answer, the parts drawn,
// and hashes of the entry point, the map's cells and the save block).
// Usage: tovel-world-dungeon-steps --frames N [--check FILE]
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "dungeon_walk.h"
#include "step_lines.h"

int main(int argc, char** argv) {
  const auto args = tovel::test::step_args(argc, argv);
  if (!args) {
    fmt::print(stderr, "usage: tovel-world-dungeon-steps --frames N [--check FILE]\n");
    return 2;
  }
  const std::uint32_t frames = args->frames;
  const auto walked = tovel::dungeon::testing::walk_dungeon(frames);
  if (walked.size() != frames) return 1;
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(walked[n].line(n));
  return tovel::test::finish_step_lines(lines, args->check);
}

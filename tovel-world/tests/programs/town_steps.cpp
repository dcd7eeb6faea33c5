// Walks the player north through the synthetic town headless, the ten walking PCs
// stepping and drawn, the town map drawn around the player and the Moggle its save holds
// roaming every frame, and prints one line a frame, "frame {n} {hash} pcs={..}
// requests={..} draws={..} map={..} player={..} moggle={..}": the whole hash in 16
// hexadecimal digits, then each part's in 8.
// Usage: tovel-world-town-steps --frames N [--check FILE]
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame and its parts
// The kept lines are regenerated with: tovel-world-town-steps --frames 200 >
// tovel-world/tests/golden/town_steps_200.txt
#include <string>
#include <vector>

#include <fmt/core.h>

#include "step_lines.h"
#include "town_walk.h"

int main(int argc, char** argv) {
  using namespace tovel;
  const auto args = test::step_args(argc, argv);
  if (!args) {
    fmt::print(stderr, "usage: tovel-world-town-steps --frames N [--check FILE]\n");
    return 2;
  }
  const std::vector<world::testing::TownWalkFrame> walked = world::testing::walk_town(args->frames);
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < args->frames; ++n) lines.push_back(walked[n].line(n));
  return test::finish_step_lines(lines, args->check, [](const std::string& kept, const std::string& now) {
    return test::joined(test::differing_hash_parts(kept, now, world::testing::kTownWalkParts));
  });
}

// Steps ten walking PCs of the synthetic town headless and prints what they ask for, one
// line a request and one line each PC's state at the end of its frame. Usage:
// tovel-world-npc-steps --frames N [--check FILE]
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing line
// The kept table is regenerated with: tovel-world-npc-steps --frames 50 >
// tovel-world/tests/golden/town_npc_requests_50.txt
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "step_lines.h"
#include "town_npc_fixture.h"

int main(int argc, char** argv) {
  const auto args = tovel::test::step_args(argc, argv);
  if (!args) {
    fmt::print(stderr, "usage: tovel-world-npc-steps --frames N [--check FILE]\n");
    return 2;
  }
  const std::vector<std::string> lines =
      tovel::world::testing::town_npc_request_table(static_cast<int>(args->frames));
  return tovel::test::finish_step_lines(lines, args->check, [](const std::string& kept, const std::string& now) {
    return kept.substr(0, 6) == now.substr(0, 6) ? std::string("the same PC's line") : std::string("which PC or frame");
  });
}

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

namespace {

int npc_steps_usage() {
  fmt::print(stderr, "usage: tovel-world-npc-steps --frames N [--check FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t frames = 0;
  bool given = false;
  std::string golden;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--frames" && i + 1 < argc) {
      const auto count = tovel::test::frame_count(argv[++i]);
      given = count.has_value();
      frames = count.value_or(0);
    } else if (flag == "--check" && i + 1 < argc) {
      golden = argv[++i];
    } else {
      return npc_steps_usage();
    }
  }
  if (!given) return npc_steps_usage();
  const std::vector<std::string> lines =
      tovel::world::testing::town_npc_request_table(static_cast<int>(frames));
  if (!golden.empty())
    return tovel::test::check_step_lines(lines, golden, [](const std::string& kept, const std::string& now) {
      return kept.substr(0, 6) == now.substr(0, 6) ? std::string("the same PC's line")
                                                   : std::string("which PC or frame");
    });
  for (const std::string& line : lines) fmt::print("{}\n", line);
  return 0;
}

// Runs the scripted battle headless and prints one line a frame, "frame {n} {hash}
// elements={..} ...": the frame's hash in 16 hexadecimal digits, then each part's in 8.
// Usage: tovel-effect-battle-steps --frames N [--check FILE]
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame and its parts
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "battle_script.h"
#include "step_lines.h"

int main(int argc, char** argv) {
  const auto args = tovel::test::step_args(argc, argv);
  if (!args) {
    fmt::print(stderr, "usage: tovel-effect-battle-steps --frames N [--check FILE]\n");
    return 2;
  }
  const std::uint32_t frames = args->frames;
  namespace t = tovel::test;
  const t::BattleRun run = t::run_battle(frames);
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(t::battle_line(n, run.frames[n]));
  return t::finish_step_lines(lines, args->check, [](const std::string& kept, const std::string& now) {
    return t::joined(t::differing_hash_parts(kept, now, t::kBattlePartNames));
  });
}

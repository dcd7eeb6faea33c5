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
      given = false;
      break;
    }
  }
  if (!given) {
    fmt::print(stderr, "usage: tovel-effect-battle-steps --frames N [--check FILE]\n");
    return 2;
  }
  namespace t = tovel::test;
  const t::BattleRun run = t::run_battle(frames);
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(t::battle_line(n, run.frames[n]));
  if (!golden.empty())
    return tovel::test::check_step_lines(lines, golden, [](const std::string& kept, const std::string& now) {
      return tovel::test::joined(tovel::test::differing_hash_parts(kept, now, t::kBattlePartNames));
    });
  for (const std::string& line : lines) fmt::print("{}\n", line);
  return 0;
}

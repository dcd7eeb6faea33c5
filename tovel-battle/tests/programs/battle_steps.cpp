// Runs a scripted fight headless and prints one line a frame, "frame {n} {hash}
// slots={..} ...": the fight's hash in 16 hexadecimal digits, then each component's in 8.
// Usage: tovel-battle-steps --scenario NAME --frames N [--seed S] [--check FILE]
//   --seed S      advances the battle's random source by S draws first (0 by default)
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame and its components
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "foe_battle.h"
#include "step_lines.h"

namespace {

using tovel::battle::testkit::battle_line;
using tovel::battle::testkit::BattleHash;
using tovel::battle::testkit::differing_battle_parts;

int usage() {
  fmt::print(stderr, "usage: tovel-battle-steps --scenario NAME --frames N [--seed S] [--check FILE]\n");
  return 2;
}

bool number(std::string_view text, std::uint32_t& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

int check(const std::vector<BattleHash>& hashes, const std::string& file) {
  std::vector<std::string> lines;
  for (std::size_t n = 0; n < hashes.size(); ++n) lines.push_back(battle_line(static_cast<std::uint32_t>(n), hashes[n]));
  return tovel::test::check_step_lines(lines, file, [](const std::string& kept, const std::string& now) {
    return tovel::test::joined(differing_battle_parts(kept, now));
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t frames = 0, seed = 0;
  bool given = false;
  std::string scenario, golden;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--frames" && i + 1 < argc) {
      given = number(argv[++i], frames);
      if (!given) return usage();
    } else if (flag == "--seed" && i + 1 < argc) {
      if (!number(argv[++i], seed)) return usage();
    } else if (flag == "--scenario" && i + 1 < argc) {
      scenario = argv[++i];
    } else if (flag == "--check" && i + 1 < argc) {
      golden = argv[++i];
    } else {
      return usage();
    }
  }
  if (!given || scenario.empty()) return usage();
  const auto hashes = tovel::battle::testkit::run_scenario(scenario, frames, seed);
  if (!hashes) {
    fmt::print(stderr, "no scenario named {}\n", scenario);
    return 2;
  }
  if (!golden.empty()) return check(*hashes, golden);
  for (std::size_t n = 0; n < hashes->size(); ++n) {
    fmt::print("{}\n", battle_line(static_cast<std::uint32_t>(n), (*hashes)[n]));
  }
  return 0;
}

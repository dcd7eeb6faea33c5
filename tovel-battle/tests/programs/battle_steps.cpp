// Runs a scripted fight headless and prints one line a frame, "frame {n} {hash}
// slots={..} ...": the fight's hash in 16 hexadecimal digits, then each component's in 8.
// Usage: tovel-battle-steps --scenario NAME --frames N [--seed S] [--transcript] [--check FILE]
//   --seed S      advances the battle's random source by S draws first (0 by default);
//                 the scripted scenarios (orders, player, follow) draw nothing from it,
//                 and refuse a seed other than 0
//   --transcript  prints (or checks) what each frame of a boss scenario, or of the full
//                 fight, left for world combat, "frame {n}" and then one line per
//                 command, request and note
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame and its components
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "boss_battle.h"
#include "foe_battle.h"
#include "follow_battle.h"
#include "orders_battle.h"
#include "full_battle.h"
#include "member_battle.h"
#include "player_battle.h"
#include "step_lines.h"

namespace {

using tovel::battle::testkit::battle_line;
using tovel::battle::testkit::BattleHash;
using tovel::battle::testkit::differing_battle_parts;

// The scenarios whose runs no random draw changes: a seed would be silently ignored.
constexpr std::string_view kScripted[] = {"orders", "player", "follow"};

int usage() {
  fmt::print(stderr, "usage: tovel-battle-steps --scenario NAME --frames N [--seed S] [--transcript] [--check FILE]\n");
  fmt::print(stderr, "  --seed S does not apply to the scripted scenarios: orders, player, follow\n");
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

// The lines of a boss scenario's run: one hash line a frame, or its transcript.
std::vector<std::string> boss_lines(const std::vector<tovel::battle::testkit::BossBattleFrame>& frames,
                                    bool transcript) {
  std::vector<std::string> lines;
  for (std::size_t n = 0; n < frames.size(); ++n) {
    const auto frame = static_cast<std::uint32_t>(n);
    if (!transcript) {
      lines.push_back(tovel::battle::testkit::boss_battle_line(frame, frames[n].hash));
      continue;
    }
    lines.push_back(fmt::format("frame {}", frame));
    for (const std::string& line : frames[n].transcript) lines.push_back("  " + line);
  }
  return lines;
}

int run_boss(const std::vector<tovel::battle::testkit::BossBattleFrame>& frames, bool transcript,
             const std::string& golden) {
  const std::vector<std::string> lines = boss_lines(frames, transcript);
  if (!golden.empty()) {
    return tovel::test::check_step_lines(lines, golden, [transcript](const std::string& kept, const std::string& now) {
      if (transcript) return std::string("the transcript");
      return tovel::test::joined(tovel::battle::testkit::differing_boss_battle_parts(kept, now));
    });
  }
  for (const std::string& line : lines) fmt::print("{}\n", line);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t frames = 0, seed = 0;
  bool given = false, transcript = false;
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
    } else if (flag == "--transcript") {
      transcript = true;
    } else if (flag == "--check" && i + 1 < argc) {
      golden = argv[++i];
    } else {
      return usage();
    }
  }
  if (!given || scenario.empty()) return usage();
  if (seed != 0 && std::ranges::find(kScripted, scenario) != std::end(kScripted)) {
    fmt::print(stderr, "the {} scenario is scripted and draws nothing from the random source: --seed does not apply\n",
               scenario);
    return 2;
  }
  if (const auto members = tovel::battle::testkit::run_member_scenario(scenario, frames, seed)) {
    return tovel::test::finish_step_lines(*members, golden);
  }
  if (const auto player = tovel::battle::testkit::run_player_scenario(scenario, frames)) {
    return tovel::test::finish_step_lines(*player, golden);
  }
  if (const auto follow = tovel::battle::testkit::run_follow_scenario(scenario, frames)) {
    return tovel::test::finish_step_lines(*follow, golden);
  }
  if (const auto orders = tovel::battle::testkit::run_orders_scenario(scenario, frames)) {
    return tovel::test::finish_step_lines(*orders, golden);
  }
  if (scenario == "full" && transcript) {
    return tovel::test::finish_step_lines(tovel::battle::testkit::full_transcript(frames, seed), golden);
  }
  if (const auto boss = tovel::battle::testkit::run_boss_scenario(scenario, frames, seed)) {
    return run_boss(*boss, transcript, golden);
  }
  auto hashes = tovel::battle::testkit::run_full_scenario(scenario, frames, seed);
  if (!hashes) hashes = tovel::battle::testkit::run_scenario(scenario, frames, seed);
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

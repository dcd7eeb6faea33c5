// Steps the synthetic town headless on its script and prints one line a frame, "frame
// {n} {hash} camera={..} ...": the world's hash in 16 hexadecimal digits, then each
// component's in 8. Usage: tovel-world-steps [--fight | --boss | --ride] --frames N [--explain | --check FILE]
//   --fight       steps the synthetic fight instead, one line "fight {n} {hash}" a frame,
//                 after the lines "pc ..." of the event commands the frame ran and
//                 "wait for member ..." of the script's wait on a member
//   --boss        sets the stub boss's fight up and steps it, one line "boss {n} {hash} ..."
//                 a frame after the set-up's
//   --ride        steps a ride in a fight instead, one line "ride {n} {hash} at ..." a frame
//   --explain     prints instead which components each frame changed
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame and its components
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "step_lines.h"
#include "boss_fight.h"
#include "synthetic_area.h"
#include "ride_fight.h"
#include "synthetic_fight.h"

namespace {

using tovel::world::testing::differing_parts;
using tovel::world::testing::frame_line;
using tovel::world::testing::FrameHash;
using tovel::world::testing::kHashPartNames;
using tovel::world::testing::kHashParts;

int usage() {
  fmt::print(stderr, "usage: tovel-world-steps [--fight | --boss | --ride] --frames N [--explain | --check FILE]\n");
  return 2;
}

void explain(const std::vector<FrameHash>& hashes) {
  for (std::size_t n = 0; n < hashes.size(); ++n) {
    std::string changed;
    for (std::size_t i = 0; i < kHashParts; ++i) {
      if (n == 0 || hashes[n].parts[i] != hashes[n - 1].parts[i]) changed += fmt::format(" {}", kHashPartNames[i]);
    }
    fmt::print("frame {}:{}\n", n, changed.empty() ? " nothing" : changed);
  }
}

int check(const std::vector<FrameHash>& hashes, const std::string& file) {
  std::vector<std::string> lines;
  for (std::size_t n = 0; n < hashes.size(); ++n) lines.push_back(frame_line(static_cast<std::uint32_t>(n), hashes[n]));
  return tovel::test::check_step_lines(lines, file, [](const std::string& kept, const std::string& now) {
    return tovel::test::joined(differing_parts(kept, now));
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t frames = 0;
  bool given = false;
  bool explaining = false;
  bool fight = false;
  bool boss = false;
  bool ride = false;
  std::string golden;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--explain") {
      explaining = true;
    } else if (flag == "--fight") {
      fight = true;
    } else if (flag == "--boss") {
      boss = true;
    } else if (flag == "--ride") {
      ride = true;
    } else if (flag == "--frames" && i + 1 < argc) {
      const auto count = tovel::test::frame_count(argv[++i]);
      given = count.has_value();
      frames = count.value_or(0);
    } else if (flag == "--check" && i + 1 < argc) {
      golden = argv[++i];
    } else {
      return usage();
    }
  }
  if (!given || (explaining && !golden.empty()) || ((fight || boss || ride) && explaining) || (fight + boss + ride > 1)) {
    return usage();
  }
  if (boss) {
    const std::vector<std::string> lines = tovel::world::testing::boss_fight_lines(frames);
    if (!golden.empty()) {
      return tovel::test::check_step_lines(lines, golden, [](const std::string&, const std::string&) {
        return std::string("the boss fight's line");
      });
    }
    for (const std::string& line : lines) fmt::print("{}\n", line);
    return 0;
  }
  if (ride) {
    const std::vector<std::string> lines = tovel::world::testing::ride_lines(frames);
    if (!golden.empty()) {
      return tovel::test::check_step_lines(lines, golden, [](const std::string& kept, const std::string& now) {
        return "kept \"" + kept + "\", now \"" + now + "\"";
      });
    }
    for (const std::string& line : lines) fmt::print("{}\n", line);
    return 0;
  }
  if (fight) {
    const std::vector<std::string> lines = tovel::world::testing::fight_lines(frames);
    if (!golden.empty()) {
      return tovel::test::check_step_lines(lines, golden, [](const std::string&, const std::string&) {
        return std::string("the fight's hash");
      });
    }
    for (const std::string& line : lines) fmt::print("{}\n", line);
    return 0;
  }
  const std::vector<FrameHash> hashes = tovel::world::testing::step_synthetic(frames);
  if (explaining) {
    explain(hashes);
    return 0;
  }
  if (!golden.empty()) return check(hashes, golden);
  for (std::size_t n = 0; n < hashes.size(); ++n) fmt::print("{}\n", frame_line(static_cast<std::uint32_t>(n), hashes[n]));
  return 0;
}

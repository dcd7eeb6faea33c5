// Steps the synthetic town headless on its script and prints one line a frame, "frame
// {n} {hash} camera={..} ...": the world's hash in 16 hexadecimal digits, then each
// component's in 8. Usage: tovel-world-steps --frames N [--explain | --check FILE]
//   --explain     prints instead which components each frame changed
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame and its components
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "synthetic_area.h"

namespace {

using tovel::world::testing::differing_parts;
using tovel::world::testing::frame_line;
using tovel::world::testing::FrameHash;
using tovel::world::testing::kHashPartNames;
using tovel::world::testing::kHashParts;

int usage() {
  fmt::print(stderr, "usage: tovel-world-steps --frames N [--explain | --check FILE]\n");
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
  std::ifstream in(file);
  if (!in) {
    fmt::print(stderr, "{}: cannot be read\n", file);
    return 1;
  }
  std::vector<std::string> kept;
  for (std::string line; std::getline(in, line);) kept.push_back(line);
  for (std::size_t n = 0; n < hashes.size(); ++n) {
    const std::string now = frame_line(static_cast<std::uint32_t>(n), hashes[n]);
    if (n >= kept.size()) {
      fmt::print(stderr, "{} ends before frame {}\n", file, n);
      return 1;
    }
    if (kept[n] == now) continue;
    std::string parts;
    for (const std::string& p : differing_parts(kept[n], now)) parts += (parts.empty() ? "" : ", ") + p;
    fmt::print(stderr, "frame {} differs from {} in: {}\n  kept: {}\n  now:  {}\n", n, file, parts, kept[n], now);
    return 1;
  }
  if (kept.size() != hashes.size()) {
    fmt::print(stderr, "{} keeps {} lines, the run made {}\n", file, kept.size(), hashes.size());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t frames = 0;
  bool given = false;
  bool explaining = false;
  std::string golden;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--explain") {
      explaining = true;
    } else if (flag == "--frames" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
      given = error == std::errc{} && end == value.data() + value.size();
    } else if (flag == "--check" && i + 1 < argc) {
      golden = argv[++i];
    } else {
      return usage();
    }
  }
  if (!given || (explaining && !golden.empty())) return usage();
  const std::vector<FrameHash> hashes = tovel::world::testing::step_synthetic(frames);
  if (explaining) {
    explain(hashes);
    return 0;
  }
  if (!golden.empty()) return check(hashes, golden);
  for (std::size_t n = 0; n < hashes.size(); ++n) fmt::print("{}\n", frame_line(static_cast<std::uint32_t>(n), hashes[n]));
  return 0;
}

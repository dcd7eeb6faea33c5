// Steps the synthetic town headless and prints one line a frame, "frame {n} {hash}", the
// world's hash in 16 hexadecimal digits. Usage: tovel-world-steps --frames N
#include <charconv>
#include <cstdio>
#include <string_view>

#include <fmt/core.h>

#include "synthetic_area.h"

int main(int argc, char** argv) {
  std::uint32_t frames = 0;
  bool given = false;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view flag = argv[i];
    const std::string_view value = argv[i + 1];
    if (flag != "--frames") continue;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
    given = error == std::errc{} && end == value.data() + value.size();
  }
  if (!given) {
    fmt::print(stderr, "usage: tovel-world-steps --frames N\n");
    return 2;
  }
  const std::vector<std::uint64_t> hashes = tovel::world::testing::step_synthetic(frames);
  for (std::size_t n = 0; n < hashes.size(); ++n) fmt::print("frame {} {:016x}\n", n, hashes[n]);
  return 0;
}

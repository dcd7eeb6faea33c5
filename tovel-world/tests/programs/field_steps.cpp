// Walks the synthetic random field headless and prints one line a frame (the focus,
// whether the world stepped, the objects listed, the models planned, the items drawn, the
// near hit meshes, and hashes of the draw list and of the objects' fades).
// Usage: tovel-world-field-steps --frames N [--check FILE]
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "field_walk.h"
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
    fmt::print(stderr, "usage: tovel-world-field-steps --frames N [--check FILE]\n");
    return 2;
  }
  const auto walked = tovel::field::testing::walk_field(frames);
  if (walked.size() != frames) return 1;
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(walked[n].line(n));
  if (!golden.empty())
    return tovel::test::check_step_lines(lines, golden, [](const std::string& kept, const std::string& now) {
      return fmt::format("kept \"{}\", now \"{}\"", kept, now);
    });
  for (const std::string& line : lines) fmt::print("{}\n", line);
  return 0;
}

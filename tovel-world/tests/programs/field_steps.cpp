// Walks the synthetic random field headless and prints one line a frame (the focus,
// whether the world stepped, the objects listed, the models planned, the items drawn, the
// near hit meshes, and hashes of the draw list, of the objects' fades, of the map's quads
// and of the water surface).
// Usage: tovel-world-field-steps --frames N [--check FILE] [--png DIR]
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame
//   --png DIR     keeps the first and the last frame, seen from behind the party, as
//                 DIR/field_frame_N.png (N counted from 1)
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "field_walk.h"
#include "step_lines.h"
#include "step_png.h"

int main(int argc, char** argv) {
  const auto args = tovel::test::step_args(argc, argv, true);
  if (!args) {
    fmt::print(stderr, "usage: tovel-world-field-steps --frames N [--check FILE] [--png DIR]\n");
    return 2;
  }
  const std::uint32_t frames = args->frames;
  tovel::field::testing::KeepFrame keep;
  if (!args->png.empty())
    keep = [&](std::uint32_t n, tovel::desktop::Layers& layers, const tovel::ArchiveRef& archive) {
      tovel::test::keep_step_png(args->png, "field_frame", n, layers, archive);
    };
  const auto walked = tovel::field::testing::walk_field(frames, keep);
  if (walked.size() != frames) return 1;
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(walked[n].line(n));
  return tovel::test::finish_step_lines(lines, args->check);
}

// Walks the synthetic random field headless and prints one line a frame (the focus,
// whether the world stepped, the objects listed, the models planned, the items drawn, the
// near hit meshes, and hashes of the draw list and of the objects' fades).
// Usage: tovel-world-field-steps --frames N [--check FILE] [--png DIR]
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame
//   --png DIR     keeps the first and the last frame, seen from behind the party, as
//                 DIR/field_frame_N.png (N counted from 1)
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "field_walk.h"
#include "step_lines.h"
#include "tovel/data/file_io.h"
#include "tovel/desktop/layers.h"
#include "tovel/gs/png.h"
#include "tovel/gs/renderer.h"

namespace {

void keep_png(const std::filesystem::path& folder, std::uint32_t n, tovel::desktop::Layers& layers,
              const tovel::ArchiveRef& archive) {
  auto renderer = tovel::gs::GsRenderer::headless(tovel::gs::GsAssets(archive));
  if (!renderer) {
    fmt::print(stderr, "no headless renderer for frame {}: {}\n", n + 1, renderer.error());
    return;
  }
  renderer->set_render_scale(1);
  renderer->draw(std::move(layers).into_frame());
  const auto& t = renderer->targets();
  std::filesystem::create_directories(folder);
  const auto path = folder / fmt::format("field_frame_{}.png", n + 1);
  if (auto written = tovel::write_replacing(path, tovel::gs::encode_png(t.width, t.height, renderer->read_frame()));
      !written)
    fmt::print(stderr, "{}: {}\n", path.string(), written.error().with_path());
}

}  // namespace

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
      keep_png(args->png, n, layers, archive);
    };
  const auto walked = tovel::field::testing::walk_field(frames, keep);
  if (walked.size() != frames) return 1;
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(walked[n].line(n));
  return tovel::test::finish_step_lines(lines, args->check);
}

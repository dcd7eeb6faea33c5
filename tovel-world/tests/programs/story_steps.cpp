// Steps a synthetic story map with a disc swarm and a disc stage headless and prints one
// line a frame (the effect requests, the discs drawn, the items in the layers, and hashes
// of the discs' draw list and of their places).
// Usage: tovel-world-story-steps --frames N [--check FILE] [--png DIR]
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame
//   --png DIR     keeps the first and the last frame as DIR/story_frame_N.png (N counted
//                 from 1)
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "story_walk.h"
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
  const auto path = folder / fmt::format("story_frame_{}.png", n + 1);
  if (auto written = tovel::write_replacing(path, tovel::gs::encode_png(t.width, t.height, renderer->read_frame()));
      !written)
    fmt::print(stderr, "{}: {}\n", path.string(), written.error().with_path());
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = tovel::test::step_args(argc, argv, true);
  if (!args) {
    fmt::print(stderr, "usage: tovel-world-story-steps --frames N [--check FILE] [--png DIR]\n");
    return 2;
  }
  const std::uint32_t frames = args->frames;
  tovel::world::testing::KeepStoryFrame keep;
  if (!args->png.empty())
    keep = [&](std::uint32_t n, tovel::desktop::Layers& layers, const tovel::ArchiveRef& archive) {
      keep_png(args->png, n, layers, archive);
    };
  const auto walked = tovel::world::testing::walk_story(frames, keep);
  if (walked.size() != frames) return 1;
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(walked[n].line(n));
  return tovel::test::finish_step_lines(lines, args->check);
}

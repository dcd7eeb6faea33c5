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
  std::uint32_t frames = 0;
  bool given = false;
  std::string golden, png;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--frames" && i + 1 < argc) {
      const auto count = tovel::test::frame_count(argv[++i]);
      given = count.has_value();
      frames = count.value_or(0);
    } else if (flag == "--check" && i + 1 < argc) {
      golden = argv[++i];
    } else if (flag == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else {
      given = false;
      break;
    }
  }
  if (!given) {
    fmt::print(stderr, "usage: tovel-world-field-steps --frames N [--check FILE] [--png DIR]\n");
    return 2;
  }
  tovel::field::testing::KeepFrame keep;
  if (!png.empty())
    keep = [&](std::uint32_t n, tovel::desktop::Layers& layers, const tovel::ArchiveRef& archive) {
      keep_png(png, n, layers, archive);
    };
  const auto walked = tovel::field::testing::walk_field(frames, keep);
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

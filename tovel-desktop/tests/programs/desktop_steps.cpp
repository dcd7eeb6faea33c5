// Runs the synthetic desktop headless on its script and prints one line a frame, "frame
// {n} {hash} state={..} shell={..} codes={..} save={..} items={..}": the frame's hash in 16
// hexadecimal digits, then each part's in 8.
// Usage: tovel-desktop-steps --frames N [--check FILE] [--png DIR] [--trace]
//   --check FILE  compares the run with the kept lines of FILE and names the first
//                 differing frame and its parts
//   --png DIR     keeps frames 5, 150 and 599 as DIR/desktop_frame_N.png
//   --trace       prints instead the desktop's and its applications' states a frame
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "desktop_kit.h"
#include "step_lines.h"
#include "tovel/data/file_io.h"
#include "tovel/gs/png.h"
#include "tovel/gs/renderer.h"

namespace {

using tovel::desktop::testing::desktop_steps;

int usage() {
  fmt::print(stderr, "usage: tovel-desktop-steps --frames N [--check FILE] [--png DIR] [--trace]\n");
  return 2;
}

// The differing parts of two kept lines, by the names before their "=".
std::string differing(std::string_view kept, std::string_view now) {
  std::string out;
  std::size_t a = 0, b = 0;
  while (a < kept.size() && b < now.size()) {
    const std::size_t ea = std::min(kept.find(' ', a), kept.size()), eb = std::min(now.find(' ', b), now.size());
    const std::string_view wa = kept.substr(a, ea - a), wb = now.substr(b, eb - b);
    if (wa != wb) out += fmt::format("{}{}", out.empty() ? "" : ", ", wa.substr(0, wa.find('=')));
    a = ea + 1, b = eb + 1;
  }
  return out;
}

int check(const std::vector<std::string>& lines, const std::string& file) {
  return tovel::test::check_step_lines(lines, file, differing);
}

void keep_png(const std::filesystem::path& folder, std::uint32_t n, tovel::gs::GsFrame frame,
              const tovel::ArchiveRef& archive) {
  auto renderer = tovel::gs::GsRenderer::headless(tovel::gs::GsAssets(archive));
  if (!renderer) {
    fmt::print(stderr, "no headless renderer for frame {}: {}\n", n, renderer.error());
    return;
  }
  renderer->set_render_scale(1);
  renderer->draw(std::move(frame));
  const auto& t = renderer->targets();
  std::filesystem::create_directories(folder);
  const auto path = folder / fmt::format("desktop_frame_{}.png", n);
  if (auto written = tovel::write_replacing(path, tovel::gs::encode_png(t.width, t.height, renderer->read_frame())); !written)
    fmt::print(stderr, "{}: {}\n", path.string(), written.error().with_path());
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t frames = 0;
  bool given = false, tracing = false;
  std::string golden, png;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--trace") {
      tracing = true;
    } else if (flag == "--frames" && i + 1 < argc) {
      const auto count = tovel::test::frame_count(argv[++i]);
      given = count.has_value();
      frames = count.value_or(0);
    } else if (flag == "--check" && i + 1 < argc) {
      golden = argv[++i];
    } else if (flag == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else {
      return usage();
    }
  }
  if (!given) return usage();
  if (tracing) {
    for (const std::string& line : tovel::desktop::testing::desktop_trace(frames)) fmt::print("{}\n", line);
    return 0;
  }
  const auto lines = desktop_steps(frames, {5, 150, 599}, [&](std::uint32_t n, tovel::gs::GsFrame frame,
                                                              const tovel::ArchiveRef& archive) {
    if (!png.empty()) keep_png(png, n, std::move(frame), archive);
  });
  if (!golden.empty()) return check(lines, golden);
  for (const std::string& line : lines) fmt::print("{}\n", line);
  return 0;
}

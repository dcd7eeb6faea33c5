#pragma once
// The step programs' "--png DIR": a frame's layers drawn by a headless renderer reading
// the archive's files, kept as DIR/{stem}_N.png (N counted from 1).
#include <filesystem>
#include <string_view>

#include <fmt/core.h>

#include "tovel/data/archive.h"
#include "tovel/data/file_io.h"
#include "tovel/desktop/layers.h"
#include "tovel/gs/png.h"
#include "tovel/gs/renderer.h"

namespace tovel::test {

inline void keep_step_png(const std::filesystem::path& folder, std::string_view stem, std::uint32_t n,
                          desktop::Layers& layers, const ArchiveRef& archive) {
  auto renderer = gs::GsRenderer::headless(gs::GsAssets(archive));
  if (!renderer) {
    fmt::print(stderr, "no headless renderer for frame {}: {}\n", n + 1, renderer.error());
    return;
  }
  renderer->set_render_scale(1);
  renderer->draw(std::move(layers).into_frame());
  const auto& t = renderer->targets();
  std::filesystem::create_directories(folder);
  const auto path = folder / fmt::format("{}_{}.png", stem, n + 1);
  if (auto written = write_replacing(path, gs::encode_png(t.width, t.height, renderer->read_frame())); !written)
    fmt::print(stderr, "{}: {}\n", path.string(), written.error().with_path());
}

}  // namespace tovel::test

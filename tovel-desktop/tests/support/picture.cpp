#include "picture.h"

#include <cctype>
#include <iostream>
#include <string>

#include "tovel/data/file_io.h"
#include "tovel/gs/png.h"
#include "tovel/gs/renderer.h"

namespace tovel::desktop::testing {

Px Picture::at(std::uint32_t x, std::uint32_t y) const {
  const std::size_t i = (std::size_t(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::optional<Picture> draw_headless(gs::GsFrame frame) {
  static std::optional<gs::GsRenderer> renderer;
  if (!renderer || renderer->is_lost()) {
    auto made = gs::GsRenderer::headless(gs::GsAssets{});
    if (!made) {
      ADD_FAILURE() << "no headless renderer: " << made.error();
      return std::nullopt;
    }
    renderer.emplace(std::move(*made));
  }
  renderer->set_render_scale(1);
  renderer->draw(std::move(frame));
  return Picture{renderer->targets().width, renderer->targets().height, renderer->read_frame()};
}

std::optional<Picture> draw_headless(gs::GsFrame frame, const ArchiveRef& archive) {
  auto made = gs::GsRenderer::headless(gs::GsAssets(archive));
  if (!made) {
    ADD_FAILURE() << "no headless renderer: " << made.error();
    return std::nullopt;
  }
  made->set_render_scale(1);
  made->draw(std::move(frame));
  return Picture{made->targets().width, made->targets().height, made->read_frame()};
}

void write_if_failed(const Picture& picture, const std::filesystem::path& folder, std::string_view name) {
  if (!::testing::Test::HasFailure() || picture.width == 0) return;
  std::filesystem::create_directories(folder);
  std::string file(name);
  for (char& c : file)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const auto path = folder / (file + ".png");
  const auto png = gs::encode_png(picture.width, picture.height, picture.rgba);
  if (auto written = write_replacing(path, png); !written) {
    std::cerr << "no picture of the failure: " << written.error().with_path() << "\n";
    return;
  }
  std::cerr << "picture of the failure: " << path.string() << "\n";
}

}  // namespace tovel::desktop::testing

/*
 * Draws frames without a window, reads the pixels back and saves them as PNG files. Both
 * draw_headless forms set the render scale to 1 before drawing, so a scale left from elsewhere
 * cannot change the picture. write_if_failed then decides whether and where write_picture stores
 * it.
 */
#include "picture.h"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tovel/data/file_io.h"
#include "tovel/gs/png.h"
#include "tovel/gs/renderer.h"

namespace tovel::desktop::testing {

Px Picture::at(std::uint32_t x, std::uint32_t y) const {
  // Four bytes a pixel with no padding between rows: pixel (1, 2) of a picture 4 wide starts at (2
  // x 4 + 1) x 4 = 36. The point must lie inside the picture.
  const std::size_t i = (std::size_t(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::optional<Picture> draw_headless(gs::GsFrame frame) {
  // Kept between calls and replaced only once it is lost; after a failed attempt the next call
  // tries again.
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

namespace {

void write_picture(const Picture& picture, const std::filesystem::path& folder, std::string_view name,
                   std::string_view what) {
  std::error_code ec;
  // The error is not looked at here: a folder that could not be made shows up when the write below
  // fails.
  std::filesystem::create_directories(folder, ec);
  std::string file(name);
  // A slash in a name would otherwise lead into another folder: Menu/page 1 becomes
  // Menu_page_1.png.
  for (char& c : file)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const auto path = folder / (file + ".png");
  const auto png = gs::encode_png(picture.width, picture.height, picture.rgba);
  if (auto written = write_replacing(path, png); !written) {
    std::cerr << "no picture of the " << what << ": " << written.error().with_path() << "\n";
    return;
  }
  if (what == "failure") std::cerr << "picture of the failure: " << path.string() << "\n";
}

}  // namespace

void write_if_failed(const Picture& picture, const std::filesystem::path& folder, std::string_view name) {
  if (picture.width == 0) return;
  // A reviewer who names a folder sees every picture, passing or not.
  if (const char* all = std::getenv("TOVEL_PICTURES"); all && *all) write_picture(picture, all, name, "run");
  if (::testing::Test::HasFailure()) write_picture(picture, folder, name, "failure");
}

}  // namespace tovel::desktop::testing

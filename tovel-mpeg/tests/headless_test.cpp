// A movie frame drawn by the renderer shows the converted picture pixel for pixel.
#include <gtest/gtest.h>

#include "iso_builder.h"
#include "mpeg_fixtures.h"
#include "tovel/gs/png.h"
#include "tovel/gs/renderer.h"
#include "tovel/mpeg/csc.h"
#include "tovel/mpeg/movie.h"

namespace tovel::mpeg {
namespace {

TEST(MovieHeadless, AFullScreenPictureReadsBackAsItsRgba) {
  TOVEL_NEED_TOOL("ffmpeg");
  const auto dir = test::scratch_dir("movie-headless");
  const auto stream = test::encode_stream(dir, "screen", {.args = "-q:v 4", .size = "512x448", .pictures = 1});
  ASSERT_TRUE(stream) << stream.error();
  Decoder decoder(*stream);
  ASSERT_TRUE(decoder.read_headers());
  auto picture = decoder.next_picture();
  ASSERT_TRUE(picture && *picture);
  const auto want = yuv420_to_rgba(**picture);

  auto renderer = gs::GsRenderer::headless(gs::GsAssets{});
  ASSERT_TRUE(renderer) << renderer.error();
  renderer->set_render_scale(1);
  renderer->draw(movie_frame(**picture));
  const auto got = renderer->read_frame();
  ASSERT_EQ(got.size(), want.size());
  // Kept beside the test log for a person to look at.
  const auto png = gs::encode_png(512, 448, got);
  test::write_file(std::filesystem::path(TOVEL_TEST_TMP) / "movie_frame.png", test::Bytes(png.begin(), png.end()));
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (i % 4 != 3 && got[i] != want[i]) ++wrong;
  EXPECT_EQ(wrong, 0u) << "see " << TOVEL_TEST_TMP << "/movie_frame.png";
}

}  // namespace
}  // namespace tovel::mpeg

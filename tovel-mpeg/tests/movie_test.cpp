#include "tovel/mpeg/movie.h"

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "mpeg_fixtures.h"
#include "pss_builder.h"
#include "tovel/mpeg/csc.h"

namespace tovel::mpeg {
namespace {

using test::Bytes;

// 16-bit PCM in per-channel runs of 512 bytes: 2 channels, 4 runs.
Bytes pcm_body() {
  Bytes body(4 * 512);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
  return body;
}

// A disc image holding the movie, opened as the game opens a volume.
DiscSource disc_with(const std::filesystem::path& dir, const Bytes& movie) {
  test::IsoTree tree;
  tree.file("PSS/MOVIE.PSS", movie);
  const auto image = dir / "disc.iso";
  const auto written = tree.write(image);
  if (!written) ADD_FAILURE() << written.error();
  auto source = open_disc_source(image);
  if (!source) ADD_FAILURE() << source.error().display();
  return std::move(*source);
}

TEST(Movie, HandsOutFullScreenFramesInDisplayOrder) {
  TOVEL_NEED_TOOL("xorriso");
  TOVEL_NEED_TOOL("ffmpeg");
  const auto dir = test::scratch_dir("movie-frames");
  const auto stream = test::encode_stream(dir, "video", {.args = "-bf 2 -g 12 -q:v 5", .pictures = 8});
  ASSERT_TRUE(stream) << stream.error();
  const std::array<std::uint32_t, 6> words{0, 48000, 2, 512, 0, 0};
  const DiscSource disc =
      disc_with(dir, test::write_pss(*stream, test::pss_audio_stream(words, pcm_body())));
  auto movie = Movie::open(disc, "PSS/MOVIE.PSS");
  ASSERT_TRUE(movie) << movie.error().display();
  EXPECT_EQ(movie->pictures_decoded(), 0u);
  EXPECT_EQ(movie->sequence().width, 320);
  EXPECT_EQ(movie->sample_rate(), 48000u);
  EXPECT_EQ(movie->channels(), 2);
  EXPECT_EQ(movie->audio_header(), words);
  const auto pcm = movie->take_pcm();
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->size(), pcm_body().size() / 2);
  EXPECT_FALSE(movie->take_pcm());
  EXPECT_EQ(movie->sample_rate(), 48000u);

  // The pictures a decoder of its own gives, in the same order.
  Decoder reference(*stream);
  ASSERT_TRUE(reference.read_headers());
  for (std::uint32_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    auto frame = movie->next_frame();
    ASSERT_TRUE(frame) << frame.error().display();
    auto want = reference.next_picture();
    ASSERT_TRUE(want);
    ASSERT_EQ(frame->has_value(), want->has_value());
    if (!*frame) break;
    if (n == 1) {
      // The first call fills the queue of three.
      EXPECT_EQ(movie->pictures_output(), 3u);
      EXPECT_EQ(movie->frames_out(), 1u);
    }
    const gs::GsFrame& f = **frame;
    EXPECT_EQ(f.clear_colour, 0x80000000u);
    EXPECT_EQ(f.no_merge, 1);
    EXPECT_EQ(f.width, 512);
    ASSERT_EQ(f.file_textures.size(), 1u);
    const gs::GsFileTexture& t = f.file_textures[0];
    EXPECT_EQ(t.id, 1);
    EXPECT_EQ(t.format, gs::PixelFormat::Direct32);
    EXPECT_EQ(t.width, 320);
    EXPECT_EQ(t.height, 240);
    EXPECT_EQ(t.data.size(), 307200u);
    EXPECT_TRUE(t.data == yuv420_to_rgba(**want));
    ASSERT_EQ(f.items.size(), 1u);
    const auto& b = std::get<gs::GsBatch>(f.items[0]);
    EXPECT_EQ(b.prim, 0);
    ASSERT_EQ(b.vertices.size(), 2u);
    EXPECT_EQ(b.vertices[0].x, 0.0f);
    EXPECT_EQ(b.vertices[0].u, 0.5f);
    EXPECT_EQ(b.vertices[1].x, 512.0f);
    EXPECT_EQ(b.vertices[1].y, 448.0f);
    EXPECT_EQ(b.vertices[1].u, 320.5f);
    EXPECT_EQ(b.vertices[1].v, 240.5f);
    EXPECT_EQ(b.vertices[1].rgba, (std::array<std::uint8_t, 4>{0x80, 0x80, 0x80, 0x80}));
    EXPECT_EQ(b.scissor, (std::array<std::uint16_t, 4>{0, 511, 0, 447}));
    EXPECT_EQ(std::get<gs::texref::Picture>(*b.texture).id, 1);
  }
  EXPECT_EQ(movie->frames_out(), 8u);
  EXPECT_TRUE(movie->ended());
  // After none, only none.
  for (int i = 0; i < 2; ++i) {
    auto again = movie->next_frame();
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
  }
}

TEST(Movie, AOnePictureMovieGivesItThenNone) {
  TOVEL_NEED_TOOL("ffmpeg");
  const auto dir = test::scratch_dir("movie-one");
  const auto stream = test::encode_stream(dir, "one", {.args = "-q:v 5", .pictures = 1, .end_code = false});
  ASSERT_TRUE(stream) << stream.error();
  auto movie = Movie::from_bytes(test::write_pss(*stream));
  ASSERT_TRUE(movie) << movie.error().display();
  EXPECT_FALSE(movie->take_pcm());
  auto first = movie->next_frame();
  ASSERT_TRUE(first && *first);
  auto second = movie->next_frame();
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
}

TEST(Movie, RefusesWhatItCannotPlay) {
  const Bytes picture_first{0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8, 0x00, 0x00, 0x01, 0x01, 0x12};
  struct Case {
    const char* name;
    Bytes file;
    std::string error;
  } cases[] = {
      {"audio kind 01", test::write_pss(picture_first, test::pss_audio_stream({0, 48000, 2, 512, 0, 0}, pcm_body()),
                                        2000, 0x01),
       "PSS audio kind 01 (only PCM)"},
      {"no sequence header", test::write_pss(picture_first), "mpeg: no sequence header before the first picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto movie = Movie::from_bytes(c.file);
    ASSERT_FALSE(movie);
    EXPECT_EQ(movie.error().text(), c.error);
  }
}

}  // namespace
}  // namespace tovel::mpeg

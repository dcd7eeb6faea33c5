// The committed fuzz seeds reach past the first checks: the valid ones decode to the end,
// the refusal ones fail with their sentence, none crashes.
#include <gtest/gtest.h>

#include <filesystem>

#include "iso_builder.h"
#include "mpeg_fixtures.h"
#include "tovel/mpeg/movie.h"

namespace tovel::mpeg {
namespace {

const std::filesystem::path kCorpus = TOVEL_SOURCE_ROOT "/tovel-mpeg/fuzz/corpus";

TEST(MpegFuzzSeeds, DecodeOrFailWithTheirSentence) {
  const struct Refusal {
    const char* seed;
    const char* error;
  } refusals[] = {
      {"ildct.m2v", "mpeg: frame_pred_frame_dct 0 (field prediction and field DCT)"},
      {"mpeg1.m2v", "mpeg: an MPEG-1 picture (no picture coding extension)"},
      {"yuv422.m2v", "mpeg: chroma_format 2 (only 4:2:0)"},
  };
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus / "decoder_fuzz")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++seeds;
    const auto decoded = test::picture_md5s(test::read_file(entry.path()));
    std::string want;
    for (const auto& r : refusals)
      if (name == r.seed) want = r.error;
    if (want.empty()) {
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_GT(decoded->size(), 0u);
    } else {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error(), want);
    }
  }
  EXPECT_GE(seeds, 10);

  int movies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus / "movie_fuzz")) {
    SCOPED_TRACE(entry.path().filename().string());
    ++movies;
    const test::Bytes bytes = test::read_file(entry.path());
    auto movie = Movie::from_bytes(bytes);
    // The container seed carries patterned video: it opens as far as the decoder's check.
    if (!movie) {
      EXPECT_EQ(movie.error().text(), "mpeg: no sequence header before the first picture");
      continue;
    }
    auto frame = movie->next_frame();
    ASSERT_TRUE(frame) << frame.error().display();
    EXPECT_TRUE(*frame);
  }
  EXPECT_GE(movies, 2);
}

}  // namespace
}  // namespace tovel::mpeg

/*
 * Drives MoviePlayback with a scripted feed held in memory, so that pictures, skips and decoding
 * errors can be read back as one short string. The feed goes to start, which already needs the
 * first picture and passes the sound on as a mode request; step then gives the outcomes that
 * run_playback joins up. The last test goes through open instead, on a small disc image without
 * the movie.
 */
#include "tovel/game/movie.h"

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/data/log.h"

namespace tovel {
namespace {

// A movie of `pictures` frames, each told apart by its clear colour; `fail_at` makes that
// picture's decoding fail. The decoder's count runs `ahead` of the pictures handed out.
class FakeMovie final : public MovieFeed {
 public:
  FakeMovie(std::uint32_t pictures, std::uint32_t ahead = 0, std::optional<std::uint32_t> fail_at = std::nullopt,
            bool audio = true)
      : pictures_(pictures), ahead_(ahead), fail_at_(fail_at) {
    if (audio) pcm_ = std::vector<std::int16_t>{1, -2, 3, -4};
  }
  DataResult<std::optional<gs::GsFrame>> next_frame() override {
    // Pictures count from 1 here: with fail_at 2 the first call hands out picture 1, and the
    // second finds 1 + 1 == 2 and fails. The count does not advance on a failure, so a further
    // call would fail again.
    if (fail_at_ && out_ + 1 == *fail_at_) return std::unexpected(DataError::format("mpeg: bad motion_code"));
    if (out_ == pictures_) return std::nullopt;
    gs::GsFrame f;
    // The count goes up before it is stored, so the first picture has colour 1 and a "0" in a
    // playback's text means a frame that shows no picture.
    f.clear_colour = ++out_;
    return f;
  }
  // The exchange leaves an empty optional behind, so the samples can be taken once. A plain move
  // would leave the optional filled with an emptied vector.
  std::optional<std::vector<std::int16_t>> take_pcm() override { return std::exchange(pcm_, std::nullopt); }
  std::uint32_t pictures_output() const override { return out_ + ahead_; }

 private:
  std::uint32_t pictures_, ahead_;
  std::optional<std::uint32_t> fail_at_;
  std::uint32_t out_ = 0;
  std::optional<std::vector<std::int16_t>> pcm_;
};

// The steps of a playback as text: "1" for a frame showing picture 1, "E", "S".
std::string run_playback(MoviePlayback& playback, int steps, std::uint32_t pressed = 0) {
  std::string out;
  for (int i = 0; i < steps; ++i) {
    PadFrame pad;
    pad.pressed = pressed;
    // The skip cases press 0x0800, a bit inside 0x0860, and 0x1000, which lies outside it; just
    // the first is expected to skip.
    const MovieStep s = playback.step(pad, 0x0860);
    if (const auto* f = std::get_if<movie_step::Frame>(&s)) out += std::to_string(f->frame.clear_colour);
    if (std::holds_alternative<movie_step::Ended>(s)) out += "E";
    if (std::holds_alternative<movie_step::Skipped>(s)) out += "S";
  }
  return out;
}

// Three pictures fill six steps, and the seventh gives "E". For the skip cases, the first picture
// is out before the first step, so running 10 ahead makes the count 11 and running 11 ahead makes
// it 12.
TEST(MoviePlayback, ShowsEachPictureForTwoStepsAndSkipsOnlyAfterEleven) {
  struct Case {
    const char* name;
    std::uint32_t pictures, ahead;
    std::uint32_t pressed;
    int steps;
    std::string want;
  } cases[] = {
      {"three pictures", 3, 0, 0, 7, "112233E"},
      {"one picture", 1, 0, 0, 3, "11E"},
      {"no pictures", 0, 0, 0, 3, "00E"},
      {"no skip with eleven out", 5, 10, 0x0800, 2, "11"},
      {"skip with twelve out", 5, 11, 0x0800, 2, "SS"},
      {"other buttons do not skip", 5, 11, 0x1000, 2, "11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ModeRequest> requests;
    auto playback = MoviePlayback::start(std::make_unique<FakeMovie>(c.pictures, c.ahead), "PSS/M.PSS", false, requests);
    ASSERT_TRUE(playback) << playback.error();
    EXPECT_EQ(run_playback(*playback, c.steps, c.pressed), c.want);
  }
}

TEST(MoviePlayback, HandsTheSoundOverOnlyWhenAsked) {
  for (const bool with_audio : {true, false}) {
    SCOPED_TRACE(with_audio);
    std::vector<ModeRequest> requests;
    // The feed carries samples in both rounds, so an empty request list can come only from the
    // flag.
    ASSERT_TRUE(MoviePlayback::start(std::make_unique<FakeMovie>(2), "PSS/M.PSS", with_audio, requests));
    if (!with_audio) {
      EXPECT_TRUE(requests.empty());
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::get<request::MovieAudio>(requests[0]).samples, (std::vector<std::int16_t>{1, -2, 3, -4}));
  }
}

TEST(MoviePlayback, ADecodingErrorWarnsAndEndsTheMovie) {
  // The warn filter lets the decoder's warning through, and the take after it drops lines left by
  // earlier tests, so that the count below is this test's own.
  log::install(*log::Filter::parse("warn"));
  (void)log::ConsoleLog::take();
  std::vector<ModeRequest> requests;
  auto playback = MoviePlayback::start(std::make_unique<FakeMovie>(5, 0, 2), "PSS/M.PSS", true, requests);
  ASSERT_TRUE(playback);
  // Picture 1 fills two steps. The third needs picture 2, whose failure ends the movie instead of
  // reaching the caller as an error.
  EXPECT_EQ(run_playback(*playback, 3), "11E");
  const auto lines = log::ConsoleLog::take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("movie: mpeg: bad motion_code"), std::string::npos) << lines[0];

  // The same error on the first picture fails the open.
  auto failed = MoviePlayback::start(std::make_unique<FakeMovie>(5, 0, 1), "PSS/M.PSS", true, requests);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "PSS/M.PSS: mpeg: bad motion_code");
}

TEST(MoviePlayback, AMissingMovieNamesItsPath) {
  TOVEL_NEED_TOOL("xorriso");
  const auto dir = test::scratch_dir("movie-missing");
  test::IsoTree tree;
  // The image is a readable disc with one unrelated file, so what fails is finding the movie and
  // not opening the disc.
  tree.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_000.00;1\r\n");
  ASSERT_TRUE(tree.write(dir / "disc.iso"));
  std::vector<ModeRequest> requests;
  auto playback = MoviePlayback::open(dir / "disc.iso", "PSS/NONE.PSS", true, requests);
  ASSERT_FALSE(playback);
  EXPECT_TRUE(playback.error().starts_with("PSS/NONE.PSS: ")) << playback.error();
  EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace tovel

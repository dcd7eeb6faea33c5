#pragma once
// Playing one PSS movie inside a running mode: a picture for every two game frames, the
// skip buttons once enough pictures are out, and the sound handed to the audio engine as
// one request.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/game/mode_request.h"
#include "tovel/gs/frame.h"
#include "tovel/input/pad.h"

namespace tovel {

// What a playback asks of its movie: the movie player, or a stand-in in tests.
class MovieFeed {
 public:
  virtual ~MovieFeed() = default;
  virtual DataResult<std::optional<gs::GsFrame>> next_frame() = 0;
  virtual std::optional<std::vector<std::int16_t>> take_pcm() = 0;
  // The pictures the decoder has given out so far.
  virtual std::uint32_t pictures_output() const = 0;
};

namespace movie_step {
struct Frame {
  gs::GsFrame frame;
};
struct Ended {};
struct Skipped {};
}  // namespace movie_step
using MovieStep = std::variant<movie_step::Frame, movie_step::Ended, movie_step::Skipped>;

// The skip buttons end a movie only once more than this many pictures are out.
inline constexpr std::uint32_t kMovieSkipAfter = 11;

class MoviePlayback {
 public:
  // Opens the movie `path` on the disc image `disc` and decodes its first picture; with
  // `with_audio` its sound goes into `requests` as one MovieAudio. Errors read
  // "{path}: {error}".
  static std::expected<MoviePlayback, std::string> open(const std::filesystem::path& disc, std::string_view path,
                                                        bool with_audio, std::vector<ModeRequest>& requests);
  // The same on a movie already open.
  static std::expected<MoviePlayback, std::string> start(std::unique_ptr<MovieFeed> movie, std::string_view path,
                                                         bool with_audio, std::vector<ModeRequest>& requests);

  // One game frame: the picture to show, or the movie's end, or a skip.
  MovieStep step(const PadFrame& pad, std::uint32_t skip_buttons);

 private:
  MoviePlayback(std::unique_ptr<MovieFeed> movie, gs::GsFrame picture)
      : movie_(std::move(movie)), picture_(std::move(picture)) {}

  std::unique_ptr<MovieFeed> movie_;
  gs::GsFrame picture_;
  std::uint32_t phase_ = 0;
};

}  // namespace tovel

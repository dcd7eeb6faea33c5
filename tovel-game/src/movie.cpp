#include "tovel/game/movie.h"

#include <fmt/format.h>

#include "tovel/data/disc_source.h"
#include "tovel/data/log.h"
#include "tovel/game/quit_prompt.h"
#include "tovel/mpeg/movie.h"

namespace tovel {
namespace {

const log::Target kMovieLog{"tovel_game::movie"};

// A decoder or container error reads as its own sentence; a missing file or a failed read
// keeps the word that says which it was.
std::string error_text(const DataError& e) { return e.is_format() ? e.text() : e.display(); }

class PlayerFeed final : public MovieFeed {
 public:
  explicit PlayerFeed(mpeg::Movie movie) : movie_(std::move(movie)) {}
  DataResult<std::optional<gs::GsFrame>> next_frame() override { return movie_.next_frame(); }
  std::optional<std::vector<std::int16_t>> take_pcm() override { return movie_.take_pcm(); }
  std::uint32_t pictures_output() const override { return movie_.pictures_output(); }

 private:
  mpeg::Movie movie_;
};

}  // namespace

std::expected<MoviePlayback, std::string> MoviePlayback::open(const std::filesystem::path& disc,
                                                              std::string_view path, bool with_audio,
                                                              std::vector<ModeRequest>& requests) {
  auto source = open_disc_source(disc);
  if (!source) return std::unexpected(fmt::format("{}: {}", disc.string(), error_text(source.error())));
  auto movie = mpeg::Movie::open(*source, path);
  if (!movie) return std::unexpected(fmt::format("{}: {}", path, error_text(movie.error())));
  return start(std::make_unique<PlayerFeed>(std::move(*movie)), path, with_audio, requests);
}

std::expected<MoviePlayback, std::string> MoviePlayback::start(std::unique_ptr<MovieFeed> movie,
                                                               std::string_view path, bool with_audio,
                                                               std::vector<ModeRequest>& requests) {
  auto first = movie->next_frame();
  if (!first) return std::unexpected(fmt::format("{}: {}", path, error_text(first.error())));
  // A movie without a picture shows an empty frame until its first step ends it.
  gs::GsFrame picture = *first ? std::move(**first) : gs::GsFrame{};
  // The player never plays sound itself: the audio engine takes the whole track at once.
  if (auto pcm = movie->take_pcm(); pcm && with_audio) requests.emplace_back(request::MovieAudio{std::move(*pcm)});
  return MoviePlayback(std::move(movie), std::move(picture));
}

MovieStep MoviePlayback::step(const PadFrame& pad, std::uint32_t skip_buttons) {
  if ((pad.pressed & skip_buttons) && movie_->pictures_output() > kMovieSkipAfter) return movie_step::Skipped{};
  if (phase_ == 2) {
    phase_ = 0;
    auto next = movie_->next_frame();
    if (!next) {
      kMovieLog.warn("movie: {}", error_text(next.error()));
      return movie_step::Ended{};
    }
    if (!*next) return movie_step::Ended{};
    picture_ = std::move(**next);
  }
  ++phase_;
  return movie_step::Frame{copy_frame(picture_)};
}

}  // namespace tovel

#pragma once
// One PSS movie of the disc as a sequence of full-screen frames: the container split into
// video and sound, the video decoded a few pictures ahead, each picture handed out as a
// GsFrame that stretches it over the 512 x 448 screen. There is no timing of its own; the
// caller asks for the next picture when it wants one.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/gs/frame.h"
#include "tovel/mpeg/decoder.h"

namespace tovel::mpeg {

// How many decoded pictures wait between the decoder and the screen.
inline constexpr std::size_t kMovieQueue = 3;
// The texture record's id the movie's sprite draws.
inline constexpr std::int32_t kMoviePicture = 1;

class Movie {
 public:
  // Reads the whole file from the disc and sets the movie up; no picture is decoded yet.
  static DataResult<Movie> open(const DiscSource& source, std::string_view path);
  // The same from the file's bytes.
  static DataResult<Movie> from_bytes(ByteView bytes);

  // The next picture in display order, none at the end (and forever after), or the
  // decoder's error, which leaves the movie as it was.
  DataResult<std::optional<gs::GsFrame>> next_frame();

  // The whole sound track, channels interleaved; present once, for a movie with sound.
  std::optional<std::vector<std::int16_t>> take_pcm() { return std::exchange(pcm_, std::nullopt); }
  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return channels_; }
  const std::array<std::uint32_t, 6>& audio_header() const { return audio_header_; }

  const SequenceInfo& sequence() const { return sequence_; }
  std::uint32_t frames_out() const { return frames_out_; }
  // The pictures the decoder has given out, the queued ones included.
  std::uint32_t pictures_output() const { return decoder_.pictures_output(); }
  std::uint32_t pictures_decoded() const { return decoder_.pictures_decoded(); }
  bool ended() const { return ended_; }

 private:
  Movie(Decoder decoder, SequenceInfo sequence) : decoder_(std::move(decoder)), sequence_(sequence) {}

  Decoder decoder_;
  std::deque<DecodedPicture> queue_;
  std::optional<std::vector<std::int16_t>> pcm_;
  std::array<std::uint32_t, 6> audio_header_{};
  std::uint32_t sample_rate_ = 0;
  std::uint16_t channels_ = 0;
  SequenceInfo sequence_;
  std::uint32_t frames_out_ = 0;
  bool ended_ = false;
};

// A decoded picture as the full-screen frame the movie hands out.
gs::GsFrame movie_frame(const DecodedPicture& picture);

}  // namespace tovel::mpeg

/*
 * Plays a movie out of a PSS container, one frame per call. Opening splits the container, turns
 * all the sound into samples at once and reads the video headers, so a movie that opens has a
 * known sequence. After that next_frame pulls pictures from the decoder through a short queue, and
 * movie_frame wraps each one as a textured sprite. Failures at any stage come back as a DataError.
 */
#include "tovel/mpeg/movie.h"

#include <fmt/format.h>

#include "tovel/data/pss.h"
#include "tovel/mpeg/csc.h"

namespace tovel::mpeg {

DataResult<Movie> Movie::open(const DiscSource& source, std::string_view path) {
  auto bytes = source.read(path);
  if (!bytes) return std::unexpected(bytes.error());
  return from_bytes(*bytes);
}

DataResult<Movie> Movie::from_bytes(ByteView bytes) {
  // 1. The container's two streams.
  auto pss = Pss::parse(bytes);
  if (!pss) return std::unexpected(pss.error());
  // 2. The sound, turned into samples once: only PCM is played.
  std::optional<std::vector<std::int16_t>> pcm;
  if (pss->audio) {
    if (pss->audio->kind != kPssPcmKind)
      return std::unexpected(DataError::format(fmt::format("PSS audio kind {:02x} (only PCM)", pss->audio->kind)));
    auto samples = Pss::pcm_samples(*pss->audio);
    if (!samples) return std::unexpected(samples.error());
    pcm = std::move(*samples);
  }
  // 3 and 4. The decoder on the video, up to the first picture.
  Decoder decoder(std::move(pss->video));
  auto sequence = decoder.read_headers();
  if (!sequence) return std::unexpected(DataError::format(sequence.error()));
  // 5. The movie.
  Movie movie(std::move(decoder), *sequence);
  movie.pcm_ = std::move(pcm);
  // Only the video was moved out of pss, so its audio is still whole here. Without audio these
  // fields keep their defaults and pcm_ stays empty.
  if (pss->audio) {
    movie.audio_header_ = pss->audio->header;
    movie.sample_rate_ = pss->audio->sample_rate();
    movie.channels_ = static_cast<std::uint16_t>(pss->audio->channels());
  }
  return movie;
}

DataResult<std::optional<gs::GsFrame>> Movie::next_frame() {
  // Two pictures stay in reserve, so the first call decodes three.
  while (queue_.size() < kMovieQueue && !ended_) {
    auto picture = decoder_.next_picture();
    if (!picture) return std::unexpected(DataError::format(picture.error()));
    // An empty picture is the end of the stream, not an error. Once ended_ is set the decoder is
    // not called again, and later calls drain the queue.
    if (!*picture) {
      ended_ = true;
      break;
    }
    queue_.push_back(std::move(**picture));
  }
  if (queue_.empty()) return std::nullopt;
  const DecodedPicture picture = std::move(queue_.front());
  queue_.pop_front();
  ++frames_out_;
  return movie_frame(picture);
}

gs::GsFrame movie_frame(const DecodedPicture& picture) {
  gs::GsFrame frame;
  frame.clear_colour = 0x80000000u;
  frame.no_merge = 1;
  gs::GsFileTexture texture;
  texture.id = kMoviePicture;
  texture.width = static_cast<std::uint16_t>(picture.width);
  texture.height = static_cast<std::uint16_t>(picture.height);
  texture.format = gs::PixelFormat::Direct32;
  texture.data = yuv420_to_rgba(picture);
  frame.file_textures.push_back(std::move(texture));
  // The sprite stretches the whole picture over the frame, whatever the picture's own size.
  frame.items.emplace_back(gs::picture_sprite(kMoviePicture, 0, 0, float(frame.width), float(frame.height),
                                              float(picture.width), float(picture.height)));
  return frame;
}

}  // namespace tovel::mpeg

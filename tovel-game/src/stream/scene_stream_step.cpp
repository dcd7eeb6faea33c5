// The step every holder of a cut-scene takes once a frame: the player's frame, then its
// requests of that frame as the frame loop's. Only the sound kinds reach the frame loop;
// the others are the player's own business or the subtitle window's.
#include <utility>
#include <variant>

#include "tovel/game/scene_stream.h"

namespace tovel {

void convert_stream_requests(std::vector<stream::StreamRequest> from, const SceneStream& s,
                             std::vector<ModeRequest>& requests) {
  for (auto& r : from) {
    if (const auto* music = std::get_if<stream::request::Music>(&r)) {
      if (s.music)
        requests.emplace_back(request::StreamMusic{music->stream, std::int32_t(s.player.music_word), music->stop != 0,
                                                   s.music_values});
    } else if (auto* pcm = std::get_if<stream::request::Pcm>(&r)) {
      requests.emplace_back(request::StreamPcm{std::move(pcm->samples)});
    } else if (std::holds_alternative<stream::request::AudioStop>(r)) {
      requests.emplace_back(request::MovieAudioStop{});
    } else if (const auto* change = std::get_if<stream::request::MusicChange>(&r)) {
      // The record's fifth value is not the driver's.
      if (s.music && change->present == 1) {
        const auto& v = change->record;
        requests.emplace_back(request::StreamBgm{StrBgm{v[0], v[1], v[2], std::uint16_t(v[3]), v[5]}});
      }
    }
  }
}

std::optional<gs::GsFrame> step_stream(SceneStream& s, const PadFrame& pad, std::vector<ModeRequest>& requests,
                                       stream::SceneHook& hook) {
  if (s.player.state == stream::kStreamEnded) {
    if (s.text) s.text->close_for_good();
    requests.emplace_back(request::MovieAudioStop{});
    return std::nullopt;
  }
  gs::GsFrame frame = s.player.update(pad, hook);
  if (s.text) {
    s.text_items = stream::step_text(s.player, *s.text);
    s.text->draw_into(s.text_items, frame);
  }
  stream::draw_captions(s.player, s.opening_font ? &*s.opening_font : nullptr, frame);
  convert_stream_requests(std::exchange(s.player.requests, {}), s, requests);
  return frame;
}

std::optional<gs::GsFrame> step_stream(SceneStream& s, const PadFrame& pad, std::vector<ModeRequest>& requests) {
  stream::NoSceneHook none;
  return step_stream(s, pad, requests, none);
}

}  // namespace tovel

#pragma once
// The console's movie files: an MPEG-2 program stream whose video packets carry one MPEG
// video elementary stream and whose private-stream-1 packets carry the sound, a small
// "SShd" header and then 16-bit PCM in per-channel runs. The reader splits the two apart;
// the MPEG decoder and the audio engine take them from there.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/error.h"

namespace tovel {

inline constexpr std::uint8_t kPssPcmKind = 0xA0;

struct PssAudio {
  // The first payload byte of the audio packets: 0xA0 for PCM.
  std::uint8_t kind = 0;
  // The six words of the "SShd" header, in file order.
  std::array<std::uint32_t, 6> header{};
  // The sound after the "SSbd" header.
  std::vector<std::uint8_t> body;

  std::uint32_t sample_rate() const { return header[1]; }
  std::uint32_t channels() const { return header[2]; }
  std::uint32_t interleave() const { return header[3]; }  // bytes per channel run
};

class Pss {
 public:
  // Demultiplexes a whole movie file. Errors begin "PSS: " and say what and where.
  static DataResult<Pss> parse(ByteView bytes);

  // The audio as signed 16-bit samples, channels interleaved: only PCM, with an even,
  // non-zero interleave. Fewer than two channels count as one; a last block shorter
  // than channels x interleave bytes is dropped.
  static DataResult<std::vector<std::int16_t>> pcm_samples(const PssAudio& audio);

  // The payloads of the video packets (stream ids 0xE0 to 0xEF), joined in file order.
  std::vector<std::uint8_t> video;
  // Present when the file has private-stream-1 packets.
  std::optional<PssAudio> audio;
};

}  // namespace tovel

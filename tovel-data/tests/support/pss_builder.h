#pragma once
// PSS movies for tests: MPEG-2 program-stream packs with video and private-stream-1
// packets, laid out packet by packet or as a whole movie from its two streams.
//
//   auto movie = test::write_pss(video_es, test::pss_audio_stream({0, 48000, 2, 512, 0, 0}, pcm));
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovel::test {

using Bytes = std::vector<std::uint8_t>;

class PssBuilder {
 public:
  // A pack header followed by `stuffing` stuffing bytes (0 to 7).
  PssBuilder& pack(std::uint8_t stuffing = 0);
  PssBuilder& system_header();
  // A video PES packet (stream 0xE0 + n); `optional` bytes of header fields (a
  // presentation time and the like) sit between the header and the payload.
  PssBuilder& video(std::span<const std::uint8_t> payload, std::uint8_t optional = 0, std::uint8_t n = 0);
  // A private-stream-1 packet whose payload is the kind byte and then `payload`.
  PssBuilder& audio(std::uint8_t kind, std::span<const std::uint8_t> payload, std::uint8_t optional = 0);
  PssBuilder& padding(std::uint16_t length);
  // Any packet with a length: the stream id, then `body` after the length field.
  PssBuilder& packet(std::uint8_t stream_id, std::span<const std::uint8_t> body);
  PssBuilder& end_code();
  PssBuilder& raw(std::span<const std::uint8_t> bytes);

  const Bytes& bytes() const { return out_; }

 private:
  Bytes out_;
};

// The sound as the movie player's audio stream carries it: "SShd", its size 0x18 and the
// six words, then "SSbd", the body's size and the body.
Bytes pss_audio_stream(const std::array<std::uint32_t, 6>& words, std::span<const std::uint8_t> body);

// A whole movie: a pack with a system header, then the two streams cut into packets of at
// most `chunk` payload bytes, video and audio taking turns, a pack before every pair, and
// the end code. The audio packets carry `kind`.
Bytes write_pss(std::span<const std::uint8_t> video, std::optional<Bytes> audio = std::nullopt,
                std::size_t chunk = 2000, std::uint8_t kind = 0xA0);

}  // namespace tovel::test

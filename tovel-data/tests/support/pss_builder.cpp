/*
 * Writes program-stream bytes by appending to one buffer, with packet lengths worked out from the
 * data handed in. The builder methods each add one piece and return the builder, so a test decides
 * the order and can slip in odd bytes with raw. write_pss drives the same methods to interleave
 * two finished streams into a movie, and pss_audio_stream makes the sound stream it can take.
 */
#include "pss_builder.h"

#include <algorithm>
#include <string_view>

#include "tovel/data/bytes.h"

namespace tovel::test {
namespace {

void start_code(Bytes& out, std::uint8_t code) {
  for (std::uint8_t b : {std::uint8_t(0), std::uint8_t(0), std::uint8_t(1), code}) out.push_back(b);
}

// High byte first, unlike the le:: helpers; bits above the sixteenth are dropped.
void put16_be(Bytes& out, std::size_t v) {
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

// A PES packet with the MPEG-2 header: flags, the optional fields' length and that many
// bytes of them (marker-like filler), then the payload.
void pes(Bytes& out, std::uint8_t stream_id, std::uint8_t optional, std::span<const std::uint8_t> payload) {
  start_code(out, stream_id);
  // The length counts the three header bytes after it, the optional bytes and the payload. With 5
  // and 2000 that is 2008, stored as 07 D8; the sum must stay within 65535.
  put16_be(out, 3 + optional + payload.size());
  out.push_back(0x81);
  out.push_back(optional ? 0x80 : 0x00);
  out.push_back(optional);
  for (std::uint8_t i = 0; i < optional; ++i) out.push_back(std::uint8_t(0x21 + 2 * i));
  le::put_bytes(out, payload);
}

}  // namespace

PssBuilder& PssBuilder::pack(std::uint8_t stuffing) {
  start_code(out_, 0xBA);
  // '01' then the clock reference with its marker bits, the mux rate and the stuffing count.
  for (std::uint8_t b : {0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3}) out_.push_back(b);
  // The low three bits hold the count, so 3 gives 0xFB, and a count above 7 does not fit.
  out_.push_back(std::uint8_t(0xF8 | stuffing));
  for (std::uint8_t i = 0; i < stuffing; ++i) out_.push_back(0xFF);
  return *this;
}

PssBuilder& PssBuilder::system_header() {
  return packet(0xBB, Bytes{0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0xE8, 0xBD, 0xE0, 0x20});
}

PssBuilder& PssBuilder::video(std::span<const std::uint8_t> payload, std::uint8_t optional, std::uint8_t n) {
  pes(out_, std::uint8_t(0xE0 + n), optional, payload);
  return *this;
}

PssBuilder& PssBuilder::audio(std::uint8_t kind, std::span<const std::uint8_t> payload, std::uint8_t optional) {
  // The kind byte is part of the payload, so the packet length includes it.
  Bytes body{kind};
  le::put_bytes(body, payload);
  pes(out_, 0xBD, optional, body);
  return *this;
}

PssBuilder& PssBuilder::padding(std::uint16_t length) { return packet(0xBE, Bytes(length, 0xFF)); }

PssBuilder& PssBuilder::packet(std::uint8_t stream_id, std::span<const std::uint8_t> body) {
  start_code(out_, stream_id);
  put16_be(out_, body.size());
  le::put_bytes(out_, body);
  return *this;
}

PssBuilder& PssBuilder::end_code() {
  start_code(out_, 0xB9);
  return *this;
}

PssBuilder& PssBuilder::raw(std::span<const std::uint8_t> bytes) {
  le::put_bytes(out_, bytes);
  return *this;
}

Bytes pss_audio_stream(const std::array<std::uint32_t, 6>& words, std::span<const std::uint8_t> body) {
  Bytes out;
  for (char c : std::string_view("SShd")) out.push_back(std::uint8_t(c));
  le::put32(out, 0x18);
  for (auto w : words) le::put32(out, w);
  for (char c : std::string_view("SSbd")) out.push_back(std::uint8_t(c));
  le::put32(out, std::uint32_t(body.size()));
  le::put_bytes(out, body);
  return out;
}

// `chunk` must not be zero when there is data, as it divides below. An absent and an empty sound
// stream give the same movie.
Bytes write_pss(std::span<const std::uint8_t> video, std::optional<Bytes> audio, std::size_t chunk, std::uint8_t kind) {
  PssBuilder b;
  b.pack().system_header();
  std::size_t v = 0, a = 0;
  const std::size_t audio_size = audio ? audio->size() : 0;
  while (v < video.size() || a < audio_size) {
    // Stuffing steps from 0 to 7 with the video chunks written, giving packs of varying length.
    // Video of 4500 bytes and audio of 2500 in chunks of 2000 take three rounds, with stuffing 0,
    // 1 and 2, the last one without audio.
    b.pack(std::uint8_t((v / chunk) % 8));
    if (v < video.size()) {
      const std::size_t n = std::min(chunk, video.size() - v);
      b.video(video.subspan(v, n), v == 0 ? 5 : 0);
      v += n;
    }
    if (a < audio_size) {
      const std::size_t n = std::min(chunk, audio_size - a);
      b.audio(kind, std::span(*audio).subspan(a, n), a == 0 ? 5 : 0);
      a += n;
    }
  }
  b.end_code();
  return b.bytes();
}

}  // namespace tovel::test

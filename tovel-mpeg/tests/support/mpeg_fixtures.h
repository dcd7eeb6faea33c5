#pragma once
// MPEG-2 elementary streams for tests, made by ffmpeg's encoder at test time, and the
// per-picture MD5 lines its decoder prints for them: the peer every picture is checked
// against.
//
//   auto stream = test::encode_stream(dir, "base", {.args = "-bf 2 -g 12"});
//   EXPECT_EQ(test::picture_md5s(*stream), test::peer_md5s(dir / "base.m2v"));
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "tovel/mpeg/decoder.h"

namespace tovel::test {

using Bytes = std::vector<std::uint8_t>;

struct EncodeOptions {
  std::string args;             // encoder options, after "-c:v mpeg2video"
  std::string size = "320x240";
  int pictures = 16;
  bool end_code = true;         // keep (or add) the sequence end code at the end
  std::string pix_fmt = "yuv420p";
  std::string codec = "mpeg2video";
  // The pictures: a lavfi source graph, or ffmpeg's moving test pattern at `size`.
  std::string source;
};

// What a shell command prints on standard output.
std::string command_output(const std::string& command);
// Writes dir/<name>.m2v and returns its bytes, or ffmpeg's complaint.
std::expected<Bytes, std::string> encode_stream(const std::filesystem::path& dir, const std::string& name,
                                                const EncodeOptions& options);
// The md5 column of ffmpeg's framemd5 of a stream file, one line per picture.
std::vector<std::string> peer_md5s(const std::filesystem::path& stream);
// The MD5 of a picture's cropped Y, U and V planes, as framemd5 computes it.
std::string picture_md5(const mpeg::DecodedPicture& picture);
// Every picture of a stream through our decoder, one MD5 each; the error text on failure.
std::expected<std::vector<std::string>, std::string> picture_md5s(const Bytes& stream);

// Start-code surgery on a valid stream: the offsets of every unit with this start code
// value (the value byte's index), and the same for extensions with this identifier.
std::vector<std::size_t> units_of(const Bytes& stream, std::uint8_t code);
std::vector<std::size_t> extensions_of(const Bytes& stream, std::uint8_t id);
// Sets one bit of the unit at `value_at` (the start code's value byte), counting bits from
// the first payload byte's most significant one.
void set_bit(Bytes& stream, std::size_t value_at, std::size_t bit, bool on);

}  // namespace tovel::test

/*
 * Runs ffmpeg through the shell to make streams and digest their pictures, and runs our decoder
 * over the same bytes for digests to compare. encode_stream leaves identical bytes on disk and in
 * memory; a test that edits the memory copy has to write it back before it calls peer_md5s. The
 * helpers that find and patch units share one convention: an offset is the index of a start code's
 * value byte, with the payload right after it. Such offsets hold only until bytes are inserted or
 * erased before them.
 */
#include "mpeg_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <fmt/format.h>

#include "iso_builder.h"
#include "md5.h"

namespace tovel::test {
// The exit status is dropped, so a command that fails and one that prints nothing both give an
// empty string.
std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

std::expected<Bytes, std::string> encode_stream(const std::filesystem::path& dir, const std::string& name,
                                                const EncodeOptions& options) {
  const auto path = dir / (name + ".m2v");
  const auto log = dir / (name + ".log");
  const std::string format = options.codec == "mpeg1video" ? "mpeg1video" : "mpeg2video";
  const std::string source =
      options.source.empty() ? fmt::format("testsrc2=size={}:rate=25", options.size) : options.source;
  // `args` is left unquoted so that the shell splits it into separate options. The source and the
  // paths stand in single quotes and so must not contain one.
  const std::string command = fmt::format(
      "ffmpeg -v error -nostdin -y -f lavfi -i '{}' -frames:v {} -pix_fmt {} -c:v {} {} -f {} '{}' 2>'{}'", source,
      options.pictures, options.pix_fmt, options.codec, options.args, format, path.string(), log.string());
  if (std::system(command.c_str()) != 0) {
    const Bytes text = read_file(log);
    return std::unexpected(command + ": " + std::string(text.begin(), text.end()));
  }
  Bytes bytes = read_file(path);
  const Bytes end{0x00, 0x00, 0x01, 0xB7};
  // The size test comes first because `end() - 4` is invalid on a shorter stream.
  const bool has_end = bytes.size() >= 4 && std::equal(end.begin(), end.end(), bytes.end() - 4);
  if (has_end && !options.end_code) bytes.resize(bytes.size() - 4);
  if (!has_end && options.end_code) bytes.insert(bytes.end(), end.begin(), end.end());
  // Written back even when nothing changed, so the file always matches the returned bytes.
  write_file(path, bytes);
  return bytes;
}

std::vector<std::string> peer_md5s(const std::filesystem::path& stream) {
  const std::string out = command_output(fmt::format(
      "ffmpeg -v error -nostdin -threads 1 -idct simple -i '{}' -f framemd5 -pix_fmt yuv420p - 2>/dev/null",
      stream.string()));
  std::vector<std::string> md5s;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    // The digest is the last column: "0, 0, 0, 1, 115200, ab12" yields "ab12" once the spaces
    // after the comma are skipped.
    const auto comma = line.rfind(',');
    if (comma == std::string::npos) continue;
    const auto first = line.find_first_not_of(' ', comma + 1);
    md5s.push_back(line.substr(first));
  }
  return md5s;
}

// One digest runs over the three planes in yuv420p order, Y, Cb, Cr; another order would match
// none of ffmpeg's lines.
std::string picture_md5(const mpeg::DecodedPicture& picture) {
  Md5 md5;
  md5.add(picture.y);
  md5.add(picture.cb);
  md5.add(picture.cr);
  return md5.hex();
}

// next_picture has three outcomes: an error, an empty optional at the end of the stream, or a
// picture. An error discards the digests gathered so far, so a stream refused halfway gives only
// its message.
std::expected<std::vector<std::string>, std::string> picture_md5s(const Bytes& stream) {
  mpeg::Decoder decoder(stream);
  if (auto headers = decoder.read_headers(); !headers) return std::unexpected(headers.error());
  std::vector<std::string> md5s;
  for (;;) {
    auto picture = decoder.next_picture();
    if (!picture) return std::unexpected(picture.error());
    if (!*picture) return md5s;
    md5s.push_back(picture_md5(**picture));
  }
}

std::vector<std::size_t> units_of(const Bytes& stream, std::uint8_t code) {
  std::vector<std::size_t> out;
  const mpeg::Decoder index(stream);
  for (const std::uint64_t at : index.starts())
    if (stream[at] == code) out.push_back(at);
  return out;
}

// The identifier is the top four bits of the first payload byte; the bounds check covers a stream
// that ends on the value byte.
std::vector<std::size_t> extensions_of(const Bytes& stream, std::uint8_t id) {
  std::vector<std::size_t> out;
  for (const std::size_t at : units_of(stream, 0xB5))
    if (at + 1 < stream.size() && stream[at + 1] >> 4 == id) out.push_back(at);
  return out;
}

// Bit 29 falls in payload byte 3, at value_at + 4, under mask 0x80 >> 5 = 0x04. An offset past the
// end throws from `at()`.
void set_bit(Bytes& stream, std::size_t value_at, std::size_t bit, bool on) {
  std::uint8_t& byte = stream.at(value_at + 1 + bit / 8);
  const auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
  byte = static_cast<std::uint8_t>(on ? byte | mask : byte & ~mask);
}

}  // namespace tovel::test

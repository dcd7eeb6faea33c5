/*
 * Builds the whole file in memory, a 44-byte header and then interleaved left and right samples,
 * and writes it in one go.
 */
#include "wav_writer.h"

#include <filesystem>
#include <fstream>

#include "tovel/data/bytes.h"

namespace tovel::test {

std::vector<std::uint8_t> wav_bytes(std::span<const audio::StereoFrame> frames, std::uint32_t rate) {
  const std::uint32_t data = static_cast<std::uint32_t>(frames.size() * 4);
  std::vector<std::uint8_t> out;
  const auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
  // data chunk's header, then the samples.
  le::put32(out, 36 + data);
  tag("WAVE");
  tag("fmt ");
  le::put32(out, 16);
  le::put16(out, 1);  // PCM
  le::put16(out, 2);
  le::put32(out, rate);
  le::put32(out, rate * 4);
  le::put16(out, 4);
  le::put16(out, 16);
  tag("data");
  le::put32(out, data);
  for (const auto& f : frames) {
    le::put16(out, static_cast<std::uint16_t>(f.left));
    le::put16(out, static_cast<std::uint16_t>(f.right));
  }
  return out;
}

bool write_wav(const std::string& path, std::span<const audio::StereoFrame> frames, std::uint32_t rate) {
  std::error_code ec;
  // The error is dropped on purpose of the check below: without a directory the stream does not
  // open and the function returns false.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const auto bytes = wav_bytes(frames, rate);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bool(f);
}

}  // namespace tovel::test

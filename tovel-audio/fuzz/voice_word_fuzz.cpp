// The voice-clip decoder over arbitrary buffers and sizes: the first four bytes are the
// size the voice table gives, the rest the bytes read from the disc. A clip must end
// within the frames its size and its bytes allow, and never read outside its buffer.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tovel/audio/seword.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto clip_size = std::int32_t(std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                      std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24);
  // Short inputs are stretched so that most clips get made: the pattern repeats.
  std::vector<std::uint8_t> bytes;
  const std::size_t want = size - 4 < 0x4000 && size > 4 ? 0x4000 + (size - 4) : size - 4;
  bytes.reserve(want);
  for (std::size_t i = 0; i < want && size > 4; ++i) bytes.push_back(data[4 + i % (size - 4)]);
  const std::size_t length = bytes.size();
  auto word = tovel::audio::VoiceWord::create(std::move(bytes), clip_size);
  if (!word) return 0;
  // Every half of 4096 frames stages at most 0x2000 bytes; two more halves end it.
  const std::size_t halves = (std::max<std::size_t>(length, 0x8000) + 0x1FFF) / 0x2000 + 4;
  std::size_t frames = 0;
  while (word->next()) {
    if (++frames > halves * 4096) std::abort();
  }
  if (word->next()) std::abort();
  return 0;
}

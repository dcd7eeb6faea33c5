// The ADPCM decoder over random blocks and random histories: any 16 bytes are a block,
// and every sample must stay in range whatever history comes in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tovel/data/adpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace adpcm = tovel::adpcm;
  adpcm::History history{};
  if (size >= 8) {
    std::memcpy(history.data(), data, 8);
    data += 8;
    size -= 8;
  }
  std::array<std::int16_t, adpcm::kBlockSamples> out{};
  for (; size >= adpcm::kBlockBytes; data += adpcm::kBlockBytes, size -= adpcm::kBlockBytes) {
    const int clamped =
        adpcm::decode_block(std::span<const std::uint8_t, adpcm::kBlockBytes>(data, adpcm::kBlockBytes), history, out);
    if (clamped < 0 || clamped > int(adpcm::kBlockSamples)) std::abort();
    if (history[0] != out[27] || history[1] != out[26]) std::abort();
  }
  return 0;
}

#include "tovel/data/adpcm.h"

#include <algorithm>

namespace tovel::adpcm {
namespace {

// Prediction coefficients in 1/64 units, by filter. Headers name filters up to 15; the
// hardware only has five and reads the rest as the last one.
constexpr std::array<std::array<std::int32_t, 2>, 5> kCoefficients{{
    {0, 0},
    {60, 0},
    {115, -52},
    {98, -55},
    {122, -60},
}};

}  // namespace

int decode_block(std::span<const std::uint8_t, kBlockBytes> block, History& history,
                 std::span<std::int16_t, kBlockSamples> out) {
  const unsigned filter = std::min(block[0] >> 4, 4);
  unsigned shift = block[0] & 0x0F;
  if (shift > 12) shift = 9;  // the hardware's reading of the unused shifts 13 to 15
  const std::int64_t c1 = kCoefficients[filter][0];
  const std::int64_t c2 = kCoefficients[filter][1];

  int clamped = 0;
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    const std::uint8_t byte = block[2 + i / 2];
    const unsigned nibble = (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
    // The nibble sits in the top four bits of a 16-bit word, so the shift right is
    // arithmetic on a signed value; written as a product and a division it would round
    // toward zero and differ on negative values.
    const std::int32_t scaled = static_cast<std::int16_t>(nibble << 12) >> shift;
    // 64 bits only so that a history handed in from outside cannot overflow; every
    // history the decoder itself leaves is a 16-bit sample and gives the same result.
    const std::int64_t predicted = (c1 * history[0] + c2 * history[1] + 32) >> 6;
    std::int64_t sample = scaled + predicted;
    if (sample > 32767 || sample < -32768) {
      sample = std::clamp<std::int64_t>(sample, -32768, 32767);
      ++clamped;
    }
    history[1] = history[0];
    history[0] = static_cast<std::int32_t>(sample);
    out[i] = static_cast<std::int16_t>(sample);
  }
  return clamped;
}

}  // namespace tovel::adpcm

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

// The nibble sits in the top four bits of a 16-bit word, so the shift right is
// arithmetic on a signed value; written as a product and a division it would round
// toward zero and differ on negative values.
std::int32_t scaled_nibble(std::span<const std::uint8_t, kBlockBytes> block, std::size_t i, unsigned shift) {
  const std::uint8_t byte = block[2 + i / 2];
  const unsigned nibble = (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
  return static_cast<std::int16_t>(nibble << 12) >> shift;
}

// Any history: 64 bits so that one handed in from outside cannot overflow.
int decode_wide(std::span<const std::uint8_t, kBlockBytes> block, unsigned filter, unsigned shift, History& history,
                std::span<std::int16_t, kBlockSamples> out) {
  const std::int64_t c1 = kCoefficients[filter][0];
  const std::int64_t c2 = kCoefficients[filter][1];
  int clamped = 0;
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    const std::int64_t predicted = (c1 * history[0] + c2 * history[1] + 32) >> 6;
    std::int64_t sample = scaled_nibble(block, i, shift) + predicted;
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

// A history of 16-bit samples, which is every history the decoder leaves, in 32 bits
// with the filter's coefficients fixed. The voices decode a block every few frames, so
// this is on the output thread's path. The scaled nibbles, with the rounding, are worked
// out first in a loop of their own, and each is folded into the sum before the shift
// (adding a multiple of 64 there changes nothing after it), which leaves one product,
// an add and a shift between one sample and the next.
template <std::int32_t C1, std::int32_t C2>
int decode_narrow(std::span<const std::uint8_t, kBlockBytes> block, unsigned shift, History& history,
                  std::span<std::int16_t, kBlockSamples> out) {
  std::array<std::int32_t, kBlockSamples> nibbles;
  for (std::size_t b = 0; b < kBlockSamples / 2; ++b) {
    const std::uint8_t byte = block[2 + b];
    const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(byte << 12));
    const auto high = static_cast<std::int16_t>(static_cast<std::uint16_t>((byte & 0xF0) << 8));
    nibbles[2 * b] = (low >> shift) * 64 + 32;
    nibbles[2 * b + 1] = (high >> shift) * 64 + 32;
  }
  std::int32_t h0 = history[0], h1 = history[1];
  int clamped = 0;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    std::int32_t sample = (C1 * h0 + C2 * h1 + nibbles[i]) >> 6;
    if (static_cast<std::uint32_t>(sample + 32768) > 0xFFFF) [[unlikely]] {
      sample = std::clamp(sample, -32768, 32767);
      ++clamped;
    }
    h1 = h0;
    h0 = sample;
    out[i] = static_cast<std::int16_t>(sample);
  }
  history = {h0, h1};
  return clamped;
}

bool is_sample(std::int32_t v) { return v >= -32768 && v <= 32767; }

}  // namespace

int decode_block(std::span<const std::uint8_t, kBlockBytes> block, History& history,
                 std::span<std::int16_t, kBlockSamples> out) {
  const unsigned filter = std::min(block[0] >> 4, 4);
  unsigned shift = block[0] & 0x0F;
  if (shift > 12) shift = 9;  // the hardware's reading of the unused shifts 13 to 15
  if (!is_sample(history[0]) || !is_sample(history[1])) return decode_wide(block, filter, shift, history, out);
  switch (filter) {
    case 0: return decode_narrow<0, 0>(block, shift, history, out);
    case 1: return decode_narrow<60, 0>(block, shift, history, out);
    case 2: return decode_narrow<115, -52>(block, shift, history, out);
    case 3: return decode_narrow<98, -55>(block, shift, history, out);
    default: return decode_narrow<122, -60>(block, shift, history, out);
  }
}

}  // namespace tovel::adpcm

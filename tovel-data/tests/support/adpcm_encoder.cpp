/*
 * Encodes 16-bit samples into ADPCM blocks by exhaustive trial, decodes them again and measures
 * the loss. For each block, encode_adpcm runs try_block over the 65 pairs of 5 filters and 13
 * shifts, all from the same starting history, and keeps the pair with the least squared error. The
 * winner's history starts the next block, so blocks must be encoded in order. The choice is
 * greedy: a nibble or block once settled is not revisited.
 */
#include "adpcm_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "tovel/data/adpcm.h"

namespace tovel::test {
namespace {

constexpr std::array<std::array<std::int32_t, 2>, 5> kCoefficients{
    {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}}};

struct Trial {
  std::array<std::uint8_t, adpcm::kBlockSamples> nibbles{};
  adpcm::History history{};
  std::int64_t error = 0;
};

std::int32_t decoded(std::int32_t nibble, unsigned shift, std::int32_t predicted) {
  // The 16-bit round trip sign-extends the nibble: -1 becomes 0xF000, which is -4096, and shift 2
  // makes that -1024.
  const std::int32_t scaled = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> shift;
  return std::clamp(scaled + predicted, -32768, 32767);
}

// The nibbles for one filter and shift, each chosen nearest its target given what the
// decoder will have produced before it.
Trial try_block(std::span<const std::int16_t, adpcm::kBlockSamples> target, unsigned filter, unsigned shift,
                adpcm::History history) {
  Trial t;
  const auto [c1, c2] = kCoefficients[filter];
  for (std::size_t i = 0; i < adpcm::kBlockSamples; ++i) {
    const std::int32_t predicted = (c1 * history[0] + c2 * history[1] + 32) >> 6;
    // Inverts decoded(), where one nibble step is worth 4096 >> shift: a difference of 1000 at
    // shift 2 gives 1000 * 4 / 4096 = 0.98, so nibble 1, which decodes to 1024.
    const double ideal = double(target[i] - predicted) * double(1 << shift) / 4096.0;
    const std::int32_t guess = std::clamp<std::int32_t>(std::int32_t(std::lround(ideal)), -8, 7);
    std::int32_t best = guess;
    std::int64_t best_error = std::numeric_limits<std::int64_t>::max();
    for (std::int32_t n = std::max(-8, guess - 1); n <= std::min(7, guess + 1); ++n) {
      const std::int64_t d = decoded(n, shift, predicted) - target[i];
      if (d * d < best_error) best_error = d * d, best = n;
    }
    const std::int32_t sample = decoded(best, shift, predicted);
    t.nibbles[i] = std::uint8_t(best & 0x0F);
    t.error += best_error;
    // Newest first, and the decoded sample rather than the target, because the decoder predicts
    // from its own output.
    history = {sample, history[0]};
  }
  t.history = history;
  return t;
}

}  // namespace

std::vector<std::uint8_t> encode_adpcm(std::span<const std::int16_t> samples, AdpcmEnd end) {
  // Empty input still gives one silent block, so there is a first and a last block to flag.
  const std::size_t blocks =
      std::max<std::size_t>(1, (samples.size() + adpcm::kBlockSamples - 1) / adpcm::kBlockSamples);
  std::vector<std::uint8_t> out(blocks * adpcm::kBlockBytes, 0);
  adpcm::History history{};
  for (std::size_t b = 0; b < blocks; ++b) {
    std::array<std::int16_t, adpcm::kBlockSamples> target{};
    for (std::size_t i = 0; i < adpcm::kBlockSamples; ++i) {
      const std::size_t at = b * adpcm::kBlockSamples + i;
      if (at < samples.size()) target[i] = samples[at];
    }
    Trial best;
    // A fresh Trial has error 0, which no trial could beat in the strict comparison below.
    best.error = std::numeric_limits<std::int64_t>::max();
    std::uint8_t header = 0;
    for (unsigned filter = 0; filter < 5; ++filter) {
      for (unsigned shift = 0; shift <= 12; ++shift) {
        Trial t = try_block(target, filter, shift, history);
        // Ties keep the earliest pair, so a silent block gets header 0 and zero nibbles.
        if (t.error < best.error) best = t, header = std::uint8_t(filter << 4 | shift);
      }
    }
    std::uint8_t* block = out.data() + b * adpcm::kBlockBytes;
    block[0] = header;
    for (std::size_t i = 0; i < adpcm::kBlockSamples; i += 2) {
      block[2 + i / 2] = std::uint8_t(best.nibbles[i] | best.nibbles[i + 1] << 4);
    }
    history = best.history;
  }
  // With a single block both references name the same byte, so flags are combined with |= instead
  // of assigned.
  std::uint8_t& first_flags = out[1];
  std::uint8_t& last_flags = out[out.size() - adpcm::kBlockBytes + 1];
  switch (end) {
    case AdpcmEnd::None:
      break;
    case AdpcmEnd::OneShot:
      last_flags |= adpcm::kFlagEnd;
      break;
    case AdpcmEnd::Loop:
      first_flags |= adpcm::kFlagLoopStart;
      last_flags |= adpcm::kFlagEnd | adpcm::kFlagRepeat;
      break;
  }
  return out;
}

std::vector<std::int16_t> decode_adpcm(std::span<const std::uint8_t> blocks) {
  // Bytes after the last whole block are ignored.
  std::vector<std::int16_t> out(blocks.size() / adpcm::kBlockBytes * adpcm::kBlockSamples);
  adpcm::History history{};
  for (std::size_t b = 0; b < blocks.size() / adpcm::kBlockBytes; ++b) {
    adpcm::decode_block(blocks.subspan(b * adpcm::kBlockBytes).first<adpcm::kBlockBytes>(), history,
                        std::span(out).subspan(b * adpcm::kBlockSamples).first<adpcm::kBlockSamples>());
  }
  return out;
}

double snr_db(std::span<const std::int16_t> original, std::span<const std::int16_t> decoded_samples) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const double s = original[i];
    const double d = i < decoded_samples.size() ? decoded_samples[i] : 0.0;
    signal += s * s;
    noise += (s - d) * (s - d);
  }
  // An empty original also ends here; a silent original with noise gives minus infinity below.
  if (noise == 0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(signal / noise);
}

}  // namespace tovel::test

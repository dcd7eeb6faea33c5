#pragma once
// A brute-force SPU ADPCM encoder for tests: every block tries each filter and shift and
// keeps the one whose decoding lies nearest the input, tracking the decoder's history
// exactly, so what it writes decodes through adpcm::decode_block as it was planned.
//
//   auto blocks = test::encode_adpcm(samples, test::AdpcmEnd::Loop);
#include <cstdint>
#include <span>
#include <vector>

namespace tovel::test {

// How the loop flags of the written blocks are set.
enum class AdpcmEnd : std::uint8_t {
  None,     // no flags at all
  OneShot,  // the last block has the end flag: the voice stops after it
  Loop,     // the first block marks the loop start, the last block ends and repeats
};

// Samples in, 16-byte blocks out; a last partial block is padded with silence.
std::vector<std::uint8_t> encode_adpcm(std::span<const std::int16_t> samples, AdpcmEnd end = AdpcmEnd::OneShot);

// Every block decoded in order from a zero history, for round trips.
std::vector<std::int16_t> decode_adpcm(std::span<const std::uint8_t> blocks);

// Signal-to-noise ratio in dB of `decoded` against `original` (over the original's length).
double snr_db(std::span<const std::int16_t> original, std::span<const std::int16_t> decoded);

}  // namespace tovel::test

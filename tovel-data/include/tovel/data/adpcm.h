#pragma once
// The sound processor's 4-bit ADPCM: 16-byte blocks of 28 samples, decoded exactly as the
// console's voices decode them, so that samples copied out of a bank body sound the same.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tovel::adpcm {

inline constexpr std::size_t kBlockBytes = 16;
inline constexpr std::size_t kBlockSamples = 28;

// Loop flags of byte 1: the console's voices act on them; the decoder ignores them.
inline constexpr std::uint8_t kFlagEnd = 0x01;
inline constexpr std::uint8_t kFlagRepeat = 0x02;
inline constexpr std::uint8_t kFlagLoopStart = 0x04;

// Decoder state carried from one block to the next: the newest sample first.
using History = std::array<std::int32_t, 2>;

// Decodes one block into 28 samples, updating `history`; returns how many samples were
// clamped to the 16-bit range. Any 16 bytes are a valid block.
int decode_block(std::span<const std::uint8_t, kBlockBytes> block, History& history,
                 std::span<std::int16_t, kBlockSamples> out);

// One block of one of several independent streams (the sound processor's voices): its
// bytes, the stream's history, which is updated, and where its 28 samples go.
struct BlockJob {
  const std::uint8_t* block = nullptr;  // 16 bytes
  History* history = nullptr;
  std::int16_t* out = nullptr;  // 28 samples
};
inline constexpr std::size_t kJobsAtOnce = 16;

// Each job decoded exactly as decode_block decodes it. One block's samples each wait on
// the one before, so a lone block is slow however few steps it takes; the blocks of
// different streams go side by side, kJobsAtOnce at a time.
void decode_blocks(std::span<const BlockJob> jobs);

}  // namespace tovel::adpcm

#pragma once
// The voices of the sound processor over a run of frames: ADPCM blocks fetched and
// decoded as the pitch counter crosses them, the envelope stepped, the interpolated and
// scaled sample out. The output thread spends most of its time here, so what does not
// change inside a run (pitch, volumes, the envelope's rate between its steps) is worked
// out once per run rather than once per frame, all of a run's blocks are decoded before
// its samples are interpolated, and the blocks of a few voices are decoded side by side;
// the samples come out exactly as a frame-by-frame step would make them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tovel/audio/spu.h"

namespace tovel::audio {

inline constexpr std::uint32_t kBlockSpan = 28 * 4096;  // pitch_counter steps in one block
inline constexpr std::uint16_t kMaxPitch = 0x4000;      // at most four samples per frame

// The most frames one call renders: the mix's chunk.
inline constexpr std::size_t kRunFrames = 256;

// One voice's share of a render: where its frames go, and how many it ran.
struct VoiceRun {
  SpuVoice* voice = nullptr;
  bool audible = false;  // when not, nothing is written and only its state moves
  std::int16_t* left = nullptr;
  std::int16_t* right = nullptr;
  std::size_t ran = 0;
};

// Runs each voice (none of them Off, at most kVoiceCount of them: all of a mix's voices
// at once) for up to `frames` frames, stopping early at the frame in which it goes Off;
// left[f] and right[f] of an audible one receive its output of frame f. Every voice's
// blocks are walked first, then decoded a few voices side by side, through the mix's
// cache where more than one decode reaches them.
void render_voices(std::span<VoiceRun> voices, const std::uint8_t* ram, BlockCache& blocks, std::size_t frames);

}  // namespace tovel::audio

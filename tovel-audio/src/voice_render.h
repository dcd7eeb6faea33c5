#pragma once
// One voice of the sound processor over a run of frames: ADPCM blocks fetched and
// decoded as the pitch counter crosses them, the envelope stepped, the interpolated and
// scaled sample out. The output thread spends most of its time here, so what does not
// change inside a run (pitch, volumes, the envelope's rate between its steps) is worked
// out once per run rather than once per frame; the samples come out exactly as a frame-
// by-frame step would make them.
#include <cstddef>
#include <cstdint>

#include "tovel/audio/spu.h"

namespace tovel::audio {

inline constexpr std::uint32_t kBlockSpan = 28 * 4096;  // pitch_counter steps in one block
inline constexpr std::uint16_t kMaxPitch = 0x4000;      // at most four samples per frame

// Runs the voice for up to `frames` frames, stopping early at the frame after the one in
// which it went Off; returns the frames it ran. When `audible`, left[f] and right[f]
// receive its output of frame f; otherwise nothing is written and only its state moves.
// Blocks come through the mix's cache.
std::size_t render_voice(SpuVoice& v, const std::uint8_t* ram, BlockCache& blocks, std::size_t frames, bool audible,
                         std::int32_t* left, std::int32_t* right);

}  // namespace tovel::audio

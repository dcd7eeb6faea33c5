#pragma once
// The sound processor's mix as it was first written, one frame at a time: every voice
// stepped in turn, its envelope's state machine worked out afresh each frame. The
// library mixes voice by voice over whole runs of frames instead; tests hold the two
// to the same output and the same voice state.
//
//   const StereoFrame want = test::mix_frame_by_frame(reference_spu, 0, 0);
//   EXPECT_EQ(spu.mix_sample(0, 0), want);
#include <cstdint>

#include "tovel/audio/spu.h"

namespace tovel::test {

// One output frame of `spu` (its voices, RAM, volumes and reverb units, the latter
// through SpuReverb::process_uncached).
audio::StereoFrame mix_frame_by_frame(audio::Spu& spu, std::int16_t input_left, std::int16_t input_right);

// Whether two voices hold the same state, field by field; `why` names the first that
// differs.
bool same_voice(const audio::SpuVoice& a, const audio::SpuVoice& b, const char** why);

}  // namespace tovel::test

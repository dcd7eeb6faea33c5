/*
 * Produces one stereo frame per call by the direct route, stepping each sounding voice by a single
 * frame, and compares voice states so a test can name the first difference. Voices are summed into
 * their core's dry and wet totals, the wet totals pass through reverb, and core 0's result feeds
 * core 1 before the master volume. Each call advances the voices and reverb inside the Spu it is
 * given, so comparing it with another mixer takes two separate Spus in equal starting states.
 */
#include "frame_mixer.h"

#include <algorithm>


namespace tovel::test {
namespace {

using audio::EnvelopePhase;
using audio::SpuVoice;
namespace envelope = audio::envelope;

// The pitch counter has 12 fraction bits, so this is 28 samples; a pitch of 0x1000 moves one
// sample a frame and 0x4000 moves four.
constexpr std::uint32_t kFrameBlockSpan = 28 * 4096;
constexpr std::uint16_t kFrameMaxPitch = 0x4000;

std::int32_t frame_clamp16(std::int32_t v) { return std::clamp(v, -32768, 32767); }

// True on the frames where the level should change. The counter restarts from zero and drops any
// excess: an increment of 0x2000 ticks on every fourth frame.
bool frame_tick(SpuVoice& v, std::int32_t increment) {
  v.env_counter += increment;
  if (v.env_counter < 0x8000) return false;
  v.env_counter = 0;
  return true;
}

// Advances the envelope by one frame. A phase change happens at the end of the step and clears the
// counter, so the next phase's rate first applies on the following frame. Sustain has no exit
// here.
void frame_envelope_step(SpuVoice& v) {
  switch (v.phase) {
    case EnvelopePhase::Off:
      return;
    case EnvelopePhase::Attack: {
      const unsigned shift = (v.adsr1 >> 10) & 0x1F;
      std::int32_t step = envelope::rate_step(7 - ((v.adsr1 >> 8) & 3), shift);
      std::int32_t increment = envelope::rate_increment(shift);
      // Above 0x6000 the exponential attack adjusts both values in place, so this has to come
      // before the zero check and the tick.
      if ((v.adsr1 & 0x8000) && v.env_level > 0x6000) envelope::slow_exponential_rise(shift, step, increment);
      // A zero increment would hold the level for good. That is kept for all seven rate bits set;
      // otherwise 1 gives a tick every 32768 frames.
      if (increment == 0 && ((v.adsr1 >> 8) & 0x7F) != 0x7F) increment = 1;
      if (frame_tick(v, increment)) v.env_level = std::clamp(v.env_level + step, -0x8000, 0x7FFF);
      if (v.env_level >= 0x7FFF) {
        v.phase = EnvelopePhase::Decay;
        v.env_counter = 0;
      }
      return;
    }
    case EnvelopePhase::Decay: {
      const unsigned shift = (v.adsr1 >> 4) & 0xF;
      // The fall is proportional to the level. Shifting a negative product right rounds downward,
      // so even a small level drops by at least 1.
      if (frame_tick(v, envelope::rate_increment(shift)))
        v.env_level = std::max(0, v.env_level + ((envelope::rate_step(-8, shift) * v.env_level) >> 15));
      // The low four bits give a threshold from 0x800 to 0x8000. The top one is above the highest
      // level, so decay then ends in its first step.
      if (v.env_level <= ((v.adsr1 & 0xF) << 11) + 0x800) {
        v.phase = EnvelopePhase::Sustain;
        v.env_counter = 0;
      }
      return;
    }
    case EnvelopePhase::Sustain: {
      const unsigned shift = (v.adsr2 >> 8) & 0x1F;
      const std::int32_t rate = (v.adsr2 >> 6) & 3;
      const bool decreasing = (v.adsr2 & 0x4000) != 0;
      // Rate 0 gives the largest base step, -8 falling or 7 rising; rate 3 gives -5 or 4.
      std::int32_t step = envelope::rate_step(decreasing ? rate - 8 : 7 - rate, shift);
      std::int32_t increment = envelope::rate_increment(shift);
      if (v.adsr2 & 0x8000) {
        if (decreasing)
          step = (v.env_level * step) >> 15;
        else if (v.env_level > 0x6000)
          envelope::slow_exponential_rise(shift, step, increment);
      }
      if (increment == 0 && ((v.adsr2 >> 6) & 0x7F) != 0x7F) increment = 1;
      if (frame_tick(v, increment))
        v.env_level = decreasing ? std::max(0, v.env_level + step) : std::clamp(v.env_level + step, -0x8000, 0x7FFF);
      return;
    }
    case EnvelopePhase::Release: {
      const unsigned shift = v.adsr2 & 0x1F;
      // Unlike attack and sustain, release has no holding rate: the increment is at least 1 even
      // with all rate bits set.
      const std::int32_t increment = std::max(envelope::rate_increment(shift), 1);
      if (frame_tick(v, increment)) {
        const std::int32_t step = envelope::rate_step(-8, shift);
        v.env_level = std::max(0, v.env_level + ((v.adsr2 & 0x20) ? (v.env_level * step) >> 15 : step));
      }
      if (v.env_level <= 0) {
        v.env_level = 0;
        v.phase = EnvelopePhase::Off;
      }
      return;
    }
  }
}

// The sample and level are read before anything advances, because crossing a block can replace the
// samples and the envelope step changes the level. A new level is therefore heard one frame later.
audio::StereoFrame frame_voice_step(SpuVoice& v, const std::uint8_t* ram) {
  // A counter of 0x1800 gives j = 1 and i = 128, so the table is read at 127, 383, 384 and 128.
  // With j up to 27, samples are read up to index 30.
  const std::uint32_t j = v.pitch_counter >> 12;
  const std::uint32_t i = (v.pitch_counter >> 4) & 0xFF;
  const auto& g = audio::kGaussianTable;
  // Each product is shifted before the sum; shifting the total instead could change the low bits.
  const std::int32_t interp = ((v.samples[j] * g[255 - i]) >> 15) + ((v.samples[j + 1] * g[511 - i]) >> 15) +
                              ((v.samples[j + 2] * g[256 + i]) >> 15) + ((v.samples[j + 3] * g[i]) >> 15);
  const std::int32_t env = v.env_level;

  v.pitch_counter += std::min(v.pitch, kFrameMaxPitch);
  if (v.pitch_counter >= kFrameBlockSpan) audio::cross_blocks(v, ram);

  frame_envelope_step(v);
  const std::int32_t s = (interp * env) >> 15;
  return {static_cast<std::int16_t>((s * audio::volume_factor(v.volume_left)) >> 15),
          static_cast<std::int16_t>((s * audio::volume_factor(v.volume_right)) >> 15)};
}

}  // namespace

audio::StereoFrame mix_frame_by_frame(audio::Spu& spu, std::int16_t input_left, std::int16_t input_right) {
  using audio::volume_factor;
  struct Sums {
    std::int32_t dry_left = 0, dry_right = 0, wet_left = 0, wet_right = 0;
  };
  std::array<Sums, 2> sums{};
  for (std::size_t n = 0; n < audio::kVoiceCount; ++n) {
    SpuVoice& v = spu.voices[n];
    if (v.phase == EnvelopePhase::Off) continue;
    const audio::StereoFrame out = frame_voice_step(v, spu.ram.data());
    Sums& s = sums[n / audio::kVoicesPerCore];
    if (v.dry_left) s.dry_left += out.left;
    if (v.dry_right) s.dry_right += out.right;
    if (v.wet_left) s.wet_left += out.left;
    if (v.wet_right) s.wet_right += out.right;
  }

  audio::ReverbOut r0, r1;
  // Any nonzero mode runs core 0's reverb, but core 1's needs mode 1. A skipped unit contributes
  // its default output.
  if (spu.reverb_mode != 0)
    r0 = spu.reverb[0].process_uncached(frame_clamp16(sums[0].wet_left), frame_clamp16(sums[0].wet_right));
  if (spu.reverb_mode == 1)
    r1 = spu.reverb[1].process_uncached(frame_clamp16(sums[1].wet_left), frame_clamp16(sums[1].wet_right));

  const std::int32_t c0l =
      frame_clamp16(sums[0].dry_left + r0.left + ((input_left * std::int32_t{spu.input_volume_left}) >> 15));
  const std::int32_t c0r =
      frame_clamp16(sums[0].dry_right + r0.right + ((input_right * std::int32_t{spu.input_volume_right}) >> 15));
  // Core 0 is already clamped when it enters here, so its overload stays clipped even if core 1's
  // input volume is low.
  const std::int32_t c1l =
      frame_clamp16(sums[1].dry_left + r1.left + ((c0l * volume_factor(spu.core1_input_volume_left)) >> 15));
  const std::int32_t c1r =
      frame_clamp16(sums[1].dry_right + r1.right + ((c0r * volume_factor(spu.core1_input_volume_right)) >> 15));
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>((c1l * volume_factor(spu.master_volume_left)) >> 15)),
          static_cast<std::int16_t>(static_cast<std::uint16_t>((c1r * volume_factor(spu.master_volume_right)) >> 15))};
}

bool same_voice(const audio::SpuVoice& a, const audio::SpuVoice& b, const char** why) {
  const struct {
    const char* name;
    bool same;
  } fields[] = {
      {"env_level", a.env_level == b.env_level},
      {"env_counter", a.env_counter == b.env_counter},
      {"adsr1", a.adsr1 == b.adsr1},
      {"adsr2", a.adsr2 == b.adsr2},
      {"phase", a.phase == b.phase},
      {"adpcm_history", a.adpcm_history == b.adpcm_history},
      {"start_address", a.start_address == b.start_address},
      {"loop_address", a.loop_address == b.loop_address},
      {"address", a.address == b.address},
      {"pitch_counter", a.pitch_counter == b.pitch_counter},
      {"volume_left", a.volume_left == b.volume_left},
      {"volume_right", a.volume_right == b.volume_right},
      {"pitch", a.pitch == b.pitch},
      {"samples", a.samples == b.samples},
      {"block_flags", a.block_flags == b.block_flags},
      {"end_flag", a.end_flag == b.end_flag},
      {"sends", a.dry_left == b.dry_left && a.dry_right == b.dry_right && a.wet_left == b.wet_left &&
                    a.wet_right == b.wet_right},
  };
  // Stops at the first mismatch in list order. `why` is written only then, and points at a string
  // literal that stays valid.
  for (const auto& f : fields)
    if (!f.same) {
      *why = f.name;
      return false;
    }
  return true;
}

}  // namespace tovel::test

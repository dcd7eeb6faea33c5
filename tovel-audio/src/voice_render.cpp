#include "voice_render.h"

#include <algorithm>
#include <limits>
#include <span>

#include "tovel/data/adpcm.h"

namespace tovel::audio {
namespace {

using envelope::rate_increment;
using envelope::rate_step;
using envelope::slow_exponential_rise;

// What the envelope does in its present phase, worked out once per phase: each frame the
// counter gains an increment and, when it fills, the level takes a step, plain or scaled
// by the level (an exponential fall), held to its floor and ceiling. Rises slow down
// above 0x6000, so increment and step come in a pair for each side of that line.
struct EnvelopePlan {
  std::int32_t increment_low = 0, increment_high = 0;
  std::int32_t step_low = 0, step_high = 0;
  bool scaled = false;
  std::int32_t floor = -0x8000, ceiling = 0x7FFF;
  // The phase ends once the level is at or above the first, or at or below the second;
  // the defaults lie beyond every level.
  std::int64_t end_at_or_above = std::int64_t{1} << 40;
  std::int64_t end_at_or_below = -(std::int64_t{1} << 40);
};

// A rise's rate field: its shift and step, the fast half of its exponential form above
// 0x6000, and the all-ones rate that never moves.
void plan_rise(EnvelopePlan& p, unsigned shift, std::int32_t base, bool exponential, std::uint16_t rate_bits) {
  p.step_low = p.step_high = rate_step(base, shift);
  p.increment_low = p.increment_high = rate_increment(shift);
  if (exponential) slow_exponential_rise(shift, p.step_high, p.increment_high);
  if ((rate_bits & 0x7F) != 0x7F) {
    if (p.increment_low == 0) p.increment_low = 1;
    if (p.increment_high == 0) p.increment_high = 1;
  }
}

EnvelopePlan plan_of(const SpuVoice& v) {
  EnvelopePlan p;
  switch (v.phase) {
    case EnvelopePhase::Off:
      break;
    case EnvelopePhase::Attack:
      plan_rise(p, (v.adsr1 >> 10) & 0x1F, 7 - ((v.adsr1 >> 8) & 3), (v.adsr1 & 0x8000) != 0, v.adsr1 >> 8);
      p.end_at_or_above = 0x7FFF;
      break;
    case EnvelopePhase::Decay: {
      const unsigned shift = (v.adsr1 >> 4) & 0xF;
      p.step_low = p.step_high = rate_step(-8, shift);
      p.increment_low = p.increment_high = rate_increment(shift);
      p.scaled = true;
      p.floor = 0, p.ceiling = std::numeric_limits<std::int32_t>::max();
      p.end_at_or_below = ((v.adsr1 & 0xF) << 11) + 0x800;
      break;
    }
    case EnvelopePhase::Sustain: {
      const unsigned shift = (v.adsr2 >> 8) & 0x1F;
      const std::int32_t rate = (v.adsr2 >> 6) & 3;
      if (v.adsr2 & 0x4000) {
        p.step_low = p.step_high = rate_step(rate - 8, shift);
        p.increment_low = p.increment_high = rate_increment(shift);
        if (p.increment_low == 0 && ((v.adsr2 >> 6) & 0x7F) != 0x7F) p.increment_low = p.increment_high = 1;
        p.scaled = (v.adsr2 & 0x8000) != 0;
        p.floor = 0, p.ceiling = std::numeric_limits<std::int32_t>::max();
      } else {
        plan_rise(p, shift, 7 - rate, (v.adsr2 & 0x8000) != 0, v.adsr2 >> 6);
      }
      break;
    }
    case EnvelopePhase::Release: {
      // No rate is exempt here: a release always ends.
      const unsigned shift = v.adsr2 & 0x1F;
      p.step_low = p.step_high = rate_step(-8, shift);
      p.increment_low = p.increment_high = std::max(rate_increment(shift), 1);
      p.scaled = (v.adsr2 & 0x20) != 0;
      p.floor = 0, p.ceiling = std::numeric_limits<std::int32_t>::max();
      p.end_at_or_below = 0;
      break;
    }
  }
  return p;
}

void end_phase(SpuVoice& v) {
  switch (v.phase) {
    case EnvelopePhase::Attack: v.phase = EnvelopePhase::Decay; break;
    case EnvelopePhase::Decay: v.phase = EnvelopePhase::Sustain; break;
    case EnvelopePhase::Release:
      v.env_level = 0;
      v.phase = EnvelopePhase::Off;
      return;
    default: return;
  }
  v.env_counter = 0;
}

// One frame's envelope step on a level and counter held apart from the voice; true when
// the phase has ended, which the voice's end_phase then carries out. The test for the
// end runs every frame, step or no step.
bool envelope_step(std::int32_t& level, std::int32_t& counter, const EnvelopePlan& p) {
  const bool high = level > 0x6000;
  counter += high ? p.increment_high : p.increment_low;
  if (counter >= 0x8000) {
    counter = 0;
    const std::int32_t step = high ? p.step_high : p.step_low;
    level = std::clamp(level + (p.scaled ? (level * step) >> 15 : step), p.floor, p.ceiling);
  }
  return !(level < p.end_at_or_above && level > p.end_at_or_below);
}

// The voice's interpolated sample at its pitch counter: four neighbours, each weighted
// and cut to 15 bits on its own, as the console's voices do it.
std::int32_t interpolate(const SpuVoice& v, std::uint32_t counter) {
  const auto& g = kGaussianTable;
  const std::uint32_t i = (counter >> 4) & 0xFF;
  const std::int16_t* s = v.samples.data() + (counter >> 12);
  return ((s[0] * g[255 - i]) >> 15) + ((s[1] * g[511 - i]) >> 15) + ((s[2] * g[256 + i]) >> 15) + ((s[3] * g[i]) >> 15);
}

template <bool kAudible>
std::size_t render_voice_as(SpuVoice& v, const std::uint8_t* ram, std::size_t frames, std::int32_t* left,
                            std::int32_t* right) {
  const std::uint32_t pitch = std::min(v.pitch, kMaxPitch);
  const std::int32_t factor_left = volume_factor(v.volume_left), factor_right = volume_factor(v.volume_right);
  // The level before a frame's envelope step scales that frame's sample.
  const auto put = [&](std::size_t f, std::int32_t interp, std::int32_t env) {
    if constexpr (kAudible) {
      const std::int32_t s = (interp * env) >> 15;
      left[f] = static_cast<std::int16_t>((s * factor_left) >> 15);
      right[f] = static_cast<std::int16_t>((s * factor_right) >> 15);
    }
  };
  EnvelopePlan plan = plan_of(v);
  std::size_t f = 0;
  while (f < frames) {
    if (v.phase == EnvelopePhase::Off) return f;
    // The frames up to the one whose step passes the block's end keep to the current
    // block, so their counters live in registers until then.
    std::uint32_t counter = v.pitch_counter;
    std::size_t inside = frames - f;
    bool crosses = false;
    if (counter >= kBlockSpan) {
      inside = 0, crosses = true;
    } else if (pitch != 0 && (kBlockSpan - 1 - counter) / pitch < inside) {
      inside = (kBlockSpan - 1 - counter) / pitch, crosses = true;
    }
    std::int32_t level = v.env_level, env_counter = v.env_counter;
    for (const std::size_t end = f + inside; f < end; ++f) {
      const std::int32_t env = level;
      const std::int32_t interp = kAudible && env != 0 ? interpolate(v, counter) : 0;
      counter += pitch;
      if (envelope_step(level, env_counter, plan)) {
        v.env_level = level, v.env_counter = env_counter;
        end_phase(v);
        level = v.env_level, env_counter = v.env_counter;
        plan = plan_of(v);
        if (v.phase == EnvelopePhase::Off) {
          v.pitch_counter = counter;
          put(f, interp, env);
          return f + 1;
        }
      }
      put(f, interp, env);
    }
    v.pitch_counter = counter;
    v.env_level = level, v.env_counter = env_counter;
    if (!crosses) break;

    // The frame that moves on to the next block; a voice whose block ended without a
    // repeat goes Off in it and skips the envelope's step.
    const std::int32_t env = v.env_level;
    const std::int32_t interp = kAudible && env != 0 ? interpolate(v, v.pitch_counter) : 0;
    v.pitch_counter += pitch;
    cross_blocks(v, ram);
    if (v.phase != EnvelopePhase::Off && envelope_step(v.env_level, v.env_counter, plan)) {
      end_phase(v);
      plan = plan_of(v);
    }
    put(f, interp, env);
    ++f;
  }
  return frames;
}

}  // namespace

void load_block(SpuVoice& v, const std::uint8_t* ram) {
  const std::span<const std::uint8_t, adpcm::kBlockBytes> block(ram + (v.address & kBlockAddressMask),
                                                                 adpcm::kBlockBytes);
  v.block_flags = block[1];
  // The last three samples of the old block stay in front for the interpolation's taps;
  // the new block is decoded straight in behind them.
  std::copy_n(v.samples.begin() + 28, 3, v.samples.begin());
  adpcm::decode_block(block, v.adpcm_history,
                      std::span<std::int16_t, adpcm::kBlockSamples>(v.samples.data() + 3, adpcm::kBlockSamples));
}

void cross_blocks(SpuVoice& v, const std::uint8_t* ram) {
  while (v.pitch_counter >= kBlockSpan) {
    v.pitch_counter -= kBlockSpan;
    if (v.block_flags & adpcm::kFlagEnd) {
      v.end_flag = 1;
      v.address = v.loop_address;
      if (!(v.block_flags & adpcm::kFlagRepeat)) {
        v.phase = EnvelopePhase::Off;
        v.env_level = 0;
      }
    } else {
      v.address += 16;
    }
    load_block(v, ram);
    if (v.block_flags & adpcm::kFlagLoopStart) v.loop_address = v.address;
  }
}

std::size_t render_voice(SpuVoice& v, const std::uint8_t* ram, std::size_t frames, bool audible, std::int32_t* left,
                         std::int32_t* right) {
  return audible ? render_voice_as<true>(v, ram, frames, left, right)
                 : render_voice_as<false>(v, ram, frames, left, right);
}

}  // namespace tovel::audio

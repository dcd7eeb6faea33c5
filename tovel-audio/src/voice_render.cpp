#include "voice_render.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The interpolation's four weights for each phase, in the order of the four samples
// they weigh, so that one phase's weights sit side by side.
std::array<std::array<std::int16_t, 4>, 256> gaussian_taps() {
  const auto& g = kGaussianTable;
  std::array<std::array<std::int16_t, 4>, 256> taps;
  for (std::size_t i = 0; i < 256; ++i) taps[i] = {g[255 - i], g[511 - i], g[256 + i], g[i]};
  return taps;
}
const std::array<std::array<std::int16_t, 4>, 256> kGaussianTaps = gaussian_taps();

// The voice's interpolated sample at its pitch counter: four neighbours, each weighted
// and cut to 15 bits on its own, as the console's voices do it. With SSE2 the four
// products are made side by side, whole (low and high halves), then cut and added.
std::int32_t interpolate(const SpuVoice& v, std::uint32_t counter) {
  const std::int16_t* w = kGaussianTaps[(counter >> 4) & 0xFF].data();
  const std::int16_t* s = v.samples.data() + (counter >> 12);
#if defined(__SSE2__)
  const __m128i sv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
  const __m128i wv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w));
  const __m128i p = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_mullo_epi16(sv, wv), _mm_mulhi_epi16(sv, wv)), 15);
  const __m128i pairs = _mm_add_epi32(p, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1))));
#else
  return ((s[0] * w[0]) >> 15) + ((s[1] * w[1]) >> 15) + ((s[2] * w[2]) >> 15) + ((s[3] * w[3]) >> 15);
#endif
}

#if defined(__SSE2__)
// The interpolated samples at two pitch counters, the eight products side by side.
std::pair<std::int32_t, std::int32_t> interpolate_pair(const SpuVoice& v, std::uint32_t c0, std::uint32_t c1) {
  const auto load = [](const std::int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
  const __m128i s = _mm_unpacklo_epi64(load(v.samples.data() + (c0 >> 12)), load(v.samples.data() + (c1 >> 12)));
  const __m128i w = _mm_unpacklo_epi64(load(kGaussianTaps[(c0 >> 4) & 0xFF].data()),
                                       load(kGaussianTaps[(c1 >> 4) & 0xFF].data()));
  const __m128i lo = _mm_mullo_epi16(s, w), hi = _mm_mulhi_epi16(s, w);
  const __m128i p0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 15), p1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 15);
  // [a0 + a2, b0 + b2, a1 + a3, b1 + b3], then the two halves added.
  const __m128i t = _mm_add_epi32(_mm_unpacklo_epi32(p0, p1), _mm_unpackhi_epi32(p0, p1));
  const __m128i sums = _mm_add_epi32(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(1, 0, 3, 2)));
  return {_mm_cvtsi128_si32(sums), _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 1, 1, 1)))};
}
#endif

// The frames of one run inside a block go through in two passes: first the envelope,
// which gives each frame's level (the level before its step scales its sample), then
// the samples. At most this many frames a pass.
constexpr std::size_t kEnvelopeRun = 256;

// The envelope over up to `frames` frames into level[]; returns how many frames the
// voice sounds: when its release ends, the frame in which it ends is the last.
// The counter after `frames` frames of adding `increment`, each time it reaches 0x8000
// put back to 0.
std::int32_t counter_after(std::int32_t counter, std::int32_t increment, std::size_t frames) {
  const std::int64_t c = counter, n = std::int64_t(frames);
  if (n == 0) return counter;
  if (increment == 0) return c >= 0x8000 ? 0 : counter;
  if (c + increment * n < 0x8000) return std::int32_t(c + increment * n);
  if (c >= 0 && increment >= 0x8000) return 0;  // a step every frame
  const std::int64_t first = std::max<std::int64_t>(1, (0x8000 - c + increment - 1) / increment);
  const std::int64_t period = (0x8000 + increment - 1) / increment;
  return std::int32_t((n - first) % period * increment);
}

std::size_t envelope_run(SpuVoice& v, EnvelopePlan& plan, std::int32_t* level, std::size_t frames) {
  std::int32_t now = v.env_level, counter = v.env_counter;
  // One level throughout when no step falls in the run, or when the step leaves the
  // level where it is (held at its ceiling or floor, or a fall scaled from 0), as long
  // as the phase does not end; only the counter moves.
  if (now < plan.end_at_or_above && now > plan.end_at_or_below) {
    const bool high = now > 0x6000;
    const std::int32_t increment = high ? plan.increment_high : plan.increment_low;
    const std::int32_t step = high ? plan.step_high : plan.step_low;
    const std::int64_t next =
        std::clamp<std::int64_t>(now + (plan.scaled ? (std::int64_t{now} * step) >> 15 : step), plan.floor, plan.ceiling);
    if (next == now || counter + std::int64_t{increment} * std::int64_t(frames) < 0x8000) {
      std::fill_n(level, frames, now);
      v.env_counter = counter_after(counter, increment, frames);
      return frames;
    }
  }
  for (std::size_t k = 0; k < frames; ++k) {
    level[k] = now;
    if (envelope_step(now, counter, plan)) {
      v.env_level = now, v.env_counter = counter;
      end_phase(v);
      now = v.env_level, counter = v.env_counter;
      plan = plan_of(v);
      if (v.phase == EnvelopePhase::Off) return k + 1;
    }
  }
  v.env_level = now, v.env_counter = counter;
  return frames;
}

template <bool kAudible>
std::size_t render_voice_as(SpuVoice& v, const std::uint8_t* ram, BlockCache& blocks, std::size_t frames,
                            std::int32_t* left, std::int32_t* right) {
  const std::uint32_t pitch = std::min(v.pitch, kMaxPitch);
  const std::int32_t factor_left = volume_factor(v.volume_left), factor_right = volume_factor(v.volume_right);
  const auto put = [&](std::size_t f, std::int32_t interp, std::int32_t env) {
    if constexpr (kAudible) {
      const std::int32_t s = (interp * env) >> 15;
      left[f] = static_cast<std::int16_t>((s * factor_left) >> 15);
      right[f] = static_cast<std::int16_t>((s * factor_right) >> 15);
    }
  };
  EnvelopePlan plan = plan_of(v);
  std::array<std::int32_t, kEnvelopeRun> level;
  std::size_t f = 0;
  while (f < frames) {
    if (v.phase == EnvelopePhase::Off) return f;
    // The frames before the one whose step passes the block's end keep to the current
    // block.
    std::uint32_t counter = v.pitch_counter;
    std::size_t inside = std::min(frames - f, kEnvelopeRun);
    bool crosses = false;
    if (counter >= kBlockSpan) {
      inside = 0, crosses = true;
    } else if (pitch != 0 && (kBlockSpan - 1 - counter) / pitch < inside) {
      inside = (kBlockSpan - 1 - counter) / pitch, crosses = true;
    }
    const std::size_t sounding = envelope_run(v, plan, level.data(), inside);
    std::size_t k = 0;
#if defined(__SSE2__)
    // Two frames at a time: a level of 0 silences its frame whatever is interpolated.
    if constexpr (kAudible)
      for (; k + 1 < sounding; k += 2, f += 2, counter += 2 * pitch) {
        const auto [first, second] = interpolate_pair(v, counter, counter + pitch);
        put(f, first, level[k]);
        put(f + 1, second, level[k + 1]);
      }
#endif
    for (; k < sounding; ++k, ++f, counter += pitch)
      put(f, kAudible && level[k] != 0 ? interpolate(v, counter) : 0, level[k]);
    v.pitch_counter = counter;
    if (v.phase == EnvelopePhase::Off) return f;
    if (!crosses) continue;

    // The frame that moves on to the next block; a voice whose block ended without a
    // repeat goes Off in it and skips the envelope's step.
    const std::int32_t env = v.env_level;
    const std::int32_t interp = kAudible && env != 0 ? interpolate(v, v.pitch_counter) : 0;
    v.pitch_counter += pitch;
    cross_blocks(v, ram, &blocks);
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

namespace {

void decode_into(SpuVoice& v, const std::uint8_t* ram) {
  const std::span<const std::uint8_t, adpcm::kBlockBytes> block(ram + (v.address & kBlockAddressMask),
                                                                 adpcm::kBlockBytes);
  v.block_flags = block[1];
  adpcm::decode_block(block, v.adpcm_history,
                      std::span<std::int16_t, adpcm::kBlockSamples>(v.samples.data() + 3, adpcm::kBlockSamples));
}

constexpr std::size_t kCacheEntries = 1024;

bool is_sample(std::int32_t x) { return x >= -32768 && x <= 32767; }

}  // namespace

BlockCache::BlockCache() : entries_(kCacheEntries) {}

void BlockCache::decode(SpuVoice& v, const std::uint8_t* ram) {
  const std::int32_t h0 = v.adpcm_history[0], h1 = v.adpcm_history[1];
  // Only histories of 16-bit samples (every one the decoder leaves) fit the key.
  if (!is_sample(h0) || !is_sample(h1)) return decode_into(v, ram);
  const std::uint64_t key = std::uint64_t{v.address & kBlockAddressMask} | (std::uint64_t{std::uint16_t(h0)} << 21) |
                            (std::uint64_t{std::uint16_t(h1)} << 37);
  Entry& e = entries_[(key * 0x9E3779B97F4A7C15ull) >> 54];
  if (e.generation == generation_ && e.key == key) {
    std::copy(e.samples.begin(), e.samples.end(), v.samples.begin() + 3);
    v.adpcm_history = e.history;
    v.block_flags = e.flags;
    return;
  }
  decode_into(v, ram);
  e.key = key, e.generation = generation_;
  std::copy_n(v.samples.begin() + 3, e.samples.size(), e.samples.begin());
  e.history = v.adpcm_history;
  e.flags = v.block_flags;
}

void load_block(SpuVoice& v, const std::uint8_t* ram, BlockCache* cache) {
  // The last three samples of the old block stay in front for the interpolation's taps;
  // the new block is decoded straight in behind them.
  std::copy_n(v.samples.begin() + 28, 3, v.samples.begin());
  if (cache)
    cache->decode(v, ram);
  else
    decode_into(v, ram);
}

void cross_blocks(SpuVoice& v, const std::uint8_t* ram, BlockCache* cache) {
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
    load_block(v, ram, cache);
    if (v.block_flags & adpcm::kFlagLoopStart) v.loop_address = v.address;
  }
}

std::size_t render_voice(SpuVoice& v, const std::uint8_t* ram, BlockCache& blocks, std::size_t frames, bool audible,
                         std::int32_t* left, std::int32_t* right) {
  return audible ? render_voice_as<true>(v, ram, blocks, frames, left, right)
                 : render_voice_as<false>(v, ram, blocks, frames, left, right);
}

}  // namespace tovel::audio

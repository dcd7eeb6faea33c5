#include "voice_render.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovel/data/adpcm.h"
#include "tovel/data/fatal.h"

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
std::int32_t interpolate(const std::int16_t* samples, std::uint32_t counter) {
  const std::int16_t* w = kGaussianTaps[(counter >> 4) & 0xFF].data();
  const std::int16_t* s = samples + (counter >> 12);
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
// (a * b) >> 15 for eight 16-bit pairs, where the result fits 16 bits: the product's
// high half doubled, and the top bit of its low half below it.
inline __m128i product15(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(a, b), 1), _mm_srli_epi16(_mm_mullo_epi16(a, b), 15));
}

// Two runs of four 16-bit values side by side.
inline __m128i load_two(const std::int16_t* low, const std::int16_t* high) {
  const __m128d l = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)));
  return _mm_castpd_si128(_mm_loadh_pd(l, reinterpret_cast<const double*>(high)));
}

// Eight frames at once: the interpolated samples at eight pitch counters, scaled by their
// levels and the two volume factors into left[] and right[]. Every value on the way fits
// 16 bits (a weight is at most 22963 and the four weights' magnitudes add to at most
// 32643, so even a pair of cut products does; levels and factors are 16-bit), so every
// product is cut to 15 bits on its own, as the console cuts it, in 16-bit lanes.
void put_eight(const std::int16_t* samples, std::uint32_t counter, std::uint32_t pitch, const std::int32_t* level,
               __m128i factor_left, __m128i factor_right, std::int16_t* left, std::int16_t* right) {
  const __m128i ones = _mm_set1_epi16(1);
  // pairs[q]: frames 2q and 2q + 1, the sums of their first two and last two products.
  __m128i pairs[4];
  for (std::size_t q = 0; q < 4; ++q) {
    const std::uint32_t c0 = counter + 2 * std::uint32_t(q) * pitch, c1 = c0 + pitch;
    const __m128i s = load_two(samples + (c0 >> 12), samples + (c1 >> 12));
    const __m128i w = load_two(kGaussianTaps[(c0 >> 4) & 0xFF].data(), kGaussianTaps[(c1 >> 4) & 0xFF].data());
    pairs[q] = _mm_madd_epi16(product15(s, w), ones);
  }
  const __m128i low = _mm_madd_epi16(_mm_packs_epi32(pairs[0], pairs[1]), ones);
  const __m128i high = _mm_madd_epi16(_mm_packs_epi32(pairs[2], pairs[3]), ones);
  const __m128i levels = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(level)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(level + 4)));
  const __m128i v = product15(_mm_packs_epi32(low, high), levels);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(left), product15(v, factor_left));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(right), product15(v, factor_right));
}
#endif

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
  // Otherwise step by step rather than frame by frame: the frames up to the one whose
  // step fires keep one level and only add to the counter, so they are filled at once;
  // the frame of a step, and one in which the phase has already ended, go as a frame.
  for (std::size_t k = 0; k < frames;) {
    const std::int32_t increment = now > 0x6000 ? plan.increment_high : plan.increment_low;
    const bool ended = !(now < plan.end_at_or_above && now > plan.end_at_or_below);
    // How many frames from this one to the one whose step fires, or more than are left.
    std::int64_t until = std::int64_t(frames - k) + 1;
    if (std::int64_t{counter} + increment >= 0x8000) {
      until = 1;
    } else if (increment > 0) {
      until = std::min(until, (0x8000 - std::int64_t{counter} + increment - 1) / increment);
    }
    if (ended || until == 1) {
      level[k] = now;
      if (envelope_step(now, counter, plan)) {
        v.env_level = now, v.env_counter = counter;
        end_phase(v);
        now = v.env_level, counter = v.env_counter;
        plan = plan_of(v);
        if (v.phase == EnvelopePhase::Off) return k + 1;
      }
      ++k;
      continue;
    }
    const std::size_t still = std::min(std::size_t(until - 1), frames - k);
    std::fill_n(level + k, still, now);
    counter += increment * std::int32_t(still);
    k += still;
  }
  v.env_level = now, v.env_counter = counter;
  return frames;
}

void decode_into(std::uint32_t address, const std::uint8_t* ram, adpcm::History& history, std::int16_t* out) {
  const std::span<const std::uint8_t, adpcm::kBlockBytes> block(ram + (address & kBlockAddressMask),
                                                                 adpcm::kBlockBytes);
  adpcm::decode_block(block, history, std::span<std::int16_t, adpcm::kBlockSamples>(out, adpcm::kBlockSamples));
}

// The most blocks a voice can pass in one run: at four samples a frame, a new block
// every seven frames.
constexpr std::size_t kMaxCrossings = (kBlockSpan - 1 + kRunFrames * kMaxPitch) / kBlockSpan;

// Where a voice stands in sound RAM after a block advance.
// Left without initial values: a run's places are all written before they are read, and
// clearing a few thousand bytes for every run would cost more than the walk.
struct BlockPlace {
  std::uint32_t address, loop_address;
  adpcm::History history;  // after the block
  std::uint8_t flags, end_flag;
  bool off;  // the finished block ended the sample without a repeat
};

// The blocks one run of a voice goes through: the voice's place after each advance, to
// keep the one it reached, walked from the blocks' flags before any block is decoded.
struct RunWalk {
  std::array<BlockPlace, kMaxCrossings + 1> places;  // [0]: where the voice started
  std::array<std::size_t, kMaxCrossings + 1> frame;  // [m]: the frame that enters block m
  std::size_t crossings;
  std::uint32_t pitch;
};

// A run's blocks decoded one after another behind the three samples the voice holds from
// the block before its own, so that the four samples of every frame lie at its position
// in one array.
using RunSamples = std::array<std::int16_t, 31 + 28 * kMaxCrossings>;

// The voice's block advances through the `frames` frames that start at its counter, as
// frame-by-frame stepping makes them, up to and including one that ends the sample. Only
// the blocks' flags are read here; the samples are decoded afterwards.
// Each stretch of sound RAM the run's blocks enter is marked in the cache.
void walk_blocks(const SpuVoice& v, const std::uint8_t* ram, std::size_t frames, RunWalk& run, BlockCache& blocks) {
  if (v.pitch_counter >= kBlockSpan) tovel::fatal("a voice's pitch counter lies past its block");
  run.pitch = std::min(v.pitch, kMaxPitch);
  run.places[0] = {v.address, v.loop_address, v.adpcm_history, v.block_flags, v.end_flag, false};
  run.crossings = 0;
  if (run.pitch == 0) return;
  // The place is kept in registers and written out field by field: the next block's
  // address waits on this one's flags, and a whole-place copy read back at once from
  // fields just written would stall on every block.
  std::uint32_t address = v.address, loop_address = v.loop_address;
  std::uint8_t flags = v.block_flags, end_flag = v.end_flag;
  const std::uint32_t pitch = run.pitch;
  const std::uint64_t end = std::uint64_t{v.pitch_counter} + std::uint64_t{pitch} * frames;
  // The frame whose step takes the counter to the start of block m is steps - 1, where
  // steps * pitch - short_by is the distance there; each block adds its span, which is
  // whole * pitch + part, so two divisions serve the whole run.
  const std::uint32_t whole = kBlockSpan / pitch, part = kBlockSpan % pitch;
  std::uint32_t steps = (kBlockSpan - v.pitch_counter + pitch - 1) / pitch;
  std::uint32_t short_by = steps * pitch - (kBlockSpan - v.pitch_counter);
  std::uint32_t stretch = ~0u;  // none yet, and again after a jump
  for (std::size_t m = 1; m * kBlockSpan <= end; ++m) {
    if (m > 1) {
      if (part > short_by) {
        steps += whole + 1;
        short_by = pitch - (part - short_by);
      } else {
        steps += whole;
        short_by -= part;
      }
    }
    run.frame[m] = steps - 1;
    bool off = false;
    if (flags & adpcm::kFlagEnd) {
      end_flag = 1;
      address = loop_address;
      off = !(flags & adpcm::kFlagRepeat);
      stretch = ~0u;
    } else {
      address += 16;
    }
    if (BlockCache::stretch(address) != stretch) blocks.reach(stretch = BlockCache::stretch(address));
    flags = ram[(address & kBlockAddressMask) + 1];
    if (flags & adpcm::kFlagLoopStart) loop_address = address;
    BlockPlace& place = run.places[m];
    place.address = address, place.loop_address = loop_address;
    place.flags = flags, place.end_flag = end_flag, place.off = off;
    run.crossings = m;
    if (off) return;
  }
}

// The walked blocks of several voices decoded: block m of every voice that has one side
// by side, each from the history its block m - 1 left, the ones decoded earlier in this
// mix from the cache, for the blocks in stretches that more than one decode reaches.
void decode_runs(std::span<RunWalk> runs, std::span<RunSamples> samples, const std::uint8_t* ram, BlockCache& blocks) {
  // Made once: a job's fields are all written before it is read.
  std::array<adpcm::BlockJob, adpcm::kJobsAtOnce> jobs;
  std::array<adpcm::History, adpcm::kJobsAtOnce> before;
  std::array<std::uint32_t, adpcm::kJobsAtOnce> address;
  std::array<bool, adpcm::kJobsAtOnce> kept;
  for (std::size_t m = 1;; ++m) {
    std::size_t n = 0;
    bool any = false;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      RunWalk& run = runs[k];
      if (m > run.crossings) continue;
      any = true;
      BlockPlace& place = run.places[m];
      place.history = run.places[m - 1].history;
      std::int16_t* out = samples[k].data() + 28 * m + 3;
      const bool shared = blocks.shared(place.address);
      if (shared && blocks.find(place.address, place.history, out)) continue;
      before[n] = place.history, address[n] = place.address, kept[n] = shared;
      jobs[n++] = {ram + (place.address & kBlockAddressMask), &place.history, out};
    }
    if (!any) return;
    adpcm::decode_blocks(std::span(jobs).first(n));
    for (std::size_t k = 0; k < n; ++k)
      if (kept[k]) blocks.keep(address[k], before[k], *jobs[k].history, jobs[k].out);
  }
}

// The rest of a run, its blocks decoded: the envelope, the samples, and the voice left
// where the run took it. Returns the frames the voice sounded.
template <bool kAudible>
std::size_t finish_run(SpuVoice& v, const RunWalk& run, const RunSamples& run_samples, std::size_t frames,
                       std::int16_t* left, std::int16_t* right) {
  const std::uint32_t pitch = run.pitch, start = v.pitch_counter;

  // 1. The envelope. An advance that ends the sample turns the voice Off in its frame,
  // before that frame's envelope step, which then does not happen; the envelope may
  // also end the voice sooner.
  std::array<std::int32_t, kRunFrames> level;
  EnvelopePlan plan = plan_of(v);
  std::size_t sounding;
  if (run.crossings != 0 && run.places[run.crossings].off) {
    const std::size_t last = run.frame[run.crossings];
    sounding = envelope_run(v, plan, level.data(), last);
    if (sounding == last && v.phase != EnvelopePhase::Off) {
      level[last] = v.env_level;
      sounding = last + 1;
      v.phase = EnvelopePhase::Off;
      v.env_level = 0;
    }
  } else {
    sounding = envelope_run(v, plan, level.data(), frames);
  }

  // 2. The samples from the run's one array: a level of 0 silences its frame whatever
  // is interpolated.
  if constexpr (kAudible) {
    const std::int32_t factor_left = volume_factor(v.volume_left), factor_right = volume_factor(v.volume_right);
    const auto put = [&](std::size_t f, std::int32_t interp) {
      const std::int32_t s = (interp * level[f]) >> 15;
      left[f] = static_cast<std::int16_t>((s * factor_left) >> 15);
      right[f] = static_cast<std::int16_t>((s * factor_right) >> 15);
    };
    const std::int16_t* samples = run_samples.data();
    std::uint32_t counter = start;
    std::size_t f = 0;
#if defined(__SSE2__)
    const __m128i left16 = _mm_set1_epi16(std::int16_t(factor_left)), right16 = _mm_set1_epi16(std::int16_t(factor_right));
    for (; f + 7 < sounding; f += 8, counter += 8 * pitch)
      put_eight(samples, counter, pitch, level.data() + f, left16, right16, left + f, right + f);
#endif
    for (; f < sounding; ++f, counter += pitch) put(f, interpolate(samples, counter));
  }

  // 3. The voice keeps the last block it entered, with the three samples before it.
  std::size_t m = run.crossings;
  while (m > 0 && run.frame[m] >= sounding) --m;
  const BlockPlace& at = run.places[m];
  v.address = at.address, v.loop_address = at.loop_address, v.adpcm_history = at.history;
  v.block_flags = at.flags, v.end_flag = at.end_flag;
  std::copy_n(run_samples.begin() + 28 * m, v.samples.size(), v.samples.begin());
  v.pitch_counter = std::uint32_t(start + std::uint64_t{pitch} * sounding - m * kBlockSpan);
  return sounding;
}

}  // namespace

namespace {

constexpr std::size_t kCacheEntries = 256;

bool is_sample(std::int32_t x) { return x >= -32768 && x <= 32767; }

}  // namespace

constexpr std::size_t kStretches = (kBlockAddressMask >> 8) + 1;

BlockCache::BlockCache()
    : tags_(kCacheEntries), entries_(kCacheEntries), reaches_(kStretches), marked_(kStretches) {}

void BlockCache::next_mix() {
  ++generation_;
  for (std::size_t k = 0; k < marked_count_; ++k) reaches_[marked_[k]] = 0;
  marked_count_ = 0;
}

void BlockCache::reach(std::uint32_t at) {
  std::uint8_t& reaches = reaches_[at];
  if (reaches == 0) marked_[marked_count_++] = static_cast<std::uint16_t>(at);
  if (reaches < 2) ++reaches;
}

bool BlockCache::slot(std::uint32_t address, const History& history, std::uint64_t& key, std::size_t& at) {
  // Only histories of 16-bit samples (every one the decoder leaves) fit the key.
  if (!is_sample(history[0]) || !is_sample(history[1])) return false;
  key = std::uint64_t{address & kBlockAddressMask} | (std::uint64_t{std::uint16_t(history[0])} << 21) |
        (std::uint64_t{std::uint16_t(history[1])} << 37);
  at = std::size_t((key * 0x9E3779B97F4A7C15ull) >> 56);
  return true;
}

bool BlockCache::find(std::uint32_t address, History& history, std::int16_t* out) {
  std::uint64_t key = 0;
  std::size_t at = 0;
  if (!slot(address, history, key, at) || tags_[at].key != key || tags_[at].generation != generation_) return false;
  const Entry& e = entries_[at];
  std::memcpy(out, e.samples.data(), sizeof e.samples);
  history = e.history;
  return true;
}

void BlockCache::keep(std::uint32_t address, const History& before, const History& after, const std::int16_t* samples) {
  std::uint64_t key = 0;
  std::size_t at = 0;
  if (!slot(address, before, key, at)) return;
  tags_[at] = {key, generation_};
  Entry& e = entries_[at];
  std::memcpy(e.samples.data(), samples, sizeof e.samples);
  e.history = after;
}

void load_block(SpuVoice& v, const std::uint8_t* ram, BlockCache* cache) {
  // The last three samples of the old block stay in front for the interpolation's taps;
  // the new block is decoded straight in behind them.
  std::copy_n(v.samples.begin() + 28, 3, v.samples.begin());
  std::int16_t* out = v.samples.data() + 3;
  v.block_flags = ram[(v.address & kBlockAddressMask) + 1];
  if (cache && cache->find(v.address, v.adpcm_history, out)) return;
  const adpcm::History before = v.adpcm_history;
  decode_into(v.address, ram, v.adpcm_history, out);
  if (cache) cache->keep(v.address, before, v.adpcm_history, out);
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

void render_voices(std::span<VoiceRun> voices, const std::uint8_t* ram, BlockCache& blocks, std::size_t frames) {
  if (frames > kRunFrames) tovel::fatal("a voice run longer than its buffers");
  if (voices.size() > kVoiceCount) tovel::fatal("a render of more voices than the sound processor has");
  // Every voice walked before any block is decoded, so that the cache knows which
  // stretches more than one decode reaches.
  std::array<RunWalk, kVoiceCount> walks;
  for (std::size_t k = 0; k < voices.size(); ++k)
    walk_blocks(*voices[k].voice, ram, frames, walks[k], blocks);
  std::array<RunSamples, adpcm::kJobsAtOnce> samples;
  for (std::size_t at = 0; at < voices.size(); at += samples.size()) {
    const std::size_t n = std::min(samples.size(), voices.size() - at);
    for (std::size_t k = 0; k < n; ++k) std::ranges::copy(voices[at + k].voice->samples, samples[k].begin());
    decode_runs(std::span(walks).subspan(at, n), std::span(samples).first(n), ram, blocks);
    for (std::size_t k = 0; k < n; ++k) {
      VoiceRun& r = voices[at + k];
      const RunWalk& walk = walks[at + k];
      r.ran = r.audible ? finish_run<true>(*r.voice, walk, samples[k], frames, r.left, r.right)
                        : finish_run<false>(*r.voice, walk, samples[k], frames, r.left, r.right);
    }
  }
}

}  // namespace tovel::audio

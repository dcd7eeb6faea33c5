#include "tovel/data/adpcm.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovel::adpcm {
namespace {

// Prediction coefficients in 1/64 units, by filter. Headers name filters up to 15; the
// hardware only has five and reads the rest as the last one.
constexpr std::array<std::array<std::int32_t, 2>, 5> kCoefficients{{
    {0, 0},
    {60, 0},
    {115, -52},
    {98, -55},
    {122, -60},
}};

// The nibble sits in the top four bits of a 16-bit word, so the shift right is
// arithmetic on a signed value; written as a product and a division it would round
// toward zero and differ on negative values.
std::int32_t scaled_nibble(std::span<const std::uint8_t, kBlockBytes> block, std::size_t i, unsigned shift) {
  const std::uint8_t byte = block[2 + i / 2];
  const unsigned nibble = (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
  return static_cast<std::int16_t>(nibble << 12) >> shift;
}

// Any history: 64 bits so that one handed in from outside cannot overflow.
int decode_wide(std::span<const std::uint8_t, kBlockBytes> block, unsigned filter, unsigned shift, History& history,
                std::span<std::int16_t, kBlockSamples> out) {
  const std::int64_t c1 = kCoefficients[filter][0];
  const std::int64_t c2 = kCoefficients[filter][1];
  int clamped = 0;
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    const std::int64_t predicted = (c1 * history[0] + c2 * history[1] + 32) >> 6;
    std::int64_t sample = scaled_nibble(block, i, shift) + predicted;
    if (sample > 32767 || sample < -32768) {
      sample = std::clamp<std::int64_t>(sample, -32768, 32767);
      ++clamped;
    }
    history[1] = history[0];
    history[0] = static_cast<std::int32_t>(sample);
    out[i] = static_cast<std::int16_t>(sample);
  }
  return clamped;
}

// A history of 16-bit samples, which is every history the decoder leaves, in 32 bits
// with the filter's coefficients fixed. The voices decode a block every few frames, so
// this is on the output thread's path. The scaled nibbles, with the rounding, are worked
// out first in a loop of their own, and each is folded into the sum before the shift
// (adding a multiple of 64 there changes nothing after it), which leaves one product,
// an add and a shift between one sample and the next.
template <std::int32_t C1, std::int32_t C2>
int decode_narrow(std::span<const std::uint8_t, kBlockBytes> block, unsigned shift, History& history,
                  std::span<std::int16_t, kBlockSamples> out) {
  std::array<std::int32_t, kBlockSamples> nibbles;
  for (std::size_t b = 0; b < kBlockSamples / 2; ++b) {
    const std::uint8_t byte = block[2 + b];
    const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(byte << 12));
    const auto high = static_cast<std::int16_t>(static_cast<std::uint16_t>((byte & 0xF0) << 8));
    nibbles[2 * b] = (low >> shift) * 64 + 32;
    nibbles[2 * b + 1] = (high >> shift) * 64 + 32;
  }
  std::int32_t h0 = history[0], h1 = history[1];
  int clamped = 0;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    std::int32_t sample = (C1 * h0 + C2 * h1 + nibbles[i]) >> 6;
    if (static_cast<std::uint32_t>(sample + 32768) > 0xFFFF) [[unlikely]] {
      sample = std::clamp(sample, -32768, 32767);
      ++clamped;
    }
    h1 = h0;
    h0 = sample;
    out[i] = static_cast<std::int16_t>(sample);
  }
  history = {h0, h1};
  return clamped;
}

bool is_sample(std::int32_t v) { return v >= -32768 && v <= 32767; }

}  // namespace

int decode_block(std::span<const std::uint8_t, kBlockBytes> block, History& history,
                 std::span<std::int16_t, kBlockSamples> out) {
  const unsigned filter = std::min(block[0] >> 4, 4);
  unsigned shift = block[0] & 0x0F;
  if (shift > 12) shift = 9;  // the hardware's reading of the unused shifts 13 to 15
  if (!is_sample(history[0]) || !is_sample(history[1])) return decode_wide(block, filter, shift, history, out);
  switch (filter) {
    case 0: return decode_narrow<0, 0>(block, shift, history, out);
    case 1: return decode_narrow<60, 0>(block, shift, history, out);
    case 2: return decode_narrow<115, -52>(block, shift, history, out);
    case 3: return decode_narrow<98, -55>(block, shift, history, out);
    default: return decode_narrow<122, -60>(block, shift, history, out);
  }
}

#if defined(__SSE2__)
namespace {

// Eight rows of eight 16-bit values turned into eight columns.
inline __attribute__((always_inline)) void transpose8(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4), r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5), r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6), r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7), r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Up to 8 x kGroups blocks whose histories are 16-bit samples, one in each lane. A
// sample is ((c1 * h0 + c2 * h1 + 32) >> 6) + the scaled nibble, saturated to 16 bits:
// the sum of the two products is one multiply-add of the (h0, h1) and (c1, c2) pairs,
// and the saturation is the pack that gives eight lanes' samples side by side. Each
// group of eight is a chain of its own, so the groups' steps overlap.
template <std::size_t kGroups>
void decode_lanes(const BlockJob* jobs, std::size_t count) {
  constexpr std::size_t kLanes = 8 * kGroups;
  static constexpr std::uint8_t kSilent[kBlockBytes] = {};
  alignas(16) std::array<std::int32_t, kLanes> pairs{}, coefficients{};
  // lanes[k]: lane k's 28 scaled nibbles (and 4 unused), later its 28 samples.
  alignas(16) std::array<std::array<std::int16_t, 32>, kLanes> lanes;
  for (std::size_t k = 0; k < kLanes; ++k) {
    const std::uint8_t* block = k < count ? jobs[k].block : kSilent;
    const unsigned filter = std::min(block[0] >> 4, 4);
    unsigned shift = block[0] & 0x0F;
    if (shift > 12) shift = 9;  // as decode_block reads the unused shifts
    coefficients[k] = (kCoefficients[filter][0] & 0xFFFF) | (kCoefficients[filter][1] << 16);
    if (k < count) pairs[k] = ((*jobs[k].history)[0] & 0xFFFF) | ((*jobs[k].history)[1] << 16);
    const __m128i bytes = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), 2);
    const __m128i low = _mm_and_si128(bytes, _mm_set1_epi8(0x0F));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
    // Each nibble goes to the top four bits of a 16-bit word, then shifts down
    // arithmetically.
    const __m128i in_order[2] = {_mm_unpacklo_epi8(low, high), _mm_unpackhi_epi8(low, high)};
    const __m128i count_bits = _mm_cvtsi32_si128(int(shift));
    for (std::size_t h = 0; h < 2; ++h) {
      const __m128i lo = _mm_slli_epi16(_mm_unpacklo_epi8(_mm_setzero_si128(), in_order[h]), 4);
      const __m128i hi = _mm_slli_epi16(_mm_unpackhi_epi8(_mm_setzero_si128(), in_order[h]), 4);
      _mm_store_si128(reinterpret_cast<__m128i*>(&lanes[k][16 * h]), _mm_sra_epi16(lo, count_bits));
      _mm_store_si128(reinterpret_cast<__m128i*>(&lanes[k][16 * h + 8]), _mm_sra_epi16(hi, count_bits));
    }
  }
  // Sample-major: rows[g][i] holds sample i of group g's eight lanes.
  __m128i rows[kGroups][32];
  for (std::size_t g = 0; g < kGroups; ++g)
    for (std::size_t b = 0; b < 4; ++b) {
      __m128i r[8];
      for (std::size_t k = 0; k < 8; ++k)
        r[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(&lanes[8 * g + k][8 * b]));
      transpose8(r);
      for (std::size_t k = 0; k < 8; ++k) rows[g][8 * b + k] = r[k];
    }

  __m128i history[2 * kGroups], c[2 * kGroups];
  for (std::size_t q = 0; q < 2 * kGroups; ++q) {
    history[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(&pairs[4 * q]));
    c[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(&coefficients[4 * q]));
  }
  // Each lane's newest sample, the h0 of its pair: a step's samples pair with the step
  // before's as the next step's (h0, h1), one unpack away.
  __m128i previous[kGroups];
  for (std::size_t g = 0; g < kGroups; ++g)
    previous[g] = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(history[2 * g], 16), 16),
                                  _mm_srai_epi32(_mm_slli_epi32(history[2 * g + 1], 16), 16));
  // The nibble and the rounding go in before the shift, as 64 n + 32 (a multiple of 64
  // added there changes nothing after it), made from the (n, 1) pair in one multiply-add
  // off the chain from one sample to the next.
  const __m128i ones = _mm_set1_epi16(1), nibble_weights = _mm_set1_epi32((32 << 16) | 64);
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    for (std::size_t g = 0; g < kGroups; ++g) {
      const __m128i n = rows[g][i];
      __m128i& h_low = history[2 * g];
      __m128i& h_high = history[2 * g + 1];
      const __m128i n_low = _mm_madd_epi16(_mm_unpacklo_epi16(n, ones), nibble_weights);
      const __m128i n_high = _mm_madd_epi16(_mm_unpackhi_epi16(n, ones), nibble_weights);
      const __m128i s_low = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(h_low, c[2 * g]), n_low), 6);
      const __m128i s_high = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(h_high, c[2 * g + 1]), n_high), 6);
      const __m128i samples = _mm_packs_epi32(s_low, s_high);
      rows[g][i] = samples;
      // (h0, h1) becomes (the new sample, h0).
      h_low = _mm_unpacklo_epi16(samples, previous[g]);
      h_high = _mm_unpackhi_epi16(samples, previous[g]);
      previous[g] = samples;
    }
  }
  for (std::size_t q = 0; q < 2 * kGroups; ++q)
    _mm_store_si128(reinterpret_cast<__m128i*>(&pairs[4 * q]), history[q]);

  // Back to lane-major, each lane's 28 samples out.
  for (std::size_t g = 0; g < kGroups; ++g)
    for (std::size_t b = 0; b < 4; ++b) {
      __m128i r[8];
      for (std::size_t k = 0; k < 8; ++k) r[k] = rows[g][8 * b + k];
      transpose8(r);
      for (std::size_t k = 0; k < 8; ++k)
        _mm_store_si128(reinterpret_cast<__m128i*>(&lanes[8 * g + k][8 * b]), r[k]);
    }
  for (std::size_t k = 0; k < count; ++k) {
    std::memcpy(jobs[k].out, lanes[k].data(), kBlockSamples * sizeof(std::int16_t));
    *jobs[k].history = {std::int16_t(pairs[k] & 0xFFFF), std::int16_t(std::uint32_t(pairs[k]) >> 16)};
  }
}

}  // namespace
#endif

void decode_blocks(std::span<const BlockJob> jobs) {
  // Jobs whose history is not of 16-bit samples are decoded alone, and so is a lone one.
  const auto alone = [](const BlockJob& job) {
    decode_block(std::span<const std::uint8_t, kBlockBytes>(job.block, kBlockBytes), *job.history,
                 std::span<std::int16_t, kBlockSamples>(job.out, kBlockSamples));
  };
  const auto narrow_history = [](const BlockJob& job) {
    return is_sample((*job.history)[0]) && is_sample((*job.history)[1]);
  };
#if defined(__SSE2__)
  const auto side_by_side = [&](const BlockJob* at, std::size_t n) {
    if (n == 1) {
      alone(at[0]);
    } else if (n > 8) {
      decode_lanes<2>(at, n);
    } else if (n > 1) {
      decode_lanes<1>(at, n);
    }
  };
  // The usual case, every history narrow: the jobs go as they are, uncopied.
  if (std::all_of(jobs.begin(), jobs.end(), narrow_history)) {
    for (std::size_t at = 0; at < jobs.size(); at += kJobsAtOnce)
      side_by_side(jobs.data() + at, std::min(kJobsAtOnce, jobs.size() - at));
    return;
  }
#endif
  std::array<BlockJob, kJobsAtOnce> narrow;
  std::size_t n = 0;
  for (const BlockJob& job : jobs) {
    if (!narrow_history(job)) {
      alone(job);
      continue;
    }
    narrow[n++] = job;
#if defined(__SSE2__)
    if (n == narrow.size()) decode_lanes<kJobsAtOnce / 8>(narrow.data(), n), n = 0;
#else
    alone(job), n = 0;
#endif
  }
#if defined(__SSE2__)
  side_by_side(narrow.data(), n);
#endif
}

}  // namespace tovel::adpcm

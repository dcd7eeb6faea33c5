/*
 * Drives the reverb unit frame by frame, first alone and then inside a whole Spu. The unit tests
 * feed silence, an impulse or seeded noise and check the output, the ring position, the phase and
 * the work memory. One of them runs two units in lockstep to compare process with
 * process_uncached. The last two tests fill a core's reverb through a looping noise voice, remove
 * the voice so that only the tail is left, and then change the reverb mode.
 */
#include "tovel/audio/reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tovel/audio/spu.h"

namespace tovel::audio {
namespace {

// The same seeded noise wherever a test needs it.
struct Noise {
  std::uint32_t state = 12345;
  std::int32_t next() {
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same sequence on every platform.
    // The result is taken from the high half because the low bits of such a generator repeat after
    // short periods.
    state = state * 1664525u + 1013904223u;
    return static_cast<std::int16_t>(state >> 16);
  }
};

TEST(Reverb, SilenceStaysExactlyZero) {
  auto unit = std::make_unique<SpuReverb>();
  for (int f = 0; f < 30000; ++f) {
    const ReverbOut out = unit->process(0, 0);
    ASSERT_EQ(out.left, 0);
    ASSERT_EQ(out.right, 0);
  }
  // Silent output alone could hide stored values that have not yet reached an echo, so the work
  // memory is checked too.
  for (const auto s : unit->work) ASSERT_EQ(s, 0);
}

TEST(Reverb, RunsItsNetworkOnEveryOtherFrameStartingWithTheFirst) {
  auto unit = std::make_unique<SpuReverb>();
  // The position moves on calls 1, 3 and 5 and holds on calls 2 and 4; after an odd number of
  // calls the phase is 1.
  const std::uint32_t positions[] = {1, 1, 2, 2, 3};
  for (std::size_t f = 0; f < std::size(positions); ++f) {
    unit->process(1000, -1000);
    EXPECT_EQ(unit->position, positions[f]) << "after call " << f + 1;
  }
  EXPECT_EQ(unit->phase, 1);
}

TEST(Reverb, HalfBandFilterHasItsTaps) {
  std::int32_t ones[kResampleHistory], impulse[kResampleHistory] = {};
  std::fill(std::begin(ones), std::end(ones), 1);
  // With ones as input the filter returns the sum of its taps: the ten nonzero taps on one side
  // add up to 8191, and 2 * 8191 + 16384 = 32766. The sum comes back unscaled.
  EXPECT_EQ(resample_filter(ones), 32766);
  const std::int32_t taps[kResampleHistory] = {-1, 0, 2,    0,     -10,   0,     35, 0, -103, 0, 266, 0, -616, 0,
                                                1332, 0, -2960, 0, 10246, 16384, 10246, 0, -2960, 0, 1332, 0, -616,
                                                0,  266, 0,    -103, 0, 35, 0, -10, 0, 2, 0, -1};
  for (std::size_t k = 0; k < kResampleHistory; ++k) {
    impulse[k] = 1;
    EXPECT_EQ(resample_filter(impulse), taps[k]) << "tap " << k;
    // Cleared again so that the next round sees one tap by itself.
    impulse[k] = 0;
  }
}

TEST(Reverb, AnImpulseComesBackInvertedAfterBothFilters) {
  auto unit = std::make_unique<SpuReverb>();
  std::vector<ReverbOut> out;
  out.push_back(unit->process(32767, 32767));
  for (int f = 0; f < 24000; ++f) out.push_back(unit->process(0, 0));
  std::size_t first = 0;
  while (first < out.size() && out[first].left == 0 && out[first].right == 0) ++first;
  ASSERT_LT(first, out.size()) << "no echo at all";
  // The filter's centre is tap 19 of 0 to 38, so passing through it on the way in and again on the
  // way out costs 2 * 19 = 38 frames.
  EXPECT_GE(first, 2 * 19u);
  // The input gains invert: the peak of the first echo, amid the filters' ringing, is
  // negative.
  std::int32_t peak = 0;
  for (std::size_t f = first; f < std::min(out.size(), first + 100); ++f)
    for (const std::int32_t v : {out[f].left, out[f].right})
      if (std::abs(v) > std::abs(peak)) peak = v;
  EXPECT_LT(peak, -1000);
}

TEST(Reverb, GoldenOutputOfSeededNoise) {
  // Changes only on purpose: any change to the network's arithmetic moves this hash.
  auto unit = std::make_unique<SpuReverb>();
  Noise noise;
  std::uint64_t hash = 1469598103934665603ull;
  for (int f = 0; f < 48000; ++f) {
    const ReverbOut out = unit->process(noise.next() / 4, noise.next() / 4);
    for (const std::int32_t v : {out.left, out.right}) {
      ASSERT_GE(v, -32768);
      ASSERT_LE(v, 32767);
      // The multiplication makes the hash depend on order, so swapped channels would change it.
      // The cast keeps 16 bits, and the range checks before it make sure that nothing is cut off.
      hash = (hash ^ static_cast<std::uint16_t>(v)) * 1099511628211ull;
    }
  }
  EXPECT_EQ(hash, 9058879808003935673ull) << std::hex << hash;
}

// process keeps the registers' ring offsets from frame to frame and skips the network
// while nothing is stored and nothing comes in; process_uncached does neither. Random
// register sets, changed now and then, stretches of silence, resets.
TEST(Reverb, CachedOffsetsAndTheSilentShortcutChangeNothing) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Noise noise{seed};
    auto fast = std::make_unique<SpuReverb>(), slow = std::make_unique<SpuReverb>();
    bool quiet = true;
    for (int f = 0; f < 12000; ++f) {
      // One draw from 0 to 65535 picks the event: 0 to 39 writes a register, 40 and 41 reset, 42
      // to 399 toggle silence. Over 12000 frames that is about 7 register writes and 66 toggles.
      const std::uint32_t pick = std::uint32_t(noise.next()) & 0xFFFF;
      if (pick < 40) {
        const std::size_t reg = pick % rvb::kCount;
        const auto value = static_cast<std::uint16_t>(noise.next());
        fast->regs[reg] = slow->regs[reg] = value;
      } else if (pick < 42) {
        fast->reset(), slow->reset();
      } else if (pick < 400) {
        quiet = !quiet;
      }
      // Both units get the same l and r, drawn once; a quiet frame draws nothing from the
      // generator.
      const std::int32_t l = quiet ? 0 : noise.next() / 2, r = quiet ? 0 : noise.next() / 2;
      const ReverbOut a = fast->process(l, r), b = slow->process_uncached(l, r);
      ASSERT_EQ(a.left, b.left) << "frame " << f;
      ASSERT_EQ(a.right, b.right) << "frame " << f;
      // The shortcut may skip the network but must still advance position and phase, or the next
      // sound would land elsewhere in the ring.
      ASSERT_EQ(fast->position, slow->position) << "frame " << f;
      ASSERT_EQ(fast->phase, slow->phase) << "frame " << f;
    }
    EXPECT_TRUE(fast->work == slow->work);
  }
}

// A voice that plays steady noise into core n's wet sends only.
void noisy_wet_voice(Spu& spu, unsigned core) {
  Noise noise;
  // Sixty-four ADPCM blocks of 16 bytes. Flag 4 on the first marks the loop start and 3 on the
  // last jumps back to it, so the noise goes on until the voice is stopped.
  for (std::uint32_t a = 0x1000; a < 0x1000 + 16 * 64; a += 16) {
    spu.ram[a] = 0x01;
    spu.ram[a + 1] = a == 0x1000 ? 0x04 : a + 16 == 0x1000 + 16 * 64 ? 0x03 : 0x00;
    for (std::uint32_t k = 2; k < 16; ++k) spu.ram[a + k] = static_cast<std::uint8_t>(noise.next());
  }
  const unsigned n = 0;
  spu.write_param(spu_address(core, n, spureg::kVolumeLeft), 0x3FFF);
  spu.write_param(spu_address(core, n, spureg::kVolumeRight), 0x3FFF);
  spu.write_param(spu_address(core, n, spureg::kPitch), 0x1000);
  spu.write_param(spu_address(core, n, spureg::kAdsr1), 0x00FF);
  spu.write_address(spu_address(core, n, spureg::kStartAddress), 0x1000);
  spu.write_bits(spu_address(core, 0, spureg::kWetLeft), 1);
  spu.write_bits(spu_address(core, 0, spureg::kWetRight), 1);
  // Key-on comes last, when volume, pitch, envelope, start address and sends are in place.
  spu.write_bits(spu_address(core, 0, spureg::kKeyOn), 1);
}

TEST(Reverb, AResetCutsTheTailAtOnce) {
  auto spu = std::make_unique<Spu>();
  noisy_wet_voice(*spu, 0);
  bool heard = false;
  for (int f = 0; f < 6000; ++f) heard |= spu->mix_sample(0, 0) != StereoFrame{};
  ASSERT_TRUE(heard);
  spu->write_bits(spu_address(0, 0, spureg::kKeyOff), 1);
  spu->voices[0] = SpuVoice{};  // the voice gone, only the tail left
  // Proves that a tail is still sounding just before the reset; without it the silence checked
  // below would mean nothing.
  ASSERT_NE(spu->mix_sample(0, 0), StereoFrame{});
  // The driver's reset: mode 0, then mode 1.
  spu->set_reverb_mode(0);
  spu->set_reverb_mode(1);
  for (int f = 0; f < 2000; ++f) ASSERT_EQ(spu->mix_sample(0, 0), StereoFrame{}) << "frame " << f;
}

TEST(Reverb, CoreOnesTailResumesUntouchedAfterMode2) {
  auto spu = std::make_unique<Spu>();
  noisy_wet_voice(*spu, 1);
  for (int f = 0; f < 4001; ++f) spu->mix_sample(0, 0);
  // Voice 24 is voice 0 of core 1, the one started above.
  spu->voices[24] = SpuVoice{};
  // A copy taken before the pause, used as the reference for where the tail must resume.
  auto paused = std::make_unique<SpuReverb>(spu->reverb[1]);

  // The driver sets the mode field directly: no rebuild, core 1's unit just stops.
  spu->reverb_mode = 2;
  for (int f = 0; f < 500; ++f) spu->mix_sample(0, 0);
  EXPECT_EQ(spu->reverb[1].position, paused->position);
  EXPECT_EQ(spu->reverb[1].phase, paused->phase);
  EXPECT_TRUE(spu->reverb[1].work == paused->work);

  spu->reverb_mode = 1;
  for (int f = 0; f < 3000; ++f) {
    // Both units are stepped directly with silent input, so their tails can be compared frame for
    // frame without the mixer.
    const ReverbOut want = paused->process(0, 0);
    const ReverbOut got = spu->reverb[1].process(0, 0);
    ASSERT_EQ(got.left, want.left) << "frame " << f;
    ASSERT_EQ(got.right, want.right) << "frame " << f;
  }
}

}  // namespace
}  // namespace tovel::audio

// The voice-by-voice mix against the frame-by-frame one it replaced, on sound processors
// in random states: every voice phase and envelope setting, pitches past the cap, random
// blocks and loop flags, sends, volumes and reverb modes, with register writes between
// runs of random length and changes to sound RAM between them. Output and voice state
// must agree exactly. The reference's reverb units work out every ring address afresh
// and take no shortcut when silent, and it decodes every block itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "frame_mixer.h"
#include "tovel/audio/spu.h"

namespace tovel::audio {
namespace {

constexpr std::uint32_t kLowBytes = 0x10000, kTopBytes = 0x1000;

struct Bits {
  std::mt19937 gen;
  std::uint32_t next() { return gen(); }
  std::uint32_t below(std::uint32_t n) { return gen() % n; }
  bool one_in(std::uint32_t n) { return below(n) == 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(gen()); }
  // A block address in the filled low region, or now and then near the top of sound RAM
  // so that stepping on wraps to its start.
  std::uint32_t address() {
    return one_in(8) ? std::uint32_t(kSpuRamBytes) - kTopBytes + below(kTopBytes / 16) * 16 : below(kLowBytes / 16) * 16;
  }
};

void fill_ram(Spu& spu, Bits& r) {
  const auto fill = [&](std::uint32_t from, std::uint32_t bytes) {
    for (std::uint32_t at = from; at < from + bytes; at += 16) {
      for (std::uint32_t k = 0; k < 16; ++k) spu.ram[at + k] = static_cast<std::uint8_t>(r.next());
      // Mostly plain blocks; an end, repeat or loop start one time in six.
      spu.ram[at + 1] = r.one_in(6) ? static_cast<std::uint8_t>(r.below(8)) : 0;
    }
  };
  fill(0, kLowBytes);
  fill(std::uint32_t(kSpuRamBytes) - kTopBytes, kTopBytes);
}

std::uint16_t pitch(Bits& r) {
  switch (r.below(4)) {
    case 0: return 0;
    case 1: return static_cast<std::uint16_t>(r.below(0x4001));
    case 2: return static_cast<std::uint16_t>(0x1000 + r.below(0x800));
    default: return r.u16();  // a quarter of these play at the cap
  }
}

std::uint16_t volume(Bits& r) { return r.one_in(5) ? 0 : r.u16(); }

void randomize_voice(SpuVoice& v, Bits& r) {
  v.phase = static_cast<EnvelopePhase>(r.below(5));
  v.env_level = std::int32_t(r.below(0x8000));
  if (r.one_in(6)) v.env_level = r.one_in(2) ? 0 : 0x7FFF;
  v.env_counter = std::int32_t(r.below(0x8000));
  v.adsr1 = r.u16();
  v.adsr2 = r.u16();
  for (auto& h : v.adpcm_history) h = static_cast<std::int16_t>(r.next());
  v.start_address = r.address();
  v.loop_address = r.address();
  v.address = r.address();
  v.pitch_counter = r.below(28 * 4096);
  v.volume_left = volume(r);
  v.volume_right = volume(r);
  v.pitch = pitch(r);
  for (auto& s : v.samples) s = static_cast<std::int16_t>(r.next());
  v.block_flags = static_cast<std::uint8_t>(r.below(8));
  v.end_flag = static_cast<std::uint8_t>(r.below(2));
  v.dry_left = r.below(2), v.dry_right = r.below(2), v.wet_left = r.below(2), v.wet_right = r.below(2);
}

void randomize(Spu& spu, Bits& r) {
  fill_ram(spu, r);
  for (auto& v : spu.voices) randomize_voice(v, r);
  // Half the time the voices start from a few places only, so that key-ons make them
  // decode the same blocks from the same histories.
  if (r.one_in(2)) {
    const std::uint32_t starts[3] = {r.address(), r.address(), r.address()};
    for (auto& v : spu.voices) v.start_address = starts[r.below(3)];
  }
  spu.set_reverb_mode(static_cast<std::uint8_t>(r.below(3)));
  // Now and then a register set other than the game's, with taps anywhere in the ring.
  for (auto& unit : spu.reverb)
    if (r.one_in(3))
      for (auto& reg : unit.regs) reg = r.u16();
  spu.master_volume_left = r.u16(), spu.master_volume_right = r.u16();
  spu.input_volume_left = r.u16(), spu.input_volume_right = r.u16();
  spu.core1_input_volume_left = r.u16(), spu.core1_input_volume_right = r.u16();
}

// What the sequencer might do between two device buffers, the same on both.
void poke(Spu& a, Spu& b, Bits& r) {
  const unsigned core = r.below(2), n = r.below(24);
  const std::uint32_t mask = r.next() & r.next();
  switch (r.below(8)) {
    case 0:
      for (Spu* s : {&a, &b}) s->write_bits(spu_address(core, 0, spureg::kKeyOn), mask);
      break;
    case 1:
      for (Spu* s : {&a, &b}) s->write_bits(spu_address(core, 0, spureg::kKeyOff), mask);
      break;
    case 2: {
      const std::uint8_t reg = std::array{spureg::kVolumeLeft, spureg::kVolumeRight, spureg::kPitch, spureg::kAdsr1,
                                          spureg::kAdsr2}[r.below(5)];
      const std::uint16_t value = reg == spureg::kPitch ? pitch(r) : r.u16();
      for (Spu* s : {&a, &b}) s->write_param(spu_address(core, n, reg), value);
      break;
    }
    case 3: {
      const std::uint8_t reg =
          std::array{spureg::kDryLeft, spureg::kDryRight, spureg::kWetLeft, spureg::kWetRight}[r.below(4)];
      for (Spu* s : {&a, &b}) s->write_bits(spu_address(core, 0, reg), mask);
      break;
    }
    case 4: {
      const std::uint32_t at = r.address();
      for (Spu* s : {&a, &b}) s->write_address(spu_address(core, n, spureg::kStartAddress), at);
      break;
    }
    case 6: {
      // A bank copied in between two buffers: blocks the voices already decoded change.
      const std::uint32_t at = r.below(kLowBytes / 16 - 64) * 16;
      for (std::uint32_t k = 0; k < 64 * 16; ++k) a.ram[at + k] = b.ram[at + k] = static_cast<std::uint8_t>(r.next());
      break;
    }
    case 5: {
      const std::size_t unit = r.below(2), reg = r.below(rvb::kCount);
      const std::uint16_t value = r.u16();
      for (Spu* s : {&a, &b}) s->reverb[unit].regs[reg] = value;
      break;
    }
    default: {
      const auto mode = static_cast<std::uint8_t>(r.below(4));
      for (Spu* s : {&a, &b}) s->set_reverb_mode(mode);
      break;
    }
  }
}

TEST(Mix, VoiceByVoiceMatchesFrameByFrameOnRandomStates) {
  constexpr std::size_t kRuns[] = {1, 2, 7, 200, 255, 256, 257, 700};
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Bits r{std::mt19937(seed)};
    auto fast = std::make_unique<Spu>();
    randomize(*fast, r);
    auto slow = std::make_unique<Spu>(*fast);

    std::vector<StereoFrame> in, out;
    std::size_t frame = 0;
    while (frame < 3000) {
      const std::size_t run = r.one_in(3) ? 1 + r.below(600) : kRuns[r.below(std::size(kRuns))];
      in.assign(r.one_in(3) ? 0 : run, StereoFrame{});
      for (auto& f : in) f = {static_cast<std::int16_t>(r.next()), static_cast<std::int16_t>(r.next())};
      out.assign(run, StereoFrame{});
      fast->mix(in, out);
      for (std::size_t k = 0; k < run; ++k) {
        const StereoFrame want =
            in.empty() ? test::mix_frame_by_frame(*slow, 0, 0) : test::mix_frame_by_frame(*slow, in[k].left, in[k].right);
        ASSERT_EQ(out[k], want) << "frame " << frame + k << " of a run of " << run;
      }
      frame += run;
      for (std::size_t n = 0; n < kVoiceCount; ++n) {
        const char* why = "";
        ASSERT_TRUE(test::same_voice(fast->voices[n], slow->voices[n], &why))
            << "voice " << n << "'s " << why << " after frame " << frame;
      }
      ASSERT_EQ(fast->reverb[0].work, slow->reverb[0].work);
      ASSERT_EQ(fast->reverb[1].work, slow->reverb[1].work);
      poke(*fast, *slow, r);
    }
  }
}

TEST(Mix, ARunIsTheSameAsItsFramesOneByOne) {
  Bits r{std::mt19937(77)};
  auto whole = std::make_unique<Spu>();
  randomize(*whole, r);
  auto single = std::make_unique<Spu>(*whole);
  std::vector<StereoFrame> out(1000);
  whole->mix({}, out);
  for (std::size_t k = 0; k < out.size(); ++k) ASSERT_EQ(single->mix_sample(0, 0), out[k]) << "frame " << k;
}

}  // namespace
}  // namespace tovel::audio

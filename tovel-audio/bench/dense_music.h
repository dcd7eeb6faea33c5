#pragma once
// Dense music for the audio benchmarks: three looping sequences of sixteen channels of
// overlapping notes, bends and controllers, on a bank whose one sample sends to both dry
// and wet sides with both LFOs running, so all 48 voices stay busy.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "adpcm_encoder.h"
#include "sq_builder.h"
#include "synth_bank.h"
#include "tovel/audio/hsyn.h"
#include "tovel/audio/sq_slot.h"

namespace tovel::bench {

inline std::vector<std::uint8_t> dense_sequence(std::uint8_t key_base) {
  test::SqEvents e;
  for (std::uint8_t ch = 0; ch < 16; ++ch) e.program(ch, 0).controller(ch, 1, 40);
  e.loop_start(0, 1);
  for (int step = 0; step < 32; ++step) {
    for (std::uint8_t ch = 0; ch < 16; ++ch) {
      const auto key = static_cast<std::uint8_t>(key_base + (step * 5 + ch * 3) % 36);
      e.note_on(ch, key, 90);
      e.note_off(ch, static_cast<std::uint8_t>(key_base + ((step + 29) * 5 + ch * 3) % 36));
    }
    e.event({0xE0, static_cast<std::uint8_t>(step * 4), 0x40}).controller(1, 11, static_cast<std::uint8_t>(60 + step));
    e.after(6);
  }
  e.loop_end(0, 1, 0);
  return test::write_sq({e.bytes}, 96);
}

// The tone at sound-RAM `base`, the bank on ports 1 to 3, and the three slots playing.
inline void load_dense_music(audio::Spu& spu, audio::Hsyn& hsyn, std::array<audio::SqSlot, 3>& slots,
                             std::uint32_t base = 0x5020) {
  std::vector<std::int16_t> tone(28 * 24);
  for (std::size_t k = 0; k < tone.size(); ++k) tone[k] = static_cast<std::int16_t>((k % 56) * 400 - 11000);
  const auto blocks = test::encode_adpcm(tone, test::AdpcmEnd::Loop);
  std::copy(blocks.begin(), blocks.end(), spu.ram.begin() + base);
  SceiBank bank = test::synth_bank_records({test::synth_sample({.spu_attribute = 0x0F})});
  auto& program = *bank.programs[0];
  program.pitch_lfo_cycle = 150;
  program.amp_lfo_cycle = 230;
  program.pitch_lfo_depth_positive = program.pitch_lfo_depth_negative = 300;
  program.amp_lfo_depth_positive = program.amp_lfo_depth_negative = 30;
  bank.samples[0]->lfo_attribute = 0x11;
  const auto shared = std::make_shared<const SceiBank>(std::move(bank));
  for (unsigned p = 1; p < 4; ++p) hsyn.set_bank(p, shared, base);
  for (unsigned k = 0; k < 3; ++k) {
    slots[k].load(dense_sequence(static_cast<std::uint8_t>(36 + 12 * k)), k);
    slots[k].set_playing(true);
  }
}

}  // namespace tovel::bench

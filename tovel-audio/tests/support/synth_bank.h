#pragma once
// A small bank built as structs for synthesizer tests: one program whose one split
// block covers every key and plays every given sample, one VAG record at offset 0.
//
//   hsyn.set_bank(1, test::synth_bank({test::synth_sample({.priority = 5})}), 0x5020);
//   test::select_program(hsyn, 1, 0);
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/audio/hsyn.h"
#include "tovel/data/scei.h"

namespace tovel::test {

struct SynthSample {
  std::uint16_t vag = 0;
  std::uint8_t velocity_high = 127;
  std::uint8_t group = 0;
  std::uint8_t priority = 0;
  std::uint8_t spu_attribute = 0x03;  // dry left and right
  std::uint8_t base_note = 60;
};

// Full volumes, the fastest attack, full sustain, the fastest release.
BankSample synth_sample(const SynthSample& s);
SceiBank synth_bank_records(std::vector<BankSample> samples);
std::shared_ptr<const SceiBank> synth_bank(std::vector<BankSample> samples);

// A program change on one channel through the port's bytes.
void select_program(audio::Hsyn& hsyn, unsigned port, unsigned channel, std::uint8_t program = 0);

}  // namespace tovel::test

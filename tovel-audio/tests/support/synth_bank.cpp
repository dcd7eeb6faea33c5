/*
 * Assembles a bank in which one program leads to one split block, one sample set and the caller's
 * samples, with every key and velocity let through down to the samples' own ranges. A program
 * change sent as bytes then selects that program on a channel.
 */
#include "synth_bank.h"

#include "recording_regs.h"

namespace tovel::test {

BankSample synth_sample(const SynthSample& s) {
  BankSample b;
  b.vag = s.vag;
  b.velocity_low = 0;
  b.velocity_high = s.velocity_high;
  b.group = s.group;
  b.priority = s.priority;
  b.spu_attribute = s.spu_attribute;
  b.base_note = s.base_note;
  b.volume = 127;
  b.pan = 64;  // pans are 0 to 127 around 64
  b.envelope1 = 0x00FF;
  b.envelope2 = 0x0000;
  return b;
}

SceiBank synth_bank_records(std::vector<BankSample> samples) {
  SceiBank bank;
  SplitBlock split;
  split.key_low = 0;
  split.key_high = 127;
  split.volume = 127;
  split.pan = 64;
  split.bend_low = split.bend_high = 128 * 2;  // two semitones
  BankProgram program;
  program.volume = 127;
  program.pan = 64;
  program.split_count = 1;
  program.split_size = 20;
  program.split_blocks = {split};
  bank.programs.emplace_back(program);
  SampleSet set;
  set.velocity_low = 0;
  set.velocity_high = 127;
  // The set refers to samples by index, in the order given. The count below is a byte, so a set
  // describes at most 255 of them.
  for (std::size_t k = 0; k < samples.size(); ++k) set.samples.push_back(static_cast<std::uint16_t>(k));
  set.sample_count = static_cast<std::uint8_t>(set.samples.size());
  bank.sample_sets.emplace_back(set);
  for (auto& s : samples) bank.samples.emplace_back(s);
  bank.vags.emplace_back(VagInfo{.offset = 0, .sample_rate = 48000, .loop = true});
  return bank;
}

std::shared_ptr<const SceiBank> synth_bank(std::vector<BankSample> samples) {
  return std::make_shared<const SceiBank>(synth_bank_records(std::move(samples)));
}

void select_program(audio::Hsyn& hsyn, unsigned port, unsigned channel, std::uint8_t program) {
  RecordingRegs unused;
  // Status 0xC0 carries the channel in its low four bits, so the channel must be 0 to 15. Channel
  // 3 with program 5 sends C3 05.
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>(0xC0 | channel), program};
  hsyn.parse_port(port, bytes, unused);
}

}  // namespace tovel::test

// The synthesizer's port parser and voice steps over arbitrary MIDI byte queues, against
// a real sound processor with a small bank (seeds in corpus/hsyn_port_fuzz). The input
// is cut into ticks: a length byte, then that many bytes for port (tick % 4). Nothing may
// fail, and the voice lists must always hold each voice exactly once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "tovel/audio/hsyn.h"

namespace {

using namespace tovel;
using namespace tovel::audio;

std::shared_ptr<const SceiBank> small_bank() {
  SceiBank bank;
  for (int p = 0; p < 3; ++p) {
    BankProgram program;
    program.volume = 127;
    program.pan = 64;
    program.split_count = static_cast<std::uint8_t>(p == 2 ? 0 : 2);
    program.pitch_lfo_cycle = 100;
    program.amp_lfo_cycle = 70;
    program.pitch_lfo_depth_positive = 200;
    program.amp_lfo_depth_positive = 40;
    for (int s = 0; s < 2; ++s) {
      SplitBlock split;
      split.sample_set = static_cast<std::uint16_t>(s + p);
      split.key_low = static_cast<std::uint8_t>(s * 40);
      split.key_high = 127;
      split.volume = 127;
      split.pan = 64;
      split.bend_low = split.bend_high = 256;
      program.split_blocks.push_back(split);
    }
    bank.programs.emplace_back(program);
  }
  for (int s = 0; s < 3; ++s) {
    SampleSet set;
    set.velocity_high = 127;
    set.samples = {static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(s + 1), 9};
    set.sample_count = 3;
    bank.sample_sets.emplace_back(set);
  }
  bank.sample_sets.emplace_back(std::nullopt);
  for (int s = 0; s < 4; ++s) {
    BankSample sample;
    sample.vag = static_cast<std::uint16_t>(s);  // 3 is past the last: noise
    sample.velocity_high = 127;
    sample.volume = 127;
    sample.pan = 64;
    sample.base_note = 60;
    sample.group = static_cast<std::uint8_t>(s == 1 ? 2 : 0);
    sample.priority = static_cast<std::uint8_t>(s * 30);
    sample.envelope1 = 0x00FF;
    sample.spu_attribute = static_cast<std::uint8_t>(0x0F | (s << 4));
    sample.lfo_attribute = 0x11;
    bank.samples.emplace_back(sample);
  }
  bank.vags = {VagInfo{0, 48000, true}, VagInfo{0x40, 22050, false}, std::nullopt};
  return std::make_shared<const SceiBank>(std::move(bank));
}

void check_lists(const Hsyn& h) {
  int seen[kVoiceCount] = {};
  for (unsigned core = 0; core < 2; ++core)
    for (const auto* list : {&h.free[core], &h.pending[core], &h.active[core]})
      for (const std::uint8_t v : *list) {
        if (v / kVoicesPerCore != core) std::abort();
        ++seen[v];
      }
  for (const int n : seen)
    if (n != 1) std::abort();
  // Every voice in use sits once in its own channel's lists, and no free one anywhere.
  int listed[kVoiceCount] = {};
  for (unsigned p = 0; p < kPortCount; ++p)
    for (unsigned c = 0; c < kChannelCount; ++c)
      for (const auto* list : {&h.ports[p].channel_voices[c].held, &h.ports[p].channel_voices[c].sustained,
                               &h.ports[p].channel_voices[c].released})
        for (const std::uint8_t v : *list) {
          if (!h.voices[v].in_use || h.voices[v].port != p || h.voices[v].channel != c) std::abort();
          ++listed[v];
        }
  for (std::size_t v = 0; v < kVoiceCount; ++v)
    if (listed[v] != (h.voices[v].in_use ? 1 : 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto bank = small_bank();
  auto spu = std::make_unique<Spu>();
  // A looping block of full-scale samples at 0, and a one-shot one at 0x40.
  for (std::size_t k = 0; k < 0x80; ++k) spu->ram[k] = static_cast<std::uint8_t>(k % 16 == 0 ? 0x0C : 0x77);
  spu->ram[1] = 0x07;
  spu->ram[0x41] = 0x01;
  Hsyn hsyn;
  for (unsigned p = 0; p < kPortCount; ++p) hsyn.set_bank(p, bank, 0);
  hsyn.mono = size % 5 == 0;
  std::size_t at = 0;
  for (unsigned t = 0; at < size && t < 400; ++t) {
    const std::size_t wanted = data[at++];
    const std::size_t n = std::min(wanted, size - at);
    auto& input = hsyn.ports[t % kPortCount].input;
    input.insert(input.end(), data + at, data + at + n);
    at += n;
    hsyn.tick(*spu);
    check_lists(hsyn);
    for (int f = 0; f < 24; ++f) spu->mix_sample(0, 0);
  }
  hsyn.reset_port_controllers(1);
  for (unsigned p = 0; p < kPortCount; ++p) {
    hsyn.port_notes_off(p);
    hsyn.port_sound_off(p, *spu);
  }
  check_lists(hsyn);
  return 0;
}

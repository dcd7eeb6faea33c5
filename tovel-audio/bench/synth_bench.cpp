// The synthesizer's tick as the render path runs it 240 times a second under the audio
// lock: three sequence slots playing dense sequences into ports 1 to 3, all 48 voices
// busy with both LFOs running. Goal: under 50 us a tick, 1.2 % of one core. The peer in
// the same run is the sound processor mixing the 200 frames between two ticks.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "adpcm_encoder.h"
#include "sq_builder.h"
#include "synth_bank.h"
#include "tovel/audio/hsyn.h"
#include "tovel/audio/sq_slot.h"

namespace tovel::audio {
namespace {

constexpr int kTicksPerSecond = 240, kFramesPerTick = 200;

double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Sixteen channels of overlapping notes with a bend and a controller now and then,
// looping for ever.
std::vector<std::uint8_t> dense_sequence(std::uint8_t key_base) {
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

struct Synth {
  std::unique_ptr<Spu> spu = std::make_unique<Spu>();
  Hsyn hsyn;
  std::array<SqSlot, 3> slots;
  std::array<bool, 3> started{true, true, true}, running{};

  Synth() {
    std::vector<std::int16_t> tone(28 * 24);
    for (std::size_t k = 0; k < tone.size(); ++k) tone[k] = static_cast<std::int16_t>((k % 56) * 400 - 11000);
    const auto blocks = test::encode_adpcm(tone, test::AdpcmEnd::Loop);
    std::copy(blocks.begin(), blocks.end(), spu->ram.begin() + 0x5020);
    SceiBank bank = test::synth_bank_records({test::synth_sample({.spu_attribute = 0x0F})});
    auto& program = *bank.programs[0];
    program.pitch_lfo_cycle = 150;
    program.amp_lfo_cycle = 230;
    program.pitch_lfo_depth_positive = program.pitch_lfo_depth_negative = 300;
    program.amp_lfo_depth_positive = program.amp_lfo_depth_negative = 30;
    bank.samples[0]->lfo_attribute = 0x11;
    const auto shared = std::make_shared<const SceiBank>(std::move(bank));
    for (unsigned p = 1; p < 4; ++p) hsyn.set_bank(p, shared, 0x5020);
    for (unsigned k = 0; k < 3; ++k) {
      slots[k].load(dense_sequence(static_cast<std::uint8_t>(36 + 12 * k)), k);
      slots[k].set_playing(true);
    }
  }
  void tick() {
    feed_sequence_slots(slots, started, running, hsyn);
    hsyn.tick(*spu);
  }
  std::size_t sounding() const { return hsyn.active[0].size() + hsyn.active[1].size(); }
};

void BM_SynthTick(benchmark::State& state) {
  Synth s;
  for (int t = 0; t < 100; ++t) {  // into the steady state
    s.tick();
    for (int f = 0; f < kFramesPerTick; ++f) s.spu->mix_sample(0, 0);
  }
  double tick_time = 0, mix_time = 0;
  std::int64_t ticks = 0, sink = 0, voices = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    s.tick();
    const double t1 = thread_seconds();
    for (int f = 0; f < kFramesPerTick; ++f) sink += s.spu->mix_sample(0, 0).left;
    const double t2 = thread_seconds();
    tick_time += t1 - t0;
    mix_time += t2 - t1;
    voices += static_cast<std::int64_t>(s.sounding());
    state.SetIterationTime(t1 - t0);
    ++ticks;
  }
  benchmark::DoNotOptimize(sink);
  const double per_tick = tick_time / double(ticks), per_mix = mix_time / double(ticks);
  state.counters["us_per_tick"] = per_tick * 1e6;
  state.counters["voices"] = double(voices) / double(ticks);
  std::printf("synthesizer tick: %.2f us (goal 50 us), %.3f %% of one core at 240 ticks a second; "
              "mixing the 200 frames between ticks: %.1f us, tick/mix = %.3f; %.1f voices sounding on average\n",
              per_tick * 1e6, per_tick * kTicksPerSecond * 100, per_mix * 1e6, per_tick / per_mix,
              double(voices) / double(ticks));
}
BENCHMARK(BM_SynthTick)->UseManualTime()->Iterations(2400)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel::audio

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

#include "dense_music.h"
#include "run_once.h"
#include "tovel/audio/hsyn.h"
#include "tovel/audio/sq_slot.h"

namespace tovel::audio {
namespace {

constexpr int kTicksPerSecond = 240, kFramesPerTick = 200;

double synth_thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Synth {
  std::unique_ptr<Spu> spu = std::make_unique<Spu>();
  Hsyn hsyn;
  std::array<SqSlot, 3> slots;
  std::array<bool, 3> started{true, true, true}, running{};

  Synth() { bench::load_dense_music(*spu, hsyn, slots); }
  void tick() {
    feed_sequence_slots(slots, started, running, hsyn);
    hsyn.tick(*spu);
  }
  std::size_t sounding() const { return hsyn.active[0].size() + hsyn.active[1].size(); }
};

void BM_SynthTick(benchmark::State& state) {
  Synth s;
  std::vector<StereoFrame> mixed(kFramesPerTick);
  for (int t = 0; t < 100; ++t) {  // into the steady state
    s.tick();
    s.spu->mix({}, mixed);
  }
  double tick_time = 0, mix_time = 0;
  std::int64_t ticks = 0, sink = 0, voices = 0;
  for (auto _ : state) {
    const double t0 = synth_thread_seconds();
    s.tick();
    const double t1 = synth_thread_seconds();
    s.spu->mix({}, mixed);
    sink += mixed[0].left;
    const double t2 = synth_thread_seconds();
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
BENCHMARK(BM_SynthTick)->UseManualTime()->Iterations(bench::iterations(2400))->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel::audio

// One step of the name entry on its letter grid (the input, the checks, the grid texts,
// the face panel, the windows and the eased cursor), against the 16.7 ms of a frame. The
// peer is a four-line question box's frame.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "name_entry_kit.h"
#include "bench_timing.h"

namespace tovel::desktop {
// Named apart from the other benchmarks', which share a unity batch with these.
namespace name_entry_bench {

double g_step_ns = 0, g_peer_ns = 0;

void BM_NameEntryGridStep(benchmark::State& state) {
  testing::NameRun run;
  run.screen.font = testing::busy_font();
  run.to_grid();
  run.type_text("ABC");
  g_step_ns = testing::time_passes(state, [&] {
    run.step();
    benchmark::DoNotOptimize(run.last);
    run.screen.sounds.clear();
  });
  state.counters["us_per_frame"] = g_step_ns / 1000.0;
}
BENCHMARK(BM_NameEntryGridStep)->Unit(benchmark::kMicrosecond);

void BM_NameEntryPeerQuestionBox(benchmark::State& state) { g_peer_ns = testing::time_question_frames(state); }
BENCHMARK(BM_NameEntryPeerQuestionBox)->Unit(benchmark::kMicrosecond);

constexpr double kGoalUs = 500;

void BM_NameEntryRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_step_ns);
  std::printf("name entry grid step: %.2f us, question box frame: %.2f us, ratio %.2f; goal %.0f us, ratio to it "
              "%.2f; %.3f%% of 16.7 ms\n",
              g_step_ns / 1000, g_peer_ns / 1000, g_step_ns / g_peer_ns, kGoalUs, g_step_ns / 1000 / kGoalUs,
              g_step_ns / 167000.0);
}
BENCHMARK(BM_NameEntryRatio)->Iterations(1);

}  // namespace name_entry_bench
}  // namespace tovel::desktop

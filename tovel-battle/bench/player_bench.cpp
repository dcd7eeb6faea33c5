// The player's frame: his battle control's step with the stick, the walk, the acts and
// their clips, on the step program's scripted pad (a walk, two swings with their blows, a
// skill and a run, over and over). It has to fit the fight's frame beside the foes and the
// members; the two members' frame (fellow_bench.cpp) is the peer run beside it.
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "player_battle.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

void BM_PlayerFrame(benchmark::State& state) {
  testkit::PlayerRun run;
  double ns = 0;
  std::int64_t frames = 0, allocations = 0;
  // One pass of the script first: the lists the frame keeps reach their sizes.
  run.frames(300);
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    const double t = time_ns([&] { run.frames(60); });
    allocations += tovel::bench::allocations() - before;
    ns += t;
    frames += 60;
    state.SetIterationTime(t * 1e-9);
  }
  benchmark::DoNotOptimize(run.notes());
  const double f = frames > 0 ? static_cast<double>(frames) : 1.0;
  state.counters["frame_us"] = ns * 1e-3 / f;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / f;
}
BENCHMARK(BM_PlayerFrame)->UseManualTime();

}  // namespace
}  // namespace tovel::battle

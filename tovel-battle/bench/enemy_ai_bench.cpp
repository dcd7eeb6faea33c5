// The scripted fight of 24 foes against the three party slots for 10,000 frames, the
// foes' AI and motion running through the foe step; a foe taken out comes back 60 frames
// later, so the fight never empties. The target is 0.5 ms of one core a frame for the AI
// and motion together; the peer is the same fight's frame with the foes' calls left out,
// in the same run ("ratio" is our time over the peer's). Reported: the mean and the 99th
// percentile of a frame, the foes' share of it, and the allocations of a frame once the
// fight runs (after its first 600 frames, which fill the fight's kept lists) beside those
// of the first 600.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "alloc_count.h"
#include "foe_battle.h"
#include "run_once.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

constexpr std::uint32_t kFrames = 10'000;
constexpr std::uint32_t kWarmFrames = 600;

struct Run {
  std::vector<double> frames;
  std::int64_t allocations = 0, warm_allocations = 0;
};

Run fight(bool foes_act) {
  testkit::FoeBattle b({.foes = 24, .respawn_after = 60, .foes_act = foes_act});
  Run run;
  run.frames.reserve(kFrames);
  for (std::uint32_t n = 0; n < kFrames; ++n) {
    const std::int64_t before = tovel::bench::allocations();
    run.frames.push_back(time_ns([&] { b.step(); }));
    (n < kWarmFrames ? run.warm_allocations : run.allocations) += tovel::bench::allocations() - before;
  }
  benchmark::DoNotOptimize(b.tally());
  return run;
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

double p99(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() * 99 / 100];
}

void BM_EnemyAiTwentyFourFoes(benchmark::State& state) {
  double ours = 0, peer = 0, ours_p99 = 0;
  std::int64_t allocations = 0, warm_allocations = 0, rounds = 0;
  for (auto _ : state) {
    const Run with = fight(true);
    const Run without = fight(false);
    ours += mean(with.frames);
    peer += mean(without.frames);
    ours_p99 = std::max(ours_p99, p99(with.frames));
    allocations += with.allocations;
    warm_allocations += with.warm_allocations;
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double r = static_cast<double>(rounds);
  state.counters["frame_us"] = ours * 1e-3 / r;
  state.counters["frame_p99_us"] = ours_p99 * 1e-3;
  state.counters["peer_frame_us"] = peer * 1e-3 / r;
  state.counters["foes_us"] = (ours - peer) * 1e-3 / r;
  state.counters["ratio"] = ours / peer;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / (r * (kFrames - kWarmFrames));
  state.counters["warmup_allocs"] = static_cast<double>(warm_allocations) / r;
}
BENCHMARK(BM_EnemyAiTwentyFourFoes)->UseManualTime()->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel::battle

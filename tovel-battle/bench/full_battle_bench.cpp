// The whole fight's frame: the player on the scripted pad, two members the party AI runs
// and the foes, both passes of each frame, for 10,000 frames (the script starts again
// every 600 frames and a foe taken out comes back 120 frames later), with eight foes and
// with the worst case of 24. The peer is the "foes" scenario over as many foes of the same
// four races, stepped frame for frame in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "alloc_count.h"
#include "foe_battle.h"
#include "full_battle.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

constexpr std::uint32_t kFightFrames = 10000;

struct Spread {
  double mean_us = 0, p99_us = 0;
};

Spread spread(std::vector<double>& ns) {
  double sum = 0;
  for (const double t : ns) sum += t;
  std::sort(ns.begin(), ns.end());
  return {sum * 1e-3 / static_cast<double>(ns.size()), ns[ns.size() * 99 / 100] * 1e-3};
}

void BM_FullBattleFrame(benchmark::State& state) {
  const auto foes = static_cast<std::size_t>(state.range(0));
  Spread full, peer;
  double full_allocs = 0, peer_allocs = 0;
  std::int64_t rounds = 0;
  std::uint64_t sink = 0;
  for (auto _ : state) {
    testkit::FullBattle fight({.foes = foes, .respawn_after = 120});
    testkit::FoeBattle alone({.foes = foes, .respawn_after = 120, .races = 4});
    std::vector<double> full_ns, peer_ns;
    full_ns.reserve(kFightFrames);
    peer_ns.reserve(kFightFrames);
    std::int64_t a = 0, b = 0;
    for (std::uint32_t n = 0; n < kFightFrames; ++n) {
      std::int64_t before = tovel::bench::allocations();
      full_ns.push_back(time_ns([&] { fight.step(); }));
      a += tovel::bench::allocations() - before;
      before = tovel::bench::allocations();
      peer_ns.push_back(time_ns([&] { alone.step(); }));
      b += tovel::bench::allocations() - before;
    }
    sink += fight.tally().player_blows + alone.tally().removed;
    const Spread f = spread(full_ns), p = spread(peer_ns);
    full.mean_us += f.mean_us, full.p99_us += f.p99_us;
    peer.mean_us += p.mean_us, peer.p99_us += p.p99_us;
    full_allocs += static_cast<double>(a) / kFightFrames;
    peer_allocs += static_cast<double>(b) / kFightFrames;
    ++rounds;
    state.SetIterationTime(full.mean_us * 1e-6 * kFightFrames / static_cast<double>(rounds));
  }
  benchmark::DoNotOptimize(sink);
  const double r = static_cast<double>(rounds);
  state.counters["frame_us"] = full.mean_us / r;
  state.counters["frame_p99_us"] = full.p99_us / r;
  state.counters["allocs_per_frame"] = full_allocs / r;
  state.counters["foes_us"] = peer.mean_us / r;
  state.counters["foes_p99_us"] = peer.p99_us / r;
  state.counters["foes_allocs_per_frame"] = peer_allocs / r;
  state.counters["ratio"] = full.mean_us / peer.mean_us;
  state.counters["p99_ratio"] = full.p99_us / peer.p99_us;
}
BENCHMARK(BM_FullBattleFrame)->Arg(8)->Arg(24)->UseManualTime()->Iterations(2);

}  // namespace
}  // namespace tovel::battle

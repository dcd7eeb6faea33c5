// The boss object pool, stepped several times a frame per body: an idle pass over an
// empty pool of 1024 entries (target 5 us) and a pass aging 1024 live stateless objects
// (target 20 us). The peer is a bare loop counting down 1024 ages in a plain array;
// "ratio" is our time over the peer's. Neither pass may allocate once the pool is made.
#include <benchmark/benchmark.h>

#include <array>

#include "alloc_count.h"
#include "boss_kit.h"
#include "wall_timer.h"
#include "tovel/battle/boss/pool.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

// 1024 ages counted down, each stopping at zero: the least a lifetime pass can do.
void count_down(std::array<std::int32_t, ObjectPool::kEntries>& ages) {
  for (std::int32_t& a : ages) a = a > 0 ? a - 1 : 0;
}

void run_pool(benchmark::State& state, bool live) {
  testkit::BossFight f;
  ObjectPool pool;
  PoolBlueprint blueprint = PoolBlueprint::of_type(11);  // never ages out: the pass keeps every object
  for (std::size_t i = 0; i < ObjectPool::kEntries; ++i) pool.spawn_at(f.ctx, blueprint, {}, {});
  if (!live) {
    for (std::size_t i = 0; i < pool.size(); ++i) pool.at(i).alive = 0;
    pool.sweep();
  }
  f.ctx.commands.clear();
  std::array<std::int32_t, ObjectPool::kEntries> ages{};
  ages.fill(1 << 30);
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    ours += time_ns([&] { pool.step_kind5(f.ctx, false); });
    allocations += tovel::bench::allocations() - before;
    theirs += time_ns([&] { count_down(ages); });
    benchmark::DoNotOptimize(ages.data());
    benchmark::ClobberMemory();
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double n = static_cast<double>(rounds);
  state.counters["pass_us"] = ours * 1e-3 / n;
  state.counters["peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["allocs_per_pass"] = static_cast<double>(allocations) / n;
}

void BM_IdlePassOverAnEmptyPool(benchmark::State& state) { run_pool(state, false); }
BENCHMARK(BM_IdlePassOverAnEmptyPool)->UseManualTime();

void BM_AgingAPoolOf1024StatelessObjects(benchmark::State& state) { run_pool(state, true); }
BENCHMARK(BM_AgingAPoolOf1024StatelessObjects)->UseManualTime();

}  // namespace
}  // namespace tovel::battle

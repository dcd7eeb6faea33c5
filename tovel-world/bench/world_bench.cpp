// The session asks for a save record at every area leave and stream start, and builds a
// world at every area entry. Measured in the same run: `save_record` of a town world,
// against its peer, a plain copy of the same 36228 + 2496 bytes into new buffers ("ratio"
// is record time over copy time); and `WorldState::load` of a town whose neighbours do
// nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench_timing.h"
#include "load_fakes.h"
#include "tovel/world/load.h"
#include "tovel/world/world.h"

namespace {

using namespace tovel::world;
using tovel::world::bench::time_ns;

LoadArgs town_args() {
  LoadArgs args;
  args.save_record = tovel::world::testing::record_in_town(0);
  args.party = PartyBlock::fresh();
  return args;
}

WorldState town_world() {
  tovel::world::testing::FakeNeighbours n;
  auto world = WorldState::load(n, town_args());
  if (!world) std::abort();
  return std::move(*world);
}

void BM_SaveRecordAgainstPlainCopy(benchmark::State& state) {
  const WorldState world = town_world();
  const auto image = world.save_record.save.bytes();
  const std::vector<std::uint32_t>& words = world.combat.mt.words();

  constexpr int kRounds = 64;
  double record_ns = 0, copy_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    record_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        WorldSaveRecord record = save_record(world);
        benchmark::DoNotOptimize(record);
      }
    });
    copy_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::vector<std::uint8_t> save(image.begin(), image.end());
        std::vector<std::uint32_t> mt(words);
        benchmark::DoNotOptimize(save);
        benchmark::DoNotOptimize(mt);
      }
    });
    done += kRounds;
    state.SetIterationTime((record_ns + copy_ns) * 1e-9 / static_cast<double>(done / kRounds));
  }
  state.counters["record_ns"] = record_ns / static_cast<double>(done);
  state.counters["copy_ns"] = copy_ns / static_cast<double>(done);
  state.counters["ratio"] = record_ns / copy_ns;
}
BENCHMARK(BM_SaveRecordAgainstPlainCopy)->UseManualTime();

void BM_LoadATown(benchmark::State& state) {
  for (auto _ : state) {
    tovel::world::testing::FakeNeighbours n;
    auto world = WorldState::load(n, town_args());
    benchmark::DoNotOptimize(world);
  }
}
BENCHMARK(BM_LoadATown)->Unit(benchmark::kMicrosecond);

}  // namespace

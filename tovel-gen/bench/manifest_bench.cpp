// The manifest built in a fresh build thread whose DWARF model is already loaded (the
// target is under 20 ms), and a group read a second time from the locator's per-thread
// cache (under 1 µs). The peer of the second is a plain lookup of a shared list in a map.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <thread>

#include "manifest_programs.h"
#include "run_once.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"

namespace {

using namespace tovel;

void BM_GroupsInAFreshThread(benchmark::State& state) {
  for (auto _ : state) {
    double seconds = 0;
    std::thread([&] {
      test::insert_manifest_programs(Volume::from_index(0));
      (void)dtype::types();
      const auto start = std::chrono::steady_clock::now();
      auto g = manifest::groups();
      benchmark::DoNotOptimize(g);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }).join();
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_GroupsInAFreshThread)
    ->UseManualTime()
    ->Iterations(tovel::bench::iterations(20))
    ->Unit(benchmark::kMillisecond);

void BM_CachedReadGroup(benchmark::State& state) {
  test::insert_manifest_programs(Volume::from_index(0));
  auto groups = manifest::groups();
  const Group& fonts = (**groups)[1];
  (void)locate::read_group(fonts, Volume::from_index(0));
  for (auto _ : state) benchmark::DoNotOptimize(locate::read_group(fonts, Volume::from_index(0)));
}
BENCHMARK(BM_CachedReadGroup);

// The peer: the same shared list found in a map by its name.
void BM_PeerMapLookup(benchmark::State& state) {
  std::map<std::pair<std::string, int>, std::shared_ptr<const std::vector<int>>> m;
  for (const char* n : {"title", "fonts", "loaddisp"}) m[{n, 0}] = std::make_shared<const std::vector<int>>(3);
  const std::string name = "fonts";
  for (auto _ : state) benchmark::DoNotOptimize(m.find({name, 0})->second);
}
BENCHMARK(BM_PeerMapLookup);

}  // namespace

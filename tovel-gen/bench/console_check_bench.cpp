// The build-time check of the battle group's console rows against the table store's
// costs at most 5% of writing the group on the synthetic volume 1. Each iteration writes
// the group afresh (the locator's cache forgotten), which runs the check once, and then
// runs the check alone over the same fields; the ratio of the two is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "manifest_programs.h"
#include "run_once.h"
#include "tovel/gen/group.h"
#include "tovel/gen/layout.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"

namespace {

using namespace tovel;
using Clock = std::chrono::steady_clock;

void BM_BattleRowsCheckAgainstTheGroupsWrite(benchmark::State& state) {
  double write = 0, check = 0;
  std::thread([&] {
    test::insert_manifest_programs(Volume::from_index(0));
    auto groups = manifest::groups();
    if (!groups) {
      state.SkipWithError(groups.error().c_str());
      return;
    }
    const Group& battle = *manifest::find_group(**groups, "battle");
    for (auto _ : state) {
      locate::forget_read_groups();
      const auto start = Clock::now();
      auto bytes = layout::write_group(battle, Volume::from_index(0));
      const auto written = Clock::now();
      for (const GroupField& f : battle.fields) benchmark::DoNotOptimize(layout::check_console_rows(f.layout));
      const auto checked = Clock::now();
      if (!bytes) state.SkipWithError(bytes.error().c_str());
      benchmark::DoNotOptimize(bytes);
      write += std::chrono::duration<double>(written - start).count();
      check += std::chrono::duration<double>(checked - written).count();
      state.SetIterationTime(std::chrono::duration<double>(written - start).count());
    }
  }).join();
  const double n = static_cast<double>(state.iterations());
  state.counters["write_ms"] = 1000 * write / n;
  state.counters["check_ms"] = 1000 * check / n;
  state.counters["ratio"] = write > 0 ? check / write : 0;
}
BENCHMARK(BM_BattleRowsCheckAgainstTheGroupsWrite)
    ->UseManualTime()
    ->Iterations(tovel::bench::iterations(20))
    ->Unit(benchmark::kMillisecond);

}  // namespace

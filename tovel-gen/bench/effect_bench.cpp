// The effect group's write on the synthetic volume 1 (226 fields, most of them rows of
// console structs) against the layout benchmark's rows read and encoded in the same run:
// both as written bytes a second, the effect group's rate at least half the rows'.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench_rows.h"
#include "manifest_programs.h"
#include "run_once.h"
#include "tovel/gen/layout.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/volume.h"

namespace {

using namespace tovel;

void BM_EffectGroupAgainstLayoutRows(benchmark::State& state) {
  const ProgramHandle rows = bench::rows_program();
  const Layout layout = Layout::rows_fixed(bench::bench_row(), bench::kRows);
  double group_seconds = 0, rows_seconds = 0;
  std::size_t group_bytes = 0, rows_bytes = 0;
  for (auto _ : state) {
    // The group's read is kept per build thread: each write gets a thread of its own.
    double g = 0;
    std::thread([&] {
      test::insert_manifest_programs(Volume::from_index(0));
      auto groups = manifest::groups();
      if (!groups) return;
      const auto start = std::chrono::steady_clock::now();
      auto bytes = layout::write_group(*manifest::find_group(**groups, "effect"), Volume::from_index(0));
      g = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (bytes) group_bytes += bytes->size();
    }).join();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> out;
    auto v = layout::read(layout, rows, bench::kBase);
    if (v) (void)layout::encode(layout, *v, out);
    rows_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rows_bytes += out.size();
    group_seconds += g;
    state.SetIterationTime(g);
  }
  const double group_rate = group_seconds > 0 ? group_bytes / group_seconds : 0;
  const double rows_rate = rows_seconds > 0 ? rows_bytes / rows_seconds : 0;
  state.counters["effect_MBps"] = group_rate / 1e6;
  state.counters["layout_rows_MBps"] = rows_rate / 1e6;
  state.counters["ratio"] = rows_rate > 0 ? group_rate / rows_rate : 0;
}
BENCHMARK(BM_EffectGroupAgainstLayoutRows)
    ->UseManualTime()
    ->Iterations(tovel::bench::iterations(20))
    ->Unit(benchmark::kMillisecond);

}  // namespace

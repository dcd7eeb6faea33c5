// The mail group written on the synthetic volume runs each of its two initialisers once,
// not once per field: each iteration times the group's write in a fresh build thread and,
// as the peer, one run of the normal initialiser in another; the ratio must stay at or
// below 2.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "manifest_disc.h"
#include "manifest_programs.h"
#include "run_once.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/sinit.h"

namespace {

using namespace tovel;

template <class F>
double timed_in_fresh_thread(F f) {
  double seconds = 0;
  std::thread([&] {
    test::insert_manifest_programs(Volume::from_index(0));
    auto groups = manifest::groups();
    if (!groups) return;
    const auto start = std::chrono::steady_clock::now();
    f(**groups);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }).join();
  return seconds;
}

void BM_MailGroupAgainstOneInitialiserRun(benchmark::State& state) {
  test::install_mail_derivation();
  double group = 0, run = 0;
  for (auto _ : state) {
    const double g = timed_in_fresh_thread([](const std::vector<Group>& groups) {
      benchmark::DoNotOptimize(layout::write_group(*manifest::find_group(groups, "mail"), Volume::from_index(0)));
    });
    const double r = timed_in_fresh_thread([](const std::vector<Group>&) {
      benchmark::DoNotOptimize(sinit::mail_machine(0, false));
    });
    group += g;
    run += r;
    state.SetIterationTime(g);
  }
  state.counters["initialiser_run_ms"] = 1000 * run / static_cast<double>(state.iterations());
  state.counters["ratio"] = run > 0 ? group / run : 0;
}
BENCHMARK(BM_MailGroupAgainstOneInitialiserRun)
    ->UseManualTime()
    ->Iterations(tovel::bench::iterations(20))
    ->Unit(benchmark::kMillisecond);

}  // namespace

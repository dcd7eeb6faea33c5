// Opening the Database of four built volumes, one load at a time as the page asks for
// them, against four Codex::open calls on the same containers in the same iteration;
// and the longest poll of the UI thread while the loads run, on that thread's CPU clock.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "case_codex.h"
#include "run_once.h"
#include "tovel/launcher/database.h"

namespace {

namespace fs = std::filesystem;
using tovel::Volume;
namespace codex = tovel::codex;

double open_bench_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double open_bench_wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_DatabaseOpenFourVolumes(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("tovel-bench-db-open-{}", ::getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::array<fs::path, 4> paths;
  for (std::uint8_t v = 0; v < 4; ++v) paths[v] = codex::test::write_full_size_container(dir, Volume::from_index(v));
  double db_ms = 0, direct_ms = 0, longest_poll = 0;
  std::size_t items = 0;
  // The UI thread's stand-in ticks every 50 us: the wait between a load's send and the
  // next poll is the bench's, not the Database's, and a coarse tick would count it as
  // overhead. The two sides take turns going first, so neither always meets the heap and
  // the caches the other has just left.
  constexpr auto kTick = std::chrono::microseconds(50);
  bool database_first = false;
  for (auto _ : state) {
    double direct = 0, database = 0;
    // The direct opens keep their four codexes until the clock has stopped, as the
    // Database keeps its own: dropping each one inside the timing would charge the peer
    // for its teardown and hand the next open a warm heap.
    const auto open_direct = [&] {
      std::array<std::optional<codex::Codex>, 4> kept;
      const double a = open_bench_wall_ms();
      for (std::uint8_t v = 0; v < 4; ++v) {
        auto c = codex::Codex::open(Volume::from_index(v), paths[v]);
        if (!c) return std::optional<std::string>(c.error());
        items = c->items.size();
        kept[v] = std::move(*c);
      }
      direct = open_bench_wall_ms() - a;
      return std::optional<std::string>();
    };
    const auto open_database = [&] {
      tovel::Database db(tovel::DatabaseEnv{{}, 1});
      const double a = open_bench_wall_ms();
      for (std::uint8_t v = 0; v < 4; ++v) {
        db.show_volume(v, paths[v]);
        while (!db.slot(v)) {
          const double p = open_bench_cpu_ms();
          db.poll();
          longest_poll = std::max(longest_poll, open_bench_cpu_ms() - p);
          std::this_thread::sleep_for(kTick);
        }
      }
      database = open_bench_wall_ms() - a;
    };
    if (database_first) open_database();
    if (auto failed = open_direct()) {
      state.SkipWithError(failed->c_str());
      return;
    }
    if (!database_first) open_database();
    database_first = !database_first;
    direct_ms += direct;
    db_ms += database;
    state.SetIterationTime(database / 1e3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["database_ms"] = db_ms / n;
  state.counters["direct_ms"] = direct_ms / n;
  state.counters["ratio"] = direct_ms > 0 ? db_ms / direct_ms : 0;
  state.counters["longest_poll_ms"] = longest_poll;
  state.counters["items"] = static_cast<double>(items);
  fs::remove_all(dir);
}
BENCHMARK(BM_DatabaseOpenFourVolumes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(6));

}  // namespace

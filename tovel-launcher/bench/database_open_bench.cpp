// Opening the Database of four built volumes, one load at a time as the page asks for
// them, against four Codex::open calls on the same containers in the same iteration;
// and the longest poll of the UI thread while the loads run, on that thread's CPU clock.
// Beside them, four opens each on a thread of its own started and joined in turn: what a
// load pays for running on a thread at all, so the Database's own share can be read off.
// Where CPUs stand idle, a fresh thread lands on a core whose caches hold none of the
// open's code and data, and its open costs a third or more above the same open on the
// UI thread that has just run it; pinned to one CPU the two cost the same.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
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
  double db_ms = 0, direct_ms = 0, thread_ms = 0, longest_poll = 0;
  std::size_t items = 0;
  // The stand-in UI thread sleeps until a load's Codex::open has returned and then polls
  // until the slot is in, as a UI asleep between its ticks and woken at the right one
  // would. A stand-in waking every 50 us instead costs the loading thread about a quarter
  // of its speed whenever the two share a CPU: that cost is the bench's. The open is
  // still the Database's own thread's, and the signal is charged to the Database.
  struct Opened {
    std::mutex mutex;
    std::condition_variable cv;
    std::uint8_t count = 0;
  };
  // Every side keeps its four codexes until its clock has stopped, as the Database keeps
  // its own: dropping each one inside the timing would charge that side for its
  // teardown and hand the next open a warm heap. The sides take turns going first, so
  // none always meets the heap and the caches another has just left.
  std::optional<std::string> failed;
  const auto open_direct = [&] {
    std::array<std::optional<codex::Codex>, 4> kept;
    const double a = open_bench_wall_ms();
    for (std::uint8_t v = 0; v < 4 && !failed; ++v) {
      auto c = codex::Codex::open(Volume::from_index(v), paths[v]);
      if (!c) {
        failed = c.error();
      } else {
        items = c->items.size();
        kept[v] = std::move(*c);
      }
    }
    return open_bench_wall_ms() - a;
  };
  const auto open_threads = [&] {
    std::array<std::optional<codex::Codex>, 4> kept;
    const double a = open_bench_wall_ms();
    for (std::uint8_t v = 0; v < 4; ++v)
      std::jthread([&kept, &paths, v] {
        if (auto c = codex::Codex::open(Volume::from_index(v), paths[v])) kept[v] = std::move(*c);
      }).join();
    return open_bench_wall_ms() - a;
  };
  const auto open_database = [&] {
    auto opened = std::make_shared<Opened>();
    tovel::DatabaseEnv env{[opened](Volume v, const fs::path& p, std::stop_token stop) {
                             auto c = codex::Codex::open(v, p, std::move(stop));
                             {
                               std::lock_guard lock(opened->mutex);
                               ++opened->count;
                             }
                             opened->cv.notify_one();
                             return c;
                           },
                           1};
    tovel::Database db(std::move(env));
    const double a = open_bench_wall_ms();
    for (std::uint8_t v = 0; v < 4; ++v) {
      db.show_volume(v, paths[v]);
      {
        std::unique_lock lock(opened->mutex);
        opened->cv.wait(lock, [&] { return opened->count > v; });
      }
      while (true) {
        const double p = open_bench_cpu_ms();
        db.poll();
        longest_poll = std::max(longest_poll, open_bench_cpu_ms() - p);
        if (db.slot(v)) break;
        std::this_thread::yield();  // the send follows the open by a few microseconds
      }
    }
    return open_bench_wall_ms() - a;
  };
  std::size_t first = 0;
  for (auto _ : state) {
    double database = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      switch ((first + k) % 3) {
        case 0: database = open_database(); break;
        case 1: direct_ms += open_direct(); break;
        default: thread_ms += open_threads(); break;
      }
    }
    if (failed) {
      state.SkipWithError(failed->c_str());
      return;
    }
    first = (first + 1) % 3;
    db_ms += database;
    state.SetIterationTime(database / 1e3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["database_ms"] = db_ms / n;
  state.counters["direct_ms"] = direct_ms / n;
  state.counters["thread_ms"] = thread_ms / n;
  state.counters["ratio"] = direct_ms > 0 ? db_ms / direct_ms : 0;
  state.counters["thread_ratio"] = thread_ms > 0 ? db_ms / thread_ms : 0;
  state.counters["longest_poll_ms"] = longest_poll;
  state.counters["items"] = static_cast<double>(items);
  fs::remove_all(dir);
}
BENCHMARK(BM_DatabaseOpenFourVolumes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(6));

}  // namespace

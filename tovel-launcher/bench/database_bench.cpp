// The Database's work per keystroke and per journal change on a full-size synthetic
// volume (3000 item rows): the Items list rebuilt for a two-token search, against a
// plain scan that lower-cases each item's name and looks for the same two substrings,
// timed in the same iteration on this thread's CPU clock ("ratio" is the list's time
// over the scan's); and the Recent rows made from 2000 journal entries.
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <thread>

#include "case_codex.h"
#include "run_once.h"
#include "tovel/launcher/database.h"

namespace {

using tovel::Volume;
namespace codex = tovel::codex;
namespace ev = tovel::events;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::unique_ptr<tovel::Database> full_database() {
  auto db = std::make_unique<tovel::Database>(tovel::DatabaseEnv{
      [](Volume v, const std::filesystem::path&, std::stop_token) -> std::expected<codex::Codex, std::string> {
        return codex::test::full_size_codex(v);
      },
      1});
  db->show_volume(1, "full.disc");
  while (!db->codex()) {
    db->poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return db;
}

void BM_DatabaseRebuildListTwoTokens(benchmark::State& state) {
  auto db = full_database();
  const codex::Codex& c = *db->codex();
  double list_ms = 0, scan_ms = 0;
  std::size_t rows = 0, scanned = 0;
  // Two tokens each: the names are "Arm {n}" and "Item {n}" with a "%9" after them.
  const char* searches[] = {"arm 1", "tem 2", "it 3", "rm 12"};
  // The first search of a load lowers every name once; the keystrokes after it reuse them.
  const double f = thread_cpu_ms();
  db->set_search("arm");
  const double first_search_ms = thread_cpu_ms() - f;
  std::size_t turn = 0;
  for (auto _ : state) {
    const std::string search = searches[turn++ % 4];
    const double a = thread_cpu_ms();
    db->set_search(search);
    const double b = thread_cpu_ms();
    // The peer: each name lower-cased and searched for the two tokens.
    const std::string first = search.substr(0, search.find(' '));
    const std::string second = search.substr(search.find(' ') + 1);
    scanned = 0;
    for (const codex::CodexItem& item : c.items) {
      std::string name = codex::spans_text(item.name);
      for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      if (name.find(first) != std::string::npos && name.find(second) != std::string::npos) ++scanned;
    }
    const double d = thread_cpu_ms();
    benchmark::DoNotOptimize(scanned);
    rows = db->rows().size();
    list_ms += b - a;
    scan_ms += d - b;
    state.SetIterationTime((b - a) / 1e3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["list_ms"] = list_ms / n;
  state.counters["scan_ms"] = scan_ms / n;
  state.counters["ratio"] = scan_ms > 0 ? list_ms / scan_ms : 0;
  state.counters["items"] = static_cast<double>(c.items.size());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["first_search_ms"] = first_search_ms;
}
BENCHMARK(BM_DatabaseRebuildListTwoTokens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(200));

void BM_DatabaseHistoryRebuild2000(benchmark::State& state) {
  auto db = full_database();
  const codex::Codex& c = *db->codex();
  std::deque<ev::Entry> entries;
  const Volume v = Volume::from_index(1);
  for (std::uint64_t i = 0; i < 2000; ++i) {
    ev::Event e;
    switch (i % 8) {
      case 0: e = ev::VolumeStarted{v}; break;
      case 1: e = ev::Entered{ev::Area{ev::Server::Theta, {1, 2, 3}, std::nullopt}, std::nullopt}; break;
      case 2: e = ev::FloorChanged{{1, std::uint8_t(i % 5)}}; break;
      case 3: e = ev::Fought{{ev::Foe::Kind::Enemy, std::uint16_t(i % 200)}}; break;
      case 4: e = ev::GotItem{{std::uint8_t(i % 16), std::uint16_t(i % 100)}, 2, ev::ItemSource::Chest}; break;
      case 5: e = ev::Drained{{ev::Foe::Kind::Enemy, 3}, {{10, 1}, {11, 2}}}; break;
      case 6: e = ev::Entered{ev::Town::SelVarin, std::nullopt}; break;
      default: e = ev::LevelUp{1, std::uint8_t(i % 99)}; break;
    }
    entries.push_back({v, 0, 1000 + i, std::move(e)});
  }
  double ms = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    const double a = thread_cpu_ms();
    auto made = tovel::make_history_rows(c, entries);
    auto last = tovel::find_last_place(c, entries);
    const double b = thread_cpu_ms();
    benchmark::DoNotOptimize(last);
    rows = made.size();
    ms += b - a;
    state.SetIterationTime((b - a) / 1e3);
  }
  state.counters["rebuild_ms"] = ms / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DatabaseHistoryRebuild2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(20));

}  // namespace

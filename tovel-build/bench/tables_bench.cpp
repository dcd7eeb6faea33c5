// Every written table group of the synthetic volume 1 read back through a fresh table
// store from the build's container, against reading the same files' bytes through
// DiscSource::read in the same run: decoding the records must cost little beside the
// container's own reads (the target is at most 1.5 times the bytes' read).
//
// Both sides do the same reading work: one open of the container, then the 23 files,
// until every one is in hand (the store keeps its records; the peer keeps its bytes). Who
// goes first alternates, so neither always finds the caches the other warmed. Letting go
// afterwards is timed apart and printed beside: the program's own store is never
// destroyed, so freeing every record is not part of what a player waits for. The figures
// are medians over the iterations, as the machine is shared and one descheduled
// iteration would otherwise decide a mean.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "iso_builder.h"
#include "manifest_disc.h"
#include "quiet_progress.h"
#include "run_once.h"
#include "scoped_state.h"
#include "table_records.h"
#include "tovel/build/driver.h"
#include "tovel/build/port_data.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"
#include "tovel/gen/layout.h"

namespace tovel::build {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double tables_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void BM_StoreReadVsBytes(benchmark::State& state) {
  const fs::path dir = test::scratch_dir_in(fs::temp_directory_path(), "tables_bench");
  const Volume v = Volume::from_index(0);
  const test::EnvScope finders("TOVEL_TEST_FINDERS");
  test::use_manifest_finders(dir);
  const GcmnRow row = test::manifest_disc_row(v);
  const test::KnownGcmnScope known({&row, 1});
  if (!test::manifest_series_disc(v).write(dir / "vol1.iso")) {
    state.SkipWithError("xorriso failed or is missing");
    return;
  }
  BuildOptions o;
  o.discs = {dir / "vol1.iso"};
  o.folder = dir / "game";
  QuietProgress quiet;
  if (!build_in_folder(o, quiet)) {
    state.SkipWithError("the build failed");
    return;
  }
  const fs::path container = o.folder / fmt::format("{}.disc", v.stem());
  std::vector<const test::TableRecord*> records;
  for (const port::Maker& m : port::makers())
    if (m.built && is_runtime_group(m.name))
      if (const test::TableRecord* r = test::table_record(m.name)) records.push_back(r);
  std::vector<double> ours, peer, ours_free, peer_free;
  std::size_t bytes = 0;
  const auto read_through_store = [&] {
    auto t = Clock::now();
    auto s = std::make_unique<store::Store>(dir);
    s->set_disc(v, container);
    for (const test::TableRecord* r : records)
      if (!r->load(*s, v)) state.SkipWithError("a group did not load");
    ours.push_back(tables_since(t));
    t = Clock::now();
    s.reset();
    ours_free.push_back(tables_since(t));
  };
  const auto read_bytes = [&] {
    auto t = Clock::now();
    auto opened = DiscSource::open(container);
    if (!opened) {
      state.SkipWithError("the container did not open");
      return;
    }
    std::optional<DiscSource> source(std::move(*opened));
    std::vector<std::vector<std::uint8_t>> files;
    files.reserve(records.size());
    for (const test::TableRecord* r : records) {
      auto file = source->read(fmt::format("TOVEL/TABLES/{}.bin", r->name));
      if (!file) {
        state.SkipWithError("a table did not read");
        continue;
      }
      bytes += file->size();
      files.push_back(std::move(*file));
    }
    benchmark::DoNotOptimize(files.data());
    peer.push_back(tables_since(t));
    t = Clock::now();
    files = {};
    source.reset();
    peer_free.push_back(tables_since(t));
  };
  bool store_first = true;
  for (auto _ : state) {
    if (store_first) {
      read_through_store();
      read_bytes();
    } else {
      read_bytes();
      read_through_store();
    }
    store_first = !store_first;
  }
  if (ours.empty() || peer.empty()) return;
  const double store_s = median(ours), bytes_s = median(peer);
  const double store_free_s = median(ours_free), bytes_free_s = median(peer_free);
  state.counters["groups"] = double(records.size());
  state.counters["store_ms"] = 1000 * store_s;
  state.counters["bytes_ms"] = 1000 * bytes_s;
  state.counters["store_vs_bytes"] = store_s / bytes_s;  // at most 1.5 is the target
  state.counters["store_free_ms"] = 1000 * store_free_s;
  state.counters["bytes_free_ms"] = 1000 * bytes_free_s;
  state.counters["with_freeing"] = (store_s + store_free_s) / (bytes_s + bytes_free_s);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_StoreReadVsBytes)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(100));

}  // namespace
}  // namespace tovel::build

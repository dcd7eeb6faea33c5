// Every written table group of the synthetic volume 1 read back through a fresh table
// store from the build's container, against reading the same files' bytes through
// DiscSource::read in the same run: decoding the records must cost little beside the
// container's own reads (the target is at most 1.5 times the bytes' read).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>

#include <fmt/format.h>

#include "iso_builder.h"
#include "quiet_progress.h"
#include "manifest_disc.h"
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

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void BM_StoreReadVsBytes(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("tovel-tables-bench-{}", ::getpid());
  fs::create_directories(dir);
  const Volume v = Volume::from_index(0);
  test::use_manifest_finders(dir);
  const GcmnRow row = test::manifest_disc_row(v);
  set_known_gcmn_for_tests({&row, 1});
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
  double ours = 0, peer = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      store::Store s(dir);
      s.set_disc(v, container);
      for (const test::TableRecord* r : records)
        if (!r->load(s, v)) state.SkipWithError("a group did not load");
    }
    ours += since(t0);
    t0 = Clock::now();
    auto source = DiscSource::open(container);
    if (!source) state.SkipWithError("the container did not open");
    for (const test::TableRecord* r : records) {
      auto file = source->read(fmt::format("TOVEL/TABLES/{}.bin", r->name));
      if (!file) state.SkipWithError("a table did not read");
      else bytes += file->size();
      benchmark::DoNotOptimize(file);
    }
    peer += since(t0);
  }
  const double n = double(state.iterations());
  state.counters["groups"] = double(records.size());
  state.counters["store_ms"] = 1000 * ours / n;
  state.counters["bytes_ms"] = 1000 * peer / n;
  state.counters["store_vs_bytes"] = ours / peer;  // at most 1.5 is the target
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  set_known_gcmn_for_tests({});
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_StoreReadVsBytes)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tovel::build

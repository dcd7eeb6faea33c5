// The dungeon placement of the fixture volume 1: the whole generator (under 50 ms a run on
// one core is the target), its code decoders over gcmn, and the 60 emulator runs of
// SetDungeonTexClut, measured in the same iterations so that each one's share shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "dungeon_volume.h"
#include "tovel/data/fatal.h"
#include "tovel/data/overlay.h"
#include "tovel/gen/placement/dungeon.h"
#include "tovel/gen/placement/dungeon_texclut.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBudgetSeconds = 0.050;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The fixture volume's main executable and gcmn in this thread's cache, once.
const Program& gcmn() {
  static const std::shared_ptr<const Program> kGcmn = [] {
    test::DungeonVolume d = test::DungeonVolume::standard();
    test::DungeonPrograms programs = test::dungeon_programs(d);
    auto main = Program::load(std::move(programs.executable));
    if (!main) fatal(main.error());
    auto shared = std::make_shared<const Program>(std::move(*main));
    volume::insert({shared, std::nullopt, 0});
    auto overlay = OverlayModule::parse(std::move(programs.overlay));
    if (!overlay) fatal(overlay.error().display());
    auto with = std::make_shared<const Program>(shared->with_overlay("gcmn", std::move(*overlay)));
    volume::insert({with, "gcmn", 0});
    return with;
  }();
  return *kGcmn;
}

void BM_DungeonGenerate(benchmark::State& state) {
  const Program& program = gcmn();
  double whole = 0, decoders = 0, emulator = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    auto blob = dungeon::generate(0);
    whole += since(t);
    if (!blob) state.SkipWithError(blob.error().c_str());
    benchmark::DoNotOptimize(blob);

    t = Clock::now();
    placement::Blob sections;
    auto head = dungeon::push_head(program, sections);
    auto tail = dungeon::push_tail(program, sections);
    decoders += since(t);
    if (!head || !tail) state.SkipWithError("a decoder failed");
    benchmark::DoNotOptimize(sections);

    t = Clock::now();
    auto colours = dungeon::tex_clut(0);
    emulator += since(t);
    if (!colours) state.SkipWithError(colours.error().c_str());
    benchmark::DoNotOptimize(colours);
  }
  const double n = double(state.iterations());
  state.counters["generate_ms"] = 1000 * whole / n;
  state.counters["decoders_ms"] = 1000 * decoders / n;
  state.counters["emulator_60_runs_ms"] = 1000 * emulator / n;
  state.counters["emulator_vs_decoders"] = emulator / decoders;
  state.counters["generate_vs_50ms"] = whole / n / kBudgetSeconds;  // at most 1 is the target
}
BENCHMARK(BM_DungeonGenerate)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel

// Opening the codex of a full-size synthetic volume (3000 item rows, 600 skills, 300
// enemies and bosses, 180 NPC rows, every character that can trade, 127 story areas) from
// its container, against the store's own reading and decoding of the same seven group
// files on a fresh store, timed in the same iteration on this thread's CPU clock. "ratio"
// is the codex's time over the store's; "build_ms" is the records' share (with the gate
// words, the story areas described once each and the three indexes), made from decoded
// groups. The field map is painted beside the generation of the field it shows.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <unistd.h>

#include "run_once.h"
#include "codex_fixture.h"
#include "field_fixture.h"
#include "tovel/data/field/generate.h"

namespace {

using tovel::Volume;
namespace codex = tovel::codex;
namespace store = tovel::store;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <class T>
void decode(store::Store& s, Volume v, store::Group g) {
  auto record = s.group_checked<T>(v, g, &store::read_group_record<T>);
  if (!record) std::abort();
  benchmark::DoNotOptimize(*record);
}

void BM_CodexOpenFullVolume(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("tovel-codex-bench-" + std::to_string(getpid()));
  const Volume volume = Volume::from_index(1);
  const codex::test::FixtureGroups groups = codex::test::full_size_volume();
  const auto path = codex::test::write_codex_container(dir, volume, groups);
  double open_ms = 0;
  double store_ms = 0;
  double build_ms = 0;
  std::size_t items = 0;
  std::size_t traders = 0;
  for (auto _ : state) {
    const double a = thread_cpu_ms();
    auto c = codex::Codex::open(volume, path);
    const double b = thread_cpu_ms();
    if (!c) {
      state.SkipWithError(c.error().c_str());
      break;
    }
    items = c->items.size();
    traders = c->traders.size();
    const double d = thread_cpu_ms();
    {
      store::Store peer{std::filesystem::path{}};
      peer.set_disc(volume, path);
      decode<tovel::Battle>(peer, volume, store::Group::Battle);
      decode<tovel::FieldUi>(peer, volume, store::Group::FieldUi);
      decode<tovel::NewGame>(peer, volume, store::Group::NewGame);
      decode<tovel::LoadDisp>(peer, volume, store::Group::LoadDisp);
      decode<tovel::World>(peer, volume, store::Group::World);
      if (!peer.group_checked<tovel::AreaTable>(volume, store::Group::Area, &tovel::AreaTable::read)) std::abort();
      if (!peer.group_checked<tovel::DungeonTable>(volume, store::Group::Dungeon, &tovel::DungeonTable::read))
        std::abort();
    }
    const double e = thread_cpu_ms();
    // The records alone, from groups already decoded: what the codex adds to the store.
    const auto built = codex::Codex::from_groups(groups.groups(), volume);
    const double g = thread_cpu_ms();
    benchmark::DoNotOptimize(built.items.data());
    build_ms += g - e;
    open_ms += b - a;
    store_ms += e - d;
    state.SetIterationTime((b - a) / 1e3);
  }
  std::filesystem::remove_all(dir);
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = open_ms / n;
  state.counters["store_ms"] = store_ms / n;
  state.counters["build_ms"] = build_ms / n;
  state.counters["ratio"] = store_ms > 0 ? open_ms / store_ms : 0;
  state.counters["items"] = static_cast<double>(items);
  state.counters["traders"] = static_cast<double>(traders);
}

// The picture of a field against the generation of that field, over the same keys.
void BM_CodexFieldMap(benchmark::State& state) {
  const tovel::FieldTable table = tovel::test::expected_field_table();
  double generate_ms = 0;
  double paint_ms = 0;
  std::uint32_t seed = 1;
  for (auto _ : state) {
    const tovel::Params params{seed, seed % 11, seed % 4, seed % 3, seed % 3, 0, false, false};
    ++seed;
    const double a = thread_cpu_ms();
    auto field = tovel::Field::generate(table, params);
    const double b = thread_cpu_ms();
    if (!field) continue;
    const auto picture = codex::paint_field(*field);
    const double c = thread_cpu_ms();
    benchmark::DoNotOptimize(picture.data());
    generate_ms += b - a;
    paint_ms += c - b;
    state.SetIterationTime((c - b) / 1e3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["paint_ms"] = paint_ms / n;
  state.counters["generate_ms"] = generate_ms / n;
  state.counters["ratio"] = generate_ms > 0 ? paint_ms / generate_ms : 0;
}
BENCHMARK(BM_CodexFieldMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(200));
BENCHMARK(BM_CodexOpenFullVolume)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(10));

}  // namespace


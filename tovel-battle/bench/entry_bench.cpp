// One frame of an area's entry chains: 24 foes, 16 magic circles and 8 objects, stepped
// through the battle's entry object with foes that stay (the foes' own frame is
// enemy_motion_bench's). The target is 40 us a frame
// with no allocation once the lists have grown; the peer is a plain loop of the presence
// step over the same 48 slots in the same run ("ratio" is our time over the peer's). A
// second case spawns a whole dungeon floor (target 2 ms).
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "entry_kit.h"
#include "wall_timer.h"
#include "tovel/battle/spawn.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

void fill(testkit::EntryArea& a) {
  for (int i = 0; i < 24; ++i) {
    entry::spawn_foe(a.chains, a.cx, a.hooks, a.at(400.0f * i, 300, 0, (i * 13) % 303));
  }
  for (int i = 0; i < 16; ++i) entry::spawn_circle(a.chains, a.cx, a.at(-600.0f * i, 900, 1, 15));
  for (int i = 0; i < 8; ++i) entry::spawn_object(a.chains, a.cx, a.hooks, a.at(700.0f * i, -500, 1, 4));
  a.cx.events.clear();
}

void BM_EntryChainsStep(benchmark::State& state) {
  testkit::EntryArea a;
  fill(a);
  BattleEntryObject hooks(a.hooks, [](EntryCx&, Slot, EnemyState&, std::int32_t, enemy_motion::Sink&) { return 0; });
  // The first frames grow the lists.
  for (int i = 0; i < 3; ++i) a.chains.step(a.cx, hooks);
  double ours = 0, peer = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    a.cx.events.clear();
    const std::int64_t before = tovel::bench::allocations();
    ours += time_ns([&] { a.chains.step(a.cx, hooks); });
    allocations += tovel::bench::allocations() - before;
    peer += time_ns([&] {
      for (Slot s = 0; s < 48; ++s) entry::presence(a.chains, a.cx, s);
    });
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double r = static_cast<double>(rounds);
  state.counters["step_us"] = ours * 1e-3 / r;
  state.counters["presence48_us"] = peer * 1e-3 / r;
  state.counters["ratio"] = ours / peer;
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / r;
}
BENCHMARK(BM_EntryChainsStep)->UseManualTime();

void BM_SpawnDungeonFloor(benchmark::State& state) {
  DungeonLayout floor;
  for (int i = 0; i < 750; ++i) {
    const auto kind = static_cast<std::uint8_t>(i % 50 == 0 ? 1 : i % 40 == 0 ? 3 : 0);
    floor.rooms.push_back({testkit::point(80.0f * (i % 30), 80.0f * (i / 30)), 0, 0, kind});
  }
  floor.circle_flag = 1;
  floor.circles = std::vector<DungeonCircle>(8, DungeonCircle{1200, 1200, 1, 0, 0});
  floor.type_word = 8;
  double ours = 0;
  std::int64_t rounds = 0, entries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto a = std::make_unique<testkit::EntryArea>();
    a->cx.area_kind = 2;
    a->chains = EntryChains::make(a->cx);
    DungeonLayout copy = floor;
    state.ResumeTiming();
    ours += time_ns([&] { place_dungeon_entries(a->chains, a->cx, a->hooks, copy, 0); });
    entries = a->chains.chains[1].count + a->chains.chains[2].count;
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  state.counters["floor_us"] = ours * 1e-3 / static_cast<double>(rounds);
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_SpawnDungeonFloor)->UseManualTime();

}  // namespace
}  // namespace tovel::battle

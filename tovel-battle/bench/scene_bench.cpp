// A 40-slot scene (three party slots, a boss owner with eleven parts sharing its block,
// 25 foes and an object): 5,000 `Scene::contains` calls over every slot and a few past the
// end, then 200 lends of a boss part that change the shared block. The target is 50 us
// for the two together; the peer is a plain copy of the 40 slots in the same run ("ratio"
// is our time over the peer's).
#include <benchmark/benchmark.h>

#include "battle_kit.h"
#include "wall_timer.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

constexpr int kContains = 5000;
constexpr int kLends = 200;

using tovel::bench::time_ns;

Scene forty_slots() {
  Scene s;
  for (std::uint32_t pc = 0; pc < 3; ++pc) s.push(Chara::new_member(testkit::sample_param(pc)), 0);
  const Slot owner = s.push(Chara::new_foe(testkit::sample_foe(0x80)), 1);
  for (int i = 0; i < 11; ++i) {
    Chara part = Chara::new_foe(testkit::sample_foe(0x80));
    part.foe()->shared = SharedParam{SharedState::Elsewhere, owner, {}};
    s.push(std::move(part), 1);
  }
  for (int i = 0; i < 25; ++i) s.push(Chara::new_foe(testkit::sample_foe(0x20)), 1);
  s.push(Chara::new_inline({}, {}), 2);
  return s;
}

void BM_ContainsAndLendsInAFortySlotScene(benchmark::State& state) {
  Scene scene = forty_slots();
  std::vector<Chara> copy;
  double contains_ns = 0, lend_ns = 0, peer = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    contains_ns += time_ns([&] {
      std::size_t found = 0;
      for (int i = 0; i < kContains; ++i) found += scene.contains(static_cast<Slot>(i % 44)) ? 1 : 0;
      benchmark::DoNotOptimize(found);
    });
    lend_ns += time_ns([&] {
      for (int i = 0; i < kLends; ++i) {
        const Slot part = 4 + static_cast<Slot>(i % 11);
        scene.lend(part, [](Chara& c) { c.foe()->shared.write().protect += 1; });
      }
    });
    peer += time_ns([&] {
      copy = scene.slots;
      benchmark::DoNotOptimize(copy.data());
    });
    ++rounds;
    state.SetIterationTime((contains_ns + lend_ns) * 1e-9 / static_cast<double>(rounds));
  }
  const double r = static_cast<double>(rounds);
  const double ours = contains_ns + lend_ns;
  state.counters["total_us"] = ours * 1e-3 / r;
  state.counters["contains_ns"] = contains_ns / r / kContains;
  state.counters["lend_ns"] = lend_ns / r / kLends;
  state.counters["copy40_us"] = peer * 1e-3 / r;
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_ContainsAndLendsInAFortySlotScene)->UseManualTime();

}  // namespace
}  // namespace tovel::battle

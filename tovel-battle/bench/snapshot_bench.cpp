// The attacker snapshots a hit is resolved with: 30 ordinary foes (target 30 us) and a
// boss three forms deep whose systems hold nested bodies, every body with its pool made
// (target 0.3 ms). The peer is copying a member slot, as many times as there are
// snapshots in the case; "ratio" is our time over the peer's.
#include <benchmark/benchmark.h>

#include <vector>

#include "battle_kit.h"
#include "copy_kit.h"
#include "wall_timer.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/snapshot.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

// Times `ours` and the peer's member-slot copy, `peers` times, alternately.
template <class F>
void run_beside_member_copies(benchmark::State& state, const char* counter, std::size_t peers, F&& ours_fn) {
  const Chara member = testkit::member_slot();
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    ours += time_ns(ours_fn);
    theirs += time_ns([&] {
      for (std::size_t i = 0; i < peers; ++i) {
        Chara copy = member;
        benchmark::DoNotOptimize(copy);
      }
    });
    benchmark::ClobberMemory();
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double n = static_cast<double>(rounds);
  state.counters[counter] = ours * 1e-3 / n;
  state.counters["peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
}

void run_snapshots(benchmark::State& state, const Scene& scene, const std::vector<Slot>& attackers) {
  run_beside_member_copies(state, "snapshots_us", attackers.size(), [&] {
    for (const Slot s : attackers) {
      Chara copy = snapshot(scene, s);
      benchmark::DoNotOptimize(copy);
    }
  });
}

void BM_ThirtyFoeSnapshots(benchmark::State& state) {
  testkit::SceneBuilder b;
  std::vector<Slot> foes;
  for (Slot i = 0; i < 30; ++i) {
    b.slot(testkit::plain_foe());
    foes.push_back(i);
  }
  run_snapshots(state, b.build(), foes);
}
BENCHMARK(BM_ThirtyFoeSnapshots)->UseManualTime();

void BM_ThreeFormBossSnapshot(benchmark::State& state) {
  const Scene scene = testkit::SceneBuilder().slot(testkit::boss_foe(3)).build();
  run_snapshots(state, scene, {0});
}
BENCHMARK(BM_ThreeFormBossSnapshot)->UseManualTime();

// One body's made pool alone, against the same member-slot copy: the share of the boss
// snapshot its sixteen pools take (the copy shares the source's entries).
void BM_OneMadePoolCopy(benchmark::State& state) {
  const Boss body = testkit::plain_body(1);
  run_beside_member_copies(state, "pool_us", 1, [&] {
    ObjectPool copy = body.part.pool;
    benchmark::DoNotOptimize(copy);
  });
}
BENCHMARK(BM_OneMadePoolCopy)->UseManualTime();

// A made pool copied and then written once: the entries the copy shared are copied by
// whichever side writes first, so this is what a pool stepped while a snapshot of it is
// alive pays.
void BM_OneMadePoolCopyThenWrite(benchmark::State& state) {
  const Boss body = testkit::plain_body(1);
  run_beside_member_copies(state, "pool_us", 1, [&] {
    ObjectPool copy = body.part.pool;
    copy.sweep();
    benchmark::DoNotOptimize(copy);
  });
}
BENCHMARK(BM_OneMadePoolCopyThenWrite)->UseManualTime();

}  // namespace
}  // namespace tovel::battle

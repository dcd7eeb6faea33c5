// The heaviest frames of a level-4 summoned body, each under 0.5 ms of one core: its
// energy part's 320 shards rising, growing, holding and shrinking, stepped through the
// world's whole update, and a thunder body's whole update, meteors and all. Measured in
// the same run, the peer: the same shards moved and scaled, and the bolts' points thrown,
// in host floats.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "task_fixture.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/tasks.h"
#include "wall_timer.h"

namespace summoned_bench {

using namespace tovel;
using tovel::bench::time_ns;

struct HostShard {
  float z, vz, scale, timer;
  int state;
};

void step_host(std::vector<HostShard>& shards) {
  for (HostShard& s : shards) {
    s.z += s.vz;
    s.vz = std::min(s.vz + 0.5f, 100.0f);
    if (s.state == 1 && (s.scale += 1.0f / 15.0f) > 1.0f) s.scale = 1.0f, s.state = 2;
    else if (s.state == 2 && (s.timer -= 1.0f) < 0.0f) s.state = 3;
    else if (s.state == 3 && (s.scale -= 1.0f / 15.0f) < 0.0f) s.state = 1, s.scale = 0.0f, s.timer = 30.0f;
  }
}

void report(benchmark::State& state, double worst_ns, double peer_ns, std::int64_t runs) {
  state.counters["frame_us"] = worst_ns / double(runs) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(runs) * 1e-3;
  state.counters["factor"] = worst_ns / peer_ns;
}

void BM_SummonedEnergyHeaviestFrame(benchmark::State& state) {
  test::TaskRig rig;
  rig.host.set_view(test::forward_view());
  double worst_ns = 0, peer_ns = 0;
  std::int64_t runs = 0;
  std::vector<HostShard> peer(320, HostShard{0, 10.0f, 0, 30.0f, 1});
  for (auto _ : state) {
    rig.world.tasks = effect::Tasks{};
    {
      effect::EffectCx cx = rig.cx();
      const std::uint32_t one = ps2f::kOne;
      effect::summoned::start_energy(cx, test::point(0, 800, 0), {test::bits(3), one, test::bits(320), 0},
                                     {test::bits(10), test::bits(0.5f), test::bits(100), one},
                                     {test::bits(100), test::bits(20), test::bits(500), test::bits(0.5f)},
                                     {test::bits(15), test::bits(30), test::bits(15), one}, 60, 135);
    }
    double worst = 0;
    for (int f = 0; f < 120; ++f) {
      rig.world.element_draws.clear();
      worst = std::max(worst, time_ns([&] { rig.world.update(rig.host); }));
    }
    worst_ns += worst;
    peer_ns += time_ns([&] { step_host(peer); });
    benchmark::DoNotOptimize(peer.data());
    ++runs;
    state.SetIterationTime((worst_ns + peer_ns) * 1e-9 / double(runs));
  }
  report(state, worst_ns, peer_ns, runs);
}
BENCHMARK(BM_SummonedEnergyHeaviestFrame)->UseManualTime()->Iterations(40);

// A bolt's inner points thrown about its line in host floats, as each frame of a bolt does.
float step_host_bolts(std::size_t bolts, std::uint64_t& seed) {
  float sum = 0;
  for (std::size_t b = 0; b < bolts; ++b)
    for (int k = 0; k < 18; ++k) {
      seed = seed * 6364136223846793005ull + 1;
      const float offset = float(std::int32_t(seed >> 32)) * 0x1p-31f * 100.0f;
      const float angle = float(std::int32_t(seed >> 16)) * 0x1p-31f * 3.14159265f;
      sum += offset * std::cos(angle) + offset * std::sin(angle);
    }
  return sum;
}

// The whole cast of a level-4 thunder summon, every frame's update timed: the worst is the
// rain's, with its meteors in flight, the six bolts and the 320 shards.
void BM_SummonedMeteorsHeaviestFrame(benchmark::State& state) {
  double worst_ns = 0, peer_ns = 0;
  std::int64_t runs = 0;
  std::size_t bolts_at_worst = 0;
  std::vector<HostShard> peer(320, HostShard{0, 10.0f, 0, 30.0f, 1});
  std::uint64_t seed = 1;
  for (auto _ : state) {
    test::TaskRig rig;
    rig.host.set_view(test::forward_view());
    rig.host.position[2] = test::point(0, 800, 0);
    rig.world.tasks.tables.elements.assign(300, 0);
    rig.world.tasks.tables.elements[272] = 0x40;
    rig.world.tasks.systems.summoned.thunder_rings = {1, 1, 2, 3};
    rig.world.start_spell_2(rig.host, 7, 272, 0, 1, 1, 1, 2);
    double worst = 0;
    for (std::uint32_t f = 0; f < 400 && rig.world.tasks.spells.back().finished == 0; ++f) {
      effect::SpellCast& c = rig.world.tasks.spells.back();
      c.frame = f;
      c.in_progress = 1;
      rig.world.start_spell(rig.host, 7);
      rig.world.element_draws.clear();
      const double ns = time_ns([&] { rig.world.update(rig.host); });
      if (ns <= worst) continue;
      worst = ns;
      bolts_at_worst = 0;
      for (const effect::TaskSlot& slot : rig.world.tasks.slots)
        if (slot.kind == effect::task_kind::kElementDraw) ++bolts_at_worst;
    }
    worst_ns += worst;
    peer_ns += time_ns([&] {
      step_host(peer);
      benchmark::DoNotOptimize(step_host_bolts(bolts_at_worst + 6, seed));
    });
    benchmark::DoNotOptimize(peer.data());
    ++runs;
    state.SetIterationTime((worst_ns + peer_ns) * 1e-9 / double(runs));
  }
  report(state, worst_ns, peer_ns, runs);
  state.counters["draws_in_flight"] = double(bolts_at_worst);
}
BENCHMARK(BM_SummonedMeteorsHeaviestFrame)->UseManualTime()->Iterations(20);

}  // namespace summoned_bench

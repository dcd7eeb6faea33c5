// The heaviest frame of a level-4 summoned body's energy part: 320 shards rising, growing,
// holding and shrinking, stepped through the world's whole update. It must stay under
// 0.5 ms of one core. Measured in the same run, the peer: the same shards moved and
// scaled in host floats.
#include <benchmark/benchmark.h>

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
  state.counters["frame_us"] = worst_ns / double(runs) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(runs) * 1e-3;
  state.counters["factor"] = worst_ns / peer_ns;
}
BENCHMARK(BM_SummonedEnergyHeaviestFrame)->UseManualTime()->Iterations(40);

}  // namespace summoned_bench

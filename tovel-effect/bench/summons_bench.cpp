// The heaviest frame of a row-290 charge with its wave and column: the eight rings, the
// glyph, the core and the impact's debris, flash and two bursts, with the wave's rings and
// pieces, all through the world's update. It must stay under 0.3 ms of one core. Measured
// in the same run, the peer: every element of that frame placed and faded, and the
// impact's twelve debris launches, in host floats.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "fragment_peer.h"
#include "task_fixture.h"
#include "tovel/effect/context.h"
#include "tovel/effect/summons.h"
#include "tovel/effect/tasks.h"
#include "wall_timer.h"

namespace summons_bench {

using namespace tovel;
using tovel::bench::HostFragment;
using tovel::bench::launch_host;
using tovel::bench::time_ns;

// A placed and faded element in host floats: its matrix, its scale's step and its alpha.
struct HostCharge {
  std::array<float, 16> m;
  float scale, alpha;
};

HostCharge step_host(float t, float heading, float target) {
  const float c = std::cos(heading), s = std::sin(heading);
  const float k = target * (1.0f - std::pow(0.7f, t));
  const float alpha = std::max((20.0f - t) / 10.0f, 0.0f);
  return {{k * c, k * s, 0, 0, -k * s, k * c, 0, 0, 0, 0, k, 0, 0, 800.0f, 50.0f, 1}, k, alpha};
}

void BM_SummonChargeHeaviestFrame(benchmark::State& state) {
  test::TaskRig rig;
  rig.host.set_view(test::forward_view());
  // Rows for the impact's two bursts, which the fixture's table stops short of.
  auto& rows = rig.world.files.particle_tables.generators;
  while (rows.size() < 244) rows.push_back(rows.front());
  double worst_ns = 0, peer_ns = 0;
  std::int64_t runs = 0;
  std::size_t live_then = 0;
  std::vector<HostCharge> peer;
  std::vector<HostFragment> launches(12);
  for (auto _ : state) {
    rig.world.elements = effect::Elements::world_pool();
    rig.world.particles.live.clear();
    {
      effect::EffectCx cx = rig.cx();
      const auto slot = rig.world.elements.free_slot();
      rig.world.elements.reset_slot(cx, *slot, effect::negative_id(26));
      effect::Element& c = rig.world.elements.at(*slot);
      c.life = 80;
      c.position = test::point(0, 800, 50);
    }
    // The wave and column come 60 frames in, so their rings meet the impact.
    double worst = 0;
    for (int f = 0; f <= 82; ++f) {
      if (f == 60) {
        effect::EffectCx cx = rig.cx();
        effect::summons::start_wave(rig.world.elements, cx, test::point(0, 300, 0), 0x08, 4, 0);
        effect::summons::start_column(rig.world.elements, cx, test::point(0, 300, 0), test::bits(100), 0, 0x08, 0);
      }
      rig.world.element_draws.clear();
      const double ns = time_ns([&] { rig.world.update(rig.host); });
      if (ns > worst) {
        worst = ns;
        live_then = 0;
        for (const effect::Element& e : rig.world.elements.slots) live_then += e.live != 0 ? 1 : 0;
      }
    }
    worst_ns += worst;
    peer.resize(live_then);
    peer_ns += time_ns([&] {
      for (std::size_t i = 0; i < peer.size(); ++i)
        peer[i] = step_host(float(i % 20), float(i) * 0.025f, 1.0f + 0.5f * float(i % 8));
      std::uint32_t w = 12345;
      for (HostFragment& f : launches) {
        w = w * 1103515245u + 12345u;
        f = launch_host(w >> 1, -1.5707964f, 55.0f);
      }
    });
    benchmark::DoNotOptimize(peer.data());
    benchmark::DoNotOptimize(launches.data());
    ++runs;
    state.SetIterationTime((worst_ns + peer_ns) * 1e-9 / double(runs));
  }
  state.counters["elements"] = double(live_then);
  state.counters["frame_us"] = worst_ns / double(runs) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(runs) * 1e-3;
  state.counters["factor"] = worst_ns / peer_ns;
}
BENCHMARK(BM_SummonChargeHeaviestFrame)->UseManualTime()->Iterations(40);

}  // namespace summons_bench

// The heaviest frame of a level 4 ice show: all 128 entries awake and settled, the field
// and the entries drawn, and the shatter (32 bursts of four debris pieces and five fading
// models) through the task pass. It must stay under 0.4 ms of one core. Measured in the
// same run, the peer: the same 129 model matrices and 128 debris launches in host floats.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "fragment_peer.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval_object.h"
#include "upheaval_rig.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::HostFragment;
using tovel::bench::launch_host;
using tovel::bench::time_ns;

// The ice the frame before its shatter: every entry awake at full size.
void set_up(test::UpheavalRig& rig) {
  rig.world.elements = effect::Elements::world_pool();
  for (auto& slot : rig.world.tasks.slots) effect::drop(slot);
  rig.world.tasks.spells.clear();
  rig.cast_at(220);
  effect::EffectCx cx = rig.cx();
  auto o = effect::upheaval::build_object(cx, rig.cast(), 4);
  for (effect::upheaval::IceModel& m : o->ice->entries) {
    m.active = 1;
    m.motion.glide.current = m.motion.glide.target;
    m.motion.glide.moving = 0;
    m.motion.ramp.value = ps2f::kOne;
    m.motion.ramp.running = 0;
  }
  o->phase = 3;
  o->counter = 15;
  rig.world.tasks.insert(effect::task_kind::kUpheaval, std::make_unique<effect::upheaval::Object>(std::move(*o)));
}

// diag(s) turned about x, y and z and placed, in host floats.
std::array<float, 16> srt_host(const float t[3], const float r[3], const float s[3]) {
  const float cx = std::cos(r[0]), sx = std::sin(r[0]), cy = std::cos(r[1]), sy = std::sin(r[1]);
  const float cz = std::cos(r[2]), sz = std::sin(r[2]);
  return {s[0] * cy * cz, s[0] * cy * sz, -s[0] * sy, 0,
          s[1] * (sx * sy * cz - cx * sz), s[1] * (sx * sy * sz + cx * cz), s[1] * sx * cy, 0,
          s[2] * (cx * sy * cz + sx * sz), s[2] * (cx * sy * sz - sx * cz), s[2] * cx * cy, 0,
          t[0], t[1], t[2], 1};
}

void BM_UpheavalIceShatter(benchmark::State& state) {
  test::UpheavalRig rig;
  rig.world.tasks.tables.names.assign(49, "CMP_x030");
  double ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  std::size_t live = 0, draws = 0;
  std::vector<std::array<float, 16>> matrices(129);
  std::vector<HostFragment> launches(128);
  for (auto _ : state) {
    set_up(rig);
    rig.world.element_draws.clear();
    ns += time_ns([&] { rig.world.update(rig.host); });
    live = 0;
    for (const effect::Element& e : rig.world.elements.slots) live += e.live != 0 ? 1 : 0;
    draws = rig.world.element_draws.size();
    peer_ns += time_ns([&] {
      std::uint32_t w = 12345;
      for (std::size_t i = 0; i < matrices.size(); ++i) {
        w = w * 1103515245u + 12345u;
        const float a = float(w & 0xFFFF) * 1e-4f;
        const float t[3] = {300.0f * std::cos(a), 800.0f + 300.0f * std::sin(a), 0};
        const float r[3] = {0, a - 1.5707964f, a};
        const float s[3] = {1.0f, 1.0f, 2.0f};
        matrices[i] = srt_host(t, r, s);
      }
      for (HostFragment& f : launches) {
        w = w * 1103515245u + 12345u;
        f = launch_host(w >> 1, float(w & 0xFFFF) * 1e-4f, 45.0f);
      }
    });
    benchmark::DoNotOptimize(matrices.data());
    benchmark::DoNotOptimize(launches.data());
    ++frames;
    state.SetIterationTime((ns + peer_ns) * 1e-9 / double(frames));
  }
  state.counters["elements"] = double(live);
  state.counters["draws"] = double(draws);
  state.counters["frame_us"] = ns / double(frames) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(frames) * 1e-3;
  state.counters["factor"] = ns / peer_ns;
}
BENCHMARK(BM_UpheavalIceShatter)->UseManualTime()->Iterations(200);

}  // namespace

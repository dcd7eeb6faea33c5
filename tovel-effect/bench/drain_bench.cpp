// A drain of 200 over 20 frames with 120 of its particles homing at once: each frame
// every particle turns towards its receiver by the quaternion turn, bounded by its limit,
// and flies on, through the element pool. It must stay under 0.2 ms of one core.
// Measured in the same run, the peer: the same 120 turns and moves in host floats.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "task_fixture.h"
#include "tovel/effect/context.h"
#include "tovel/effect/drain.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::time_ns;

// The receiver 3000 units off the drained character, so no particle arrives in the run.
class DrainField : public effect::FixedEffectHost {
 public:
  ps2f::Vec4 chara_position(std::uint32_t c) override {
    return c == 1 ? test::point(3000, 0, 0) : test::point(0, 0, 0);
  }
  std::uint32_t chara_height(std::uint32_t) override { return test::bits(80.0f); }
  std::uint32_t chara_width(std::uint32_t) override { return test::bits(20.0f); }
};

struct HostDrop {
  float p[3], d[3];
};

void turn_host_drop(HostDrop& q, const float target[3], float limit) {
  float n[3] = {target[0] - q.p[0], target[1] - q.p[1], target[2] - q.p[2]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (float& v : n) v /= len;
  const float c = std::fmax(-1.0f, std::fmin(1.0f, n[0] * q.d[0] + n[1] * q.d[1] + n[2] * q.d[2]));
  float axis[3] = {n[1] * q.d[2] - n[2] * q.d[1], n[2] * q.d[0] - n[0] * q.d[2], n[0] * q.d[1] - n[1] * q.d[0]};
  const float s = std::sqrt(2.0f * (1.0f + c));
  const float w = 0.5f * s;
  const float half = std::acos(w);
  const float theta = std::fmin(2.0f * half, limit);
  const float k = 1.0f / std::sin(half) / s;
  for (float& v : axis) v *= k;
  const float g = 0.5f * theta, sg = std::sin(g), cg = std::cos(g);
  const float x = axis[0] * sg, y = axis[1] * sg, z = axis[2] * sg;
  const float m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * cg), 2 * (x * z + y * cg)},
                         {2 * (x * y + z * cg), 1 - 2 * (x * x + z * z), 2 * (y * z - x * cg)},
                         {2 * (x * z - y * cg), 2 * (y * z + x * cg), 1 - 2 * (x * x + y * y)}};
  float d[3];
  for (int j = 0; j < 3; ++j) d[j] = q.d[0] * m[0][j] + q.d[1] * m[1][j] + q.d[2] * m[2][j];
  const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int j = 0; j < 3; ++j) {
    q.d[j] = d[j] / dl;
    q.p[j] += q.d[j] * 31.0f;
  }
}

void BM_DrainHomingFrame(benchmark::State& state) {
  effect::Effects world = test::particle_world();
  DrainField host;
  effect::EffectCx cx = world.context(host);
  const std::vector<std::uint32_t> args{1, 2, 0, 20, 200};
  world.start_drain(host, args);
  // Ten a frame: after 14 frames the first 120 have flown straight and home in.
  for (int f = 0; f < 14; ++f) world.update(host);
  std::vector<std::size_t> homing;
  for (std::size_t i = 0; i < world.elements.slots.size(); ++i) {
    const effect::Element& e = world.elements.slots[i];
    if (e.live && e.effect_id == effect::drain::kParticle0 && e.age > 2 && homing.size() < 120) homing.push_back(i);
  }
  std::vector<effect::Element> first;
  for (const std::size_t s : homing) first.push_back(world.elements.at(s));
  std::vector<HostDrop> peer(homing.size());
  const float target[3] = {3000, 0, 40};
  const float limit = 2048.0f * 3.14159265f / 32768.0f;
  double ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    // The same particles at the same places every frame.
    for (std::size_t k = 0; k < homing.size(); ++k) world.elements.at(homing[k]) = first[k];
    world.element_draws.clear();
    ns += time_ns([&] {
      for (const std::size_t s : homing) world.elements.step(cx, s);
    });
    for (std::size_t k = 0; k < peer.size(); ++k) {
      const float a = float(k) * 0.05f;
      peer[k] = {{0, 0, 40}, {std::cos(a), std::sin(a), 0.1f}};
    }
    peer_ns += time_ns([&] {
      for (HostDrop& q : peer) turn_host_drop(q, target, limit);
    });
    benchmark::DoNotOptimize(peer.data());
    ++frames;
    state.SetIterationTime((ns + peer_ns) * 1e-9 / double(frames));
  }
  state.counters["particles"] = double(homing.size());
  state.counters["frame_us"] = ns / double(frames) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(frames) * 1e-3;
  state.counters["factor"] = ns / peer_ns;
}
BENCHMARK(BM_DrainHomingFrame)->UseManualTime();

}  // namespace

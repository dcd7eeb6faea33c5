// An effect world steps every live element each frame: with 500 live elements, a third
// each clumps, posed models and sprites, some linked to another element, some following
// one, all at distances that fade, `Effects::update` must stay well under a millisecond
// of one core and allocate nothing once its draw list has its room. Measured in the same
// run, the peer: the same walk (links, wrap, fade, placement matrix, a draw record) in
// host floats; the factor is what the console's arithmetic and the engine's records cost.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "alloc_count.h"
#include "effect_fixture.h"
#include "tovel/effect/world.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::time_ns;
using tovel::test::point;

constexpr std::size_t kLive = 500;

struct HostElement {
  std::array<float, 4> position, rotation, scale;
  int link = -1, follows = -1;
  float alpha = 1.0f;
};

struct WorldHostDraw {
  std::array<float, 16> matrix;
  float alpha;
  int kind;
};

// The peer's placement: scale, the three turns, the translation, in host floats.
std::array<float, 16> srt(const HostElement& e, const std::array<float, 4>& p) {
  const float cx = std::cos(e.rotation[0]), sx = std::sin(e.rotation[0]);
  const float cy = std::cos(e.rotation[1]), sy = std::sin(e.rotation[1]);
  const float cz = std::cos(e.rotation[2]), sz = std::sin(e.rotation[2]);
  return {e.scale[0] * cy * cz, e.scale[0] * cy * sz, -e.scale[0] * sy, 0,
          e.scale[1] * (sx * sy * cz - cx * sz), e.scale[1] * (sx * sy * sz + cx * cz), e.scale[1] * sx * cy, 0,
          e.scale[2] * (cx * sy * cz + sx * sz), e.scale[2] * (cx * sy * sz - sx * cz), e.scale[2] * cx * cy, 0,
          p[0], p[1], p[2], 1};
}

float wrap(float v) { return v < -24000.0f ? v + 48000.0f : v > 24000.0f ? v - 48000.0f : v; }

void host_frame(std::vector<HostElement>& elements, std::vector<WorldHostDraw>& draws) {
  draws.clear();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    HostElement& e = elements[i];
    if (e.link >= 0) e.position = elements[std::size_t(e.link)].position;
    if (e.follows >= 0) {
      e.position = elements[std::size_t(e.follows)].position;
      e.rotation = elements[std::size_t(e.follows)].rotation;
    }
    const std::array<float, 4> p{wrap(e.position[0]), wrap(e.position[1]), e.position[2], 1};
    const float d = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (d >= 7000.0f) continue;
    const float f = std::fmin(std::fmax((5000.0f - d) / 2000.0f, 0.0f), 1.0f);
    if (f == 0.0f || std::atan2(p[1], p[0]) < 0.4f) continue;
    draws.push_back({srt(e, p), e.alpha * f, int(i % 3)});
  }
}

void BM_EffectsUpdate(benchmark::State& state) {
  effect::Effects world = test::fixture_world();
  effect::FixedEffectHost host;
  host.set_view(test::forward_view());
  effect::EffectCx cx = world.context(host);
  std::vector<HostElement> peers;
  constexpr std::uint16_t kKinds[3] = {test::fx::kClump, test::fx::kPosedLoop, test::fx::kLoop};
  for (std::size_t i = 0; i < kLive; ++i) {
    world.elements.reset_slot(cx, i, kKinds[i % 3]);
    effect::Element& e = world.elements.at(i);
    // Spread over a half circle ahead of the camera, 500 to 6500 units out.
    const float r = 500.0f + 12.0f * float(i), a = 0.3f + 2.5f * float(i % 50) / 50.0f;
    e.position = point(r * std::cos(a), r * std::sin(a), 10.0f);
    e.rotation = point(0.1f, 0.2f * float(i % 5), 0.3f);
    HostElement h{{r * std::cos(a), r * std::sin(a), 10.0f, 1}, {0.1f, 0.2f * float(i % 5), 0.3f, 0}, {1, 1, 1, 0}};
    if (i % 5 == 4) {
      e.position_link = {effect::link::kPosition, 0, 0, i - 1};
      h.link = int(i - 1);
    } else if (i % 7 == 6) {
      e.follows = 1;
      e.followed = 0;
      h.follows = 0;
    }
    peers.push_back(h);
  }
  std::vector<WorldHostDraw> host_draws;
  host_draws.reserve(kLive);
  world.update(host);  // the draw list takes its room
  double frame_ns = 0, peer_ns = 0;
  std::int64_t frames = 0, allocations = 0;
  std::size_t drawn = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    frame_ns += time_ns([&] { world.update(host); });
    allocations += tovel::bench::allocations() - before;
    drawn = world.element_draws.size();
    peer_ns += time_ns([&] { host_frame(peers, host_draws); });
    benchmark::DoNotOptimize(host_draws.data());
    ++frames;
    state.SetIterationTime((frame_ns + peer_ns) * 1e-9 / static_cast<double>(frames));
  }
  state.counters["update_us"] = frame_ns / static_cast<double>(frames) * 1e-3;
  state.counters["host_float_us"] = peer_ns / static_cast<double>(frames) * 1e-3;
  state.counters["factor"] = frame_ns / peer_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["drawn"] = static_cast<double>(drawn);
}
BENCHMARK(BM_EffectsUpdate)->UseManualTime();

}  // namespace

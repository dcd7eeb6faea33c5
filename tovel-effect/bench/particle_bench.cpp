// A big battle keeps 2000 live sprite particles under force fields 1, 2, 6 and 15:
// `Particles::update` plus building their sprite quads must stay under 1.5 ms of one
// core. Measured in the same run, the peer: the same frame (gravity, orbit, scale,
// envelope, motion, wrap, view test and distance fade, billboard and four projected
// corners) in host floats; the factor is what the console's arithmetic costs.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "particle_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/sprite.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::time_ns;
using tovel::test::bits;
using tovel::test::point;

constexpr std::size_t kParticles = 2000;

struct HostParticle {
  std::array<float, 3> position, velocity, offset;
  float scale = 1, alpha = 1, orbit = 0;
  int frames = 0;
};

struct HostQuad {
  std::array<std::array<float, 2>, 4> corners;
  float alpha;
};

void host_frame(std::vector<HostParticle>& ps, std::vector<HostQuad>& quads) {
  quads.clear();
  for (HostParticle& p : ps) {
    p.velocity[2] -= 0.01f;
    p.orbit += 0.05f;
    p.offset = {20.0f * std::cos(p.orbit), 20.0f * std::sin(p.orbit), 0};
    const float t = std::fmin(float(p.frames), 60.0f);
    p.scale = 1.0f + t * 2.0f / 60.0f;
    const int n = p.frames % 40;
    p.alpha = n < 10 ? float(n) / 10.0f : n < 30 ? 1.0f : (10.0f - float(n - 30)) / 10.0f;
    for (int k = 0; k < 3; ++k) p.position[k] += p.velocity[k];
    ++p.frames;
    std::array<float, 3> at{p.position[0] + p.offset[0], p.position[1] + p.offset[1], p.position[2]};
    for (int k = 0; k < 2; ++k) at[k] = at[k] < -24000.0f ? at[k] + 48000.0f : at[k] > 24000.0f ? at[k] - 48000.0f : at[k];
    if (std::fabs(std::atan2(at[0], at[1])) >= 1.178f) continue;
    const float d = std::sqrt(at[0] * at[0] + at[1] * at[1] + at[2] * at[2]);
    if (d >= 7000.0f) continue;
    const float f = std::fmin(std::fmax((5000.0f - d) / 2000.0f, 0.0f), 1.0f);
    if (f == 0.0f) continue;
    HostQuad q{{}, p.alpha * f};
    const float w = at[1];
    for (int c = 0; c < 4; ++c) {
      const float cx = (c & 1 ? 8.0f : -8.0f) * p.scale, cy = (c & 2 ? 8.0f : -8.0f) * p.scale;
      q.corners[std::size_t(c)] = {2048.0f + 300.0f * (at[0] + cx) / w, 2048.0f - 300.0f * (at[2] - cy) / w};
    }
    quads.push_back(q);
  }
}

// The rig with its pool filled, and the peer's particles where the rig's stand.
struct ParticleFrame {
  std::unique_ptr<test::ParticleRig> rig;
  std::vector<HostParticle> peers;
};

ParticleFrame filled_frame(const effect::EffectView& view) {
  ParticleFrame out;
  out.rig = std::make_unique<test::ParticleRig>(kParticles, false, [](Effect& e) {
    e.force_fields = {
        test::raw_force_field(1, 0, 0, 0, {0.0f, 0.0f, -0.01f, 0.0f}),
        test::raw_force_field(2, 1, 800, 20.0f, {0, 0, 0, 0}),
        test::raw_force_field(6, 0, 0, 0, {1.0f, 3.0f, 60.0f, 1.0f}),
        test::raw_force_field(15, 0, 0, 0, {10.0f, 20.0f, 10.0f, 0.0f}),
    };
  });
  test::ParticleRig& rig = *out.rig;
  rig.host.script.clear();
  effect::particle::GeneratorRow row = test::emitting_row(30.0f * 400.0f);
  row.life = -1;
  row.placement = 2;
  row.radius = bits(600.0f);
  row.direction = 1;
  row.speed = bits(0.5f);
  row.force_field_rows = {0, 1, 2, 3};
  rig.add(row, point(0, 2500, 0));
  rig.host.set_view(view);
  for (int f = 0; f < 8; ++f) rig.frame();  // the pool fills
  out.peers.resize(kParticles);
  for (std::size_t i = 0; i < kParticles; ++i) {
    const float a = 0.01f * float(i);
    out.peers[i].position = {600.0f * std::cos(a), 2500.0f + 600.0f * std::sin(a), 100.0f * std::sin(3 * a)};
    out.peers[i].velocity = {0.5f * std::cos(a), 0.5f * std::sin(a), 0};
  }
  return out;
}

// The particles fall for ever, so a run's frames start again from the filled pool every
// kStretch frames, untimed: otherwise a longer run would fly them out of view, and time
// fewer quads than a short one.
constexpr std::int64_t kStretch = 60;

void BM_ParticlesUpdate(benchmark::State& state) {
  const effect::EffectView view = test::perspective_view();
  ParticleFrame current = filled_frame(view);
  std::vector<HostQuad> host_quads;
  host_quads.reserve(kParticles);
  double frame_ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  std::size_t drawn = 0, shown = 0;
  for (auto _ : state) {
    if (frames > 0 && frames % kStretch == 0) {
      state.PauseTiming();
      current = filled_frame(view);
      state.ResumeTiming();
    }
    test::ParticleRig& rig = *current.rig;
    std::vector<HostParticle>& peers = current.peers;
    frame_ns += time_ns([&] {
      const auto& draws = rig.frame();
      shown = 0;
      for (const effect::DrawItem& d : draws) {
        const auto& s = std::get<effect::SpriteDraw>(d);
        const effect::SpriteQuad q = effect::build_sprite_quad(s.sprite, rig.world.files, s.cell, view);
        shown += q.status != -1 && q.status != 2;
      }
      drawn = draws.size();
    });
    peer_ns += time_ns([&] { host_frame(peers, host_quads); });
    benchmark::DoNotOptimize(host_quads.data());
    ++frames;
    state.SetIterationTime((frame_ns + peer_ns) * 1e-9 / static_cast<double>(frames));
  }
  const double per_frame = frame_ns / static_cast<double>(frames);
  state.counters["update_us"] = per_frame * 1e-3;
  state.counters["ns_per_particle"] = per_frame / double(current.rig->particles().particle_count);
  state.counters["host_float_us"] = peer_ns / static_cast<double>(frames) * 1e-3;
  state.counters["factor"] = frame_ns / peer_ns;
  state.counters["live"] = double(current.rig->particles().particle_count);
  state.counters["drawn"] = double(drawn);
  state.counters["quads_shown"] = double(shown);
}
BENCHMARK(BM_ParticlesUpdate)->UseManualTime();

}  // namespace

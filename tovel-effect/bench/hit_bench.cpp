// A battle frame of hits and numbers: 20 live hit effects (slashes, sparks, flashes and
// character flashes) stepped and drawn through the element pool, and 16 characters each
// carrying 16 fly-text lines updated and drawn, all once a frame. Together they must stay
// under 0.2 ms of one core. Measured in the same run, the peer: the same 20 hits' scale,
// alpha and camera bounce and the 160 glyph rectangles worked in host floats.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fly_crowd.h"
#include "particle_fixture.h"
#include "tovel/effect/context.h"
#include "tovel/effect/hit.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::time_ns;

class Battle : public test::ScriptedHost {
 public:
  effect::EffectView v = test::perspective_view();
  const effect::EffectView& view() override { return v; }
  ps2f::Vec4 chara_position(std::uint32_t c) override { return test::point(float(c) * 40 - 320, 1000, 0); }
  std::uint32_t chara_height(std::uint32_t) override { return test::bits(100.0f); }
  std::uint32_t chara_width(std::uint32_t) override { return test::bits(20.0f); }
  bool chara_flag(std::uint32_t) override { return true; }
  std::int32_t chara_param(std::uint32_t, std::uint32_t) override { return 3; }
};

struct HostHit {
  float position[3], scale, alpha, bounce;
  int age, life;
  unsigned phase;
};

void sprite_flashes(Effect& g) {
  for (const std::size_t id : {131, 150, 151, 152, 169}) g.rows[id] = g.rows2[id] = {"xeffect", "SPR_spark", 3};
}

void BM_HitAndFlyFrame(benchmark::State& state) {
  test::ParticleRig rig(512, false, sprite_flashes);
  Battle host;
  effect::Effects& w = rig.world;
  w.marks.value = test::bits(250.0f);
  effect::EffectCx cx = w.context(host);
  std::vector<std::size_t> live;
  for (std::uint32_t k = 0; k < 5; ++k) {
    const effect::StartResult slash = effect::hit::start_2(w.elements, cx, k, k + 8);
    live.push_back(slash.slot);
    live.push_back(slash.slot + 1);  // its sparks
    live.push_back(effect::hit::start_3(w.elements, cx, effect::EffectId(150 + k % 3), k, {}).slot);
    live.push_back(effect::hit::start_5(w.elements, cx, k + 8).slot);
  }
  std::vector<effect::Element> first;
  for (const std::size_t s : live) first.push_back(w.elements.at(s));

  bench::FlyCrowd crowd;

  std::vector<HostHit> peer_hits(live.size());
  std::vector<bench::HostGlyph> peer_glyphs;
  peer_glyphs.reserve(160);
  double ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  std::size_t draws = 0, glyphs = 0;
  for (auto _ : state) {
    // The same hits at the same ages every frame, and the same lines.
    for (std::size_t k = 0; k < live.size(); ++k) {
      w.elements.at(live[k]) = first[k];
      w.elements.at(live[k]).age = std::uint16_t(k % 4 == 1 ? 0 : 10);
    }
    std::vector<effect::FlyText> list = crowd.texts;
    w.element_draws.clear();
    w.particles.free_all();
    desktop::Layers layers;
    ns += time_ns([&] {
      for (const std::size_t s : live) w.elements.step(cx, s);
      glyphs = crowd.frame(list, host, layers);
    });
    for (std::size_t k = 0; k < peer_hits.size(); ++k) peer_hits[k] = {{0, 0, 0}, 1, 1, 10, 10, 50, 0};
    peer_ns += time_ns([&] {
      for (HostHit& h : peer_hits) {
        const float s = float(h.age) / float(h.life);
        h.scale = 0.5f + s * 2.0f;
        h.alpha = h.age < h.life - 5 ? 1.0f : float(h.life - h.age) / 5.0f;
        const float d[3] = {0, 1000, 100};
        const float n = 250.0f / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const auto before = std::int16_t(h.phase);
        h.phase += 13107;
        const auto after = std::int16_t(h.phase);
        for (int i = 0; i < 3; ++i) h.position[i] = d[i] * n;
        h.position[2] -= h.bounce * std::sin(float(after) * 3.14159265f / 32768.0f);
        if ((before < 0) != (after < 0)) h.bounce *= 0.7f;
        if (h.bounce < 0.5f) h.bounce = 0;
      }
      bench::place_host_glyphs(peer_glyphs, crowd.viewport);
    });
    benchmark::DoNotOptimize(peer_hits.data());
    benchmark::DoNotOptimize(peer_glyphs.data());
    draws = w.element_draws.size();
    ++frames;
    state.SetIterationTime((ns + peer_ns) * 1e-9 / double(frames));
  }
  state.counters["hits"] = double(live.size());
  state.counters["hit_draws"] = double(draws);
  state.counters["glyphs"] = double(glyphs);
  state.counters["frame_us"] = ns / double(frames) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(frames) * 1e-3;
  state.counters["factor"] = ns / peer_ns;
}
BENCHMARK(BM_HitAndFlyFrame)->UseManualTime();

}  // namespace

// A heavy spell frame: a hundred live bolt slots, a level-4 fall with 40 pieces in the
// air and a level-3 tornado placing its flashes; the element step, the thunder pass and
// the task step together must stay under 0.5 ms of one core, drawing excluded, and the
// thunder pass alone over the hundred bolts under 0.1 ms. The peer, measured in the same
// run, redraws the same bolt segments in host floats.
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "task_fixture.h"
#include "tovel/effect/fall.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/thunder.h"
#include "tovel/effect/tornado.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::time_ns;
using tovel::test::bits;
using tovel::test::point;

constexpr std::size_t kSpellBolts = 100, kFallPieces = 40;

// The battle's generator over the whole 32 bits, as in play.
class SpellHost : public test::TaskHost {
 public:
  std::uint32_t battle_random() override { return next(); }
  void battle_randoms(std::span<std::uint32_t> out) override {
    std::uint32_t state = state_;
    for (std::uint32_t& r : out) r = state = step(state);
    state_ = state;
  }

 private:
  static std::uint32_t step(std::uint32_t state) { return state * 1103515245u + 12345u; }
  std::uint32_t next() { return state_ = step(state_); }
  std::uint32_t state_ = 7;
};

void arm_bolts(effect::Effects& world, effect::EffectCx& cx) {
  for (std::size_t i = 0; i < kSpellBolts; ++i) {
    const auto nodes = std::int32_t(cx.host.battle_random() & 7u) + 1;
    effect::arm_thunder_slot(world.tasks.fall_slots[i],
                             effect::Bolt::make(cx, point(float(i) * 40, 500, 0), 1 << 30, bits(250), nodes));
  }
}

void add_spells(effect::Effects& world, effect::EffectCx& cx) {
  auto& t = world.tasks.tables;
  t.elements.assign(300, 0);
  t.elements[276] = 0x80;
  t.elements[199] = 0x04;
  t.tornado_starts[0] = {5, 15, 25, 0};
  t.tornado_starts[2] = {5, 15, 25, 0};
  for (std::size_t i = 0; i < kFallPieces; ++i)
    effect::fall::start_piece(world.elements, cx, point(float(i) * 10, 0, 20000), 2, 0x80);
  effect::SpellCast tornado;
  tornado.id = 9, tornado.spell = 199, tornado.level = 3, tornado.caster_flag = 1, tornado.caster = 1;
  tornado.target_flag = 1, tornado.target = 2, tornado.aim = point(0, 800, 0), tornado.element = 0x04;
  world.tasks.spells.push_back(tornado);
  effect::tornado::add_task(cx, world.tasks.spells.size() - 1, 3);
}

// The peer: each active bolt's segments worked out and kept in host floats.
struct HostBoltSegment {
  float m[4][4];
};
void host_bolts(const effect::Effects& world, std::uint32_t& state, std::vector<HostBoltSegment>& out) {
  out.clear();
  const auto next = [&] { return float(std::int32_t(state = state * 1103515245u + 12345u)) * 0x1p-31f; };
  for (std::size_t i = 0; i < kSpellBolts; ++i) {
    const auto& bolt = world.tasks.fall_slots[i].bolt;
    if (!bolt) continue;
    for (std::int32_t k = 0; k < bolt->node_count; ++k) {
      const auto& node = bolt->nodes[std::size_t(k)];
      const float width = std::fabs(next() * 10.0f) + 1.0f;
      float p[3] = {test::real(node.position.x), test::real(node.position.y), test::real(node.position.z)};
      for (std::int32_t s = 0; s < node.segments; ++s) {
        const float a = next() * 3.1415927f, t = std::fabs(next() * 3.1415927f);
        const float ca = std::cos(a), sa = std::sin(a), ct = std::cos(t), st = std::sin(t);
        HostBoltSegment seg{{{width * ca, width * sa, 0, 0},
                         {-0.2222f * ct * sa, 0.2222f * ct * ca, 0.2222f * st, 0},
                         {width * st * sa, -width * st * ca, width * ct, 0},
                         {p[0], p[1], p[2], 1}}};
        out.push_back(seg);
        p[0] += -200.0f * ct * sa, p[1] += 200.0f * ct * ca, p[2] += 200.0f * st;
      }
    }
  }
}

void BM_HeavySpellFrame(benchmark::State& state) {
  effect::Effects world = test::particle_world();
  SpellHost host;
  host.set_view(test::forward_view());
  {
    effect::EffectCx cx = world.context(host);
    arm_bolts(world, cx);
    add_spells(world, cx);
  }
  std::vector<HostBoltSegment> peer;
  std::uint32_t peer_state = 7;
  double frame_ns = 0, peer_ns = 0, frames = 0;
  for (auto _ : state) {
    frame_ns += time_ns([&] {
      world.update(host);
      benchmark::DoNotOptimize(world.element_draws.data());
    });
    peer_ns += time_ns([&] {
      host_bolts(world, peer_state, peer);
      benchmark::DoNotOptimize(peer.data());
    });
    frames += 1;
    state.SetIterationTime((frame_ns + peer_ns) * 1e-9 / frames);
    // A fresh fall and tornado once the last ones are over, so every frame stays heavy.
    if (world.tasks.slots[0].kind == effect::task_kind::kFree || int(frames) % 200 == 0) {
      world = test::particle_world();
      effect::EffectCx cx = world.context(host);
      arm_bolts(world, cx);
      add_spells(world, cx);
    }
  }
  state.counters["frame_us"] = frame_ns / frames * 1e-3;
  state.counters["host_float_us"] = peer_ns / frames * 1e-3;
  state.counters["factor"] = frame_ns / peer_ns;
}
BENCHMARK(BM_HeavySpellFrame)->UseManualTime();

void BM_ThunderSlots(benchmark::State& state) {
  effect::Effects world = test::particle_world();
  SpellHost host;
  effect::EffectCx cx = world.context(host);
  arm_bolts(world, cx);
  std::vector<HostBoltSegment> peer;
  std::uint32_t peer_state = 7;
  double pass_ns = 0, peer_ns = 0, frames = 0;
  for (auto _ : state) {
    world.element_draws.clear();
    pass_ns += time_ns([&] { effect::thunder_update_slots(cx); });
    peer_ns += time_ns([&] {
      host_bolts(world, peer_state, peer);
      benchmark::DoNotOptimize(peer.data());
    });
    frames += 1;
    state.SetIterationTime((pass_ns + peer_ns) * 1e-9 / frames);
  }
  state.counters["pass_us"] = pass_ns / frames * 1e-3;
  state.counters["host_float_us"] = peer_ns / frames * 1e-3;
  state.counters["factor"] = pass_ns / peer_ns;
  state.counters["segments"] = double(peer.size());
}
BENCHMARK(BM_ThunderSlots)->UseManualTime();

}  // namespace

// Also the task pass over 1024 fading particle models (under 0.1 ms) and 500 debris
// pieces' kind and late steps (under 0.3 ms), each beside its host-float peer.
//
// Element draws as a world keeps them: 300 live draws of mixed shapes (bolts, shrinking
// sprites, spinning and particle clumps, flying pieces, posed loops) stepped and drawn
// once a frame, the bolts' turns worked out together, must stay under 0.3 ms of one core, and a store into a task table with
// one free slot at its end (a scan of 1023 slots) under 10 µs. Measured in the same run,
// the peers: the same placements in host floats, and the same scan over a bare array.
//
// The draws run on two streams of battle randoms: counting up from 0 as the test host
// gives them, which leaves every bolt a nearly straight drop whose pitch lies within a
// few last places of a right angle, and scattered over their whole range as the battle's
// generator gives them, which bends the bolts as they bend in play.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "task_fixture.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/draw_steps.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/tasks.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::time_ns;
using tovel::test::bits;
using tovel::test::point;

constexpr std::size_t kDraws = 300;

// Draw i of the mix: every sixth a bolt, a shrinking sprite, a spinning clump, a particle
// clump, a posed loop and a model with its clip; `only` keeps one of them.
effect::ElementDraw mixed(effect::EffectCx& cx, std::size_t i, std::int64_t only) {
  switch (only >= 0 ? std::size_t(only) : i % 6) {
    case 0: {
      effect::ElementDraw d = effect::particle_model_x012(cx);
      d.bolt_start = point(float(i), 0, 1900);
      d.bolt_end = point(float(i), 0, 0);
      return d;
    }
    case 1: return effect::sprite_x006(cx);
    case 2: return effect::spin_model_x604(cx);
    case 3: return effect::particle_model(cx, i % 9);
    case 4: return effect::posed_x300(cx);
    default: return effect::posed_x300_model(cx);
  }
}

// The battle's generator stands in for the scripted randoms: a step of a linear
// congruential generator over the whole 32 bits.
class ScatteredHost : public test::TaskHost {
 public:
  std::uint32_t battle_random() override {
    ++battle_draws;
    return next();
  }
  // The state is held apart from `out` while the batch is drawn, so that no store to it
  // has to be read back.
  void battle_randoms(std::span<std::uint32_t> out) override {
    battle_draws += out.size();
    std::uint32_t state = state_;
    for (std::uint32_t& r : out) r = state = step(state);
    state_ = state;
  }

 private:
  static std::uint32_t step(std::uint32_t state) { return state * 1103515245u + 12345u; }
  std::uint32_t next() { return state_ = step(state_); }
  std::uint32_t state_ = 12345;
};

struct HostDraw {
  std::array<float, 16> matrix;
  float alpha;
};

void host_step(std::vector<std::array<float, 8>>& items, std::vector<HostDraw>& draws) {
  draws.clear();
  for (auto& it : items) {
    const float c = std::cos(it[3]), s = std::sin(it[3]);
    draws.push_back({{it[4] * c, it[4] * s, 0, 0, -it[4] * s, it[4] * c, 0, 0, 0, 0, it[4], 0, it[0], it[1], it[2], 1},
                     it[5]});
    it[3] += 0.20944f;
    if (it[3] > 3.1415927f) it[3] -= 6.2831855f;
  }
}

void BM_ElementDrawStep(benchmark::State& state) {
  effect::Effects world = test::particle_world();
  test::TaskHost counting;
  ScatteredHost scattered;
  world.tasks.tables.names.resize(53);
  for (int k = 0; k < 9; ++k) world.tasks.tables.names[std::size_t(40 + k)] = "CMP_rock" + std::to_string(k);
  effect::EffectCx cx = world.context(state.range(1) ? static_cast<test::TaskHost&>(scattered) : counting);
  std::vector<effect::ElementDraw> draws;
  std::vector<std::array<float, 8>> peers;
  for (std::size_t i = 0; i < kDraws; ++i) {
    draws.push_back(mixed(cx, i, state.range(0)));
    draws.back().position = point(float(i), 100, 0);
    peers.push_back({float(i), 100, 0, 0.1f, 1, 1, 0, 0});
  }
  std::vector<HostDraw> host_draws;
  host_draws.reserve(kDraws);
  double step_ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    step_ns += time_ns([&] {
      world.element_draws.clear();
      effect::DrawSteps steps(cx);
      for (effect::ElementDraw& d : draws) {
        // A draw that ended starts over, so the mix stays the same.
        if (d.done()) d = mixed(cx, std::size_t(&d - draws.data()), state.range(0));
        steps.step(d);
      }
      steps.finish();
    });
    peer_ns += time_ns([&] { host_step(peers, host_draws); });
    benchmark::DoNotOptimize(host_draws.data());
    ++frames;
    state.SetIterationTime((step_ns + peer_ns) * 1e-9 / double(frames));
  }
  state.counters["step_us"] = step_ns / double(frames) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(frames) * 1e-3;
  state.counters["factor"] = step_ns / peer_ns;
  state.counters["items"] = double(world.element_draws.size());
}
// First -1 the mix, 0 to 5 one shape alone; then 0 counting randoms, 1 scattered ones.
BENCHMARK(BM_ElementDrawStep)->UseManualTime()->ArgsProduct({{-1, 0, 1, 2, 3, 4, 5}, {0, 1}});

void BM_StoreIntoNearlyFullTable(benchmark::State& state) {
  effect::Tasks tasks;
  for (std::size_t i = 0; i + 1 < effect::Tasks::kSlots; ++i)
    tasks.insert(effect::task_kind::kElementDraw, std::make_unique<effect::ElementDraw>());
  std::array<std::int64_t, 1024> kinds{};
  kinds.fill(6);
  kinds.back() = -1;
  double store_ns = 0, peer_ns = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    auto task = std::make_unique<effect::ElementDraw>();
    effect::StartResult r;
    store_ns += time_ns([&] { r = tasks.insert(effect::task_kind::kElementDraw, std::move(task)); });
    benchmark::DoNotOptimize(r);
    effect::drop(tasks.slots[r.slot]);
    std::size_t found = 0;
    peer_ns += time_ns([&] {
      for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == -1) {
          found = i;
          break;
        }
    });
    benchmark::DoNotOptimize(found);
    ++rounds;
    state.SetIterationTime((store_ns + peer_ns) * 1e-9 / double(rounds));
  }
  state.counters["store_us"] = store_ns / double(rounds) * 1e-3;
  state.counters["bare_scan_us"] = peer_ns / double(rounds) * 1e-3;
  state.counters["factor"] = store_ns / peer_ns;
}
BENCHMARK(BM_StoreIntoNearlyFullTable)->UseManualTime();

// The task pass over a full table of fading particle models, each drawn every frame,
// against 0.1 ms; a model that faded out starts over outside the timed pass. The peer
// grows, fades and places the same models in host floats.
void BM_TaskPassOverParticleModels(benchmark::State& state) {
  effect::Effects world = test::particle_world();
  test::TaskHost host;
  effect::EffectCx cx = world.context(host);
  for (std::size_t i = 0; i < effect::Tasks::kSlots; ++i)
    world.tasks.add(cx, point(float(i), 0, 10), point(0.1f, 0.2f, 0.3f), 33);
  struct HostModel {
    float scale = 1, alpha = 1, drawn = 1;
    std::array<float, 3> at{}, turn{0.1f, 0.2f, 0.3f};
  };
  std::vector<HostModel> peers(effect::Tasks::kSlots);
  std::vector<HostDraw> host_draws;
  host_draws.reserve(peers.size());
  double pass_ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    world.element_draws.clear();
    pass_ns += time_ns([&] { world.tasks.step(world.elements, cx); });
    peer_ns += time_ns([&] {
      host_draws.clear();
      for (HostModel& m : peers) {
        m.scale += 0.5f;
        m.drawn = m.alpha;
        m.alpha -= 0.05f;
        const float cx_ = std::cos(m.turn[0]), sx = std::sin(m.turn[0]), cz = std::cos(m.turn[2]),
                    sz = std::sin(m.turn[2]);
        host_draws.push_back({{m.scale * cz, m.scale * sz, 0, 0, -m.scale * sz * cx_, m.scale * cz * cx_,
                               m.scale * sx, 0, 0, -m.scale * sx, m.scale * cx_, 0, m.at[0], m.at[1], m.at[2], 1},
                              m.drawn});
        if (m.alpha < 0) m = HostModel{};
      }
    });
    benchmark::DoNotOptimize(host_draws.data());
    for (effect::TaskSlot& slot : world.tasks.slots) {
      auto* model = std::get_if<std::unique_ptr<effect::ParticleModel>>(&slot.task);
      if (model == nullptr || (*model)->header.finished == 0) continue;
      (*model)->header.finished = 0;
      (*model)->alpha = ps2f::kOne;
      (*model)->scale = point(1, 1, 1);
    }
    ++frames;
    state.SetIterationTime((pass_ns + peer_ns) * 1e-9 / double(frames));
  }
  state.counters["pass_us"] = pass_ns / double(frames) * 1e-3;
  state.counters["ns_per_task"] = pass_ns / double(frames) / double(effect::Tasks::kSlots);
  state.counters["host_float_us"] = peer_ns / double(frames) * 1e-3;
  state.counters["factor"] = pass_ns / peer_ns;
  state.counters["items"] = double(world.element_draws.size());
}
BENCHMARK(BM_TaskPassOverParticleModels)->UseManualTime();

// 500 debris pieces' kind and late steps against 0.3 ms; a piece that fell through the
// floor is thrown again outside the timed steps. The peer flies, spins and bounces the
// same pieces in host floats.
void BM_DebrisSteps(benchmark::State& state) {
  constexpr std::size_t kPieces = 500;
  constexpr std::uint32_t kKeep = 0x3F4CCCCDu, kBack = 0xBF000000u;
  effect::Effects world = test::particle_world();
  test::TaskHost host;
  effect::EffectCx cx = world.context(host);
  effect::Elements& pool = world.elements;
  const ps2f::Vec4 at = point(0, 0, 100), up{0xBFC90FDBu, 0, 0, ps2f::kOne};
  effect::debris::start(pool, cx, at, up, bits(45.0f), std::int32_t(kPieces), 0);
  struct HostPiece {
    std::array<float, 3> at{0, 0, 100}, v{3, 4, 40}, turn{};
    std::array<std::uint16_t, 2> spin{0x3000, 0x5000};
  };
  std::vector<HostPiece> peers(kPieces);
  double step_ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    step_ns += time_ns([&] {
      for (std::size_t i = 0; i < kPieces; ++i) {
        effect::debris::step(pool, cx, i);
        effect::debris::late_step(pool, cx, i, kKeep, kBack);
      }
    });
    peer_ns += time_ns([&] {
      for (HostPiece& p : peers) {
        for (int k : {0, 2}) p.turn[std::size_t(k)] += float(p.spin[std::size_t(k / 2)]) * 9.58738e-5f;
        for (std::size_t k = 0; k < 3; ++k) p.at[k] += p.v[k];
        p.v[2] -= 2.0f;
        if (p.at[2] < 0 && p.v[2] < -3.0f) {
          p.at[2] = 0;
          p.v = {p.v[0] * 0.8f, p.v[1] * 0.8f, p.v[2] * -0.5f};
          for (auto& s : p.spin) s = std::uint16_t(float(s) * 0.8f);
        }
        if (std::fabs(p.v[2]) < 8.0f) p = HostPiece{};
      }
    });
    benchmark::DoNotOptimize(peers.data());
    for (std::size_t i = 0; i < kPieces; ++i) {
      effect::Element& e = pool.slots[i];
      if ((e.work[1] & 2) == 0) continue;
      e.position = at;
      e.motion = point(3, 4, 40);
      e.work[1] = 0;
      e.age = e.elapsed = 0;
    }
    ++frames;
    state.SetIterationTime((step_ns + peer_ns) * 1e-9 / double(frames));
  }
  state.counters["steps_us"] = step_ns / double(frames) * 1e-3;
  state.counters["ns_per_element"] = step_ns / double(frames) / double(kPieces);
  state.counters["host_float_us"] = peer_ns / double(frames) * 1e-3;
  state.counters["factor"] = step_ns / peer_ns;
}
BENCHMARK(BM_DebrisSteps)->UseManualTime();

}  // namespace

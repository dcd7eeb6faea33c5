// One frame of a field fight's 24 foes of mixed races through enemy motion: the scripted
// AI chasing the player, the made-up world, the whole foe step of each. The target is
// 0.3 ms of one core a frame; the peer is the parameter refresh of the same 24 slots in
// the same run ("ratio" is our time over the peer's), with the allocations of a frame.
#include <benchmark/benchmark.h>

#include <bit>

#include "alloc_count.h"
#include "foe_kit.h"
#include "wall_timer.h"
#include "tovel/battle/enemy_motion/step.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

constexpr std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

void BM_EnemyMotionTwentyFourFoes(benchmark::State& state) {
  testkit::FoeFight fight;
  fight.world.record = false;
  fight.ai.record = false;
  // Every fourth frame a wall nudges the foe.
  fight.world.always = {0, {}};
  std::vector<Slot> foes;
  for (int i = 0; i < 24; ++i) {
    foes.push_back(fight.add_foe((i * 13) % 303, 300.0f * static_cast<float>(i % 6) - 750.0f,
                                 400.0f * static_cast<float>(i / 6) + 300.0f));
    fight.states[foes.back()].trail = FoeTrail{"aWpInfo", {}, 2};
    fight.states[foes.back()].element_fx = 1;
  }
  fight.world.clip_events["clip07_a"] = {{5, {{1, 3}}}, {35, {{2, 4}}}};
  fight.ai.script = [](FoeMotionCx& cx, Slot slot) {
    EnemyState& s = (*cx.states)[slot];
    const Chara& me = cx.scene->at(slot);
    s.has_target = 1;
    s.aim_heading = heading(me.pos, cx.scene->at(0).pos);
    s.gap = distance_2d(cx.tables->volume, me.pos, cx.scene->at(0).pos);
    s.approach = f(0.5f);
    s.timer = s.state == 3 ? static_cast<std::uint16_t>(s.timer + 1) : 0;
    s.state = 3;
  };
  std::uint32_t frame = 0;
  auto run = [&] {
    fight.world.always.contacts = frame % 4 == 0 ? 1 : 0;
    fight.world.always.push = {f(-2.0f), f(1.0f), 0, 0};
    fight.frame.frame = frame++;
    for (Slot s : foes) enemy_motion::step(fight.cx, s);
    fight.sent.clear();
  };
  for (int i = 0; i < 8; ++i) run();
  Notes notes;
  double ours = 0, peer = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    ours += time_ns(run);
    allocations += tovel::bench::allocations() - before;
    peer += time_ns([&] {
      for (Slot s : foes) refresh_params(fight.tables, fight.scene.at(s), s, false, fight.frame, notes);
      notes.clear();
    });
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double r = static_cast<double>(rounds);
  state.counters["frame_us"] = ours * 1e-3 / r;
  state.counters["refresh24_us"] = peer * 1e-3 / r;
  state.counters["ratio"] = ours / peer;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / r;
}
BENCHMARK(BM_EnemyMotionTwentyFourFoes)->UseManualTime();

}  // namespace
}  // namespace tovel::battle

// The effect host's own work in a busy frame: 200 notices of mixed kinds dispatched, the
// effects' requests moved behind the pending ones and the four takes, and 10,000 answers
// of the 31 slots in turn. Timed beside one `Effects::update` of the same world in the same
// run; the ratio is printed, and so is the host's work against its 100 us budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "effect_fixture.h"
#include "hit_scene.h"
#include "mark_files.h"
#include "tovel/battle/chara.h"
#include "tovel/game/fx.h"

namespace tovel {
namespace {

using Clock = std::chrono::steady_clock;

double fx_bench_us(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// Slot and kind step at different periods, 4 and 5, so every slot meets every kind: each of the 20
// pairs comes up ten times in the 200, and each kind 40 times. Notice 7, for one, is slot 3 with
// tag 8.
std::vector<world::CombatEvent> busy_notices() {
  std::vector<world::CombatEvent> out;
  for (std::uint32_t i = 0; i < 200; ++i) {
    world::CombatEvent e{.slot = i % 4};
    switch (i % 5) {
      case 0: e.tag = 1, e.value = 3, e.note = battle::BattleNote{battle::note::DamageActuate{0, 5}}; break;
      case 1: e.tag = 6, e.note = battle::BattleNote{battle::note::PanelBure{1, 2}}; break;
      case 2: e.tag = 8; break;
      case 3: e.tag = 2, e.value = 49; break;
      default: e.tag = 19, e.value = 3; break;
    }
    out.push_back(std::move(e));
  }
  return out;
}

// One round makes 31 calls, counting the closing request, so 323 rounds make 10,013. The sum means
// nothing in itself; it gives the answers a use so that the calls stay in the timed code. A call
// added or dropped here changes the count that the budget is held against.
std::uint64_t ask_every_answer(effect::EffectHost& host) {
  std::uint64_t sum = 0;
  const ps2f::Vec4 p{1, 2, 3, 4};
  ps2f::Vec4 out;
  // Ten thousand answers: the 31 slots in turn, 323 times.
  for (std::uint32_t i = 0; i < 323; ++i) {
    // The ids run from 0 to 7, while the scene below is given four charas, so ids without a chara
    // are asked for too.
    const std::uint32_t id = i & 7u;
    sum += host.random() + host.subject_position().x + host.bounds().x + host.view().eye.x;
    sum += host.chara_position(id).y + host.object_position(id).y + host.chara_height(id) + host.chara_width(id);
    sum += host.chara_flag(id) + host.chara_flags(id) + std::uint32_t(host.party_index(id)) + host.fly_panel_line(id);
    sum += host.fly_panel_ready(id) + host.fly_panel_active(id) + host.chara_size_class(id);
    sum += std::uint32_t(host.chara_param(id, 0)) + host.chara_state(id) + host.battle_random();
    sum += host.chara_point(id, 64).x + host.chara_value(id, 228) + host.wrapped_origin(id).x;
    sum += host.paired_chara(id).value_or(0) + host.ground_query(p) + host.chara_value_of(0, 1, id);
    sum += host.time_pair()[0] + host.host_value() + host.ground_below(p) + host.ground_query_mask(p, 1);
    sum += host.ground_hit(p, out, 0) + host.camera_angles(p).x;
    host.request(effect::HostRequest{});
  }
  return sum;
}

void BM_EffectHostWorkAgainstAnEffectsUpdate(benchmark::State& state) {
  const test::EffectGroup g = test::effect_group();
  const ArchiveRef files = test::effect_archive({{"xeffect.qrs", test::xeffect_qrs()},
                                                 {"xasc00.qrs", test::white_xasc00_qrs()},
                                                 {"xmagcir.qrs", test::xmagcir_qrs()}});
  auto made = fx::GameFx::make(g.tables(), files, 0);
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  // A reference into what `made` owns, so `made` has to stay in place until the last use of the
  // host.
  fx::GameFx& host = **made;
  battle::Scene scene;
  for (int i = 0; i < 4; ++i) scene.push(battle::Chara::new_inline({}, {}), i < 2 ? 0 : 1);
  std::map<battle::Slot, world::MemberRecord> members;
  std::vector<battle::EnemyState> foes(4);
  effect::Lcg31 random;
  Lcg64 battle_random{3};
  // The context holds plain pointers to the locals above, which therefore have to outlive it. Both
  // answer hosts in the loop are built on this one context, so they share its scene and its random
  // generators.
  fx::FxCallCx cx;
  cx.scene = &scene;
  cx.members = &members;
  cx.foes = &foes;
  cx.acting = 0;
  cx.random = &random;
  cx.battle_random = &battle_random;
  const std::vector<world::CombatEvent> notices = busy_notices();

  double host_total = 0, update_total = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    // The effects raise a frame's worth of requests of every kind the area takes.
    for (std::uint32_t i = 0; i < 40; ++i) {
      effect::HostRequest r;
      // The first word cycles through 0 to 12: 40 requests are three full cycles and one more 0.
      // They are pushed before the clock is read, so raising them is not charged to the host.
      r.words[0] = i % 13;
      host.effects().requests.push_back(r);
    }
    const auto t0 = Clock::now();
    // The dispatch comes before the takes, so that what it moves behind the pending requests is
    // there for them to hand out in the same round.
    host.dispatch(cx, notices);
    benchmark::DoNotOptimize(host.take_sounds());
    benchmark::DoNotOptimize(host.take_fades());
    benchmark::DoNotOptimize(host.take_hooks());
    benchmark::DoNotOptimize(host.take_pulses());
    fx::GameEffectHost answers(cx);
    benchmark::DoNotOptimize(ask_every_answer(answers));
    const auto t1 = Clock::now();
    // A second host, built after the reading that closes the host's share, so its construction
    // counts towards the update.
    fx::GameEffectHost step(cx);
    host.effects().update(step);
    const auto t2 = Clock::now();
    // Drops what the update left behind, so each round starts from the same 40 requests and the
    // list does not grow with the iteration count.
    host.effects().requests.clear();
    host_total += fx_bench_us(t0, t1), update_total += fx_bench_us(t1, t2);
    ++n;
  }
  // These averages come from the clock readings inside the loop. The library's own time column
  // also covers the pushes and the clearing, so the counters are the figures to compare.
  const double host_us = host_total / n, update_us = update_total / n;
  state.counters["host_us"] = host_us;
  state.counters["update_us"] = update_us;
  std::printf("effect host %.1f us a frame (budget 100 us, %.3f of it); an effects update %.1f us, ratio %.3f\n",
              host_us, host_us / 100.0, update_us, update_us > 0 ? host_us / update_us : 0.0);
}
BENCHMARK(BM_EffectHostWorkAgainstAnEffectsUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel

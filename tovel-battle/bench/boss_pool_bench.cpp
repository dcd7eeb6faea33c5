// The boss object pool, stepped several times a frame per body: an idle pass over an
// empty pool of 1024 entries (target 5 us) and a pass aging 1024 live stateless objects
// (target 20 us). The peer is a bare loop counting down 1024 ages in a plain array;
// "ratio" is our time over the peer's. Neither pass may allocate once the pool is made.
// Brannoch's full attack (a storm of 16 bolts and a field of 128 sparks) stepped by the
// pool's kind-6 pass through the battle host, a frame at a time over the attack's whole
// life (target 40 us a frame; its heaviest frame 100 us), beside the same steps on native
// floats.
// One frame of Zenthra's fourth fight's lists with every system a stub that only counts
// its call (target 5 us), beside the same calls made straight through a table of function
// pointers: the dispatch alone, the lists' own steps included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "alloc_count.h"
#include "boss_kit.h"
#include "wall_timer.h"
#include "tovel/battle/boss/brannoch/eff.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/zenthra/hell.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

// 1024 ages counted down, each stopping at zero: the least a lifetime pass can do.
void count_down(std::array<std::int32_t, ObjectPool::kEntries>& ages) {
  for (std::int32_t& a : ages) a = a > 0 ? a - 1 : 0;
}

void run_pool(benchmark::State& state, bool live) {
  testkit::BossFight f;
  ObjectPool pool;
  PoolBlueprint blueprint = PoolBlueprint::of_type(11);  // never ages out: the pass keeps every object
  for (std::size_t i = 0; i < ObjectPool::kEntries; ++i) pool.spawn_at(f.ctx, blueprint, {}, {});
  if (!live) {
    for (std::size_t i = 0; i < pool.size(); ++i) pool.at(i).alive = 0;
    pool.sweep();
  }
  f.ctx.commands.clear();
  std::array<std::int32_t, ObjectPool::kEntries> ages{};
  ages.fill(1 << 30);
  double ours = 0, theirs = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    ours += time_ns([&] { pool.step_kind5(f.ctx, false); });
    allocations += tovel::bench::allocations() - before;
    theirs += time_ns([&] { count_down(ages); });
    benchmark::DoNotOptimize(ages.data());
    benchmark::ClobberMemory();
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double n = static_cast<double>(rounds);
  state.counters["pass_us"] = ours * 1e-3 / n;
  state.counters["peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["allocs_per_pass"] = static_cast<double>(allocations) / n;
}

void BM_IdlePassOverAnEmptyPool(benchmark::State& state) { run_pool(state, false); }
BENCHMARK(BM_IdlePassOverAnEmptyPool)->UseManualTime();

void BM_AgingAPoolOf1024StatelessObjects(benchmark::State& state) { run_pool(state, true); }
BENCHMARK(BM_AgingAPoolOf1024StatelessObjects)->UseManualTime();

// The attack's two steps on native floats: the same draws, branches and sums, with host
// sines in place of the console's.
struct NativeAttack {
  struct Bolt {
    float gx = 0, gy = 0, bright = 1.0f;
    int growth = 0, phase = 0, dark = 0, delay = 0, state = 0;
    bool alive = true;
    std::array<float, 24> points{};
    std::array<std::uint32_t, 9> flicker{};
  };
  struct Spark {
    float x = 0, y = 0, z = -1000.0f, alpha = 1.0f;
    int delay = 0, state = 0;
  };
  Mt19937 rand;
  std::vector<Bolt> bolts;
  std::vector<Spark> sparks;
  int rumble = 0, frames = 0;
  std::uint32_t sink = 0;

  float draw(float s) { return static_cast<float>(static_cast<std::int32_t>(rand.next_u32()) * 0x1p-31 * s); }
  void make() {
    bolts.assign(16, {});
    for (std::size_t i = 0; i < bolts.size(); ++i) {
      const float a = draw(3.14159265f);
      bolts[i].gx = 200.0f * std::cos(a);
      bolts[i].gy = 200.0f * std::sin(a);
      for (int k = 0; k < 10; ++k) rand.next_u32();
      bolts[i].delay = 15 + 5 * static_cast<int>(i / 3);
    }
    sparks.assign(128, {});
    for (std::size_t i = 0; i < sparks.size(); ++i) {
      const float r = draw(400.0f), a = draw(3.14159265f);
      sparks[i].x = r * std::sin(a);
      sparks[i].y = -r * std::cos(a);
      draw(0.5f);
      draw(3.14159265f);
      sparks[i].delay = 15 + static_cast<int>(5 * i / 4);
    }
    rumble = frames = 0;
  }
  bool step() {
    bool pending = false;
    for (Bolt& b : bolts) {
      if (b.state == 0) {
        pending = true;
        if (b.delay-- == 0) b.state = 1;
      } else if (b.state == 1) {
        pending = true;
        if (!b.alive) {
          b.state = 255;
          continue;
        }
        for (int j = 0; j < 8; ++j) {
          const float x = draw(100.0f), z = -100.0f * static_cast<float>(j) - 100.0f, a = draw(3.14159265f);
          b.points[3 * j] = b.gx + x * std::cos(a);
          b.points[3 * j + 1] = b.gy + x * std::sin(a);
          b.points[3 * j + 2] = 1000.0f + z;
        }
        for (int k = 0; k < b.growth; ++k) b.flicker[static_cast<std::size_t>(k)] = rand.next_u32();
        if (b.growth == 8) b.phase = 1;
        b.growth = std::min(b.growth + 1, 9);
        if (b.phase == 1) {
          for (int k = 0; k < 16; ++k) sink += rand.next_u32();
          b.phase = 2;
        } else if (b.phase >= 2) {
          b.bright -= 1.0f / 15.0f;
          if (b.bright < 0) {
            b.bright = 0;
            if (b.dark++ == 30) b.alive = false;
          }
          b.phase = 3;
        }
      }
    }
    bool storm = bolts[0].state != 255;
    if (!storm) storm = pending || ++rumble < 85;
    bool field = false;
    for (Spark& s : sparks) {
      if (s.state == 0) {
        if (s.delay-- == 0) s.state = 1;
      } else if (s.state == 1) {
        s.z += 100.0f / 3.0f;
        if (s.z > -100.0f) {
          s.z = -100.0f;
          s.state = 2;
          draw(3.14159265f);
        }
      } else if (s.state == 2) {
        s.alpha -= 1.0f / 15.0f;
        if (s.alpha < 0) s.state = 3;
      }
      field = field || s.state != 3;
    }
    ++frames;
    return storm || field;
  }
};

// Both pieces in the pool as Brannoch's fight keeps them (object types 14 and 15).
void spawn_attack(testkit::BossFight& f, ObjectPool& pool) {
  BattleCtxHost host(f.ctx);
  auto storm = std::make_unique<EffectRecordState>();
  storm->sub_kind = 1;
  storm->record = PoolBox(std::make_unique<brannoch::eff::BoltStorm>(
      brannoch::eff::make_rings(host, testkit::pt(0, 0), testkit::f32(200.0f), 16)));
  auto sparks = std::make_unique<EffectRecordState>();
  sparks->sub_kind = 2;
  sparks->record =
      PoolBox(std::make_unique<brannoch::eff::SparkField>(brannoch::eff::make_sparks(host, testkit::pt(0, 0), 128)));
  pool.spawn(f.ctx, 6, PoolBlueprint::of_type(14), std::move(storm), testkit::pt(0, 0), {});
  pool.spawn(f.ctx, 6, PoolBlueprint::of_type(15), std::move(sparks), testkit::pt(0, 0), {});
}

void BM_BrannochFullAttack(benchmark::State& state) {
  testkit::BossFight f;
  Mt19937 source;
  f.ctx.rand = &source;
  ObjectPool pool;
  NativeAttack peer;
  const EffectRecordSteps steps = brannoch::eff::record_steps();
  double ours = 0, theirs = 0;
  std::vector<double> best;
  std::size_t frame_of_attack = 0;
  std::int64_t frames = 0;
  bool ours_on = false, peer_on = false;
  for (auto _ : state) {
    if (!ours_on) {
      spawn_attack(f, pool);
      ours_on = true;
      frame_of_attack = 0;
    }
    if (!peer_on) {
      peer.make();
      peer_on = true;
    }
    f.ctx.commands.clear();
    const double frame_ns = time_ns([&] { pool.step_kind6(f.ctx, false, steps, nullptr); });
    ours += frame_ns;
    // Each frame of the attack keeps its quickest time over the attacks run, so that the
    // heaviest frame is the attack's own and not the machine's hiccup.
    if (frame_of_attack >= best.size()) best.push_back(frame_ns);
    best[frame_of_attack] = std::min(best[frame_of_attack], frame_ns);
    ++frame_of_attack;
    theirs += time_ns([&] { peer_on = peer.step(); });
    benchmark::DoNotOptimize(peer.sink);
    // The attack is over once neither piece is left (the scorch it left is stateless).
    ours_on = false;
    for (std::size_t i = 0; i < pool.size(); ++i) ours_on = ours_on || pool.at(i).kind == 6;
    if (!ours_on) pool.sweep();
    ++frames;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(frames));
  }
  const double n = static_cast<double>(frames);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  // The attack's heaviest frame, the storm's strikes or the sparks' bursts with the pass.
  state.counters["heaviest_us"] = (best.empty() ? 0.0 : *std::max_element(best.begin(), best.end())) * 1e-3;
}
BENCHMARK(BM_BrannochFullAttack)->UseManualTime();

// Zenthra's hell on its rings' journey with all five rings out, the most its state holds:
// one step under a fight's host, every frame from the same kept state. The peer is the
// same run's idle pass over an empty pool.
void BM_ZenthraHellWithFiveRings(benchmark::State& state) {
  testkit::BossFight f;
  Mt19937 source;
  f.ctx.rand = &source;
  const BossAnimLookup lookup = [](std::string_view) { return AnimInfo{40, 0}; };
  const ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  zenthra::hell::Hell hell = zenthra::hell::make(source, origin, origin, 1, 0, 2, lookup);
  hell.ring_count = static_cast<std::int32_t>(zenthra::hell::kRings);
  PartEffectHost host(f.body.part, f.ctx, 0x65808080, 0x3F8147AE);
  // Past the opening, the rings out on their path.
  for (int i = 0; i < 120; ++i) (void)zenthra::hell::step(hell, host);
  const zenthra::hell::Hell kept = hell;
  ObjectPool empty;
  double ours = 0, theirs = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    hell = kept;
    f.ctx.commands.clear();
    ours += time_ns([&] { benchmark::DoNotOptimize(zenthra::hell::step(hell, host)); });
    theirs += time_ns([&] { empty.step_kind5(f.ctx, false); });
    ++frames;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(frames));
  }
  const double n = static_cast<double>(frames);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["phase"] = static_cast<double>(hell.phase);
}
BENCHMARK(BM_ZenthraHellWithFiveRings)->UseManualTime();

// The stub systems: each call counts, and while a frame is being written down its
// (kind, phase) goes into the list the peer replays.
struct StubCalls {
  std::int64_t calls = 0;
  bool recording = false;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> seen;
};
StubCalls g_stub;

void stub_prepare(BossSystem& /*system*/, Boss& /*body*/, BattleCtx& /*ctx*/) { ++g_stub.calls; }
void stub_step(BossSystem& system, std::uint8_t phase, BossPart& /*part*/, BossSystems& /*others*/,
               BattleCtx& /*ctx*/) {
  ++g_stub.calls;
  if (g_stub.recording) g_stub.seen.emplace_back(system.kind, phase);
}
const BossSystemOps kStubOps{stub_prepare, stub_step, nullptr};

// The peer: the frame's calls made through a flat table, as a hand-written switch would.
using PeerCall = void (*)(std::uint8_t kind, std::uint8_t phase, std::int64_t& sink);
void peer_call(std::uint8_t kind, std::uint8_t phase, std::int64_t& sink) { sink += kind ^ phase; }

void BM_ZenthraFourthFightDispatch(benchmark::State& state) {
  testkit::BossFight f;
  const BossDef* def = boss_def(15);
  if (def == nullptr) {
    state.SkipWithError("no def for Zenthra's fourth fight");
    return;
  }
  Boss body;
  body.def = def;
  body.systems = systems::from_kinds(def->kinds);
  for (auto& [kind, system] : body.systems) system.ops = &kStubOps;
  body.part.hold = 0;
  f.ctx.current = testkit::kBossSlot;
  auto one_frame = [&] {
    f.ctx.current = testkit::kBossSlot;
    systems::run_second_list(body, f.ctx);
    (void)body.take_instructions();
    systems::run_first_list(body, f.ctx);
    body.begin_frame(f.ctx);
  };
  // The first frames differ from the steady ones (nested lists settle): the peer replays
  // a steady frame.
  for (int i = 0; i < 4; ++i) one_frame();
  g_stub.seen.clear();
  g_stub.recording = true;
  one_frame();
  g_stub.recording = false;
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> calls = g_stub.seen;
  const std::vector<PeerCall> table(calls.size(), peer_call);
  std::int64_t sink = 0;
  double ours = 0, theirs = 0;
  std::int64_t frames = 0;
  const std::int64_t calls_before = g_stub.calls;
  for (auto _ : state) {
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    ours += time_ns(one_frame);
    theirs += time_ns([&] {
      for (std::size_t i = 0; i < calls.size(); ++i) table[i](calls[i].first, calls[i].second, sink);
    });
    benchmark::DoNotOptimize(sink);
    ++frames;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(frames));
  }
  const double n = static_cast<double>(frames);
  state.counters["frame_us"] = ours * 1e-3 / n;
  state.counters["peer_us"] = theirs * 1e-3 / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["calls_per_frame"] = static_cast<double>(g_stub.calls - calls_before) / n;
  state.counters["system_steps_per_frame"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_ZenthraFourthFightDispatch)->UseManualTime();

}  // namespace
}  // namespace tovel::battle

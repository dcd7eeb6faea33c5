// The per-frame refresh of a fight's 32 slots (the player, two members and 29 foes with
// conditions running) against its peer, the bare block arithmetic of the same slots
// (base plus five bonuses plus modifiers, each clamped); the target is 20 us for the 32.
// Then heading and turn_toward in ns a call against the host's atan2f ("ratio" is our
// time over the peer's).
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>

#include "battle_kit.h"
#include "wall_timer.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/refresh.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

// Times two sides of the same job in turn within one loop and reports both means with their
// quotient. The slots are built once by fight(); the refresh then works on them in place round
// after round, while bare_blocks only reads them and writes to its own output. The second
// benchmark feeds one precomputed circle of points to three timed loops. Times add up as
// nanoseconds and are divided only when reported, so both sides of a ratio cover the same rounds.
std::vector<Chara> fight() {
  std::vector<Chara> slots;
  for (std::uint32_t pc = 0; pc < 3; ++pc) {
    Param p = testkit::sample_param(pc);
    p.head.flags = pc == 0 ? 0x05 : 0x01;
    p.mods[4] = -12, p.mod_timers[4] = 5000;
    slots.push_back(Chara::new_member(p));
    slots.back().hp_regen_timer = 5000;
    slots.back().sp_drain_timer = 3000;
  }
  for (std::uint32_t i = 0; i < 29; ++i) {
    // i = 0, 3, ... 27 take 0x80, which gives 10 foes of that kind and 19 with 0x20.
    Chara foe = Chara::new_foe(testkit::sample_foe(i % 3 == 0 ? 0x80 : 0x20));
    // s is a reference obtained from foe, so its writes are finished before foe is moved into the
    // list.
    FoeStats& s = foe.foe()->shared.write();
    s.mods[1] = -30, s.mod_timers[1] = 30000;
    s.mods[9] = 8, s.mod_timers[9] = 30000;
    s.protect_break = 30000;
    foe.poison_timer = 30000;
    foe.cond_a_timer = 30000;
    foe.speed_timer = 30000;
    foe.speed = kSlow;
    slots.push_back(std::move(foe));
  }
  return slots;
}

// The peer: the member arithmetic alone, on plain blocks.
void bare_blocks(std::vector<ParamBlock>& out, const Tables& tables, const std::vector<Chara>& slots) {
  // out is indexed and never grown, so it must already hold slots.size() blocks. The limits apply
  // after each list, not once at the end: 990 + 20 - 30 gives 969, since the sum is cut to 999 on
  // the way.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    ParamBlock b = slots[i].is_member() ? slots[i].member()->base : slots[i].foe()->row.base;
    for (const auto* list : {&tables.head, &tables.body, &tables.leg, &tables.arm, &tables.weapons[1]}) {
      b.add_clamped((*list)[0].bonus, 999, -999);
    }
    b.add_clamped(ParamBlock{}, 999, -999);
    out[i] = b;
  }
}

void BM_RefreshThirtyTwoSlots(benchmark::State& state) {
  const Tables tables = testkit::tables();
  std::vector<Chara> slots = fight();
  std::vector<ParamBlock> blocks(slots.size());
  Notes notes;
  notes.reserve(256);
  double ours = 0, peer = 0;
  std::int64_t rounds = 0;
  std::uint32_t frame = 1;
  for (auto _ : state) {
    ours += time_ns([&] {
      const FrameInfo info{.frame = frame++};
      for (std::size_t i = 0; i < slots.size(); ++i) refresh_params(tables, slots[i], i, false, info, notes);
    });
    // clear() keeps the reserved capacity, and it runs between the two timings, so neither side
    // pays for it.
    notes.clear();
    peer += time_ns([&] { bare_blocks(blocks, tables, slots); });
    benchmark::DoNotOptimize(blocks.data());
    ++rounds;
    // This is the mean of the rounds so far, not the time of this round alone.
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  state.counters["refresh32_us"] = ours * 1e-3 / static_cast<double>(rounds);
  state.counters["peer_us"] = peer * 1e-3 / static_cast<double>(rounds);
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_RefreshThirtyTwoSlots)->UseManualTime();

constexpr int kAngles = 256;

std::array<ps2f::Vec4, kAngles> points() {
  std::array<ps2f::Vec4, kAngles> out{};
  for (int i = 0; i < kAngles; ++i) {
    // 256 steps of 0.0245 radians stop just short of a full turn: the last point is at 6.2475,
    // against 6.2832.
    const float a = static_cast<float>(i) * 0.0245f;
    out[static_cast<std::size_t>(i)] = {std::bit_cast<std::uint32_t>(100.0f * std::cos(a)),
                                        std::bit_cast<std::uint32_t>(100.0f * std::sin(a)), 0, ps2f::kOne};
  }
  return out;
}

void BM_HeadingAndTurnAgainstHostAtan2f(benchmark::State& state) {
  const auto pts = points();
  const ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  double heading_ns = 0, turn_ns = 0, host_ns = 0;
  std::int64_t calls = 0;
  for (auto _ : state) {
    heading_ns += time_ns([&] {
      for (const auto& p : pts) benchmark::DoNotOptimize(heading(origin, p));
    });
    turn_ns += time_ns([&] {
      // The angle restarts at 0 each round, and each result feeds the next call, so the calls form
      // one dependent chain that cannot be reordered.
      std::uint32_t angle = 0;
      for (const auto& p : pts) {
        angle = turn_toward(angle, p.x, 64);
        benchmark::DoNotOptimize(angle);
      }
    });
    host_ns += time_ns([&] {
      for (const auto& p : pts) {
        benchmark::DoNotOptimize(std::atan2(std::bit_cast<float>(p.y), std::bit_cast<float>(p.x)));
      }
    });
    calls += kAngles;
    // calls grows by 256 a round, so the integer division gives the round count exactly: 768 calls
    // are 3 rounds.
    state.SetIterationTime((heading_ns + turn_ns) * 1e-9 / static_cast<double>(calls / kAngles));
  }
  state.counters["heading_ns"] = heading_ns / static_cast<double>(calls);
  state.counters["turn_toward_ns"] = turn_ns / static_cast<double>(calls);
  state.counters["atan2f_ns"] = host_ns / static_cast<double>(calls);
  state.counters["heading_ratio"] = heading_ns / host_ns;
  state.counters["turn_ratio"] = turn_ns / host_ns;
}
BENCHMARK(BM_HeadingAndTurnAgainstHostAtan2f)->UseManualTime();

}  // namespace
}  // namespace tovel::battle

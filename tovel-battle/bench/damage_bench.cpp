// The party ranks about 20 skills and 40 items by their estimates for each decision: 60
// estimates against a boss whose body holds a large pool (target 50 us, no allocation,
// so no copy of the body), and 100 resolved blows (target 30 us). The peer of an
// estimate is one resolved blow in the same run; "ratio" is an estimate's time over it.
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/damage.h"
#include "tovel/data/lcg64.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

constexpr int kEstimates = 60;
constexpr int kBlows = 100;

struct Fight {
  Tables tables = testkit::tables();
  Chara attacker = testkit::member_fighter(0x01, 1);
  Chara boss = testkit::foe_fighter(0x80);
  Chara foe = testkit::foe_fighter(0x20);

  Fight() {
    // Physical, multi-hit, elemental and magic skills, as a party's list mixes them.
    constexpr std::uint32_t kFlags[] = {0x01, 0x401, 0x801, 0x1001, 0x05, 0x11, 0x02, 0x0A, 0x12, 0x82};
    for (int i = 0; i < kEstimates; ++i) {
      tables.skills[static_cast<std::size_t>(190 + i)] =
          testkit::skill_row({.flags = kFlags[i % 10], .power = static_cast<std::int16_t>(10 + i)});
    }
    Boss body;
    body.frame_lists[0].assign(100000, 7);
    boss.foe()->boss.emplace(std::move(body));
    boss.foe()->row.base[10] = 120;
    attacker.guard = {20, 20, 20, 20, 20};
    foe.guard[4] = 10;
  }
};

void BM_EstimatesAgainstABossAndResolvedBlows(benchmark::State& state) {
  Fight f;
  Lcg64 rand(99);
  Notes notes;
  notes.reserve(64);
  double estimate_ns = 0, blow_ns = 0;
  std::int64_t rounds = 0, allocations = 0;
  std::uint64_t sink = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    estimate_ns += time_ns([&] {
      for (int i = 0; i < kEstimates; ++i) sink += skill_hit(f.tables, f.attacker, f.boss, 190 + i, true, true, {0, 1});
    });
    allocations += tovel::bench::allocations() - before;
    blow_ns += time_ns([&] {
      for (int i = 0; i < kBlows; ++i) {
        notes.clear();
        f.foe.foe()->shared.data.protect = 0;
        f.foe.foe()->shared.data.protect_break = 0;
        const HitOutcome out = resolve_hit(f.tables, f.attacker, f.foe, f.tables.skills[190 + i % 10], ps2f::kOne,
                                           HitType::Rolled, 0, true, false, rand, {0, 1}, notes);
        sink += static_cast<std::uint32_t>(out.damage);
      }
    });
    ++rounds;
    state.SetIterationTime(estimate_ns * 1e-9 / static_cast<double>(rounds));
  }
  benchmark::DoNotOptimize(sink);
  const double r = static_cast<double>(rounds);
  const double per_estimate = estimate_ns / r / kEstimates, per_blow = blow_ns / r / kBlows;
  state.counters["estimates60_us"] = estimate_ns * 1e-3 / r;
  state.counters["blows100_us"] = blow_ns * 1e-3 / r;
  state.counters["estimate_ns"] = per_estimate;
  state.counters["blow_ns"] = per_blow;
  state.counters["ratio"] = per_estimate / per_blow;
  state.counters["allocs_per_round"] = static_cast<double>(allocations) / r;
}
BENCHMARK(BM_EstimatesAgainstABossAndResolvedBlows)->UseManualTime();

}  // namespace
}  // namespace tovel::battle

// A battle bridge runs for every pc command, queued walk and field-menu request. Measured:
// building the battle context of a 40-slot scene with 24 foes of six skills each, calling
// a routine that does nothing but raise 8 battle events, and draining them as the
// callers do (an arrival ends the wait); against the same routine called directly on a
// context built once, in the same run ("ratio" is bridge time over direct time), with the
// heap allocations of one bridge call ("allocs").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "alloc_count.h"
#include "bench_timing.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/pc_bridge.h"

namespace {

using namespace tovel;
using namespace tovel::world;
using tovel::world::bench::time_ns;

constexpr std::size_t kSlots = 40, kFoes = 24, kSkills = 6, kEvents = 8;

CombatState big_scene() {
  auto setup = std::make_shared<combat::CombatSetup>();
  setup->tables.skills.resize(kFoes * kSkills);
  for (std::size_t i = 0; i < setup->tables.skills.size(); ++i) setup->tables.skills[i].flags = (i % 3) << 16;
  CombatState s = CombatState::make(setup, 7);
  for (std::size_t i = 0; i < kSlots; ++i) s.scene.push(battle::Chara::new_member(battle::Param{}), i < kFoes ? 1 : 0);
  s.enemy_states.resize(kSlots);
  // Each foe lists six rows of the tables, a third of them flagged.
  for (std::size_t i = 0; i < kFoes; ++i) {
    battle::EnemyState& foe = s.enemy_states[i];
    foe.tag = 0;
    foe.candidate_count = kSkills;
    for (std::size_t k = 0; k < kSkills; ++k) {
      foe.candidates[k].skill = {battle::SkillRef::kTable, 0, static_cast<std::int32_t>(i * kSkills + k)};
    }
  }
  s.player_slot = kFoes;
  s.scene.at(kFoes).pos = {0x43C80000u, 0x43C80000u, 0, ps2f::kOne};
  s.party_ai.members[0] = kFoes + 1;
  s.party_ai.member_ais[kFoes + 1] = battle::MemberAi{};
  return s;
}

// The routine: nothing but its events, one of them an arrival.
bool raise_events(battle::BattleWorld&, std::vector<EventPartyNote>& events) {
  for (std::size_t i = 0; i < kEvents; ++i) {
    events.push_back({static_cast<std::uint8_t>(i == 5 ? EventPartyNote::kArrived : 9), static_cast<std::int32_t>(i),
                      static_cast<std::uint64_t>(kFoes + i % 4)});
  }
  return false;
}

// What every caller does with the events: an arrival of the awaited slot ends the wait.
std::optional<battle::Slot> drain(std::vector<EventPartyNote>& events, std::optional<battle::Slot> waiting) {
  for (const EventPartyNote& e : events) {
    if (e.kind == EventPartyNote::kArrived && waiting && e.slot == waiting) waiting.reset();
  }
  events.clear();
  return waiting;
}

void BM_BattleBridgeAgainstDirectCall(benchmark::State& state) {
  CombatState s = big_scene();
  battle::Camera camera;
  WorldView view;
  view.camera = &camera;
  view.bounds = {0xC6BB8000u, 0xC6BB8000u, 0x46BB8000u, 0x46BB8000u};
  std::vector<EventPartyNote> events;
  events.reserve(kEvents);
  CombatCx direct_cx = CombatCx::make(s, view, false);

  constexpr int kRounds = 256;
  double bridge_ns = 0, direct_ns = 0;
  std::int64_t calls = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    with_battle_cx(s, view, [&](CombatCx& cx) { return raise_events(cx, events); });
    benchmark::DoNotOptimize(drain(events, kFoes + 1));
    allocations += tovel::bench::allocations() - before;
    bridge_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        with_battle_cx(s, view, [&](CombatCx& cx) { return raise_events(cx, events); });
        benchmark::DoNotOptimize(drain(events, kFoes + 1));
      }
    });
    direct_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        raise_events(direct_cx, events);
        benchmark::DoNotOptimize(drain(events, kFoes + 1));
      }
    });
    calls += kRounds;
    state.SetIterationTime((bridge_ns + direct_ns) * 1e-9 / static_cast<double>(calls / kRounds));
  }
  state.counters["bridge_ns"] = bridge_ns / static_cast<double>(calls);
  state.counters["direct_ns"] = direct_ns / static_cast<double>(calls);
  state.counters["ratio"] = bridge_ns / direct_ns;
  state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BattleBridgeAgainstDirectCall)->UseManualTime();

}  // namespace

// The event machine's worst passes: every slot holds an event whose start conditions
// never hold (six status tests, or one item test), and each frame of play scans them all.
// Against a plain loop over the same operand words in the same run; "ratio" is ours over
// the peer's. A step that starts nothing must allocate nothing: operator new is counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "alloc_count.h"
#include "run_once.h"
#include "tovel/data/item_list.h"
#include "tovel/data/savedata.h"
#include "vm_driver.h"
#include "wall_timer.h"

namespace {

using namespace tovel::event;
using tovel::SaveData;
using tovel::bench::time_ns;

constexpr int kSteps = 10000;

// Five status tests that hold on a fresh image, then one that fails: all six are asked.
std::vector<ScriptEvent> never_starting() {
  std::vector<ScriptEvent> events;
  for (std::uint16_t n = 0; n < 500; ++n) {
    std::vector<ScriptCondition> conditions;
    for (std::int32_t k = 0; k < 5; ++k) conditions.push_back(test::cond(9, {k, 0, 0}));
    conditions.push_back(test::cond(9, {5, 1, 0}));
    events.push_back(test::event(n, {test::block({test::ins(0, {-1})})}, conditions));
  }
  return events;
}

[[gnu::noinline]] std::uint32_t compare_words(const std::vector<std::uint16_t>& words, std::uint16_t value) {
  std::uint32_t hits = 0;
  for (std::uint16_t w : words) hits += w == value;
  return hits;
}

// Steps the machine over events that never start, then a plain loop over their
// conditions' first words as often, and reports both per step.
void time_pass(benchmark::State& state, const std::vector<ScriptEvent>& events, const SaveData& save) {
  test::VmDriver d(events, 0, save);
  d.host.members.slots = {0, -1, -1};
  d.vm.state.phase = 5;
  for (int k = 0; k < 4; ++k) d.vm.step(d.host);  // into play, past the first Idle
  std::vector<std::uint16_t> words;
  for (const ScriptEvent& e : events) {
    for (const ScriptCondition& c : e.conditions) words.push_back(c.words[0]);
  }
  std::uint32_t sink = 0;
  double ours_ns = 0, peer_ns = 0;
  std::int64_t steps = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::event::bench::allocations();
    ours_ns += time_ns([&] {
      for (int k = 0; k < kSteps; ++k) d.vm.step(d.host);
    });
    allocations += tovel::event::bench::allocations() - before;
    peer_ns += time_ns([&] {
      for (int k = 0; k < kSteps; ++k) {
        benchmark::DoNotOptimize(words.data());
        sink += compare_words(words, static_cast<std::uint16_t>(k & 1));
      }
    });
    steps += kSteps;
    state.SetIterationTime((ours_ns + peer_ns) * 1e-9 / static_cast<double>(steps / kSteps));
  }
  benchmark::DoNotOptimize(sink);
  for (const ScriptEvent& e : events) {
    if (d.word(e.number) != 0) state.SkipWithError("an event started");
  }
  state.counters["step_ns"] = ours_ns / static_cast<double>(steps);
  state.counters["peer_ns"] = peer_ns / static_cast<double>(steps);
  state.counters["ratio"] = ours_ns / peer_ns;
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
  state.counters["words"] = static_cast<double>(words.size());
}

void BM_WorstPassAgainstWordLoop(benchmark::State& state) { time_pass(state, never_starting(), SaveData::zeroed()); }
BENCHMARK(BM_WorstPassAgainstWordLoop)->UseManualTime()->Iterations(tovel::bench::iterations(5));

// 350 events that each start on holding an item the member lacks: the player's 40 slots
// are full of other things, so every test reads the whole list and finds nothing.
void BM_HasItemPass(benchmark::State& state) {
  SaveData save = SaveData::zeroed();
  const tovel::items::ItemList list = *tovel::items::character_list(0);
  for (std::size_t j = 0; j < list.capacity; ++j) {
    const tovel::items::Slot held{static_cast<std::int16_t>(j), 11, 3};
    tovel::items::write_slot(save, list.offset + tovel::items::kSlotSize * j, held);
  }
  std::vector<ScriptEvent> events;
  for (std::uint16_t n = 0; n < 350; ++n) {
    // pc 0, usable item (kind 10) n mod 24, at least 1: never held.
    const ScriptCondition holds = test::cond(32, {0, 10, n % 24, 1, 1});
    events.push_back(test::event(n, {test::block({test::ins(0, {-1})})}, {holds}));
  }
  time_pass(state, events, save);
}
BENCHMARK(BM_HasItemPass)->UseManualTime()->Iterations(tovel::bench::iterations(5));

}  // namespace

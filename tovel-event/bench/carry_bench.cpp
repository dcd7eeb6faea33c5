// A volume-4 new game's carry-over: 150 events of 20 blocks each applied state-only, the
// desktop scene's set-up cost. Against a plain walk over the same instructions that sums
// their words, in the same run; "ratio" is ours over the peer's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "run_once.h"
#include "tovel/event/vm/state_only.h"
#include "vm_driver.h"
#include "wall_timer.h"

namespace {

using namespace tovel::event;
using tovel::bench::time_ns;

// Each block writes through the party, item, status and desktop families.
std::vector<ScriptEvent> carried_events() {
  std::vector<ScriptEvent> events;
  // Numbers 0 to 49, 100 to 149 and 200 to 249, in ascending order.
  for (std::uint16_t base : {0, 100, 200}) {
    for (std::uint16_t n = base; n < base + 50; ++n) {
      std::vector<ScriptBlock> blocks;
      for (std::int32_t b = 0; b < 20; ++b) {
        // Shifts the operands by event and block, while each modulus bounds its own: event 249,
        // block 19 gives k = 268, so k % 80 is 28 and k % 21 is 16.
        const std::int32_t k = n + b;
        blocks.push_back(test::block({test::ins(137, {k % 80, k}), test::ins(138, {(k + 1) % 80, 3}),
                                      test::ins(85, {k % 21}), test::ins(95, {0, 10}),
                                      test::ins(102, {k % 96}), test::ins(104, {k % 128, b}),
                                      test::ins(107, {k % 512}), test::ins(92, {0, 15, k % 320, 1}),
                                      test::ins(140, {k % 160}), test::ins(148, {k % 21, 1})}));
      }
      events.push_back(test::event(n, blocks));
    }
  }
  return events;
}

// Kept out of line so that the timed peer stays a real call.
[[gnu::noinline]] std::uint64_t sum_words(const std::vector<ScriptEvent>& events) {
  std::uint64_t sum = 0;
  for (const ScriptEvent& e : events) {
    for (const ScriptBlock& b : e.blocks) {
      for (const ScriptInstruction& i : b.instructions) {
        for (std::uint16_t w : i.fields()) sum += w;
      }
    }
  }
  return sum;
}

void BM_CarryVolumeFourAgainstWordWalk(benchmark::State& state) {
  const std::vector<ScriptEvent> events = carried_events();
  test::VmDriver d(events, 3);
  // Taken before the first carry and put back outside the timed part, so each iteration starts
  // from the same image.
  const tovel::SaveData fresh = d.host.save;
  std::uint64_t sink = 0;
  double ours_ns = 0, peer_ns = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    d.host.save = fresh;
    ours_ns += time_ns([&] { d.vm.carry_earlier_volumes(4, d.host); });
    peer_ns += time_ns([&] {
      // Makes the compiler treat the events as used here, so it can't reuse an earlier sum.
      benchmark::DoNotOptimize(events.data());
      sink += sum_words(events);
    });
    ++runs;
    // Reports the running mean in seconds, not this pass alone: passes of 3 ms and 5 ms report 3,
    // then 4. The count must be raised first, or the first pass would divide by zero.
    state.SetIterationTime((ours_ns + peer_ns) * 1e-9 / static_cast<double>(runs));
  }
  benchmark::DoNotOptimize(sink);
  // Event 249 is the last in the list, and the save still holds the final iteration's result.
  // Before "::" the name means the namespace, not the parameter.
  if (state::event_word(d.host.save, 249) == 0) state.SkipWithError("the carried events did not run");
  state.counters["carry_ms"] = ours_ns * 1e-6 / static_cast<double>(runs);
  state.counters["peer_ms"] = peer_ns * 1e-6 / static_cast<double>(runs);
  state.counters["ratio"] = ours_ns / peer_ns;
}
BENCHMARK(BM_CarryVolumeFourAgainstWordWalk)->UseManualTime()->Iterations(tovel::bench::iterations(20));

}  // namespace

// The screen's target marks as the display pass takes them every frame: `marked_targets`
// over 64 area records (every fourth a fit enemy, so the twelve fill only near the end),
// against a plain copy of the same 64 records ("ratio"), timed in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/menus/target.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

void BM_MarkedTargetsAgainstAPlainCopy(benchmark::State& state) {
  HostInput input;
  for (std::int32_t i = 0; i < 64; ++i) {
    CharaView v;
    v.name = Bytes(12, std::uint8_t('a' + i % 26));
    v.reference = 0x02000000 + i;
    v.kind_mask = i % 4 == 0 ? 0x20 : 0x100;
    v.condition = i % 8 == 4 ? 1 : 0;
    input.characters.push_back(v);
  }
  const FieldUiFrame frame = FieldUiFrame::build(input);
  constexpr int kPasses = 256;
  double marks_ns = 0, copy_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    marks_ns += time_ns([&] {
      for (int i = 0; i < kPasses; ++i) {
        MarkedTargets fresh;
        marked_targets(frame, fresh);
        benchmark::DoNotOptimize(fresh.count);
      }
    });
    copy_ns += time_ns([&] {
      for (int i = 0; i < kPasses; ++i) {
        std::vector<CharaView> plain(frame.world.characters.begin(), frame.world.characters.end());
        benchmark::DoNotOptimize(plain.data());
      }
    });
    done += kPasses;
    state.SetIterationTime(marks_ns * 1e-9 / static_cast<double>(done / kPasses));
  }
  state.counters["marks_ns"] = marks_ns / static_cast<double>(done);
  state.counters["copy_ns"] = copy_ns / static_cast<double>(done);
  state.counters["ratio"] = marks_ns / copy_ns;
}
BENCHMARK(BM_MarkedTargetsAgainstAPlainCopy)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui

// A framework frame (the update driver and the display pass over a list window of 8 rows
// with its scroll bar and the glow, and four balloons) against the idle frame of a field
// UI with no menu open, timed in the same run ("ratio" is the framework frame's time over
// the idle one's). A soak of 10,000 frames of random pads through every cursor step
// counts the allocations of each frame: after the warm-up they must not grow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "alloc_count.h"
#include "fieldui_fixture.h"
#include "frame_menu.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

using Ui = testing::UiRunner;

void BM_FrameworkFrameAgainstAnIdleFrame(benchmark::State& state) {
  Ui menu, idle;
  testing::install_frame_menu(*menu.ui);
  idle.run();  // the driver's first frame
  constexpr int kFrames = 256;
  double frame_ns = 0, idle_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    testing::add_four_balloons(*menu.ui, menu.input);  // fresh balloons, four running
    frame_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        menu.pad.repeat = i % 8 == 0 ? 0x4000 : 0;
        menu.run();
        benchmark::DoNotOptimize(menu.ui->draw.data());
      }
    });
    idle_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        idle.run();
        benchmark::DoNotOptimize(idle.ui->draw.data());
      }
    });
    done += kFrames;
    state.SetIterationTime(frame_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  state.counters["frame_ns"] = frame_ns / static_cast<double>(done);
  state.counters["idle_ns"] = idle_ns / static_cast<double>(done);
  state.counters["ratio"] = frame_ns / idle_ns;
}
BENCHMARK(BM_FrameworkFrameAgainstAnIdleFrame)->UseManualTime();

void BM_RandomPadSoakThroughEveryCursorStep(benchmark::State& state) {
  for (auto _ : state) {
    Ui menu;
    testing::install_frame_menu(*menu.ui);
    std::mt19937 rng(2026);
    constexpr int kFrames = 10000, kWarmUp = 1000;
    std::vector<std::int64_t> per_frame;
    per_frame.reserve(kFrames);
    for (int f = 0; f < kFrames; ++f) {
      const std::uint32_t r = static_cast<std::uint32_t>(rng());
      menu.pad.repeat = r & 0xF00C;
      menu.pad.pressed = (r >> 16) % 5 == 0 ? 0x0040 : 0;
      if (f % 100 == 0) testing::add_four_balloons(*menu.ui, menu.input);
      const std::int64_t before = tovel::bench::allocations();
      menu.run();
      per_frame.push_back(tovel::bench::allocations() - before);
    }
    // Balloon posts copy their texts: the frames that post are left out of the figure.
    std::int64_t early = 0, late = 0, late_max = 0;
    for (int f = kWarmUp; f < kFrames; ++f) {
      if (f % 100 == 0) continue;
      (f < (kFrames + kWarmUp) / 2 ? early : late) += per_frame[std::size_t(f)];
      if (f >= (kFrames + kWarmUp) / 2) late_max = std::max(late_max, per_frame[std::size_t(f)]);
    }
    const double half = (kFrames - kWarmUp) / 2.0;
    state.counters["allocs_per_frame_early"] = static_cast<double>(early) / half;
    state.counters["allocs_per_frame_late"] = static_cast<double>(late) / half;
    state.counters["allocs_late_max"] = static_cast<double>(late_max);
    state.counters["cursor_row"] = menu_list(menu.ui->ctrl.lists, testing::kFrameMenu).cursor_row;
  }
}
BENCHMARK(BM_RandomPadSoakThroughEveryCursorStep)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel::fieldui

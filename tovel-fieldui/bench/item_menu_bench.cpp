// A frame of the item menu (its update, which opens the description of the item under the
// cursor, and `item_menu_draw` of a full page of eight rows with icons, names and counts)
// against the framework frame of the test menu timed in the same run ("ratio" is the item
// menu frame's time over the framework frame's; the target is at most 2).
#include <benchmark/benchmark.h>

#include "frame_menu.h"
#include "framework_frames.h"
#include "item_rig.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

void BM_ItemMenuPageAgainstTheFrameworkFrame(benchmark::State& state) {
  testing::ItemRig items(5);
  for (std::size_t j = 0; j < 12; ++j) items.set_slot(0, j, std::int16_t(j), 10, std::uint8_t(j + 1));
  items.state->run(items.pad, items.input, items.context, items.value, ++items.counter);  // phase 0
  testing::UiRunner frame;
  testing::install_frame_menu(*frame.ui);
  frame.run();
  constexpr int kFrames = 256;
  double item_ns = 0, frame_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    item_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        // The cursor walks the page, so each frame describes another item.
        items.pad.repeat = i % 8 == 0 ? 0x4000 : 0;
        items.state->run(items.pad, items.input, items.context, items.value, ++items.counter);
        items.state->events.clear();
        benchmark::DoNotOptimize(items.state->draw.data());
      }
    });
    frame_ns += testing::framework_frames_ns(frame, kFrames);
    done += kFrames;
    state.SetIterationTime(item_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  if (items.state->ctrl.current != 5 || items.state->ctrl.step != 1) state.SkipWithError("the item menu left its list");
  state.counters["item_ns"] = item_ns / static_cast<double>(done);
  state.counters["framework_ns"] = frame_ns / static_cast<double>(done);
  state.counters["ratio"] = item_ns / frame_ns;
}
BENCHMARK(BM_ItemMenuPageAgainstTheFrameworkFrame)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui

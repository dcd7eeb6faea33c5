// A frame of the top menu open over an 8-row list window (20 rows, scrolled, with its
// cursor and scroll bar) while a readable item's page waits for the confirm, against the
// framework frame of the test menu timed in the same run ("ratio" is the top menu frame's
// time over the framework frame's). The allocations of each top menu frame are counted
// by the binary's replaced operator new and must stay flat.
#include <benchmark/benchmark.h>

#include <deque>

#include "alloc_count.h"
#include "fieldui_fixture.h"
#include "framework_frames.h"
#include "frame_menu.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

using Host = testing::UiRunner;

// The top menu opened by the host, its window fully in, and the page list of a use in
// its waiting phase: the control step holds every frame and the pass draws the list.
void open_top_menu_over_a_page(Host& h) {
  MenuController& c = h.ui->ctrl;
  c.lists.resize(30);
  MenuList& top = c.lists[0];
  top.items.assign(20, 3);
  top.rows_shown = 8;
  top.item_count = 20;
  top.first_row = 5;
  top.cursor_row = 7;
  top.display = 7;
  top.width = 10;
  h.run();
  h.ui->open_menu(0);
  for (int i = 0; i < 20; ++i) h.run();
  PageList pages;
  pages.pages.push_back({Bytes{'p', 'a', 'g', 'e'}, Bytes{'o', 'n', 'e'}, {}});
  pages.pages.push_back({Bytes{'t', 'w', 'o'}, {}, {}});
  pages.phase = 2;
  c.pages = std::move(pages);
  c.queue = std::deque<ControlCommand>{};
  c.control_state = 8;
  c.pending = MenuStep::make(14);
}

void BM_TopMenuOverAWaitingPageAgainstTheFrameworkFrame(benchmark::State& state) {
  Host top, frame;
  open_top_menu_over_a_page(top);
  testing::install_frame_menu(*frame.ui);
  frame.run();
  constexpr int kFrames = 256;
  double top_ns = 0, frame_ns = 0;
  std::int64_t done = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    top_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        top.run();
        benchmark::DoNotOptimize(top.ui->draw.data());
      }
    });
    allocations += tovel::bench::allocations() - before;
    frame_ns += testing::framework_frames_ns(frame, kFrames);
    done += kFrames;
    state.SetIterationTime(top_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  if (!top.ui->ctrl.pages || top.ui->ctrl.current != 0) state.SkipWithError("the page list or the top menu went away");
  state.counters["top_ns"] = top_ns / static_cast<double>(done);
  state.counters["framework_ns"] = frame_ns / static_cast<double>(done);
  state.counters["ratio"] = top_ns / frame_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(done);
}
BENCHMARK(BM_TopMenuOverAWaitingPageAgainstTheFrameworkFrame)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui

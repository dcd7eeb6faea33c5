// A frame of the areas-and-time book open on its page (content built, both counter rows
// drawn with the selected row's help, the page's reward checks queued and run) against
// the framework frame of the test menu timed in the same run ("ratio" is the book frame's
// time over the framework frame's), and the one-off build of a later volume's content
// (140 cells, 76 partner rows, 303 enemies) with its allocations.
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "book_fixture.h"
#include "frame_menu.h"
#include "framework_frames.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

void BM_BookPageFrameAgainstTheFrameworkFrame(benchmark::State& state) {
  testing::BookRig book(0);
  book.save().set_u16(26722, 7);
  book.save().set_u32(33792, 123456);
  book.open();
  book.book().content->page_motion = 0;
  testing::UiRunner frame;
  testing::install_frame_menu(*frame.ui);
  frame.run();
  constexpr int kFrames = 256;
  double book_ns = 0, frame_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    book_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) benchmark::DoNotOptimize(book.frame());
    });
    frame_ns += testing::framework_frames_ns(frame, kFrames);
    done += kFrames;
    state.SetIterationTime(book_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  if (book.book().step_state != 5) state.SkipWithError("the book closed");
  state.counters["book_ns"] = book_ns / static_cast<double>(done);
  state.counters["framework_ns"] = frame_ns / static_cast<double>(done);
  state.counters["ratio"] = book_ns / frame_ns;
}
BENCHMARK(BM_BookPageFrameAgainstTheFrameworkFrame)->UseManualTime();

void BM_BookContentBuild(benchmark::State& state) {
  testing::BookRig book(2, 1);
  FieldUiFrame frame = FieldUiFrame::build(book.input);
  book.ui->fill_context(frame, book.pad, book.context, 0);
  std::int64_t builds = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    auto content = book::BookContent::build(2, *book.ui, frame, book.book().ctx);
    allocations += tovel::bench::allocations() - before;
    benchmark::DoNotOptimize(content.partners.data());
    ++builds;
  }
  state.counters["allocs_per_build"] = static_cast<double>(allocations) / static_cast<double>(builds);
}
BENCHMARK(BM_BookContentBuild);

}  // namespace
}  // namespace tovel::fieldui

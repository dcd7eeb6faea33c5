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
#include "tovel/fieldui/book/pages.h"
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

// The enemy book's list page (nine rows, the cursor in the list, the scroll bar and the
// row's help) and its detail view, each a frame with its input step, against book 0's
// counter page frame timed in the same run ("list_ratio" and "detail_ratio" are each
// one's time over the counter page's).
void BM_EnemyBookFramesAgainstTheCounterPage(benchmark::State& state) {
  testing::BookRig counter(0);
  counter.save().set_u16(26722, 7);
  counter.open();
  counter.book().content->page_motion = 0;
  const std::vector<book::EnemyFacts> facts(303, {.kind = 3, .level = 40, .hp = 12345, .sp = 20, .skills = {1, 2},
                                                  .items = {0x000A0001, 0x000A0002, 0}, .weakness = {1, 2, 3}});
  const auto enemy_book = [&](std::int32_t mode) {
    auto rig = std::make_unique<testing::BookRig>(3);
    for (std::size_t e = 0; e < 303; e += 2) rig->save().set_u8(26807 + e, 1);
    rig->book().ctx.enemy_facts = facts;
    rig->open();
    book::BookContent& c = *rig->book().content;
    c.page_motion = 0;
    c.selected_row = 1;
    book::move_list_cursor(c, 40);
    c.page_mode = mode;
    return rig;
  };
  auto list = enemy_book(0), detail = enemy_book(1);
  constexpr int kFrames = 128;
  double counter_ns = 0, list_ns = 0, detail_ns = 0;
  std::int64_t done = 0;
  const auto frames = [](testing::BookRig& rig) {
    return time_ns([&] {
      for (int i = 0; i < kFrames; ++i) benchmark::DoNotOptimize(rig.frame());
    });
  };
  for (auto _ : state) {
    counter_ns += frames(counter);
    list_ns += frames(*list);
    detail_ns += frames(*detail);
    done += kFrames;
    state.SetIterationTime((list_ns + detail_ns) * 1e-9 / static_cast<double>(done / kFrames));
  }
  if (list->book().step_state != 5 || detail->book().step_state != 5) state.SkipWithError("the book closed");
  state.counters["counter_ns"] = counter_ns / static_cast<double>(done);
  state.counters["list_ns"] = list_ns / static_cast<double>(done);
  state.counters["detail_ns"] = detail_ns / static_cast<double>(done);
  state.counters["list_ratio"] = list_ns / counter_ns;
  state.counters["detail_ratio"] = detail_ns / counter_ns;
}
BENCHMARK(BM_EnemyBookFramesAgainstTheCounterPage)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui

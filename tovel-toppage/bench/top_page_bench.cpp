// One frame of the top page with its board open on 19 threads (the thread list drawn with
// its scroll bar and blinking arrow, the page's layers, the fades and the system menu),
// against the 16.7 ms of a frame. The peer is a four-line question box's frame.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "page_fixture.h"
#include "bench_timing.h"

namespace tovel::toppage {
namespace {

double g_page_ns = 0, g_peer_ns = 0;

void BM_TopPageBoardFrame(benchmark::State& state) {
  testing::PageRun run(kPostUnread, 19);
  run.page.assets.font = desktop::testing::busy_font();
  run.skip_intro();
  run.frame(0x4000), run.frame(testing::kConfirm);
  for (int i = 0; i < 31; ++i) run.frame();
  if (run.page.control.mode != TopPageControl::kBoard) state.SkipWithError("the board did not open");
  g_page_ns = desktop::testing::time_passes(state, [&] {
    auto frame = run.frame();
    benchmark::DoNotOptimize(frame);
    run.page.requests.clear(), run.seen = 0;
  });
  state.counters["us_per_frame"] = g_page_ns / 1000.0;
}
BENCHMARK(BM_TopPageBoardFrame)->Unit(benchmark::kMicrosecond);

void BM_QuestionBoxFrame(benchmark::State& state) { g_peer_ns = desktop::testing::time_question_frames(state); }
BENCHMARK(BM_QuestionBoxFrame)->Unit(benchmark::kMicrosecond);

constexpr double kGoalUs = 500;

void BM_TopPageRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_page_ns);
  std::printf("top page with the board on 19 threads: %.2f us, question box frame: %.2f us, ratio %.2f; "
              "goal %.0f us, ratio to it %.2f; %.3f%% of 16.7 ms\n",
              g_page_ns / 1000, g_peer_ns / 1000, g_page_ns / g_peer_ns, kGoalUs, g_page_ns / 1000 / kGoalUs,
              g_page_ns / 167000.0);
}
BENCHMARK(BM_TopPageRatio)->Iterations(1);

}  // namespace
}  // namespace tovel::toppage

// One frame of the top page with its board open on 19 threads (the thread list drawn with
// its scroll bar and blinking arrow, the page's layers, the fades and the system menu),
// against the 16.7 ms of a frame. The peer is a four-line question box's frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "page_fixture.h"
#include "question_frame.h"

namespace tovel::toppage {
namespace {

double g_page_ns = 0, g_peer_ns = 0;

template <class Pass>
double time_passes(benchmark::State& state, Pass pass) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) pass();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_TopPageBoardFrame(benchmark::State& state) {
  testing::PageRun run(kPostUnread, 19);
  run.page.assets.font = desktop::testing::busy_font();
  run.skip_intro();
  run.frame(0x4000), run.frame(testing::kConfirm);
  for (int i = 0; i < 31; ++i) run.frame();
  if (run.page.control.mode != TopPageControl::kBoard) state.SkipWithError("the board did not open");
  g_page_ns = time_passes(state, [&] {
    auto frame = run.frame();
    benchmark::DoNotOptimize(frame);
    run.page.requests.clear(), run.seen = 0;
  });
  state.counters["us_per_frame"] = g_page_ns / 1000.0;
}
BENCHMARK(BM_TopPageBoardFrame)->Unit(benchmark::kMicrosecond);

void BM_QuestionBoxFrame(benchmark::State& state) {
  desktop::testing::QuestionFrame question;
  g_peer_ns = time_passes(state, [&] {
    auto frame = question.frame();
    benchmark::DoNotOptimize(frame);
  });
  state.counters["us_per_frame"] = g_peer_ns / 1000.0;
}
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

#pragma once
// What the screens' benchmarks share: the time of a pass with the clock read around the
// whole loop, and the yardstick they hold themselves against, a question box's frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "question_frame.h"

namespace tovel::desktop::testing {

// Nanoseconds a pass.
template <class Pass>
double time_passes(benchmark::State& state, Pass pass) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) pass();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Nanoseconds of a four-line question box's frame.
inline double time_question_frames(benchmark::State& state) {
  QuestionFrame question;
  const double ns = time_passes(state, [&] {
    auto frame = question.frame();
    benchmark::DoNotOptimize(frame);
  });
  state.counters["us_per_frame"] = ns / 1000.0;
  return ns;
}

}  // namespace tovel::desktop::testing

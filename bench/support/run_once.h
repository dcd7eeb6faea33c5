#pragma once
// The tests run every benchmark program with TOVEL_BENCH_ONCE set, to see that each
// benchmark runs cleanly under the sanitizers, not to read its figures: a benchmark that
// fixes its own iteration count or minimum time asks these for it, and then runs one
// iteration, the fewest the library allows.
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace tovel::bench {

inline bool run_once() {
  static const bool once = std::getenv("TOVEL_BENCH_ONCE") != nullptr;
  return once;
}

inline benchmark::IterationCount iterations(benchmark::IterationCount n) { return run_once() ? 1 : n; }

// The library asks for a minimum above zero; one nanosecond ends the run after the first
// iteration.
inline double min_time(double seconds) { return run_once() ? 1e-9 : seconds; }

}  // namespace tovel::bench

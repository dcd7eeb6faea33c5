#pragma once
// Wall time of one call, for the benchmarks that set their own counters beside the peer's.
#include <chrono>

namespace tovel::bench {

template <class F>
double time_ns(F&& body) {
  const auto t0 = std::chrono::steady_clock::now();
  body();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

}  // namespace tovel::bench

#pragma once
// The benchmarks' one headless renderer (without one the run stops with the reason),
// and the timing of whole frames on it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tovel/gs/renderer.h"

namespace tovel::gs {

inline GsRenderer& bench_renderer() {
  static std::optional<GsRenderer> r;
  if (!r) {
    auto made = GsRenderer::headless(GsAssets{});
    if (!made) {
      std::fprintf(stderr, "no headless renderer: %s\n", made.error().c_str());
      std::exit(1);
    }
    r.emplace(std::move(*made));
  }
  return *r;
}

// Draws a frame from `make` once before timing (targets and pipelines made), then once
// per iteration, each waited for; the iterations' times are the benchmark's, and the
// mean in milliseconds is returned.
template <class MakeFrame>
double time_frames(benchmark::State& state, MakeFrame&& make) {
  auto& r = bench_renderer();
  r.set_render_scale(std::uint32_t(state.range(0)));
  r.draw(make());
  r.device()->wait_idle();
  double total = 0;
  for (auto _ : state) {
    GsFrame f = make();
    const auto t0 = std::chrono::steady_clock::now();
    r.draw(std::move(f));
    r.device()->wait_idle();
    const auto t1 = std::chrono::steady_clock::now();
    total += std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  return total / double(state.iterations());
}

}  // namespace tovel::gs

#pragma once
// Wall time of one call, for the benchmarks that set their own counters beside the peer's.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "alloc_count.h"
#include "wall_timer.h"

namespace tovel::world::bench {

using tovel::bench::time_ns;

// Times `walk` (a frame) and `peer` on every iteration and sets the frame's and the peer's
// microseconds, their ratio and the frame's heap allocations.
template <class Walk, class Peer>
void time_frame_and_peer(benchmark::State& state, Walk&& walk, Peer&& peer) {
  double walk_ns = 0, peer_ns = 0;
  std::int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    walk_ns += time_ns([&] { benchmark::DoNotOptimize(walk()); });
    allocations += tovel::bench::allocations() - before;
    peer_ns += time_ns([&] { benchmark::DoNotOptimize(peer()); });
    ++frames;
    state.SetIterationTime((walk_ns + peer_ns) * 1e-9 / static_cast<double>(frames));
  }
  state.counters["frame_us"] = walk_ns / static_cast<double>(frames) * 1e-3;
  state.counters["copy_us"] = peer_ns / static_cast<double>(frames) * 1e-3;
  state.counters["ratio"] = walk_ns / peer_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

}  // namespace tovel::world::bench

// A world frame makes about 40 slot calls and five cast take-outs. Measured in the same
// run: taking the cast out and back (the guard), a slot call answered by its default,
// and a direct non-virtual call of the same shape, the peer of the slot call; "ratio" is
// slot time over direct time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "bench_timing.h"
#include "frame_cast.h"
#include "tovel/world/cast.h"

namespace {

using tovel::world::Cast;
using tovel::world::CastGuard;
using tovel::world::CastHolder;
using tovel::world::bench::Direct;
using tovel::world::bench::make_frame_cast;
using tovel::world::bench::time_ns;

constexpr int kCalls = 4096;

// The compiler may guess the one default body it sees and test for it instead of
// calling; this loop is kept a real call through the table, the world's worst case.
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noinline, gnu::optimize("no-devirtualize", "no-devirtualize-speculatively")]]
#endif
std::int32_t slot_calls(Cast* cast) {
  std::int32_t sum = 0;
  for (int i = 0; i < kCalls; ++i) sum += cast->script_signal(nullptr, static_cast<std::uint64_t>(i));
  return sum;
}

[[gnu::noinline]] std::int32_t direct_calls(Direct* peer) {
  std::int32_t sum = 0;
  for (int i = 0; i < kCalls; ++i) sum += peer->script_signal(nullptr, static_cast<std::uint64_t>(i));
  return sum;
}

void BM_FrameOfSlotCalls(benchmark::State& state) {
  CastHolder holder(make_frame_cast());
  Cast* cast = &holder.get();
  Direct direct;
  Direct* peer = &direct;

  double guard_ns = 0, slot_ns = 0, direct_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    std::int32_t sum = 0;
    slot_ns += time_ns([&] { sum += slot_calls(cast); });
    direct_ns += time_ns([&] { sum += direct_calls(peer); });
    guard_ns += time_ns([&] {
      for (int i = 0; i < kCalls; ++i) {
        CastGuard guard(holder);
        Cast* taken = &guard.cast();
        benchmark::DoNotOptimize(taken);
      }
    });
    benchmark::DoNotOptimize(sum);
    done += kCalls;
    state.SetIterationTime((guard_ns + slot_ns + direct_ns) * 1e-9 / static_cast<double>(done / kCalls));
  }
  const auto per = [&](double ns) { return ns / static_cast<double>(done); };
  state.counters["guard_ns"] = per(guard_ns);
  state.counters["slot_ns"] = per(slot_ns);
  state.counters["direct_ns"] = per(direct_ns);
  state.counters["ratio"] = slot_ns / direct_ns;
}

BENCHMARK(BM_FrameOfSlotCalls)->UseManualTime();

}  // namespace

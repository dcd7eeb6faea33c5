// A town's walking PCs step every frame: 16 of them on a town floor of 20,000 triangles,
// the player standing in the middle of their ring so that ten walk and the rest wait.
// Measured in the same run: a frame of the 16 with one of them planning a new route
// (the frames go on from one another, so arrivals and turns come as they come), and a
// frame in which every walking one (ten) plans at once; each against its peer, the same 16 PCs left
// dormant with the player far away (a distance test each), and the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "alloc_count.h"
#include "bench_timing.h"
#include "float_bits.h"
#include "town_npc_fixture.h"
#include "tovel/world/walking_pc.h"

namespace {

using namespace tovel;
using namespace tovel::world;
using tovel::world::bench::time_ns;
using tovel::world::testing::SyntheticTown;

// 100 x 100 squares of two triangles.
constexpr std::size_t kNpcBenchGrid = 100;
constexpr std::int32_t kNpcBenchCount = 16;

struct NpcBenchTown {
  SyntheticTown town;
  std::vector<TownNpc> npcs;

  explicit NpcBenchTown(bool near)
      : town(false, {0x9E3779B9u, 7, 0x7F4A7C15u, 2, 5, 0xBF58476Du, 3, 1, 6}, kNpcBenchGrid) {
    town.player = near ? ps2f::Vec4{0, 0, 0, ps2f::kOne}
                       : ps2f::Vec4{test::bits(20000.0f), test::bits(20000.0f), 0, ps2f::kOne};
    town.follow_player();
    for (std::int32_t k = 0; k < kNpcBenchCount; ++k)
      npcs.push_back(town.wanderer(k, {static_cast<std::uint8_t>(k % 6 + 1), static_cast<std::uint8_t>((k + 3) % 6 + 1),
                                       static_cast<std::uint8_t>((k + 1) % 6 + 1), 3}));
  }

  void frame() {
    const TownNpcContext context = town.context();
    for (TownNpc& n : npcs) {
      n.requests.clear();
      n.step(context, town.data);
    }
  }

  // Sends a walking PC off to its destination again: a new route plan on its next step,
  // which counts it in again. Waiting PCs are left waiting. Answers whether it was sent.
  bool replan(TownNpc& n) {
    if (n.state != 3 || !n.counted) return false;
    --town.data.active_count;
    n.counted = 0;
    n.state = 6;
    n.sub_step = 0;
    return true;
  }
};

void BM_TownNpcFrame(benchmark::State& state) {
  NpcBenchTown near(true), dormant(false);
  for (int f = 0; f < 120; ++f) near.frame();  // ten have entered and walk
  double frame_ns = 0, peer_ns = 0;
  std::int64_t frames = 0, allocations = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    for (std::size_t tried = 0; tried < near.npcs.size(); ++tried)
      if (near.replan(near.npcs[next++ % near.npcs.size()])) break;
    const std::int64_t before = tovel::bench::allocations();
    frame_ns += time_ns([&] { near.frame(); });
    allocations += tovel::bench::allocations() - before;
    peer_ns += time_ns([&] { dormant.frame(); });
    ++frames;
    state.SetIterationTime((frame_ns + peer_ns) * 1e-9 / static_cast<double>(frames));
  }
  state.counters["frame_us"] = frame_ns / static_cast<double>(frames) * 1e-3;
  state.counters["dormant_us"] = peer_ns / static_cast<double>(frames) * 1e-3;
  state.counters["ratio"] = frame_ns / peer_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["counted"] = near.town.data.active_count;
}
BENCHMARK(BM_TownNpcFrame)->UseManualTime();

void BM_TownNpcFrameAllPlanning(benchmark::State& state) {
  NpcBenchTown near(true), dormant(false);
  for (int f = 0; f < 120; ++f) near.frame();
  double frame_ns = 0, peer_ns = 0;
  std::int64_t frames = 0, plans = 0;
  for (auto _ : state) {
    for (TownNpc& n : near.npcs) plans += near.replan(n) ? 1 : 0;
    frame_ns += time_ns([&] { near.frame(); });
    peer_ns += time_ns([&] { dormant.frame(); });
    ++frames;
    state.SetIterationTime((frame_ns + peer_ns) * 1e-9 / static_cast<double>(frames));
  }
  state.counters["frame_us"] = frame_ns / static_cast<double>(frames) * 1e-3;
  state.counters["dormant_us"] = peer_ns / static_cast<double>(frames) * 1e-3;
  state.counters["ratio"] = frame_ns / peer_ns;
  state.counters["plans_per_frame"] = static_cast<double>(plans) / static_cast<double>(frames);
}
BENCHMARK(BM_TownNpcFrameAllPlanning)->UseManualTime();

}  // namespace

// The world's own work in one running-phase frame (the update in its order and the
// drawing, with neighbours that do nothing), in a town of 30 talk candidates and 8
// battle characters, against its peer, a copy of the frame's 64 KiB combat grid ("ratio"
// is frame time over copy time); the heap allocations a frame makes, the frame's layers
// included; and the headless harness's frames a second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "alloc_count.h"
#include "bench_timing.h"
#include "synthetic_area.h"
#include "tovel/desktop/layers.h"
#include "world_fakes.h"

namespace {

using namespace tovel::world;
using tovel::world::bench::time_ns;

constexpr std::size_t kGridBytes = 65536;

// A town that answers only its grid.
class GridTown final : public testing::BareArea {
 public:
  void combat_grid(std::vector<std::uint8_t>& grid) const override { grid.assign(kGridBytes, 1); }
};

// A cast of 30 talk candidates that does nothing else.
class ThirtyTalkers final : public Cast {
 public:
  CastType type_id() const override { return CastType::Npc; }
  void talk_targets(TalkTargets& targets) override {
    for (std::int32_t i = 0; i < 30; ++i) targets.list.push_back({.kind = 3, .id = 100 + i});
  }
};

WorldState running_town() {
  WorldState world;
  world.area = std::make_unique<GridTown>();
  world.cast.put(std::make_unique<ThirtyTalkers>());
  world.party = PartyBlock::fresh();
  world.camera.view_projection = tovel::ps2f::Mat4::identity();
  for (std::uint64_t slot = 0; slot < 8; ++slot) {
    world.combat.slot_status.push_back(0);
    world.combat.scene.slots.push_back({});
    world.combat.pairs.push_back({static_cast<std::int32_t>(slot), slot});
    world.combat.party_ai.follow_ais[slot] = {};
    world.combat.members[slot] = {.flag = 1, .kind = slot < 3 ? 0u : 1u, .draw_value = 1};
  }
  world.combat.player_slot = 0;
  world.step_phase = 2;
  world.step_count = 20;
  return world;
}

void BM_RunningFrameAgainstGridCopy(benchmark::State& state) {
  WorldState world = running_town();
  std::vector<std::uint8_t> grid(kGridBytes, 1), copy(kGridBytes);
  {
    tovel::desktop::Layers warm;
    world.step(FrameInput{}, warm, nullptr);  // the grid buffer is made once, here
  }
  const std::uint8_t* buffer = world.combat_grid.data();
  constexpr int kRounds = 64;
  double frame_ns = 0, copy_ns = 0;
  std::int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    frame_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        tovel::desktop::Layers layers;
        world.step(FrameInput{}, layers, nullptr);
        benchmark::DoNotOptimize(layers);
      }
    });
    allocations += tovel::bench::allocations() - before;
    copy_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::memcpy(copy.data(), grid.data(), kGridBytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
      }
    });
    frames += kRounds;
    world.events.clear();
    state.SetIterationTime((frame_ns + copy_ns) * 1e-9 / static_cast<double>(frames / kRounds));
  }
  if (world.combat_grid.data() != buffer) state.SkipWithError("the combat grid was allocated again");
  state.counters["frame_us"] = frame_ns / static_cast<double>(frames) / 1000.0;
  state.counters["grid_copy_us"] = copy_ns / static_cast<double>(frames) / 1000.0;
  state.counters["ratio"] = frame_ns / copy_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_RunningFrameAgainstGridCopy)->UseManualTime();

void BM_StepSynthetic(benchmark::State& state) {
  constexpr std::uint32_t kFrames = 300;
  std::int64_t frames = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(testing::step_synthetic(kFrames));
    frames += kFrames;
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepSynthetic)->Unit(benchmark::kMillisecond);

}  // namespace

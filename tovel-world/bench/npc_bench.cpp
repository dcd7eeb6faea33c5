// A town runs its merchants and drifting objects every frame, and its cast builds
// walking PCs as they come in. Measured in the same run: `npc_walker_frame` for 30
// merchants and 20 drift objects against do-nothing hit-set and walker-step fakes, with
// the heap allocations counted per frame after the first, against its peer, the same 50
// positions' wrapped offsets and distances alone; and `load_walking_pc` for 16 PCs from
// one shared file, against its peer, 16 records copied from a built one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <new>
#include <vector>

#include "alloc_count.h"
#include "bench_timing.h"
#include "hit_fakes.h"
#include "npc_fixtures.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/drift.h"
#include "tovel/world/npc.h"
#include "tovel/world/systems/geometry.h"
#include "tovel/world/walking_pc.h"


namespace {

using namespace tovel;
using namespace tovel::world;
using tovel::world::bench::time_ns;

std::uint32_t nbits(float f) { return std::bit_cast<std::uint32_t>(f); }

struct TownFrame {
  testing::QuietHitSet hits;
  testing::CountingWalkerSteps steps;
  battle::Camera camera;
  std::vector<NpcWalker> merchants;
  std::vector<DriftObject> drifts;
  Rng rng{1234, 0};
  ps2f::Vec4 player{0, 0, 0, nbits(1.0f)};

  TownFrame() {
    camera.presets[0].eye = {nbits(-300.0f), 0, nbits(200.0f), nbits(1.0f)};
    camera.presets[0].target = {nbits(300.0f), 0, 0, nbits(1.0f)};
    const auto model = testing::clip_model({"ANM_ctr1nut0", "ANM_ctr1act0", "ANM_ctr1act2", "ANM_ctr2nut0",
                                            "ANM_ctr2act0", "ANM_ctr2act2"},
                                           {"CMP_trall"});
    const MerchantSite site{hits, 1, player, 1};
    // Every controller: the act merchants, the idle ones and the other numbers.
    const std::int32_t numbers[] = {29, 158, 10, 16, 22, 28, 11, 12, 13, 175};
    for (int i = 0; i < 30; ++i) {
      NpcRow row;
      row.npc_number = numbers[i % 10];
      const MerchantDummy dummy{{nbits(100.0f + 120.0f * float(i)), nbits(float(i % 5) * 50.0f), 0, nbits(1.0f)}, {}};
      auto w = build_merchant(row, model, dummy, {}, site);
      if (!w) std::abort();
      w->mode = i % 3 == 0 ? -5 : i % 3 == 1 ? 1 : 0;
      merchants.push_back(std::move(*w));
    }
    for (int i = 0; i < 20; ++i) {
      DriftObject o;
      o.type = static_cast<std::uint32_t>(i % 4);
      o.period = 30;
      o.angle_step = nbits(1.5f);
      drift_respawn(o, player, rng);
      drifts.push_back(o);
    }
  }

  void frame() {
    const NpcFrame view{camera, hits, steps, player};
    for (NpcWalker& w : merchants) benchmark::DoNotOptimize(npc_walker_frame(w, view));
    for (DriftObject& o : drifts) drift_step(o, player, rng, nullptr);
  }

  // The least a frame does: the wrapped offset and distance of every object.
  std::uint32_t peer() const {
    std::uint32_t sum = 0;
    for (const NpcWalker& w : merchants) {
      const ps2f::Vec4 o = systems::wrap_delta(w.position, player);
      sum ^= libm::sqrtf_sel(1, ps2f::add(ps2f::mul(o.x, o.x), ps2f::mul(o.y, o.y)));
    }
    for (const DriftObject& d : drifts) {
      const ps2f::Vec4 o = systems::wrap_delta({d.x, d.y, d.z, 0}, player);
      sum ^= libm::sqrtf_sel(1, ps2f::add(ps2f::mul(o.x, o.x), ps2f::mul(o.y, o.y)));
    }
    return sum;
  }
};

void BM_NpcWalkerFrame(benchmark::State& state) {
  TownFrame town;
  town.frame();  // the first frame may size what it keeps
  double frame_ns = 0, peer_ns = 0;
  std::int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    frame_ns += time_ns([&] { town.frame(); });
    allocations += tovel::bench::allocations() - before;
    peer_ns += time_ns([&] { benchmark::DoNotOptimize(town.peer()); });
    ++frames;
    state.SetIterationTime((frame_ns + peer_ns) * 1e-9 / static_cast<double>(frames));
  }
  state.counters["frame_us"] = frame_ns / static_cast<double>(frames) * 1e-3;
  state.counters["peer_us"] = peer_ns / static_cast<double>(frames) * 1e-3;
  state.counters["ratio"] = frame_ns / peer_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_NpcWalkerFrame)->UseManualTime();

void BM_LoadWalkingPcs(benchmark::State& state) {
  town::TownNpcData town;
  town.town_index = 1;
  town.highest_marker = 4;
  town.markers.assign(5, {{nbits(500.0f), nbits(500.0f), 0, nbits(1.0f)}, {}, 0});
  town.name_lists = {{"ANM_walk", "ANM_run", "ANM_stand", "ANM_talk", "ANM_wave", "ANM_sit", "ANM_bow"}};
  for (std::size_t k = 0; k < town::TownNpcData::kKinds; ++k)
    town.placement[k * town::TownNpcData::kTowns + 1] = (k % 2 ? 0xFF00u : 0x0200u) | static_cast<std::uint32_t>(k % 4 + 1);
  LoadedPc pc;
  pc.file = testing::clip_model({"ANM_walk", "ANM_run", "ANM_stand", "ANM_talk", "ANM_wave", "ANM_sit", "ANM_bow"});
  pc.pairs = {{"weapon", "sword"}, {"colour", "red"}};
  pc.name = "Wanderer";
  const WalkerSettings settings;
  testing::QuietHitSet hits;
  Mt19937 rng;
  const auto sample = load_walking_pc(town, settings, pc, TablePlacement{0}, {}, hits, rng);
  if (!sample) std::abort();

  double load_ns = 0, peer_ns = 0;
  std::int64_t rounds = 0;
  std::vector<TownNpc> built;
  built.reserve(16);
  for (auto _ : state) {
    built.clear();
    load_ns += time_ns([&] {
      for (std::int32_t k = 0; k < 16; ++k) {
        auto w = load_walking_pc(town, settings, pc, TablePlacement{k}, {}, hits, rng);
        built.push_back(std::move(*w));
      }
    });
    built.clear();
    peer_ns += time_ns([&] {
      for (int k = 0; k < 16; ++k) built.push_back(*sample);
    });
    benchmark::DoNotOptimize(built);
    ++rounds;
    state.SetIterationTime((load_ns + peer_ns) * 1e-9 / static_cast<double>(rounds));
  }
  state.counters["sixteen_us"] = load_ns / static_cast<double>(rounds) * 1e-3;
  state.counters["peer_us"] = peer_ns / static_cast<double>(rounds) * 1e-3;
  state.counters["ratio"] = load_ns / peer_ns;
}
BENCHMARK(BM_LoadWalkingPcs)->UseManualTime();

}  // namespace

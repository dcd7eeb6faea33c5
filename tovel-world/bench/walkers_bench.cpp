// A town with five Moggles and four walking creatures: every frame each walker takes its
// range step and its walk, each Moggle its behaviour, all of them colliding in one hit set
// of bodies, and the Moggles draw into a recording target. Measured in the same run, its
// peer: `npc_walker_frame` for nine merchants against do-nothing hit-set and walker-step
// fakes. The frame's time, the peer's and their ratio are printed.
#include <benchmark/benchmark.h>

#include <bit>
#include <vector>

#include "bench_timing.h"
#include "body_recording.h"
#include "hit_fakes.h"
#include "marker_fixtures.h"
#include "../tests/moggle/moggle_fixture.h"
#include "npc_fixtures.h"
#include "tovel/data/fatal.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/walkers.h"
#include "tovel/world/hit.h"
#include "tovel/world/moggle/behaviour.h"
#include "tovel/world/npc.h"

namespace {

using namespace tovel;
using tovel::world::bench::time_ns;

// Console vectors hold each coordinate as the bit pattern of a float, so plain floats are
// converted on the way in; a literal 0 needs no conversion because its bits are those of 0.0f.
std::uint32_t wbits(float f) { return std::bit_cast<std::uint32_t>(f); }
ps2f::Vec4 wpoint(float x, float y) { return {wbits(x), wbits(y), 0, wbits(1.0f)}; }

// The four loops laid out as squares 2000.0 a side beside each other.
std::shared_ptr<desktop::QrsFile> walker_town() {
  using world::testing::MarkerSpec;
  std::vector<MarkerSpec> specs;
  // All names go into this one list before any spec is built from them, so no later growth moves a
  // string while the specs are being filled.
  static std::vector<std::string> names;
  names.clear();
  for (std::size_t path = 0; path < chara::kWalkerPaths; ++path)
    for (const std::string_view name : chara::walker_path(path)) names.emplace_back(name);
  // Runs on across the paths, since `names` is one flat list; both loops must visit the paths and
  // markers in the same order or markers get each other's names.
  std::size_t i = 0;
  for (std::size_t path = 0; path < chara::kWalkerPaths; ++path) {
    const auto loop = chara::walker_path(path);
    for (std::size_t k = 0; k < loop.size(); ++k, ++i) {
      // Markers 0 to 3 of a loop are the corners (0,0), (2000,0), (2000,2000), (0,2000), and a
      // fifth would fall on the first corner again. Squares start 3000 apart, leaving a gap of
      // 1000: path 1, k = 2 gives x = 3000 + 2000 = 5000, y = 2000.
      const float x = 3000.0f * static_cast<float>(path) + (k % 4 == 1 || k % 4 == 2 ? 2000.0f : 0.0f);
      const float y = k % 4 >= 2 ? 2000.0f : 0.0f;
      specs.push_back({names[i], {x, y, 0}});
    }
  }
  auto file = world::testing::marker_file({}, {"ANM_cdg1nut0", "ANM_cdg1nut1", "ANM_cdg1run0", "ANM_cdg1wal0"});
  for (const MarkerSpec& m : specs) {
    // Taken before the push, so it is the index the new object is about to get; the dummy point is
    // filed under that same number.
    const auto id = static_cast<std::int32_t>(file->index.objects.size());
    file->index.objects.push_back({std::string(m.name), 0});
    file->objects.dummies[id] = qrs::DummyPoint{0, {}, m.position};
  }
  return file;
}

struct WalkerTown {
  // One set shared by the walkers and the Moggles, made without any meshes.
  hit::HitSet hits = hit::HitSet::make(0, {});
  std::shared_ptr<desktop::QrsFile> town = walker_town();
  std::vector<chara::MoggleWalker> walkers;
  std::vector<moggle::Moggle> moggles;
  moggle::testing::MapMarkers markers;
  SaveData save = SaveData::zeroed();
  battle::Camera camera;
  // A fixed seed, so each run starts from the same sequence.
  Lcg64 random{99};
  Mt19937 rand;
  test::RecordingTarget target;
  chara::UnlitParts lighting;
  // The middle of path 0's square, about 1414 from each of its corners.
  ps2f::Vec4 player = wpoint(1000, 1000);

  WalkerTown() {
    for (std::size_t path = 0; path < chara::kWalkerPaths; ++path) {
      auto w = chara::MoggleWalker::make(town, path, *town, hits);
      if (!w) fatal("a walker of the bench town could not be made");
      walkers.push_back(std::move(*w));
    }
    const auto table = moggle::testing::sample_table();
    const auto small = moggle::testing::clip_prop({"ANM_cdganut0", "ANM_cdganut1", "ANM_cdgawal0", "ANM_cdgaeat0"});
    for (std::int32_t slot = 0; slot < 5; ++slot) {
      const auto x = 400.0f * static_cast<float>(slot);
      // Overwritten for each slot, so a Moggle must be made before the next slot's points go in.
      // Slot 4 has x = 1600 and gets (1600,0), (1600,1500) and (2400,700).
      markers.points = {{"DMY_marker01", wpoint(x, 0)}, {"DMY_marker02", wpoint(x, 1500)},
                        {"DMY_marker03", wpoint(x + 800, 700)}};
      moggle::MoggleInputs in;
      in.table = table;
      in.markers = &markers;
      in.hits = &hits;
      in.save = &save;
      in.slot = slot;
      in.row.id = 200;
      in.body = small;
      in.position = wpoint(x, 0);
      in.value = slot;
      auto m = moggle::Moggle::make(in);
      if (!m) fatal("a Moggle of the bench town could not be made");
      moggles.push_back(std::move(*m));
    }
  }

  void frame() {
    for (chara::MoggleWalker& w : walkers) {
      std::uint32_t shown = 0;
      // Runs before the walk, on the position the walker had at the end of the last frame; `shown`
      // starts at 0 for each walker and its result is not used.
      chara::npc_range_step(w.range, 0, w.position, w.heading, shown, player);
      benchmark::DoNotOptimize(w.step({hits, random, player}));
      w.events.clear();
    }
    moggle::MoggleContext ctx{.camera = &camera, .hits = &hits, .world_random = &random, .effect_random = &rand,
                              .save = &save, .player = player};
    // Emptied once per frame, before the first Moggle draws, so the count at the end covers one
    // frame's parts from all five.
    target.parts.clear();
    for (moggle::Moggle& m : moggles) {
      m.update(ctx);
      m.draw(target, lighting, {});
      // Nothing here consumes what a Moggle puts out, so its lists are emptied before its next
      // update.
      m.requests.clear();
      m.footsteps.clear();
      m.draws.clear();
    }
    benchmark::DoNotOptimize(target.parts.size());
  }
};

// Nine merchants of a town as the cast steps them.
struct MerchantTown {
  world::testing::QuietHitSet hits;
  world::testing::CountingWalkerSteps steps;
  battle::Camera camera;
  std::vector<world::NpcWalker> merchants;
  ps2f::Vec4 player = wpoint(0, 0);

  MerchantTown() {
    camera.presets[0].eye = {wbits(-300.0f), 0, wbits(200.0f), wbits(1.0f)};
    camera.presets[0].target = {wbits(300.0f), 0, 0, wbits(1.0f)};
    const auto model = world::testing::clip_model(
        {"ANM_ctr1nut0", "ANM_ctr1act0", "ANM_ctr1act2", "ANM_ctr2nut0", "ANM_ctr2act0", "ANM_ctr2act2"}, {"CMP_trall"});
    const world::MerchantSite site{hits, 1, player, 1};
    for (int i = 0; i < 9; ++i) {
      world::NpcRow row;
      // Five merchants get number 29 and four get 10, in turn along a row from x = 100 to x =
      // 1060.
      row.npc_number = i % 2 == 0 ? 29 : 10;
      const world::MerchantDummy dummy{{wbits(100.0f + 120.0f * float(i)), 0, 0, wbits(1.0f)}, {}};
      auto w = world::build_merchant(row, model, dummy, {}, site);
      if (!w) fatal("a merchant of the bench town could not be made");
      merchants.push_back(std::move(*w));
    }
  }
  void frame() {
    const world::NpcFrame view{camera, hits, steps, player};
    for (world::NpcWalker& w : merchants) benchmark::DoNotOptimize(world::npc_walker_frame(w, view));
  }
};

void BM_TownWalkersFrame(benchmark::State& state) {
  WalkerTown town;
  MerchantTown merchants;
  // One untimed frame of each side, so work done only on a first frame stays out of the sums.
  town.frame();
  merchants.frame();
  double frame_ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    frame_ns += time_ns([&] { town.frame(); });
    peer_ns += time_ns([&] { merchants.frame(); });
    ++frames;
    // Reports the mean of both sides together over all frames so far: pairs of 10 and then 20
    // microseconds report 10 and then 15.
    state.SetIterationTime((frame_ns + peer_ns) * 1e-9 / static_cast<double>(frames));
  }
  state.counters["frame_us"] = frame_ns / static_cast<double>(frames) * 1e-3;
  state.counters["peer_us"] = peer_ns / static_cast<double>(frames) * 1e-3;
  // Both sums cover the same number of frames, so the count cancels out.
  state.counters["ratio"] = frame_ns / peer_ns;
}
// With manual time the benchmark's own figure is the town and merchants combined; the counters
// give them apart.
BENCHMARK(BM_TownWalkersFrame)->UseManualTime();

}  // namespace

// A dungeon room's pieces rebuild its placed meshes on every step frame and a field its
// near meshes, and the area hands the list to the set its characters walk on. Following
// an unchanged list must cost no more than comparing it; a real swap about what making
// the set afresh costs. Measured in the same run, with the 202 meshes a room of four
// pieces places: a swap to a list placed elsewhere and following that list again, each
// against making a set over it (the peer).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_timing.h"
#include "hit_fixtures.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/hit.h"

namespace {

using namespace tovel;
using tovel::hit::testing::pt;
using tovel::world::bench::time_ns;

// Twenty templates of twelve triangles, each placed ten times along a wall, and two more:
// 202 meshes, shifted by `shift` in x.
std::vector<hit::HitMesh> swap_room_meshes(float shift) {
  std::vector<hit::HitMesh> templates;
  for (int t = 0; t < 21; ++t) {
    std::vector<hit::HitTri> tris;
    for (int i = 0; i < 12; ++i) {
      const float x = 40.0f * static_cast<float>(i);
      tris.push_back(hit::testing::tri({x, 0, 0, x + 40, 0, 0, x + 40, 40, 5}));
    }
    templates.push_back(hit::HitMesh::make(std::move(tris), 1000 + t, 0));
  }
  std::vector<hit::HitMesh> placed;
  for (int m = 0; m < 202; ++m) {
    const float x = shift + 30000.0f + 50.0f * static_cast<float>(m % 10), y = 30000.0f + 50.0f * static_cast<float>(m / 10);
    const ps2f::Mat4 at = ps2f::Mat4::from_rotation_translation(pt(x, y, 0), {0, 0, ps2f::kOne, 0});
    placed.push_back(hit::place_mesh(templates[static_cast<std::size_t>(m / 10)], at, 1, m / 10, m % 10));
  }
  return placed;
}

void BM_HitSetFollowAgainstMaking(benchmark::State& state) {
  const std::vector<hit::HitMesh> here = swap_room_meshes(0), there = swap_room_meshes(10);
  hit::HitSet set = hit::HitSet::make(1, here);
  double swap_ns = 0, follow_ns = 0, make_ns = 0;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    const std::vector<hit::HitMesh>& next = flip ? there : here;
    swap_ns += time_ns([&] { benchmark::DoNotOptimize(set.follow_meshes(next)); });
    follow_ns += time_ns([&] { benchmark::DoNotOptimize(set.follow_meshes(next)); });
    make_ns += time_ns([&] {
      hit::HitSet made = hit::HitSet::make(1, next);
      benchmark::DoNotOptimize(made.meshes().data());
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["swap_us"] = swap_ns / n / 1000.0;
  state.counters["follow_us"] = follow_ns / n / 1000.0;
  state.counters["make_us"] = make_ns / n / 1000.0;
  state.counters["swap_ratio"] = swap_ns / make_ns;
  state.counters["follow_ratio"] = follow_ns / make_ns;
  // One swap an iteration: the second follow finds the list the set's own.
  state.counters["swaps_per_iteration"] = static_cast<double>(set.mesh_swaps()) / n;
}
BENCHMARK(BM_HitSetFollowAgainstMaking);

}  // namespace

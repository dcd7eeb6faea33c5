// Revealing the largest dungeon room on the map: 82 x 82 downward rays against 20,000
// triangles of floor must take under 4 ms of one core. Timed in the same run: one ray, and
// the ratio of the reveal to it (the reveal's rays cost what single rays cost when it is
// near 6724); and the same reveal over a hit set that walks every triangle of every mesh
// (plain_ratio: what the meshes' quick miss test and triangle index save).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_timing.h"
#include "float_bits.h"
#include "hit_fixtures.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/hit.h"
#include "tovel/world/map/dungeon.h"

namespace {

using namespace tovel;
using tovel::world::bench::time_ns;

// 25 meshes of 5000 x 5000 over 25,000 x 25,000 units, each a gently sloped floor of
// 20 x 20 squares of two triangles: 20,000 triangles.
std::vector<hit::HitMesh> floor_meshes() {
  std::vector<hit::HitMesh> meshes;
  for (int m = 0; m < 25; ++m) {
    const float ox = 5000.0f * static_cast<float>(m % 5), oy = 5000.0f * static_cast<float>(m / 5);
    std::vector<hit::HitTri> tris;
    for (int i = 0; i < 20; ++i)
      for (int j = 0; j < 20; ++j) {
        const float x0 = ox + 250.0f * static_cast<float>(i), y0 = oy + 250.0f * static_cast<float>(j);
        const float z = 0.001f * x0;
        tris.push_back(hit::testing::tri({x0, y0, z, x0 + 250, y0, z, x0 + 250, y0 + 250, z}, 0x10000));
        tris.push_back(hit::testing::tri({x0, y0, z, x0 + 250, y0 + 250, z, x0, y0 + 250, z}, 0x10000));
      }
    meshes.push_back(hit::HitMesh::make(std::move(tris), m, 0));
  }
  return meshes;
}

map::DungeonAreaMap large_room() {
  map::DungeonAreaMap m;
  map::MapFloor floor;
  floor.rooms.resize(15);
  floor.rooms[0] = {{test::bits(6300.0f), test::bits(6300.0f)}, 2, 1, 0, 1};
  m.floors = {floor};
  m.cells.assign(map::DungeonAreaMap::kFloorCells, 0);
  m.picture.assign(map::DungeonAreaMap::kPicture, 0);
  return m;
}

void BM_RevealTheLargestRoomAgainstOneRay(benchmark::State& state) {
  hit::HitSet hits = hit::HitSet::make(0, floor_meshes());
  hit::HitSet plain = hit::HitSet::make_plain(0, floor_meshes());
  double reveal_ns = 0, plain_ns = 0, ray_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    map::DungeonAreaMap m = large_room();
    reveal_ns += time_ns([&] { benchmark::DoNotOptimize(map::reveal_room(m, hits, 0, 0)); });
    map::DungeonAreaMap walked = large_room();
    plain_ns += time_ns([&] { benchmark::DoNotOptimize(map::reveal_room(walked, plain, 0, 0)); });
    if (walked.cells != m.cells) state.SkipWithError("the two hit sets revealed different cells");
    // A hundred rays at one spot, so the timer's own cost does not count.
    const ps2f::Vec4 top{test::bits(12345.0f), test::bits(6789.0f), test::bits(1500.0f), ps2f::kOne};
    const ps2f::Vec4 bottom{top.x, top.y, test::bits(-500.0f), ps2f::kOne};
    ray_ns += time_ns([&] {
                for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(hits.sweep(top, bottom, 0xFFFFFFFFu, false));
              }) /
              100.0;
    ++done;
    state.SetIterationTime(reveal_ns * 1e-9 / static_cast<double>(done));
    if (m.cells[40 * 200 + 40] == 0) state.SkipWithError("the rays found no ground");
  }
  state.counters["reveal_us"] = reveal_ns * 1e-3 / static_cast<double>(done);
  state.counters["plain_reveal_us"] = plain_ns * 1e-3 / static_cast<double>(done);
  state.counters["ray_us"] = ray_ns * 1e-3 / static_cast<double>(done);
  state.counters["ratio"] = reveal_ns / ray_ns;
  state.counters["plain_ratio"] = plain_ns / reveal_ns;
}
BENCHMARK(BM_RevealTheLargestRoomAgainstOneRay)->UseManualTime();

}  // namespace

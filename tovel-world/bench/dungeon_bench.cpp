// Entering a dungeon room is a loading step the player waits through: the room object
// posed, its pieces made and the collision list rebuilt must stay well under 2 ms. The
// room here has four pieces (the most a room stands) and 200 placed hit meshes; the peer,
// measured in the same run, is a bare placement of the same 200 meshes.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_timing.h"
#include "body_fixture.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/hit.h"

namespace {

using namespace tovel;
using tovel::world::bench::time_ns;

struct Room {
  dungeon::DungeonArea area;

  Room() {
    test::QrsBuilder q;
    q.object("_");
    const std::int32_t room = q.object("OBJ_room");
    test::AnimBuilder r(room, 1);
    r.frame(0);
    std::vector<std::int32_t> walls;
    for (int i = 0; i < 4; ++i) test::at(r, q.object("PT_" + std::to_string(i)), {100.0f * float(i), 0, 0});
    for (int i = 0; i < 19; ++i) {
      walls.push_back(q.object("OBJ_wall" + std::to_string(i)));
      test::at(r, walls.back(), {0, 50.0f * float(i), 0});
    }
    q.anim(r);
    const std::int32_t piece = q.object("OBJ_piece");
    const std::int32_t wall = q.object("OBJ_w_9e20_");
    test::AnimBuilder p(piece, 30);
    p.frame(0);
    test::at(p, wall, {0, 0, 50});
    q.anim(p);
    auto models = std::make_shared<dungeon::AreaModels>();
    models->model.file = test::parse_qrs(q);
    std::vector<hit::HitTri> tris(12);
    for (std::size_t w = 0; w < walls.size(); ++w) {
      const auto part = std::uint32_t(1000 + w);
      models->model.parts[std::uint32_t(walls[w])] = {part};
      for (int n = 0; n < 10; ++n) models->model.hits[part].push_back(hit::HitMesh::make(tris, std::int32_t(part), n));
    }
    models->model.parts[std::uint32_t(wall)] = {2000};
    for (int n = 0; n < 3; ++n) models->model.hits[2000].push_back(hit::HitMesh::make(tris, 2000, n));
    area.models = models;
    area.points = {"PT_", "QP_"};
    area.piece_model = "OBJ_piece";
    area.floors.resize(1);
    dungeon::DungeonRoom& r0 = area.floors[0].rooms[0];
    r0.set = 1;
    r0.model = "OBJ_room";
    r0.centre = {30000, 30000};
  }
};

void BM_EnterRoomAgainstPlacingItsMeshes(benchmark::State& state) {
  Room room;
  dungeon::enter_floor(room.area, 0, 0, true);
  const std::vector<hit::HitMesh> meshes = room.area.placed_meshes;
  if (room.area.pieces.size() != 4 || meshes.size() != 202) state.SkipWithError("the room is not what it should be");
  double enter_ns = 0, peer_ns = 0;
  for (auto _ : state) {
    enter_ns += time_ns([&] { dungeon::enter_floor(room.area, 0, 0, true); });
    benchmark::DoNotOptimize(room.area.placed_meshes.data());
    peer_ns += time_ns([&] {
      std::vector<hit::HitMesh> placed;
      placed.reserve(meshes.size());
      for (const hit::HitMesh& m : meshes) placed.push_back(hit::place_mesh(m, m.placement, 1, 0, 0));
      benchmark::DoNotOptimize(placed.data());
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["enter_us"] = enter_ns / n / 1000.0;
  state.counters["peer_us"] = peer_ns / n / 1000.0;
  state.counters["ratio"] = enter_ns / peer_ns;
}
BENCHMARK(BM_EnterRoomAgainstPlacingItsMeshes)->Unit(benchmark::kMicrosecond);

}  // namespace

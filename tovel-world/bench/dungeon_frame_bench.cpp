// A dungeon frame must stay under 1 ms: here the pieces stepped and the parts drawn for a
// room with 12 pieces and a room object of 40 parts, and the map drawn and emitted with
// its picture's upload. The systems are timed on their own in systems_bench. The peer, measured in the same run,
// draws the same parts straight through the model drawing, without the frame's plan.
#include <benchmark/benchmark.h>

#include "bench_timing.h"
#include "room_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/chara/model_lighting.h"
#include "tovel/world/dungeon/cells.h"
#include "tovel/world/dungeon/draw.h"
#include "tovel/world/dungeon/frame.h"
#include "tovel/world/dungeon/pieces.h"
#include "tovel/world/dungeon/render.h"
#include "tovel/world/hit.h"
#include "tovel/world/map/dungeon.h"
#include "tovel/world/systems/draw.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/room_pieces.h"
#include "tovel/world/systems/tables.h"
#include "room_marks.h"

namespace {

using namespace tovel;
using tovel::world::bench::time_ns;

// Makes the fixture's room heavier: 40 parts on the room object and 12 pieces with one part each,
// which is the 52 draws the benchmark checks for.
struct FrameRoom : dungeon::testing::Fixture {
  SaveData save = SaveData::zeroed();
  FrameRoom() {
    // Puts cell 82 (1 * 80 + 2) of the first floor into room 0.
    area.floors[0].cells[1 * 80 + 2].room = 0;
    // The models are shared, so the part lists are changed on a copy, which then replaces the
    // area's pointer. The pieces are made after that, from an area that already has the new
    // models.
    auto models = std::make_shared<dungeon::AreaModels>(*area.models);
    const auto block = std::uint32_t(*models->model.file->object_index("OBJ_block"));
    // The room object's four nodes list ten parts each; each piece's wall one.
    for (const std::int32_t node : {ids.place1, ids.place2, ids.block_a, ids.block_b})
      models->model.parts[std::uint32_t(node)] = std::vector<std::uint32_t>(10, block);
    models->model.parts[std::uint32_t(ids.wall)] = {block};
    area.models = models;
    std::vector<area::PosedObject> pieces = dungeon::room_pieces(area, room0(), true);
    // The count is kept before the list grows, so the copies cycle through the original pieces:
    // with 5 made, entries 5, 6 and 7 copy 0, 1 and 2. At least one piece must have been made, or
    // the remainder would divide by zero.
    const std::size_t made = pieces.size();
    while (pieces.size() < 12) pieces.push_back(pieces[pieces.size() % made]);
    dungeon::replace_pieces(area, std::move(pieces));
  }
};

void BM_DungeonFrameAgainstDrawingItsParts(benchmark::State& state) {
  FrameRoom room;
  chara::AreaLighting lighting;
  const ps2f::Vec4 player{dungeon::testing::fbits(1125.0f), dungeon::testing::fbits(1875.0f), 0, ps2f::kOne};
  // This plan is made once and serves the size check and the peer. The timed frame makes its own
  // plan again in each iteration, which is part of the cost being compared.
  const std::vector<dungeon::PartDraw> plan = dungeon::draw_plan(room.area, true, 0);
  // Four nodes with 10 parts and 12 pieces with one part give 52. After an error is reported here,
  // the timing loop does not run.
  if (room.area.pieces.size() != 12 || plan.size() != 52) state.SkipWithError("the room is not what it should be");
  map::DungeonAreaMap map;
  map.floors = map::map_floors(room.area);
  map.cells.assign(map.floors.size() * map::DungeonAreaMap::kFloorCells, 1);
  map.picture.assign(map::DungeonAreaMap::kPicture, 0);
  map.palette.assign(256, 0x80FFFFFFu);
  for (map::MapFloor& f : map.floors)
    for (map::MapRoom& r : f.rooms) r.visited = 1;
  // One list of 40 dots serves as both points and objects, so the map gets 80 marks, all at the
  // player's position.
  const std::vector<map::MapDot> dots(40, map::MapDot{player.x, player.y, 0, 0, 1, true});
  map::DungeonMapFrame map_frame;
  map_frame.player = player;
  map_frame.points = dots;
  map_frame.objects = dots;
  double frame_ns = 0, peer_ns = 0;
  // Swaps made while the room was built are taken off the total at the end, so the counter covers
  // the timed frames only.
  const std::uint64_t swaps = room.area.hit_set.mesh_swaps();
  for (auto _ : state) {
    desktop::Layers layers;
    frame_ns += time_ns([&] {
      const dungeon::FrameInput in{player, &room.save, nullptr, true, true};
      benchmark::DoNotOptimize(dungeon::step_pieces(room.area, in));
      // The room found for the player decides what is planned, so this lookup has to come before
      // the drawing.
      const auto [inside, here] = dungeon::cell_room(room.area, player);
      dungeon::draw_parts(layers, room.area, dungeon::draw_plan(room.area, inside, here), lighting);
      benchmark::DoNotOptimize(dungeon::note_arrival(room.area, in));
      // Set again in every frame, so that each one pays for the map picture's upload and not just
      // the first.
      map.refresh = 1;
      map.entries = map::draw_dungeon_map(map, map_frame).entries;
      map::emit_dungeon_map(map, layers);
    });
    // The peer draws into layers of its own, so it does not add to what the frame has drawn. Both
    // sets of layers are made outside the timed parts.
    desktop::Layers plain;
    peer_ns += time_ns([&] {
      for (const dungeon::PartDraw& part : plan) {
        systems::ModelInstance instance;
        instance.matrix = part.matrix;
        instance.file = part.file;
        instance.model = static_cast<std::int32_t>(part.file->object_by_id(part.part).first);
        systems::draw_model_nodes(plain, dungeon::kDungeonModelLayer, plain.view, instance);
      }
    });
    benchmark::DoNotOptimize(layers.layers.size() + plain.layers.size());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_us"] = frame_ns / n / 1000.0;
  state.counters["peer_us"] = peer_ns / n / 1000.0;
  state.counters["ratio"] = frame_ns / peer_ns;
  // The pieces' step rebuilds the placed meshes every frame; the walking set takes them
  // only when they moved.
  state.counters["set_swaps"] = static_cast<double>(room.area.hit_set.mesh_swaps() - swaps);
  state.counters["frames"] = n;
}
// Without manual time, the library's own figure covers the whole loop body, frame and peer
// together; the counters tell the two apart.
BENCHMARK(BM_DungeonFrameAgainstDrawingItsParts);

// A room furnished with 10 statues, 20 posed pieces, 40 sparks and 32 flames.
struct FurnishedRoom {
  // Static, because `pieces` stores the address of this descriptor and needs it to outlive the
  // record.
  static constexpr systems::PiecesDesc kDesc{"OBJ_0pab0_*", "ANM_sd5ag0_a", "OBJ_0paw0*", "ANM_sd5aw0_a", {}, {}, 1};
  systems::testing::MarkedRoom room;
  systems::ParamRecord sparks{systems::sparks_descriptor(1)}, lights{systems::room_lights_descriptor(1)},
      pieces{&kDesc};
  FurnishedRoom()
      : room(marks(), {"CMP_o_statue_l2_"}, {"ANM_sd5ag0_a", "ANM_sd5aw0_a"}, {"EFF_0let0_", "EFF_0let1_"}) {
    room.set->frame_values[room.ids["EFF_0let0_"]] = {4096, 3000, 2048, 1024, 2048, 3000};
    room.set->frame_values[room.ids["EFF_0let1_"]] = {1, 2, 3, 4};
  }
  static std::vector<systems::testing::Mark> marks() {
    using systems::testing::joined;
    using systems::testing::marks_named;
    // The groups hold 10, 10, 10, 40 and 32 marks, 102 in all. Their third arguments lie 100
    // apart, more than the largest group's size.
    auto m = joined(marks_named("OBJ_0ps0_", 10), marks_named("OBJ_0paw0", 10, 100));
    m = joined(m, marks_named("OBJ_0pab0_", 10, 200));
    m = joined(m, marks_named("OBJ_o_magma", 40, 300));
    return joined(m, marks_named("OBJ_o_light_s0", 32, 400));
  }
  // The systems of the descriptors, or the stand-ins the kinds were before them.
  systems::Systems build(bool furnished) {
    const systems::ParamRecord* none = nullptr;
    const std::array descs = {systems::SystemDesc{21, nullptr}, systems::SystemDesc{22, furnished ? &sparks : none},
                              systems::SystemDesc{23, furnished ? &lights : none},
                              systems::SystemDesc{24, furnished ? &pieces : none}, systems::SystemDesc{26, nullptr}};
    systems::BuildContext c;
    c.dungeon = room.set;
    auto built = systems::Systems::from_descs(descs, c);
    if (!built) tovel::fatal(built.error());
    if (!furnished) {
      for (systems::SystemEntry& e : built->entries)
        if (e.kind >= 22 && e.kind <= 24) e.state = systems::Inert{};
    }
    return std::move(*built);
  }
  // Phase 0 for the room left, then the dungeon's room program for the room entered.
  void set_up(systems::Systems& s) {
    systems::RoomEventContext leave;
    s.room_event(255, 0, leave);
    // Lights and hits of the previous set-up are dropped first, so repeated calls do not pile them
    // up.
    room.lights.clear();
    room.hits.clear();
    systems::RoomEventContext c = room.context();
    // Steps marked with phase 255 are passed over; the others run in the program's order, all with
    // the one context `c`.
    for (const systems::RoomProgramStep& step : systems::dungeon_type_info(0)->room_program)
      if (step.phase != 255) s.room_event(step.kind, step.phase, c);
  }
};

void BM_DungeonRoomFurnishingFrame(benchmark::State& state) {
  FurnishedRoom r;
  systems::Systems furnished = r.build(true), stand_ins = r.build(false);
  r.set_up(furnished);
  // The sizes are checked before timing because a pattern that matched no marks would leave a
  // system empty and make the frame look cheap.
  const auto& p = std::get<systems::Pieces>(furnished.find(24)->state);
  if (p.placed.size() != 10 || p.posed1.size() != 10 || p.posed2.size() != 10 ||
      std::get<systems::Sparks>(furnished.find(22)->state).sparks.size() != 40 ||
      std::get<systems::RoomLights>(furnished.find(23)->state).flames.size() != 32)
    state.SkipWithError("the room is not furnished as it should be");
  const systems::DungeonTypeInfo* info = systems::dungeon_type_info(0);
  const systems::AreaSchedules schedules{info->full, info->draw_only, false};
  std::vector<systems::DrawCommand> commands, scratch;
  std::vector<systems::DrawEntry> items;
  systems::FrameView view;
  systems::FrameContext frame;
  frame.view = &view;
  frame.commands = &commands;
  frame.rng = &r.room.rng;
  frame.lights = &r.room.lights;
  auto run = [&](systems::Systems& s) {
    systems::run_area_frame(s, schedules, true, frame, scratch);
    systems::collect_draw_items(commands, s, frame, items);
    return items.size();
  };
  world::bench::time_frame_and_peer(state, [&] { return run(furnished); }, [&] { return run(stand_ins); });
  // One more furnished frame runs after the timing, just to get the item count.
  state.counters["items"] = static_cast<double>(run(furnished));
}
BENCHMARK(BM_DungeonRoomFurnishingFrame)->UseManualTime();

// The room's set-up through phases 0 to 5, against the same program over the stand-ins.
void BM_DungeonRoomFurnishingSetUp(benchmark::State& state) {
  // Both set-ups work on this one room. That is possible because `set_up` clears the lights and
  // hits before it fills them, so neither side inherits the other's.
  FurnishedRoom r;
  systems::Systems furnished = r.build(true), stand_ins = r.build(false);
  world::bench::time_frame_and_peer(
      state,
      [&] {
        r.set_up(furnished);
        return r.room.hits.size();
      },
      [&] {
        r.set_up(stand_ins);
        return r.room.hits.size();
      });
}
BENCHMARK(BM_DungeonRoomFurnishingSetUp)->UseManualTime();

}  // namespace

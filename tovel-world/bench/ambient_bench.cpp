// A night field and a dungeon room at their busiest: 40 fireflies with their sparks and
// companions, a tree's 20 leaves, a thunderstorm and a room's water, all stepped from one
// area generator with their draw commands, must stay under half a millisecond of one core
// and allocate nothing once their lists have grown. The peer in the same run copies the
// frame's draw commands as many times as there are systems; the field systems' frame
// (BM_FieldSystemsFrame) runs in the same program.
#include <benchmark/benchmark.h>

#include <bit>
#include <vector>

#include "alloc_count.h"
#include "bench_timing.h"
#include "body_fixture.h"
#include "water_room.h"
#include "tovel/data/field/generate.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/dungeon/models.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/leaves.h"
#include "tovel/world/systems/rain.h"
#include "tovel/world/systems/room_water.h"

namespace tovel::systems::ambient_bench {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A room file with a water object and its clip, and a stage file with the tree's clip.
struct WaterAndTreeRoom {
  std::shared_ptr<dungeon::AreaModels> models = std::make_shared<dungeon::AreaModels>();
  std::shared_ptr<DungeonModelSet> set = std::make_shared<DungeonModelSet>();
  std::optional<area::PosedObject> object;
  RoomWaterParams params{"ANM_water"};
  ParamRecord record{static_cast<const RoomWaterParams*>(&params)};

  WaterAndTreeRoom() {
    test::QrsBuilder st("stage");
    st.object("_");
    const std::int32_t tree = st.object("ANM_se4_2lea");
    const std::int32_t trunk = st.object("OBJ_trunk");
    st.object("MDL_se4_2lea");
    test::AnimBuilder a(tree, 8);
    a.frame(0);
    test::at(a, trunk, {0, 0, 100});
    st.anim(a);
    models->model.file = test::water_room_file(true);
    models->stage_model = dungeon::ModelFile{test::parse_qrs(st, "stage"), {}, {}};
    set->rooms = models->model.file;
    set->second = models->stage_model->file;
    object = area::area_posed_object(*models, false, "OBJ_room", ps2f::Mat4::identity(), 1);
  }
};

void BM_AmbientHeavyFrame(benchmark::State& state) {
  Rng rng{7, 0};
  const Field layout{};
  FireflyParams params;
  params.count = 40;
  const ParamRecord firefly_record{static_cast<const FireflyParams*>(&params)};
  BuildContext b;
  b.field = FieldValues{};
  b.layout = &layout;
  Fireflies fireflies = *fireflies_new({9, &firefly_record}, b);
  AmbientContext view;
  view.ground = GroundSource{GroundSource::Flat, nullptr, {}};
  view.focus = view.viewer = {0, 0, 0, ps2f::kOne};
  view.box = {bits(-24000.0f), bits(-24000.0f), bits(24000.0f), bits(24000.0f)};

  const WaterAndTreeRoom room;
  DungeonLeaves leaves;
  leaves.dungeon = room.set;
  const ps2f::Vec4 centre{bits(1000.0f), bits(2000.0f), 0, ps2f::kOne};
  leaves_event(leaves, 1, &centre, room.models.get(), rng);
  RoomWater water{&room.record, room.set, 0, nullptr};
  RoomEventContext entered;
  entered.models = room.models.get();
  entered.point = centre;
  entered.object = room.object ? &*room.object : nullptr;
  room_water_enter(water, 2, entered);

  FieldValues storm;
  storm.field_type = 4;
  storm.weather = 6;
  std::vector<SystemEntry> entries;
  entries.push_back({17, std::make_shared<Thunder>(thunder_build(storm))});
  entries.push_back({16, RainState{}});
  Thunder& thunder = *std::get<std::shared_ptr<Thunder>>(entries[0].state);

  std::vector<DrawCommand> commands, copies;
  std::vector<world::EffectNote> notes;
  FrameContext frame;
  frame.commands = &commands;
  frame.requests = &notes;
  frame.rng = &rng;
  auto walk = [&] {
    commands.clear();
    notes.clear();
    fireflies_update(fireflies, UpdateMessage::kStep, view, &rng, frame);
    leaves_update(leaves, UpdateMessage::kStep, true, &rng, frame);
    thunder_update(thunder, UpdateMessage::kStep, frame, view, OtherSystems(entries, 0));
    room_water_update(water, UpdateMessage::kStep, frame);
    return commands.size();
  };
  auto peer = [&] {
    copies.clear();
    for (int round = 0; round < 4; ++round) copies.insert(copies.end(), commands.begin(), commands.end());
    return copies.size();
  };
  // The fireflies' trees and every list grow to their size over the first frames.
  for (int i = 0; i < 600; ++i) benchmark::DoNotOptimize(walk());
  benchmark::DoNotOptimize(peer());
  world::bench::time_frame_and_peer(state, walk, peer);
  state.counters["commands"] = static_cast<double>(commands.size());
}
BENCHMARK(BM_AmbientHeavyFrame)->UseManualTime();

}  // namespace tovel::systems::ambient_bench

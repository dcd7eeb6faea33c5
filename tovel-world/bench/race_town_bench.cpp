// A race town's frame as the world runs it: `Cast::update` and `Cast::draw` of the town's
// flag race cast with 16 walking PCs, five Moggles and four walking creatures on a town
// floor of 20,000 triangles, the open gate beside the player and a race running (the
// timer counting after the go, its display drawn). Measured in the same run, its peer:
// the same town without a race. Both draw into a fresh frame of layers, which records
// the draws. The race frame's time (and its update's and draw's parts), the town's and
// their ratio are printed; the target is 1 ms of one core for the race frame.
#include <benchmark/benchmark.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "../tests/moggle/moggle_fixture.h"
#include "bench_timing.h"
#include "gate_fixture.h"
#include "marker_fixtures.h"
#include "moggle_models.h"
#include "race_fixture.h"
#include "race_run_fakes.h"
#include "town_npc_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/data/race_tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/race_gate.h"
#include "tovel/world/chara/walkers.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/world.h"

namespace {

using namespace tovel;
using tovel::world::bench::time_ns;
using tovel::world::testing::SyntheticTown;

// 100 x 100 squares of two triangles, as the walking PCs' own benchmark.
constexpr std::size_t kRaceTownGrid = 100;
constexpr std::int32_t kRaceTownPcs = 16;
constexpr std::int32_t kRaceTownMoggles = 5;
// Frames stepped before measuring: the PCs have entered, the gate is open and the race
// is past its count-down.
constexpr int kRaceTownWarmFrames = 400;

std::uint32_t rt_bits(float f) { return std::bit_cast<std::uint32_t>(f); }
ps2f::Vec4 rt_point(float x, float y, float z = 0.0f) { return {rt_bits(x), rt_bits(y), rt_bits(z), ps2f::kOne}; }

// The four walking creatures' loops as squares 2000.0 a side, side by side across the
// town's floor.
std::shared_ptr<desktop::QrsFile> race_town_walker_file() {
  static std::vector<std::string> names;
  names.clear();
  for (std::size_t path = 0; path < chara::kWalkerPaths; ++path)
    for (const std::string_view name : chara::walker_path(path)) names.emplace_back(name);
  auto file = world::testing::marker_file({}, {"ANM_cdg1nut0", "ANM_cdg1nut1", "ANM_cdg1run0", "ANM_cdg1wal0"});
  std::size_t i = 0;
  for (std::size_t path = 0; path < chara::kWalkerPaths; ++path) {
    const auto loop = chara::walker_path(path);
    for (std::size_t k = 0; k < loop.size(); ++k, ++i) {
      const float x = 3000.0f * static_cast<float>(path) - 5000.0f + (k % 4 == 1 || k % 4 == 2 ? 2000.0f : 0.0f);
      const float y = k % 4 >= 2 ? 1000.0f : -1000.0f;
      const auto id = static_cast<std::int32_t>(file->index.objects.size());
      file->index.objects.push_back({names[i], 0});
      file->objects.dummies[id] = qrs::DummyPoint{0, {}, {x, y, 0}};
    }
  }
  return file;
}

moggle::PropRef race_town_model(const ArchiveRef& files, std::string_view name) {
  auto prop = chara::load_prop(*files, name, "CMP_trall");
  if (!prop) fatal("a Moggle model of the bench town is missing");
  return std::make_shared<const chara::Prop>(std::move(*prop));
}

struct RaceTown {
  SyntheticTown town{false, {0x9E3779B9u, 7, 0x7F4A7C15u, 2, 5, 0xBF58476Du, 3, 1, 6}, kRaceTownGrid};
  world::WorldState world;
  Race race = world::testing::race_run_tables();
  world::testing::RecordingFades fades;
  moggle::testing::MapMarkers markers;
  std::unique_ptr<moggle::FlagRace> cast;
  // The last frame's draws.
  desktop::Layers layers;
  std::size_t drawn_batches = 0, race_batches = 0;

  explicit RaceTown(bool racing) {
    const ps2f::Vec4 player = rt_point(0, 0);
    world.volume = 1;
    world::CombatState& combat = world.combat;
    combat.scene.slots.resize(1);
    combat.slot_status.assign(1, 0);
    combat.player_slot = 0;
    combat.scene.at(0).pos = player;
    // A ride of world combat's own runs, so the race's does not begin one.
    world.ride.ride_state = 2;
    battle::CameraState& camera = world.camera.camera.presets[0];
    camera.eye = rt_point(0, -600, 300);
    camera.target = player;

    auto gate = chara::RaceGate::build(*world::testing::gate_archive(), "tugate", *world::testing::gate_town_file());
    if (!gate) fatal("the bench town's gate could not be built");
    cast = std::make_unique<moggle::FlagRace>(std::move(*gate), std::make_unique<world::NpcCast>());
    world::NpcCast& npcs = *cast->npcs_edit();
    npcs.parts->hits = &town.hits;

    std::int32_t id = 1;
    auto add = [&](world::NpcKindRecord record) {
      world::NpcBody body{.record = std::move(record)};
      body.id = id++;
      npcs.entries.push_back(world::make_npc_entry(std::move(body)));
    };

    town.player = player;
    for (std::int32_t k = 0; k < kRaceTownPcs; ++k)
      add(town.wanderer(k, {static_cast<std::uint8_t>(k % 6 + 1), static_cast<std::uint8_t>((k + 3) % 6 + 1),
                            static_cast<std::uint8_t>((k + 1) % 6 + 1), 3}));
    npcs.walking_pcs = std::make_unique<world::TownWalkingPcs>(std::move(town.data));

    const auto loops = race_town_walker_file();
    for (std::size_t path = 0; path < chara::kWalkerPaths; ++path) {
      auto dog = chara::MoggleWalker::make(loops, path, *loops, town.hits);
      if (!dog) fatal("a walker of the bench town could not be made");
      add(std::move(*dog));
    }

    const ArchiveRef files = test::moggle_town_archive();
    const moggle::PropRef small = race_town_model(files, "cdogbodb");
    const moggle::PropRef adult = race_town_model(files, "cdogboda");
    SaveData& save = world.save_record.save;
    for (std::int32_t slot = 0; slot < kRaceTownMoggles; ++slot) {
      const float x = 500.0f * static_cast<float>(slot) - 1000.0f;
      markers.points = {{"DMY_marker01", rt_point(x, 300)}, {"DMY_marker02", rt_point(x, 1500)},
                        {"DMY_marker03", rt_point(x + 800, 900)}};
      // An adult that has grown, drawn with its own model.
      save.set_u16(moggle::saved_offset(slot), 3);
      save.set_u16(moggle::saved_offset(slot) + 2, 29);
      moggle::MoggleInputs in;
      in.table = moggle::testing::sample_table();
      in.markers = &markers;
      in.hits = &town.hits;
      in.save = &save;
      in.slot = slot;
      in.row.id = 200;
      in.files = files;
      in.body = small;
      in.adult = adult;
      in.position = rt_point(x, 300);
      in.value = slot;
      auto m = moggle::Moggle::make(in);
      if (!m) fatal("a Moggle of the bench town could not be made");
      add(std::move(*m));
    }

    // Three course flags about the town, none of them on the player's way.
    cast->flags.resize(3);
    for (std::size_t k = 0; k < cast->flags.size(); ++k) {
      cast->flags[k].position = rt_point(-6000.0f + 6000.0f * static_cast<float>(k), 6000.0f, 0);
      cast->flags[k].marker_slot = k;
    }

    cast->actor_command(&world, world::CharRef::object(moggle::kRaceGateObject), 11, 0);
    cast->tables = moggle::RaceRunTables{&race, {}};
    if (racing && !cast->start_race(world::testing::race_archive(), 1, 0, 0))
      fatal("the bench town's race did not start");
    for (int f = 0; f < kRaceTownWarmFrames; ++f) {
      // The town holds no race creature, so the intro's creature steps are taken here.
      if (cast->run && cast->run->intro_phase >= 2 && cast->run->intro_phase <= 4) ++cast->run->intro_phase;
      update();
      draw();
    }
    if (!cast->gate || cast->gate->state.state != 4) fatal("the bench town's gate is not open");
    if (racing && !(cast->run && cast->run->state == 7 && cast->run->hud.running))
      fatal("the bench town's race is not running after the count-down");
  }

  // Outside the measured frames: the timer kept well short of its ten minutes.
  void keep_racing() {
    if (cast->run && cast->run->hud.time > 17000) cast->run->hud.time = 600;
  }

  void update() {
    world::CastUpdate frame{&world, nullptr, &fades};
    cast->update(frame);
    benchmark::DoNotOptimize(cast->outputs.size());
  }

  void draw() {
    const battle::CameraState& camera = world.camera.camera.presets[0];
    desktop::ViewCamera view_camera = desktop::ViewCamera::make_default();
    view_camera.view = map::look_at_matrix(camera.eye, camera.target);
    view_camera.position = {std::bit_cast<float>(camera.eye.x), std::bit_cast<float>(camera.eye.y),
                            std::bit_cast<float>(camera.eye.z)};
    layers = desktop::Layers{};
    layers.view.set_camera(view_camera);
    const ps2f::Mat4 view = layers.view.matrix;
    world::CastDraw d{&world, &view, nullptr, &layers};
    cast->draw(d);
    benchmark::DoNotOptimize(layers);
  }

  // What the last frame drew, all of it and on the race display's layer.
  void count_batches() {
    drawn_batches = race_batches = 0;
    for (const auto& [layer, count] : layers.batch_counts()) {
      drawn_batches += count;
      if (layer == moggle::kRaceHudLayer) race_batches += count;
    }
  }

  // The frame's update and draw, timed apart.
  void frame(double& update_ns, double& draw_ns) {
    update_ns += time_ns([&] { update(); });
    draw_ns += time_ns([&] { draw(); });
  }
};

void BM_RaceTownFrame(benchmark::State& state) {
  RaceTown racing(true), plain(false);
  double race_update_ns = 0, race_draw_ns = 0, town_update_ns = 0, town_draw_ns = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    racing.keep_racing();
    racing.frame(race_update_ns, race_draw_ns);
    plain.frame(town_update_ns, town_draw_ns);
    ++frames;
    state.SetIterationTime((race_update_ns + race_draw_ns + town_update_ns + town_draw_ns) * 1e-9 /
                           static_cast<double>(frames));
  }
  const double race_ns = race_update_ns + race_draw_ns, town_ns = town_update_ns + town_draw_ns;
  if (!racing.cast->is_racing()) fatal("the bench town's race ended while measured");
  racing.count_batches();
  plain.count_batches();
  if (racing.race_batches == 0 || plain.race_batches != 0) fatal("the race display is not drawn as the bench needs");
  state.counters["race_frame_us"] = race_ns / static_cast<double>(frames) * 1e-3;
  state.counters["town_frame_us"] = town_ns / static_cast<double>(frames) * 1e-3;
  state.counters["ratio"] = race_ns / town_ns;
  state.counters["race_update_us"] = race_update_ns / static_cast<double>(frames) * 1e-3;
  state.counters["race_draw_us"] = race_draw_ns / static_cast<double>(frames) * 1e-3;
  state.counters["entries"] = static_cast<double>(racing.cast->npcs()->entries.size());
  state.counters["walking"] = world::town_walking_pcs(*racing.cast->npcs_edit())->data.active_count;
  state.counters["race_batches"] = static_cast<double>(racing.race_batches);
  state.counters["batches"] = static_cast<double>(racing.drawn_batches);
  state.counters["town_batches"] = static_cast<double>(plain.drawn_batches);
}
BENCHMARK(BM_RaceTownFrame)->UseManualTime();

}  // namespace

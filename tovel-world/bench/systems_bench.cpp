// The ambient systems run every frame of every area. A field's full schedule over 20
// systems, with the frame's 50 draw commands turned into items, must stay under 5 us and
// allocate nothing once its lists have grown; the peer in the same run copies the same 50
// effect requests the items carry. And 2,000 instances of a six-part model go through
// the model drawing into the layers in under a millisecond of one core; the peer is the
// posed-object draw on the same instances.
#include <benchmark/benchmark.h>

#include <bit>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "alloc_count.h"
#include "archive_builder.h"
#include "bench_timing.h"
#include "body_fixture.h"
#include "story_map_fixture.h"
#include "story_walk.h"
#include "systems_fixtures.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/field/firefly.h"
#include "tovel/world/story_map/disc.h"
#include "tovel/world/systems/emit.h"
#include "tovel/desktop/posed_draw.h"
#include "tovel/world/systems/draw.h"
#include "tovel/world/systems/field_smoke.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/scrolls.h"
#include "tovel/world/systems/sky.h"
#include "tovel/world/systems/snow.h"
#include "tovel/world/systems/tables.h"
#include "tovel/battle/camera.h"
#include "world_fakes.h"

namespace {

using namespace tovel;
using namespace tovel::systems;
using tovel::world::bench::time_ns;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

EffectDraw request(int i) {
  EffectDraw e;
  e.group = "field_eff";
  e.name = "EFF_sfprain1";
  e.position = {bits(float(i)), bits(2.0f), bits(3.0f), bits(1.0f)};
  e.length = 20;
  return e;
}

// Field type 0's eleven systems, the rain, snow and flare with what they publish, and
// nine more stand-ins: 20 in all.
Systems field_systems() {
  BuildContext c = systems::testing::field_context(field_type_info(0));
  Systems s = *systems::testing::field_systems(0, c);
  std::vector<EffectDraw> requests;
  for (int i = 0; i < 16; ++i) requests.push_back(request(i));
  for (SystemEntry& e : s.entries) {
    if (e.kind == 16) e.state = RainState{{}, requests};
    if (e.kind == 11) e.state = EffectRequests{requests};
    if (e.kind == 6) e.state = LensFlare{"sflare"};
  }
  for (const std::uint64_t k : {12, 18, 9, 20, 5, 29, 30, 37, 38}) s.entries.push_back({k, Inert{}});
  return s;
}

// What the rain, the snow and the flare publish in a frame: 16 + 16 + 6 commands, and
// twelve separators.
std::vector<DrawCommand> frame_commands() {
  std::vector<DrawCommand> out;
  for (std::uint64_t i = 0; i < 16; ++i) out.push_back({9, 0, i, {}, 16});
  for (std::uint64_t i = 0; i < 16; ++i) out.push_back({9, 0, i, {}, 11});
  for (std::uint64_t i = 0; i < 6; ++i) out.push_back({8, 0, i, {bits(1.0f), 0, 0, bits(1.0f)}, 6});
  for (int i = 0; i < 12; ++i) out.push_back({DrawCommand::kSeparator, 0, 0, {}, 0});
  return out;
}

void BM_FieldSystemsFrame(benchmark::State& state) {
  Systems systems = field_systems();
  const FieldTypeInfo* info = field_type_info(0);
  const AreaSchedules schedules{info->full, info->draw_only, true};
  const std::vector<DrawCommand> published = frame_commands();
  std::vector<DrawCommand> commands, scratch;
  std::vector<world::EffectNote> notes;
  std::vector<DrawEntry> items;
  std::vector<EffectDraw> copies;
  FrameView view;
  Rng rng{7, 0};
  FrameContext frame{nullptr, &view, &commands, &notes, 0, 0, &rng};
  const std::vector<EffectDraw>& requests = std::get<EffectRequests>(systems.entries[0].state).requests;
  auto walk = [&] {
    run_area_frame(systems, schedules, true, frame, scratch);
    commands.insert(commands.end(), published.begin(), published.end());
    collect_draw_items(commands, systems, frame, items);
    return items.size();
  };
  auto peer = [&] {
    copies.clear();
    for (int round = 0; round < 3; ++round) copies.insert(copies.end(), requests.begin(), requests.end());
    return copies.size();
  };
  benchmark::DoNotOptimize(walk());
  benchmark::DoNotOptimize(peer());
  tovel::world::bench::time_frame_and_peer(state, walk, peer);
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_FieldSystemsFrame)->UseManualTime();

// A town's scenery in a frame: the lift source, four scroll systems whose offsets fill
// the map of 300 objects, 20 sky models lifted and following the camera, and 200 statics
// records over three passes, their commands made into items. The peer is
// BM_FieldSystemsFrame's frame, in the same run.
struct TownScenery {
  std::shared_ptr<desktop::QrsFile> file = std::make_shared<desktop::QrsFile>();
  std::vector<ParamRecord> scroll_records;
  ParamRecord lift = LiftParams{40, bits(3000.0f)};
  SkyParams sky;
  Systems systems;
};

std::unique_ptr<TownScenery> town_scenery() {
  auto t = std::make_unique<TownScenery>();
  t->file->name = "town1";
  t->file->index.objects.push_back({"_", 0});
  for (int i = 1; i <= 300; ++i) {
    t->file->index.objects.push_back({fmt::format("OBJ_scroll{:03}", i), 0});
    t->file->objects.materials[i] = qrs::Material{i, 0, {}, static_cast<std::int16_t>(i % 64), 0};
  }
  for (int k = 0; k < 4; ++k) {
    ScrollParams p;
    p.speeds = {bits(0.003f), bits(0.005f)};
    p.wrap = 2;
    p.swing_mode = 1;
    p.swing_step = bits(0.01f);
    p.swing_limit = bits(0.5f);
    for (int g = 0; g < 3; ++g) {
      ScrollGroup group{0, g == 0 ? std::nullopt : std::optional<std::uint64_t>(1), {}, static_cast<std::uint8_t>(g == 2)};
      for (int i = 0; i < 25; ++i) group.objects.push_back(fmt::format("OBJ_scroll{:03}", k * 75 + g * 25 + i + 1));
      p.groups.push_back(std::move(group));
    }
    t->scroll_records.emplace_back(std::move(p));
  }
  for (int k = 0; k < 20; ++k) {
    SkyEntry e;
    e.name = std::string("CMP_sky");
    e.placement = k % 2 == 0 ? 2 : 3;
    e.use_scroll_angle = 1;
    e.scroll_index = static_cast<std::uint64_t>(k % 2);
    t->sky.entries.push_back(e);
  }
  t->systems.entries.push_back({7, LiftSource{&t->lift, 0, 1}});
  for (const ParamRecord& r : t->scroll_records) t->systems.entries.push_back({2, scrolls_build(&r)});
  auto sky = std::make_shared<SkyState>();
  sky->params = &t->sky;
  sky->file = t->file;
  sky->models.assign(20, SkyModel{ps2f::Mat4::identity(), std::vector<std::uint32_t>{1, 2, 3}});
  t->systems.entries.push_back({3, sky});
  StaticsObjects statics;
  statics.file = t->file;
  statics.layers = {0, 10, 20, 30};
  for (std::uint64_t i = 0; i < 200; ++i) {
    statics.records.push_back({{bits(static_cast<float>(i) * 100.0f), 0, 0, ps2f::kOne},
                               static_cast<std::uint32_t>(i % 300 + 1), static_cast<std::uint8_t>(i % 3 + 1), i, 0});
  }
  t->systems.entries.push_back({0, std::move(statics)});
  return t;
}

void BM_TownSceneryFrame(benchmark::State& state) {
  const auto town = town_scenery();
  Systems& systems = town->systems;
  constexpr ScheduleStep kTown[] = {run(7), run(2), run(3), run(0, message(3, 3)), run(0, message(3, 2)),
                                    run(0, message(3, 1))};
  const AreaSchedules town_schedules{kTown, kTown, true};
  world::testing::BareArea area(world::AreaType::Town);
  battle::Camera camera;
  FrameView view;
  view.camera = &camera;
  std::vector<DrawCommand> commands, scratch;
  std::vector<world::EffectNote> notes;
  std::vector<DrawEntry> items;
  std::unordered_map<std::int32_t, std::uint16_t> offsets;
  Rng rng{7, 0};
  FrameContext frame{&area, &view, &commands, &notes, 0, 0, &rng};
  auto walk = [&] {
    run_area_frame(systems, town_schedules, true, frame, scratch);
    refresh_scroll_offsets(systems, town->file, offsets);
    frame.scroll_offsets = &offsets;
    collect_draw_items(commands, systems, frame, items);
    return items.size() + offsets.size();
  };

  Systems field = field_systems();
  const FieldTypeInfo* info = field_type_info(0);
  const AreaSchedules field_schedules{info->full, info->draw_only, true};
  const std::vector<DrawCommand> published = frame_commands();
  std::vector<DrawCommand> field_commands, field_scratch;
  std::vector<world::EffectNote> field_notes;
  std::vector<DrawEntry> field_items;
  FrameView field_view;
  Rng field_rng{7, 0};
  FrameContext field_frame{nullptr, &field_view, &field_commands, &field_notes, 0, 0, &field_rng};
  auto peer = [&] {
    run_area_frame(field, field_schedules, true, field_frame, field_scratch);
    field_commands.insert(field_commands.end(), published.begin(), published.end());
    collect_draw_items(field_commands, field, field_frame, field_items);
    return field_items.size();
  };
  // The first frame grows the lists and the map.
  benchmark::DoNotOptimize(walk());
  benchmark::DoNotOptimize(peer());
  tovel::world::bench::time_frame_and_peer(state, walk, peer);
  state.counters["items"] = static_cast<double>(items.size());
  state.counters["offsets"] = static_cast<double>(offsets.size());
}
BENCHMARK(BM_TownSceneryFrame)->UseManualTime();

// The field's weather built: a storm's 50 drops beside 300 heavy-snow flakes, the
// smoke and five firefly swarms, stepped in a field area and their requests made into items every frame. The
// peer is BM_FieldSystemsFrame's frame over the stand-ins, in the same run.
const SnowParams kBenchSnow = [] {
  SnowParams p;
  p.names = {"EFF_flake0", "EFF_flake1", "EFF_flake2", "EFF_flake3"};
  p.heavy = p.light = 300;
  return p;
}();
const ParamRecord kBenchSnowRecord{&kBenchSnow};

Systems weather_systems() {
  BuildContext storm;
  storm.field = FieldValues{4, 6, 0, 0, {}};
  const SystemDesc rain[] = {{16, nullptr}, {12, nullptr}};
  Systems s = *Systems::from_descs(rain, storm);
  BuildContext snowy;
  snowy.field = FieldValues{6, 9, 0, 0, {}};
  const SystemDesc snow[] = {{11, &kBenchSnowRecord}};
  (void)s.build(snow, snowy);
  // The smoke is smoking, four puffs across the view.
  auto& smoke = *std::get<std::shared_ptr<FieldSmoke>>(s.entries[1].state);
  smoke.wait = 1;
  // Five ordinary swarms, with their trails and sparks.
  BuildContext room;
  room.dungeon = std::make_shared<DungeonModelSet>();
  auto swarms = std::make_shared<field::SwarmList>("EFF_sfpfir_1");
  Rng placed{3, 0};
  for (int i = 0; i < 5; ++i) swarms->spawn(false, 0x44FA0000u, 0x44FA0000u, GroundSource{}, placed);  // 2000.0
  auto fireflies = area_fireflies_new({10, nullptr}, room, [&] { return swarms; });
  s.entries.push_back({10, std::make_shared<AreaFireflies>(std::move(*fireflies))});
  return s;
}

void BM_FieldWeatherFrame(benchmark::State& state) {
  Systems weather = weather_systems();
  Systems stand_ins = field_systems();
  constexpr ScheduleStep kWeather[] = {run(16), run(11), run(12), run(10)};
  const AreaSchedules weather_schedules{kWeather, kWeather, true};
  const FieldTypeInfo* info = field_type_info(0);
  const AreaSchedules schedules{info->full, info->draw_only, true};
  const std::vector<DrawCommand> published = frame_commands();
  world::testing::BareArea area(world::AreaType::Field);
  battle::Camera camera;
  FrameView view;
  view.camera = &camera;
  std::vector<DrawCommand> commands, scratch, peer_commands;
  std::vector<world::EffectNote> notes;
  std::vector<DrawEntry> items, peer_items;
  Rng rng{7, 0}, peer_rng{7, 0};
  FrameContext frame{&area, &view, &commands, &notes, 0, 0, &rng};
  FrameContext peer_frame{nullptr, &view, &peer_commands, &notes, 0, 0, &peer_rng};
  auto walk = [&] {
    run_area_frame(weather, weather_schedules, true, frame, scratch);
    collect_draw_items(commands, weather, frame, items);
    return items.size();
  };
  auto peer = [&] {
    run_area_frame(stand_ins, schedules, true, peer_frame, scratch);
    peer_commands.insert(peer_commands.end(), published.begin(), published.end());
    collect_draw_items(peer_commands, stand_ins, peer_frame, peer_items);
    return peer_items.size();
  };
  // The first frames grow the lists; the smoke starts on the first.
  for (int warm = 0; warm < 3; ++warm) benchmark::DoNotOptimize(walk());
  benchmark::DoNotOptimize(peer());
  tovel::world::bench::time_frame_and_peer(state, walk, peer);
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_FieldWeatherFrame)->UseManualTime();

// A target that only counts the parts drawn into it.
class CountingTarget final : public chara::BodyTarget {
 public:
  std::size_t parts = 0;
  void draw_part(std::int16_t, const ps2f::Mat4&, const chara::PartDraw&, const chara::Tint&,
                 std::span<const std::uint64_t>, std::array<std::uint8_t, 2>) override {
    ++parts;
  }
  void draw_shadow(const desktop::ShadowEntry&, const ps2f::Mat4&, const std::optional<ps2f::Vec4>&) override {}
  void draw_sprites(desktop::Sprite&, std::span<const chara::SpriteCell> cells) override { parts += cells.size(); }
};

// A story map's frame: its 40-piece disc swarm and its disc stage run before field type
// 0's systems, and everything they emit (with what the rain, snow and flare publish) is
// drawn into a counting target. Quoted beside
// the field systems' frame of the same run.
void BM_StoryMapFrame(benchmark::State& state) {
  const auto file = desktop::QrsFile::parse("story_disc", world::testing::disc_swarm_file("story_disc")).value();
  world::testing::GridPlacement placement;
  BuildContext c;
  c.scene = file;
  c.rng = Rng{7, 0};
  c.disc_placement = &placement;
  c.assets = test::archive_of({{"se4_9.qrs", world::testing::disc_stage_file()}});
  Systems systems;
  systems.entries.push_back(*build_disc_swarm(c));
  systems.entries.push_back(*build_disc_stage(c));
  Systems field = field_systems();
  for (SystemEntry& e : field.entries) systems.entries.push_back(std::move(e));
  const FieldTypeInfo* info = field_type_info(0);
  const std::vector<ScheduleStep> full = {run(37), run(38), nested(info->full)};
  const AreaSchedules schedules{full, full, false};
  battle::Camera camera;
  camera.presets[0].eye = {0, bits(-3000.0f), bits(800.0f), ps2f::kOne};
  camera.presets[0].target = {0, 0, 0, ps2f::kOne};
  std::vector<DrawCommand> commands, scratch;
  commands.reserve(256);
  std::vector<world::EffectNote> notes;
  FrameView view;
  view.camera = &camera;
  view.position = {0, 0, 0, ps2f::kOne};
  Rng rng{7, 0};
  FrameContext frame{nullptr, &view, &commands, &notes, 0, 0, &rng};
  CountingTarget target;
  EmitCollector out;
  out.target = &target;
  out.effects.reserve(256);
  // Both frames draw what the field's rain, snow and flare publish.
  const std::vector<DrawCommand> published = frame_commands();
  auto walk = [&] {
    run_area_frame(systems, schedules, true, frame, scratch);
    commands.insert(commands.end(), published.begin(), published.end());
    out.effects.clear();
    return systems.emit(commands, frame, out);
  };
  // The field's own frame beside it: its systems alone on their schedules.
  Systems plain = field_systems();
  const AreaSchedules field_schedules{info->full, info->draw_only, true};
  std::vector<DrawCommand> field_commands;
  field_commands.reserve(256);
  FrameContext field_frame{nullptr, &view, &field_commands, &notes, 0, 0, &rng};
  auto peer = [&] {
    run_area_frame(plain, field_schedules, true, field_frame, scratch);
    field_commands.insert(field_commands.end(), published.begin(), published.end());
    out.effects.clear();
    return plain.emit(field_commands, field_frame, out);
  };
  benchmark::DoNotOptimize(walk());
  benchmark::DoNotOptimize(peer());
  double walk_ns = 0, peer_ns = 0;
  std::int64_t frames = 0, allocations = 0;
  std::size_t made = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    walk_ns += time_ns([&] { made = walk(); });
    allocations += tovel::bench::allocations() - before;
    peer_ns += time_ns([&] { benchmark::DoNotOptimize(peer()); });
    ++frames;
    state.SetIterationTime(walk_ns * 1e-9 / static_cast<double>(frames));
  }
  state.counters["frame_us"] = walk_ns / static_cast<double>(frames) * 1e-3;
  state.counters["field_us"] = peer_ns / static_cast<double>(frames) * 1e-3;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["items"] = static_cast<double>(made);
}
BENCHMARK(BM_StoryMapFrame)->UseManualTime();

desktop::QrsFile six_part_file() {
  desktop::QrsFile file;
  file.name = "bmodel";
  desktop::ModelInfo info;
  for (int i = 0; i < 6; ++i) {
    desktop::MeshMaterial m;
    m.mesh_kind = i % 2;
    m.material_id = i;
    m.material_value = i < 4 ? 1.0f : 0.5f;  // four opaque parts, two translucent
    m.texture_byte_a = 128;
    info.materials.push_back(m);
  }
  file.models[1] = info;
  return file;
}

void BM_DrawModelNodes(benchmark::State& state) {
  const desktop::QrsFile file = six_part_file();
  std::vector<ps2f::Mat4> placements;
  for (int i = 0; i < 2000; ++i) {
    placements.push_back(ps2f::Mat4::from_translation(
        {bits(float(i % 50) * 20.0f - 500.0f), bits(float(i / 50) * 20.0f - 400.0f), bits(-900.0f), 0}));
  }
  const desktop::MaterialAnim scroll = {{1, {3, 4}}};
  auto ours = [&] {
    desktop::Layers layers;
    ModelInstance instance;
    instance.file = &file;
    instance.model = 1;
    instance.texture_anim = &scroll;
    for (const ps2f::Mat4& m : placements) {
      instance.matrix = m;
      draw_model_nodes(layers, 50, layers.view, instance);
    }
    return layers.layers.size();
  };
  auto posed = [&] {
    desktop::Layers layers;
    for (const ps2f::Mat4& m : placements) {
      const desktop::PosedObject object{m, 0, 1, 1.0f};
      desktop::draw_posed_object(layers, 50, layers.view, file, object, scroll, 1.0f, 1);
    }
    return layers.layers.size();
  };
  benchmark::DoNotOptimize(ours());
  double ours_ns = 0, posed_ns = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    ours_ns += time_ns([&] { benchmark::DoNotOptimize(ours()); });
    posed_ns += time_ns([&] { benchmark::DoNotOptimize(posed()); });
    ++rounds;
    state.SetIterationTime((ours_ns + posed_ns) * 1e-9 / static_cast<double>(rounds));
  }
  state.counters["draw_model_nodes_ms"] = ours_ns / static_cast<double>(rounds) * 1e-6;
  state.counters["draw_posed_object_ms"] = posed_ns / static_cast<double>(rounds) * 1e-6;
  state.counters["ratio"] = ours_ns / posed_ns;
}
BENCHMARK(BM_DrawModelNodes)->UseManualTime();

}  // namespace

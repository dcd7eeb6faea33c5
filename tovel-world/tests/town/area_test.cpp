// A town as an area: its fog ramp, the builder's refusal without a descriptor, and a town
// built from an injected descriptor entered, stepped and saved.
#include "tovel/world/systems/tables.h"
#include "tovel/world/town/area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "archive_builder.h"
#include "body_fixture.h"
#include "kanji_fixture.h"
#include "load_fakes.h"
#include "town_sources_fixture.h"
#include "picture.h"
#include "record_writer.h"
#include "texture_bases.h"
#include "town_map_fixture.h"
#include "tovel/data/world_tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/angle.h"
#include "tovel/battle/camera.h"
#include "tovel/data/lcg64.h"
#include "tovel/world/save_record.h"
#include "tovel/world/load.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/town/sources.h"
#include "tovel/world/systems/mod.h"
#include "tovel/world/systems/scrolls.h"
#include "tovel/world/town.h"

namespace tovel::town {
namespace {

// What a town's frame borrows: a still camera, a zeroed save and the battle generator at
// seed 1.
struct FrameInputs {
  battle::Camera camera;
  SaveData save = SaveData::zeroed();
  Lcg64 random{1};
  world::AreaFrame at(const ps2f::Vec4& view) { return {camera, save, view, random}; }
};

TEST(TownArea, FogRamp) {
  struct Case {
    const char* name;
    TownFog fog;
    TownFogRamp ramp;
  } kCases[] = {
      {"the usual ramp", {1000.0f, 3000.0f, 0, 100, {1, 2, 3}}, {2, -0.1275f, 382.5f, 0.0f, 255.0f, {1, 2, 3}}},
      {"far equal to near has no slope", {1000.0f, 1000.0f, 20, 60, {}}, {2, 0.0f, 204.0f, 102.0f, 204.0f, {}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TownFogRamp r = town_fog_ramp(c.fog);
    EXPECT_FLOAT_EQ(r.slope, c.ramp.slope);
    EXPECT_FLOAT_EQ(r.intercept, c.ramp.intercept);
    EXPECT_FLOAT_EQ(r.far_level, c.ramp.far_level);
    EXPECT_FLOAT_EQ(r.near_level, c.ramp.near_level);
    EXPECT_EQ(r.colour, c.ramp.colour);
    EXPECT_EQ(r.kind, 2);
  }
}

TEST(TownArea, NoDescriptorNoTown) {
  for (std::int32_t t = 0; t <= 5; ++t) EXPECT_EQ(town_descriptor(t), nullptr);
  const auto built = build_town_area({3, {}, nullptr, 0, false}, nullptr);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "town 3: the town's descriptor is not ported yet");
  TownDescriptor d;
  d.model = "xtown1";
  const auto no_assets = build_town_area({1, {}, nullptr, 0, false}, &d);
  ASSERT_FALSE(no_assets);
  EXPECT_EQ(no_assets.error(), "xtown1: no assets to load it from");
}

TEST(TownArea, AnInjectedTownEntersStepsAndSaves) {
  TownDescriptor d;
  d.fog = {1000.0f, 3000.0f, 0, 100, {9, 8, 7}};
  d.start = {std::bit_cast<std::uint32_t>(100.0f), std::bit_cast<std::uint32_t>(200.0f), 0, ps2f::kOne};
  d.facing = 0x4000;
  d.seed = 99;
  auto built = build_town_area({1, {4, 5}, nullptr, 0, false}, &d);
  ASSERT_TRUE(built) << built.error();
  world::Area& town = **built;
  EXPECT_EQ(town.type_id(), world::AreaType::Town);
  EXPECT_EQ(town.base().mark, (world::AreaMark{4, 5}));
  ASSERT_TRUE(town.base().rng);

  const world::TownState place;
  const world::EntryPlace entry = town.entry_place({place, 0});
  EXPECT_EQ(entry.position, d.start);
  EXPECT_EQ(entry.facing, 0x4000u);
  EXPECT_EQ(entry.members, chara::start_camera(0, d.start, 0x4000));
  town.note_entry_xy(7, 8);
  EXPECT_EQ(town.base().focus_x, 7u);
  EXPECT_EQ(town.base().focus_y, 8u);

  // Its systems are the town record's, reachable for a restore.
  auto* owner = dynamic_cast<systems::SystemsOwner*>(&town);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->ambient_systems().entries.size(), systems::town_record(1, 0)->descs.size());

  FrameInputs inputs;
  world::AreaFrame frame = inputs.at(d.start);
  EXPECT_FALSE(town_fog_of(town));
  for (int i = 0; i < 3; ++i) town.update(frame);
  const auto fog = town_fog_of(town);
  ASSERT_TRUE(fog);
  EXPECT_EQ(*fog, town_fog_ramp(d.fog));

  world::WorldSaveRecord record;
  record.system_values.fill(-7);
  town.save(record);
  EXPECT_EQ(record.system_values[5], -7) << "values no system of the town keeps stay as they were";
}

// "xtown1" with one drawn square, "OBJ_river", whose texture counts from (0, 0).
ArchiveRef river_town() {
  test::QrsBuilder q("xtown1");
  q.object("_");
  const std::int32_t river = q.object("OBJ_river");
  test::object_chunk(q, river, 0, test::square_model(q, "MSH_river"));
  test::texture_base_chunk(q, river, 0, 0);
  test::ArchiveBuilder b;
  b.add("xtown1.qrs", q.build());
  return Archive::open(b.build()).value();
}

std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// What town 1 is given in place of its statics, scrolls and animated objects: one river
// record drawn by the type-2 pass, a u channel of 0.25 a frame over the river, and two
// part lights, one carrying a light.
void give_river(world::Area& town) {
  static const systems::ParamRecord kScroll =
      systems::ScrollParams{.speeds = {f32(0.25f)}, .groups = {systems::ScrollGroup{0, std::nullopt, {"OBJ_river"}, 0}}, .wrap = 2};
  auto& entries = dynamic_cast<systems::SystemsOwner&>(town).ambient_systems().entries;
  for (systems::SystemEntry& e : entries) {
    if (e.kind == 0) {
      systems::StaticsObjects s;
      s.file = town.scene_file();
      s.records.push_back({{0, 0, 0, ps2f::kOne}, static_cast<std::uint32_t>(*s.file->object_index("OBJ_river")), 2, 0, 0});
      s.layers = {0, 0, 7, 0};
      e.state = std::move(s);
    } else if (e.kind == 2) {
      e.state = systems::scrolls_build(&kScroll);
    } else if (e.kind == 1) {
      systems::AnimatedObjects a;
      light::Light lit;
      lit.intensity = 77;
      a.part_lights.push_back({lit, 0, std::nullopt});
      a.part_lights.push_back({lit, 1, lit});
      e.state = std::move(a);
    }
  }
}

// The river given, and the statics' first record set 600 below the view, where the
// headless camera sees it.
void give_river_in_view(world::Area& town) {
  give_river(town);
  for (systems::SystemEntry& e : dynamic_cast<systems::SystemsOwner&>(town).ambient_systems().entries) {
    if (auto* s = std::get_if<systems::StaticsObjects>(&e.state)) s->records[0].position.z = f32(-600.0f);
  }
}

std::vector<const gs::ModelDraw*> models_in(const desktop::Layers& layers, std::int16_t layer) {
  std::vector<const gs::ModelDraw*> out;
  const auto it = layers.layers.find(layer);
  if (it == layers.layers.end()) return out;
  for (const auto& batch : it->second.batches)
    for (const auto& item : batch) out.push_back(std::get<std::unique_ptr<gs::ModelDraw>>(item).get());
  return out;
}

TEST(TownArea, ItsRiverScrollsInTheFogItsPartsLightsAreGatheredAndItsGeneratorSaved) {
  TownDescriptor d;
  d.model = "xtown1";
  d.fog = {1000.0f, 3000.0f, 0, 100, {9, 8, 7}};
  d.seed = 99;
  auto built = build_town_area({1, {}, river_town(), 0, false}, &d);
  ASSERT_TRUE(built) << built.error();
  world::Area& town = **built;
  ASSERT_NE(town_scrolls_of(town), nullptr);
  EXPECT_TRUE(town_scrolls_of(town)->empty()) << "town 1's own scrolls name no objects";
  give_river(town);
  const std::int32_t river = *town.scene_file()->object_index("OBJ_river");

  FrameInputs inputs;
  world::AreaFrame frame = inputs.at(d.start);
  // Frame by frame the phase runs 0.25, 0.5, 0.75 and wraps to 0: the u byte 64, 128,
  // 192, then 0 (a phase of 1.0 is 256 sixteenths, whose low byte is 0).
  const std::uint8_t kU[] = {64, 128, 192, 0};
  for (const std::uint8_t u : kU) {
    SCOPED_TRACE(int(u));
    desktop::Layers layers;
    frame.layers = &layers;
    town.update(frame);
    ASSERT_EQ(town_scrolls_of(town)->size(), 1u);
    EXPECT_EQ(town_scrolls_of(town)->at(river), u);
    const auto drawn = models_in(layers, 7);
    ASSERT_EQ(drawn.size(), 1u) << "the river, by the type-2 pass into its layer";
    ASSERT_FALSE(drawn[0]->parts.empty());
    for (const gs::ModelPart& p : drawn[0]->parts) EXPECT_EQ(p.uv_offset, (std::array<std::uint8_t, 2>{u, 0}));
    EXPECT_NE(drawn[0]->fog_curve.flag, 0u) << "the town's fog ramp goes on its items";
    ASSERT_EQ(town_lights_of(town).size(), 1u) << "only the part light that carries one";
    EXPECT_EQ(town_lights_of(town)[0].intensity, 77u);
  }

  // The save writes the generator where the town has one; a town without keeps the
  // record's.
  world::WorldSaveRecord record;
  record.area_generator = {5, 6};
  town.save(record);
  EXPECT_EQ(record.area_generator, (std::array<std::uint32_t, 2>{town.base().rng->seed, town.base().rng->count}));
  TownDescriptor plain = d;
  plain.seed.reset();
  auto unseeded = build_town_area({1, {}, river_town(), 0, false}, &plain);
  ASSERT_TRUE(unseeded) << unseeded.error();
  world::WorldSaveRecord kept;
  kept.area_generator = {5, 6};
  (*unseeded)->save(kept);
  EXPECT_EQ(kept.area_generator, (std::array<std::uint32_t, 2>{5, 6}));
  EXPECT_TRUE(town_lights_of(**unseeded).empty()) << "no lights before its first update";
}

// The town's frame drawn headless: its river square, 600 units ahead of the view, in a
// fog that is all fog colour from the start takes the fog's green; a town whose fog
// starts far beyond it shows the square's own grey.
TEST(TownArea, ItsFrameDrawsItsStaticsInTheTownsFog) {
  struct Case {
    const char* name;
    TownFog fog;
    bool green;
  } kCases[] = {
      {"all fog from the start", {0.0f, 0.0f, 100, 100, {0, 200, 0}}, true},
      {"fog far beyond", {5000.0f, 9000.0f, 0, 100, {0, 200, 0}}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TownDescriptor d;
    d.model = "xtown1";
    d.fog = c.fog;
    const ArchiveRef archive = river_town();
    auto built = build_town_area({1, {}, archive, 0, false}, &d);
    ASSERT_TRUE(built) << built.error();
    world::Area& town = **built;
    give_river_in_view(town);
    FrameInputs inputs;
    world::AreaFrame frame = inputs.at(d.start);
    desktop::Layers layers;
    frame.layers = &layers;
    town.update(frame);
    const auto drawn = models_in(layers, 7);
    ASSERT_EQ(drawn.size(), 1u);
    const gs::Mat4 m = layers.view.transform(ps2f::Mat4::from_translation({0, 0, f32(-600.0f), 0}));
    const auto centre = desktop::testing::projected(m, 50, 50, 0);
    ASSERT_TRUE(centre);
    auto pic = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
    if (!pic) return;
    desktop::testing::keep_if_failed(*pic, c.green ? "town_fog_green" : "town_fog_clear");
    const auto px = pic->at(static_cast<std::uint32_t>(centre->first), static_cast<std::uint32_t>(centre->second));
    if (c.green) {
      EXPECT_GT(px[1], 150) << "the fog's green at " << centre->first << ", " << centre->second;
      EXPECT_LT(px[0], 60);
    } else {
      EXPECT_GT(px[0], 60) << "the square's own grey at " << centre->first << ", " << centre->second;
      EXPECT_NEAR(px[0], px[1], 8);
    }
  }
}

// "xtown1" whose river square wears a texture of two texels, red then blue, its u running
// from 0 on the square's left edge to half the texture on its right.
ArchiveRef textured_river_town() {
  test::QrsBuilder q("xtown1");
  q.object("_");
  const std::int32_t river = q.object("OBJ_river");
  const auto [texture, clut] = q.indexed8("band", 1, 0, {0, 1}, {{220, 30, 30, 0x80}, {30, 30, 220, 0x80}});
  (void)clut;
  // The river's material: its texture, full opacity and texture bases (0, 0), which the
  // scrolls count the river's offsets from.
  std::vector<std::uint8_t> material(16, 0);
  std::memcpy(material.data(), &river, 4);
  material[4] = static_cast<std::uint8_t>(texture);
  const float opaque = 1.0f;
  std::memcpy(material.data() + 8, &opaque, 4);
  q.chunk(0x0200, material);
  test::QrsModelPart p;
  p.a = 1;  // textured
  p.b = static_cast<std::uint32_t>(river);
  p.positions = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
  p.normals = {{0, 0, 127, 1}, {0, 0, 127, 1}, {0, 0, 127, 0}, {0, 0, 127, 0}};
  p.colours.assign(4, {128, 128, 128, 0x80});
  p.uvs = {0, 128, 0, 128};  // u in 1/256 of the texture, v 0
  test::object_chunk(q, river, 0, q.model({"MSH_river", 4096.0f, 0, 0, 0, {p}}));
  test::ArchiveBuilder b;
  b.add("xtown1.qrs", q.build());
  return Archive::open(b.build()).value();
}

// The river's texture slides on screen as its scroll runs: a quarter and three quarters
// across the square, its u starts at 1/8 and 3/8 of the texture (red), and the phase adds
// 1/4 a frame: the points read red and blue, blue and blue, blue and red, then red and red
// again as the phase wraps. A scroll that never reached the renderer would keep both red.
TEST(TownArea, ItsRiversTextureSlidesOnScreenAsItsScrollRuns) {
  TownDescriptor d;
  d.model = "xtown1";
  d.fog = {5000.0f, 9000.0f, 0, 100, {0, 200, 0}};
  const ArchiveRef archive = textured_river_town();
  auto built = build_town_area({1, {}, archive, 0, false}, &d);
  ASSERT_TRUE(built) << built.error();
  world::Area& town = **built;
  give_river_in_view(town);
  FrameInputs inputs;
  world::AreaFrame frame = inputs.at(d.start);
  struct Frame {
    std::uint8_t u;
    bool left_blue, right_blue;
  } kFrames[] = {{64, false, true}, {128, true, true}, {192, true, false}, {0, false, false}};
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(int(f.u));
    desktop::Layers layers;
    frame.layers = &layers;
    town.update(frame);
    ASSERT_EQ(models_in(layers, 7).size(), 1u);
    const gs::Mat4 m = layers.view.transform(ps2f::Mat4::from_translation({0, 0, f32(-600.0f), 0}));
    const auto left = desktop::testing::projected(m, 25, 50, 0), right = desktop::testing::projected(m, 75, 50, 0);
    ASSERT_TRUE(left && right);
    auto pic = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
    if (!pic) return;
    desktop::testing::keep_if_failed(*pic, fmt::format("town_river_scroll_{}", f.u));
    const auto check = [&](const std::pair<float, float>& at, bool blue, const char* where) {
      const auto px = pic->at(static_cast<std::uint32_t>(at.first), static_cast<std::uint32_t>(at.second));
      EXPECT_GT(px[0] + px[2], 60) << where << ": the river is drawn at " << at.first << ", " << at.second;
      if (blue)
        EXPECT_GT(px[2], px[0] + 30) << where << " is blue";
      else
        EXPECT_GT(px[0], px[2] + 30) << where << " is red";
    };
    check(*left, f.left_blue, "a quarter across");
    check(*right, f.right_blue, "three quarters across");
  }
}

// Slots 28 and 29: a town whose data names a map builds it from the volume's place keys
// and draws it; a build that fails says why and keeps the map it had; a town without a
// map has nothing to build or draw.
TEST(TownArea, ItsMapIsBuiltFromTheVolumesPlacesAndAFailedBuildKeepsTheOldOne) {
  World tables;
  tables.town_icons = map::testing::town_icons();
  const desktop::testing::StoreFiles store({{{0, store::Group::World}, test::record_bytes(tables)}});
  const Volume volume = Volume::from_index(0);
  TownDescriptor d;
  d.map = std::make_shared<map::TownMapRecord>(map::testing::town_record());
  auto built = build_town_area({0, {}, nullptr, 0, false}, &d);
  ASSERT_TRUE(built) << built.error();
  world::Area& town = **built;
  EXPECT_FALSE(town_has_map(town));
  world::MapFrame frame{volume};
  EXPECT_EQ(town.draw_map(frame), 0u) << "no map yet: nothing to draw";

  ASSERT_TRUE(town.load_map({map::testing::town_archive(), volume}));
  EXPECT_TRUE(town_has_map(town));
  desktop::Layers layers;
  frame.layers = &layers;
  EXPECT_EQ(town.draw_map(frame), 0u);
  EXPECT_FALSE(layers.layers.empty()) << "the map's picture and arrow are drawn";

  const auto failed = town.load_map({map::testing::town_archive(false, true), volume});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "xtown01::TEX_xtown01");
  EXPECT_TRUE(town_has_map(town)) << "the map built before stays";

  TownDescriptor plain;
  auto without = build_town_area({0, {}, nullptr, 0, false}, &plain);
  ASSERT_TRUE(without) << without.error();
  EXPECT_TRUE((*without)->load_map({map::testing::town_archive(), volume}));
  EXPECT_FALSE(town_has_map(**without));
}

// A town entered through the world's load, built from a descriptor handed in as a disc
// would give it: the world's frames run the town's own frame (its scrolls and fog) and
// its NPC cast, which holds the town's sources.
class DescribedTown : public world::testing::FakeNeighbours {
 public:
  TownDescriptor descriptor;
  Built<std::unique_ptr<Area>> town(const TownBuild& build) override {
    calls.push_back("town");
    return build_town_area(build, &descriptor);
  }
};

TEST(TownArea, TheWorldsLoadEntersADescribedTownAndItsFramesAndCastRun) {
  const desktop::testing::StoreFiles store({{{1, store::Group::World}, test::record_bytes(World{})}});
  DescribedTown n;
  n.descriptor.model = "xtown1";
  n.descriptor.fog = {5000.0f, 9000.0f, 0, 100, {0, 200, 0}};
  n.disc_volume = Volume::from_index(1);
  n.real_casts = true;
  // The cast's own tables and files, as the town cast's tests hand them.
  world::testing::SourcesTown sources(1, 1);
  n.cast_sources = std::make_shared<TableTownSources>(sources.town_tables(), sources.assets, 1, 1);
  world::LoadArgs args;
  args.assets = river_town();
  args.save_record = world::testing::record_in_town(1);
  args.place.kind = 0;
  args.place.previous_kind = 0;
  args.party = world::PartyBlock::fresh();
  auto world = world::WorldState::load(n, std::move(args));
  ASSERT_TRUE(world) << world.error().error;
  EXPECT_EQ(std::count(n.calls.begin(), n.calls.end(), std::string("town")), 1);
  ASSERT_TRUE(world->area);
  world::Area& town = *world->area;
  EXPECT_EQ(town.type_id(), world::AreaType::Town);
  EXPECT_FALSE(town_fog_of(town)) << "no frame has run yet";
  desktop::Layers layers;
  for (int frame = 0; frame < 30; ++frame) world->step(world::FrameInput{}, layers, nullptr);
  const auto fog = town_fog_of(town);
  ASSERT_TRUE(fog) << "the world's frames ran the town's own";
  EXPECT_EQ(*fog, town_fog_ramp(n.descriptor.fog));
  EXPECT_NE(town_scrolls_of(town), nullptr);
  world::NpcCast* npcs = world->cast.get().npcs_edit();
  ASSERT_NE(npcs, nullptr);
  ASSERT_TRUE(npcs->parts->town);
  EXPECT_EQ(npcs->parts->town->sources, n.cast_sources);
}

}  // namespace
}  // namespace tovel::town

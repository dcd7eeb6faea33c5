// The field water surface and the lake sky over model files made in code.
#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "qrs_builder.h"
#include "texture_bases.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/field_water.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/lake_sky.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {
namespace {

constexpr std::uint32_t water_f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// The field's model file: the water object and its part on the clip, the material, and a
// third object with a texture base that is neither.
struct WaterScene {
  desktop::QrsFileRef file;
  std::int32_t water = 0, part = 0, material = 0, rock = 0;
};
WaterScene water_scene(bool with_water_object = true) {
  test::QrsBuilder q("field_eff");
  q.object("_");
  WaterScene s;
  s.water = q.object(with_water_object ? "OBJ_water00" : "OBJ_pond");
  s.part = q.object("OBJ_water00_part");
  s.material = q.object("MAT_sfzwat1_1");
  s.rock = q.object("OBJ_rock");
  test::AnimBuilder clip(q.object("ANM_sfzwat1"), 8);
  test::at(clip, s.water, {0, 0, 0});
  test::at(clip, s.part, {10, 0, 0});
  q.anim(clip);
  test::texture_base_chunk(q, s.part, 0, 0);
  test::texture_base_chunk(q, s.material, 0, 0);
  test::texture_base_chunk(q, s.rock, 16, 0);
  s.file = test::parse_qrs(q, "field_eff");
  return s;
}

struct WaterFrame {
  std::vector<DrawCommand> commands;
  FrameContext context;
  AmbientContext view;
  WaterFrame() {
    context.commands = &commands;
    view.viewer = {water_f32(1000.0f), water_f32(2000.0f), 0, ps2f::kOne};
    view.box = {water_f32(-500.0f), water_f32(-500.0f), water_f32(500.0f), water_f32(500.0f)};
  }
};

TEST(FieldWater, IsAbsentWithoutWaterAClipOrItsObject) {
  const WaterScene scene = water_scene();
  const FieldWaterPlace place{"ANM_sfzwat1", {water_f32(1000.0f), 0, water_f32(-20.0f), 0}};
  const FieldWaterPlace lost{"ANM_none", {}};
  const WaterScene pondless = water_scene(false);
  struct Case {
    const char* name;
    bool field;
    const FieldWaterPlace* water;
    desktop::QrsFileRef file;
    bool built;
  } cases[] = {
      {"outside a field", false, &place, scene.file, false},
      {"a field without water", true, nullptr, scene.file, false},
      {"a clip the file lacks", true, &lost, scene.file, false},
      {"a file without the water object", true, &place, pondless.file, false},
      {"a field with its water", true, &place, scene.file, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BuildContext c;
    if (k.field) c.field = FieldValues{};
    c.water = k.water;
    c.scene = k.file;
    const std::shared_ptr<FieldWater> s = field_water_build(c);
    ASSERT_EQ(s != nullptr, k.built);
    if (!s) continue;
    EXPECT_EQ(s->water_objects, (std::vector<std::int32_t>{scene.water, scene.part}));
    EXPECT_EQ(s->material, scene.material);
    EXPECT_EQ(s->centre, (ps2f::Vec4{water_f32(1000.0f), 0, water_f32(-20.0f), ps2f::kOne}));
  }
  // A descriptor list's kind 15 is inert without water: no draws, nothing saved.
  BuildContext c;
  c.field = FieldValues{};
  Systems systems = *Systems::from_descs(std::array{SystemDesc{15, nullptr}}, c);
  EXPECT_TRUE(std::holds_alternative<Inert>(systems.entries[0].state));
}

TEST(FieldWater, FollowsTheViewerScrollsAndWrapsBothPhases) {
  const WaterScene scene = water_scene();
  const FieldWaterPlace place{"ANM_sfzwat1", {water_f32(1900.0f), water_f32(2000.0f), water_f32(-20.0f), 0}};
  BuildContext c;
  c.field = FieldValues{};
  c.water = &place;
  c.scene = scene.file;
  FieldWater s = *field_water_build(c);
  WaterFrame f;
  // A draw-only frame poses the nodes but moves nothing and asks for nothing.
  field_water_update(s, UpdateMessage::kDrawOnly, f.context, f.view);
  EXPECT_TRUE(f.commands.empty());
  EXPECT_EQ(s.phase_v, 0u);
  EXPECT_EQ(s.centre.x, water_f32(1900.0f));
  field_water_update(s, UpdateMessage::kStep, f.context, f.view);
  // Brought within 500 of the viewer, the box being 1000 wide.
  EXPECT_EQ(s.centre.x, water_f32(900.0f));
  EXPECT_EQ(s.placement[3].x, s.centre.x);
  ASSERT_EQ(f.commands.size(), 3u);
  EXPECT_EQ(f.commands[1].index, 2u);
  EXPECT_EQ(f.commands[2].kind, 15);
  EXPECT_EQ(s.time, 256u);
  ASSERT_EQ(s.water.nodes.size(), 2u);
  EXPECT_EQ(s.water.nodes[1].world[3].x, ps2f::add(water_f32(900.0f), water_f32(10.0f)));

  // Reaching 1.0 exactly keeps the phases; passing it sets both back to 0.
  s.phase_u = water_f32(0.4f);
  std::uint32_t below = ps2f::kOne - 0x20000u;
  while (ps2f::add(below, water_f32(0.005f)) != ps2f::kOne) ++below;
  s.phase_v = below;
  field_water_update(s, UpdateMessage::kStep, f.context, f.view);
  EXPECT_EQ(s.phase_v, ps2f::kOne);
  field_water_update(s, UpdateMessage::kStep, f.context, f.view);
  EXPECT_EQ(s.phase_v, 0u);
  EXPECT_EQ(s.phase_u, 0u);

  // The phases go to values 22 and 23 of a save and come back.
  Systems systems;
  s.phase_u = water_f32(0.25f);
  s.phase_v = water_f32(0.75f);
  systems.entries.push_back({15, std::make_shared<FieldWater>(s)});
  std::array<std::int32_t, kSavedValues> values{};
  systems.save({values, nullptr, nullptr});
  EXPECT_EQ(values[22], static_cast<std::int32_t>(water_f32(0.25f)));
  EXPECT_EQ(values[23], static_cast<std::int32_t>(water_f32(0.75f)));
}

TEST(FieldWater, SlidesTheMaterialInUAndTheWaterInV) {
  const WaterScene scene = water_scene();
  const FieldWaterPlace place{"ANM_sfzwat1", {}};
  BuildContext c;
  c.field = FieldValues{};
  c.water = &place;
  c.scene = scene.file;
  FieldWater s = *field_water_build(c);
  // Phase 0.5 is 2048 texels, a byte of 128 counted from a base of 0.
  s.offset_u = 2048;
  s.offset_v = 1024;
  std::unordered_map<std::uint32_t, std::uint16_t> offsets;
  field_water_offsets(s, offsets);
  EXPECT_EQ(offsets.at(static_cast<std::uint32_t>(scene.material)), 128u);
  EXPECT_EQ(offsets.at(static_cast<std::uint32_t>(scene.part)), 64u << 8);
  // The rock is neither, so its entry is 0 and left out.
  EXPECT_FALSE(offsets.contains(static_cast<std::uint32_t>(scene.rock)));
  // A water object that is also the material takes both bytes.
  s.water_objects.push_back(scene.material);
  std::sort(s.water_objects.begin(), s.water_objects.end());
  offsets.clear();
  field_water_offsets(s, offsets);
  EXPECT_EQ(offsets.at(static_cast<std::uint32_t>(scene.material)), (64u << 8) | 128u);
  const auto item = field_water_item({6, 0, 1, {}, 15}, s);
  ASSERT_TRUE(item);
  EXPECT_EQ(std::get<WaterItem>(*item).layer, 30);
  EXPECT_FALSE(field_water_item({5, 0, 1, {}, 15}, s));
}

// The lake's file: the weather's compound, one member shared twice in a row.
desktop::QrsFileRef lake_file() {
  test::QrsBuilder q("lake");
  q.object("_");
  test::AnimBuilder a(q.object("ANM_lake2_a"), 8);
  q.anim(a);
  return test::parse_qrs(q, "lake");
}

TEST(LakeSky, StandsOverTheLakeAtItsSize) {
  const LakeSkyParams params{{"sky"}, "ANM_lake", "_a", {3, 0, 0, 0, 0}};
  BuildContext c;
  c.field = FieldValues{};
  c.field->weather = 1;
  c.lake = lake_file();
  LakeSky s = *lake_sky_build(params, c);
  ASSERT_EQ(s.lists.size(), 1u);
  EXPECT_TRUE(s.animation);
  // Weather 4 has no models; no lake file, or no field, is the sky's error.
  c.field->weather = 4;
  EXPECT_TRUE(lake_sky_build(params, c)->lists.empty());
  EXPECT_FALSE(lake_sky_build(params, c)->animation);
  BuildContext bare;
  bare.field = FieldValues{};
  EXPECT_EQ(lake_sky_build(params, bare).error(), "a lake's sky");

  struct Case {
    std::uint8_t size;
    float scale;
  } cases[] = {{0, 0.5f}, {1, 1.0f}, {2, 1.5f}, {7, 1.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.size));
    std::vector<DrawCommand> commands;
    FrameContext frame;
    frame.commands = &commands;
    const LakeRecord lake{water_f32(300.0f), water_f32(400.0f), k.size};
    lake_sky_update(s, UpdateMessage::kStep, &lake, frame);
    ASSERT_TRUE(s.matrix);
    EXPECT_EQ((*s.matrix)[0].x, water_f32(k.scale));
    EXPECT_EQ((*s.matrix)[3].y, water_f32(400.0f));
    ASSERT_EQ(commands.size(), 1u);
    const auto item = lake_sky_item(commands[0], s);
    ASSERT_TRUE(item);
    EXPECT_EQ(std::get<ModelItem>(*item).layer, 3);
  }
  // A draw-only frame keeps the time; without a lake nothing stands there.
  const std::uint32_t time = s.time;
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  const LakeRecord lake{};
  lake_sky_update(s, UpdateMessage::kDrawOnly, &lake, frame);
  EXPECT_EQ(s.time, time);
  EXPECT_EQ(commands.size(), 1u);
  lake_sky_update(s, UpdateMessage::kStep, nullptr, frame);
  EXPECT_FALSE(s.matrix);
  EXPECT_FALSE(lake_sky_item(commands[0], s));
}

}  // namespace
}  // namespace tovel::systems

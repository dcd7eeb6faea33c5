// The dungeon's frame around its drawing (the pieces stepped, the used doors refreshed,
// the arrival noted) and what it draws: the fog ramp, the bottom floor and the parts.
#include "tovel/world/dungeon/frame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "room_fixture.h"
#include "tovel/data/savedata.h"
#include "tovel/world/dungeon/cells.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/dungeon/draw.h"
#include "tovel/world/dungeon/models.h"
#include "tovel/world/dungeon/render.h"
#include "world_fakes.h"

namespace tovel::dungeon {
namespace {

using Fixture = testing::Fixture;

// The middle of cell (column, row).
ps2f::Vec4 cell_point(std::int32_t column, std::int32_t row) {
  return {float_bits(750.0f * float(column) + 375.0f), float_bits(750.0f * float(row) + 375.0f), 0, ps2f::kOne};
}

// The fixture's room 0 covers cell (1, 2), room 1 cell (3, 2); its part list draws the
// wall of each piece and the room's first place with the block's square.
struct Frame : Fixture {
  SaveData save = SaveData::zeroed();
  Frame() {
    area.floors[0].cells[1 * 80 + 2].room = 0;
    area.floors[0].cells[3 * 80 + 2].room = 1;
    for (std::size_t i = 0; i < 128; ++i) save.set_u8(UsedDoors::kOffset + i, 0xFF);
    save.set_u8(UsedDoors::kOffset + 4, 9);
    auto models = std::make_shared<AreaModels>(*area.models);
    const auto block = std::uint32_t(*models->model.file->object_index("OBJ_block"));
    models->model.parts[std::uint32_t(ids.wall)] = {block};
    models->model.parts[std::uint32_t(ids.place1)] = {block};
    area.models = models;
    replace_pieces(area, room_pieces(area, room0(), true));
  }
  FrameInput input(ps2f::Vec4 at, bool step = true) const { return {at, &save, nullptr, step, true}; }
};

TEST(DungeonFrame, PiecesStepOnlyOnFramesTheWorldAdvances) {
  Frame f;
  const auto doors = f.area.used_doors;
  EXPECT_TRUE(step_pieces(f.area, f.input(cell_point(1, 2), false)).empty());
  EXPECT_EQ(f.area.used_doors, doors) << "the used doors are not read either";

  const auto sounds = step_pieces(f.area, f.input(cell_point(1, 2)));
  ASSERT_EQ(sounds.size(), 2u) << "two pieces start together: one sound at each";
  EXPECT_NE(sounds[0].position, sounds[1].position);
  EXPECT_EQ(f.area.used_doors[1][0], 9) << "refreshed from the save image";
  EXPECT_EQ(f.area.used_doors[0][0], -1);
  EXPECT_TRUE(step_pieces(f.area, f.input(cell_point(1, 2))).empty()) << "until they are set up again";

  Frame busy;
  world::testing::FixedRoomCheck taken{false};
  FrameInput in = busy.input(cell_point(1, 2));
  in.room_free = &taken;
  (void)step_pieces(busy.area, in);
  EXPECT_EQ(taken.asked, 1);
}

TEST(DungeonFrame, TheArrivalInTheRoomLastEnteredIsNotedOnce) {
  Frame f;
  f.area.moved = 1;
  EXPECT_EQ(note_arrival(f.area, f.input(cell_point(1, 2), false)), 0) << "not without the step flag";
  EXPECT_EQ(note_arrival(f.area, f.input(cell_point(3, 2))), 0) << "another room";
  EXPECT_EQ(note_arrival(f.area, f.input(cell_point(9, 9))), 0) << "outside every room";
  EXPECT_EQ(note_arrival(f.area, f.input(cell_point(1, 2))), 1);
  EXPECT_EQ(f.area.moved, 0);
  EXPECT_EQ(note_arrival(f.area, f.input(cell_point(1, 2))), 0) << "walking on inside the room";

  Frame bare;
  bare.area.moved = 1;
  bare.area.special_object.reset();
  EXPECT_EQ(note_arrival(bare.area, bare.input(cell_point(1, 2))), 0);
  EXPECT_EQ(bare.area.moved, 1) << "a room without a room object keeps the move pending";
}

TEST(DungeonDraw, TheFogRampRunsFrom255AtTheNearDistance) {
  FogWork fog;
  fog.near = float_bits(1000.0f);
  fog.far = float_bits(2000.0f);
  fog.density = float_bits(40.0f);
  fog.colour = {float_bits(200.0f), float_bits(100.0f), float_bits(1.5f)};
  const DungeonFog d = dungeon_fog(fog);
  EXPECT_EQ(d.kind, 2);
  EXPECT_FLOAT_EQ(d.far_value, 153.0f);
  EXPECT_FLOAT_EQ(d.slope, -0.102f);
  EXPECT_FLOAT_EQ(d.intercept, 357.0f);
  EXPECT_NEAR(d.slope * 1000.0f + d.intercept, 255.0f, 1e-3);
  EXPECT_NEAR(d.slope * 2000.0f + d.intercept, 153.0f, 1e-3);
  EXPECT_EQ(d.near_value, 255.0f);
  EXPECT_EQ(d.colour, 200u | 100u << 8 | 1u << 16);
}

TEST(DungeonDraw, BottomFloors) {
  struct Case {
    std::int32_t volume;
    std::uint64_t floor;
    bool bottom;
  } const kCases[] = {{1, 8, false}, {1, 9, true}, {1, 12, true}, {2, 9, false}, {2, 13, false}, {3, 14, true}};
  for (const Case& c : kCases) EXPECT_EQ(bottom_floor(c.volume, c.floor), c.bottom) << c.volume << " " << c.floor;
}

TEST(DungeonDraw, ThePlanDrawsTheCurrentRoomsPiecesObjectAndBlock) {
  Frame f;
  const auto inside = draw_plan(f.area, true, 0);
  // Two pieces' walls, the room object's first place: unlit, with the colour variants.
  ASSERT_EQ(inside.size(), 3u);
  for (const PartDraw& p : inside) {
    EXPECT_EQ(p.part, *f.area.models->model.file->object_index("OBJ_block"));
    EXPECT_FALSE(p.lit);
    EXPECT_TRUE(p.variants);
    EXPECT_EQ(p.file, f.area.models->model.file.get());
  }
  const auto& nodes = f.area.pieces[0].nodes;
  const auto wall = std::ranges::find(nodes, std::uint32_t(f.ids.wall), &area::ObjectNode::object_id);
  ASSERT_NE(wall, nodes.end());
  EXPECT_EQ(inside[0].matrix, wall->world) << "each part at its node's world matrix";
  EXPECT_TRUE(draw_plan(f.area, true, 1).empty()) << "not the current room";

  f.area.block = Block{{std::uint32_t(f.ids.place1)}, ps2f::Mat4::identity()};
  const auto with_block = draw_plan(f.area, true, 0);
  ASSERT_EQ(with_block.size(), 4u);
  EXPECT_EQ(with_block[3].matrix, ps2f::Mat4::identity()) << "the block comes last";

  Frame bare;
  bare.area.special_object.reset();
  EXPECT_TRUE(draw_plan(bare.area, true, 0).empty()) << "no room object: no pieces either";

  // Outside every room the pieces are drawn only on the bottom floor; on the first volume
  // only when the first room of the first floor is turned.
  Frame outside;
  outside.area.table_volume = 1;
  outside.area.floor = 9;
  EXPECT_TRUE(draw_plan(outside.area, false, 15).empty());
  outside.area.floors[0].rooms[0].yaw = float_bits(1.5707964f);
  EXPECT_EQ(draw_plan(outside.area, false, 15).size(), 2u) << "the pieces without the room object";
  outside.area.floor = 8;
  EXPECT_TRUE(draw_plan(outside.area, false, 15).empty());
}

// A stand-in for the world's lighting that says which parts asked for it.
struct CountingLighting final : chara::PartLighting {
  int asked = 0;
  std::optional<chara::LightingResult> light(const chara::LightSet&, std::uint8_t, const ps2f::Mat4&) override {
    ++asked;
    return chara::LightingResult{};
  }
};

std::size_t model_items(const desktop::Layers& layers) {
  const auto it = layers.layers.find(kDungeonModelLayer);
  if (it == layers.layers.end()) return 0;
  std::size_t n = it->second.depth_items.size();
  for (const auto& batch : it->second.batches) n += batch.size();
  return n;
}

TEST(DungeonDraw, ThePlannedPartsReachTheModelLayerLitOrAsTheirColourVariant) {
  Frame f;
  const std::int32_t block = *f.area.models->model.file->object_index("OBJ_block");
  std::vector<PartDraw> plan = draw_plan(f.area, true, 0);
  ASSERT_EQ(plan.size(), 3u);
  plan[1].lit = true;
  plan[1].variants = false;
  f.area.fog.near = float_bits(1000.0f);
  f.area.fog.far = float_bits(2000.0f);
  f.area.fog.density = float_bits(40.0f);
  f.area.fog.colour = {float_bits(200.0f), float_bits(100.0f), float_bits(1.5f)};
  CountingLighting lighting;
  desktop::Layers layers;
  draw_parts(layers, f.area, plan, lighting);
  EXPECT_EQ(lighting.asked, 1) << "only the lit part asks for the room's lights";
  EXPECT_EQ(model_items(layers), 3u);
  // Every part fades into the dungeon's distance fog: 255 at the near distance, 153 at
  // the far one, towards the fog colour.
  const auto fogged = [](const gs::GsItem& item) {
    const auto* draw = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item);
    ASSERT_TRUE(draw && *draw);
    const gs::FogCurve& c = (*draw)->fog_curve;
    EXPECT_EQ(c.flag, 1u);
    EXPECT_FLOAT_EQ(c.scale, -0.102f);
    EXPECT_FLOAT_EQ(c.offset, 357.0f);
    EXPECT_FLOAT_EQ(c.min, 153.0f);
    EXPECT_FLOAT_EQ(c.max, 255.0f);
    EXPECT_EQ((*draw)->fog_colour, (std::array<std::uint8_t, 3>{200, 100, 1}));
  };
  const desktop::Layer& drawn = layers.layers.at(kDungeonModelLayer);
  for (const desktop::Batch& batch : drawn.batches)
    for (const gs::GsItem& item : batch) fogged(item);
  for (const auto& [depth, item] : drawn.depth_items) fogged(item);

  // A part whose object the models pair with a colour variant draws the variant; the lit
  // part never takes variants, and an object the file does not hold draws nothing.
  auto models = std::make_shared<AreaModels>(*f.area.models);
  models->variant_pairs = {{std::uint32_t(block), 4242u}};
  f.area.models = models;
  EXPECT_EQ(drawn_object(f.area, plan[0]), 4242);
  EXPECT_EQ(drawn_object(f.area, plan[1]), block);
  desktop::Layers missing;
  draw_parts(missing, f.area, plan, lighting);
  EXPECT_EQ(model_items(missing), 1u) << "the two parts turned into an object the file lacks";
}

}  // namespace
}  // namespace tovel::dungeon

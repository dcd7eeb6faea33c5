// A dungeon room with its tree, its twenty falling leaves and its water, drawn through the
// systems' draw items, the layers and the GS renderer headless: each part covers the
// pixel its projection gives, in its own colour, and the floor between them stays dark.
#include <gtest/gtest.h>

#include <bit>
#include <map>

#include "body_fixture.h"
#include "body_recording.h"
#include "picture.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/chara/layers_target.h"
#include "tovel/world/dungeon/models.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/leaves.h"
#include "tovel/world/systems/room_water.h"

namespace tovel::systems::room_frame_tests {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

using Colour = std::array<std::uint8_t, 3>;
constexpr Colour kTrunk{200, 120, 40}, kLeaf{40, 220, 40}, kWater{40, 60, 230};
constexpr std::int16_t kTrunkSide = 60, kLeafSide = 16, kWaterSide = 240;

// The room file: the room's clip puts its water object at (100, 50, 5), and the water's
// clip moves a square ripple.
std::vector<std::uint8_t> room_file() {
  test::QrsBuilder q("xroom");
  q.object("_");
  const std::int32_t room = q.object("OBJ_room");
  const std::int32_t pool = q.object("OBJ_0paf0_pool");
  const std::int32_t clip = q.object("ANM_water");
  const std::int32_t ripple = q.object("OBJ_ripple");
  test::object_chunk(q, ripple, 0, test::square_model(q, "MSH_ripple", 0, kWaterSide, kWater));
  test::AnimBuilder r(room, 1);
  r.frame(0);
  test::at(r, pool, {100, 50, 5});
  q.anim(r);
  test::AnimBuilder w(clip, 30);
  w.frame(0);
  test::at(w, ripple, {0, 0, 1});
  q.anim(w);
  return q.build();
}

// The stage file: the tree's clip holds its trunk 300 south of where it stands, clear of
// the leaves above it, and the leaf model.
std::vector<std::uint8_t> stage_file() {
  test::QrsBuilder q("xstage");
  q.object("_");
  const std::int32_t clip = q.object("ANM_se4_2lea");
  const std::int32_t trunk = q.object("OBJ_trunk");
  const std::int32_t leaf = q.object("MDL_se4_2lea");
  test::object_chunk(q, trunk, 0, test::square_model(q, "MSH_trunk", 0, kTrunkSide, kTrunk));
  test::object_chunk(q, leaf, 0, test::square_model(q, "MSH_leaf", 0, kLeafSide, kLeaf));
  test::AnimBuilder a(clip, 8);
  a.frame(0);
  test::at(a, trunk, {0, -300, 100});
  q.anim(a);
  return q.build();
}

TEST(RoomFrame, TheTreeItsLeavesAndTheWaterCoverTheirProjections) {
  const ArchiveRef archive = test::archive_of({{"xroom.qrs", room_file()}, {"xstage.qrs", stage_file()}});
  ASSERT_TRUE(archive);
  auto models = std::make_shared<dungeon::AreaModels>();
  models->model.file = desktop::QrsFile::parse("xroom", room_file()).value();
  models->stage_model = dungeon::ModelFile{desktop::QrsFile::parse("xstage", stage_file()).value(), {}, {}};
  auto set = std::make_shared<DungeonModelSet>();
  set->rooms = models->model.file;
  set->second = models->stage_model->file;

  // The water in the room east of the origin, the tree west of it.
  const RoomWaterParams params{"ANM_water"};
  const ParamRecord record{&params};
  RoomWater water{&record, set, 0, nullptr};
  const auto object = area::area_posed_object(*models, false, "OBJ_room", ps2f::Mat4::identity(), 1);
  ASSERT_TRUE(object);
  RoomEventContext room;
  room.models = models.get();
  room.point = ps2f::Vec4{f32(600.0f), 0, 0, ps2f::kOne};
  room.object = &*object;
  room_water_enter(water, 2, room);
  ASSERT_TRUE(water.surface);

  DungeonLeaves leaves;
  leaves.dungeon = set;
  Rng rng{4, 0};
  const ps2f::Vec4 tree_point{f32(-400.0f), 0, 0, ps2f::kOne};
  leaves_event(leaves, 1, &tree_point, models.get(), rng);
  ASSERT_TRUE(leaves.tree);

  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  for (int n = 0; n < 30; ++n) {
    commands.clear();
    leaves_update(leaves, UpdateMessage::kStep, true, &rng, frame);
    room_water_update(water, UpdateMessage::kStep, frame);
  }
  std::vector<DrawEntry> entries = {leaves_draw_entry(leaves, 6, {}), leaves_draw_entry(leaves, 9, {})};
  for (const std::uint64_t layer : {1, 2, 0}) {
    auto item = room_water_query(water, layer);
    ASSERT_TRUE(item);
    entries.push_back(std::move(*item));
  }

  // Seen from high above the origin.
  desktop::ViewCamera camera = desktop::ViewCamera::make_default();
  camera.view = map::look_at_matrix({0, f32(-200.0f), f32(2400.0f), ps2f::kOne}, {0, 0, 0, ps2f::kOne});
  camera.position = {0.0f, -200.0f, 2400.0f};
  desktop::Layers layers;
  layers.view.set_camera(camera);
  const desktop::View seen = layers.view;
  chara::LayersTarget target(layers);
  test::RecordingTarget recorded;
  std::vector<EffectDraw> effects;
  for (const DrawEntry& e : entries) {
    draw_entry(target, layers.view.matrix, e, effects);
    draw_entry(recorded, layers.view.matrix, e, effects);
  }
  EXPECT_TRUE(effects.empty());

  // What each drawn part is, by its file and object.
  const std::map<std::pair<std::string, std::int32_t>, std::pair<Colour, std::int16_t>> kinds = {
      {{"xstage", *set->second->object_index("OBJ_trunk")}, {kTrunk, kTrunkSide}},
      {{"xstage", *set->second->object_index("MDL_se4_2lea")}, {kLeaf, kLeafSide}},
      {{"xroom", *set->rooms->object_index("OBJ_ripple")}, {kWater, kWaterSide}}};
  std::map<std::int16_t, std::size_t> drawn;
  for (const test::DrawnPart& p : recorded.parts) {
    ASSERT_TRUE(kinds.contains({p.file, p.object})) << p.file << " object " << p.object;
    ++drawn[kinds.at({p.file, p.object}).second];
  }
  // One trunk, twenty leaves and three water layers.
  EXPECT_EQ(drawn, (std::map<std::int16_t, std::size_t>{{kLeafSide, 20}, {kTrunkSide, 1}, {kWaterSide, 3}}));

  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  using desktop::testing::projected;
  const auto near = [](int got, int want) { return got + 40 > want && got < want + 40; };
  std::size_t leaves_seen = 0;
  for (const test::DrawnPart& p : recorded.parts) {
    const auto [colour, side] = kinds.at({p.file, p.object});
    const float half = static_cast<float>(side) / 2.0f;
    const auto at = projected(seen.transform(p.matrix), half, half, 0);
    ASSERT_TRUE(at);
    const desktop::testing::Px px =
        picture->at(static_cast<std::uint32_t>(at->first), static_cast<std::uint32_t>(at->second));
    const bool match = near(px[0], colour[0]) && near(px[1], colour[1]) && near(px[2], colour[2]);
    if (side == kLeafSide) {
      leaves_seen += match ? 1 : 0;
      continue;
    }
    EXPECT_TRUE(match) << (side == kTrunkSide ? "the trunk" : "the water") << " at " << at->first << ", "
                       << at->second << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
  }
  // A leaf may lie under another; most show on top.
  EXPECT_GE(leaves_seen, 15u);
  // The floor between the tree and the water.
  const auto gap = projected(seen.transform(ps2f::Mat4::identity()), 0, 300, 0);
  ASSERT_TRUE(gap);
  const desktop::testing::Px floor =
      picture->at(static_cast<std::uint32_t>(gap->first), static_cast<std::uint32_t>(gap->second));
  EXPECT_LT(floor[0] + floor[1] + floor[2], 90);
  desktop::testing::keep_if_failed(*picture, "dungeon_room_leaves_water");
}

}  // namespace
}  // namespace tovel::systems::room_frame_tests

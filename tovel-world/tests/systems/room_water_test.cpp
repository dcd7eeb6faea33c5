// The water of a dungeon room over a model file built in code: placed at the room's water
// object when a room is entered, its scroll and layers stepped and asked for each frame,
// and dropped when the room is left.
#include "tovel/world/systems/room_water.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "water_room.h"
#include "tovel/data/light.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/dungeon/models.h"

namespace tovel::systems::room_water_tests {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// A room whose two holders share one model file. Entered states keep the address of record, so a
// Room has to outlive each RoomWater made from it.
struct Room {
  std::shared_ptr<dungeon::AreaModels> models = std::make_shared<dungeon::AreaModels>();
  std::shared_ptr<DungeonModelSet> set = std::make_shared<DungeonModelSet>();
  std::optional<area::PosedObject> object;
  RoomWaterParams params{"ANM_water"};
  ParamRecord record{static_cast<const RoomWaterParams*>(&params)};

  explicit Room(bool with_water, bool lit = false) {
    models->model.file = test::water_room_file(with_water, lit);
    set->rooms = models->model.file;
    object = area::area_posed_object(*models, false, "OBJ_room", ps2f::Mat4::identity(), 1);
  }
  // Starts with no surface and enters with mode 2, so a surface in the result comes from
  // room_water_enter alone.
  RoomWater entered() const {
    RoomWater s{&record, set, 0, nullptr};
    RoomEventContext c;
    c.models = models.get();
    c.point = ps2f::Vec4{f32(1000.0f), f32(2000.0f), 0, ps2f::kOne};
    c.object = object ? &*object : nullptr;
    room_water_enter(s, 2, c);
    return s;
  }
};

TEST(RoomWater, SitsAtTheRoomsWaterObject) {
  const Room with(true), without(false);
  ASSERT_TRUE(with.object);
  RoomWater s = with.entered();
  ASSERT_TRUE(s.surface);
  // The room's point is (1000, 2000, 0), so the water object itself accounts for 100, 50 and 5.
  EXPECT_EQ(s.surface->position.x, f32(1100.0f));
  EXPECT_EQ(s.surface->position.y, f32(2050.0f));
  EXPECT_EQ(s.surface->position.z, f32(5.0f));
  EXPECT_EQ(s.surface->layers[2].time, 256u);
  EXPECT_EQ(s.surface->scroll, 0u);

  // Without a water object nothing is placed, stepped or drawn.
  RoomWater dry = without.entered();
  EXPECT_FALSE(dry.surface);
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  room_water_update(dry, UpdateMessage::kStep, frame);
  EXPECT_TRUE(commands.empty());
  EXPECT_FALSE(room_water_query(dry, 0));

  // Leaving the room drops the water; other modes keep it.
  room_water_enter(s, 1, {});
  EXPECT_TRUE(s.surface);
  // Mode 0 is the leaving call. Both calls pass an empty context, so the drop can't depend on the
  // room's models or point.
  room_water_enter(s, 0, {});
  EXPECT_FALSE(s.surface);
}

TEST(RoomWater, ScrollsByAFiveHundredthAndWrapsAtOne) {
  const Room room(true);
  RoomWater s = room.entered();
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  std::uint32_t previous = 0;
  int wrapped_at = 0;
  // The first step already makes the scroll non-zero, so a later 0 marks the wrap. The limit of
  // 250 frames ends the loop if no wrap comes; wrapped_at then stays 0 and fails the range check.
  for (int f = 1; f <= 250 && wrapped_at == 0; ++f) {
    room_water_update(s, UpdateMessage::kStep, frame);
    if (s.surface->scroll == 0) {
      wrapped_at = f;
      // The sum reached 1.0 on this frame.
      EXPECT_FALSE(ps2f::lt(ps2f::add(previous, f32(0.005f)), ps2f::kOne));
    } else {
      EXPECT_EQ(s.surface->scroll, ps2f::add(previous, f32(0.005f)));
      previous = s.surface->scroll;
    }
  }
  // 1.0 / 0.005 is 200 steps; rounding in the repeated addition may move the wrap by a frame
  // either way.
  EXPECT_GE(wrapped_at, 199);
  EXPECT_LE(wrapped_at, 201);
  // On the wrapping frame the offset still belongs to the last scroll before it, not to the new 0.
  // A previous scroll of 0.995 gives 0.995 * 4096, about 4075.
  EXPECT_EQ(s.surface->offset, static_cast<std::int16_t>(ps2f::to_i32(ps2f::mul(previous, f32(4096.0f)))));
}

TEST(RoomWater, AsksForItsThreeLayers) {
  const Room room(true);
  // Operation 0 steps and asks, 7 asks without stepping, and 3 does neither.
  struct Case {
    std::uint8_t operation;
    bool asks, moves;
  } kCases[] = {{0, true, true}, {7, true, false}, {3, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.operation));
    RoomWater s = room.entered();
    std::vector<DrawCommand> commands;
    FrameContext frame;
    frame.commands = &commands;
    room_water_update(s, c.operation, frame);
    // A layer's time is 256 on entry, so another value means that the update stepped it.
    EXPECT_EQ(s.surface->layers[0].time != 256u, c.moves);
    if (!c.asks) {
      EXPECT_TRUE(commands.empty());
      continue;
    }
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].index, 1u);
    EXPECT_EQ(commands[1].index, 2u);
    // Index 0 is asked for last; queried below, it has layer 30 where index 2 has layer 0.
    EXPECT_EQ(commands[2].index, 0u);
    EXPECT_EQ(commands[0].kind, 21);
  }
  const RoomWater s = room.entered();
  const auto top = room_water_query(s, 0);
  ASSERT_TRUE(top && std::holds_alternative<WaterItem>(*top));
  EXPECT_EQ(std::get<WaterItem>(*top).layer, 30);
  EXPECT_EQ(std::get<WaterItem>(*room_water_query(s, 2)).layer, 0);
  EXPECT_FALSE(room_water_query(s, 3));
}

}  // namespace
}  // namespace tovel::systems::room_water_tests

namespace tovel::systems::room_water_tests {
namespace {

TEST(RoomWater, TheUpperLayersCarryTheClipsLightsAndTheScroll) {
  const Room room(true, true);
  RoomWater s = room.entered();
  ASSERT_TRUE(s.surface);
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  // Steps first to get a non-zero offset: with 0, lit and unlit layers would both pass the offset
  // check below.
  for (int i = 0; i < 3; ++i) room_water_update(s, 0, frame);
  ASSERT_NE(s.surface->offset, 0);
  struct Case {
    std::uint64_t layer;
    bool lit;
  } kCases[] = {{0, false}, {1, true}, {2, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layer);
    const auto entry = room_water_query(s, c.layer);
    ASSERT_TRUE(entry && std::holds_alternative<WaterItem>(*entry));
    const WaterItem& item = std::get<WaterItem>(*entry);
    // An ASSERT, because lights is dereferenced below: a lit case with a null pointer ends the
    // test here.
    ASSERT_EQ(item.lights != nullptr, c.lit);
    EXPECT_EQ(item.texture_offset, c.lit ? s.surface->offset : 0);
    if (c.lit) {
      EXPECT_EQ(item.lights->lights.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace tovel::systems::room_water_tests

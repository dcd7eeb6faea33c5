// Entering, leaving and reloading dungeon rooms.
#include <gtest/gtest.h>

#include "room_fixture.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/rng.h"
#include "tovel/world/dungeon/pieces.h"

namespace tovel::dungeon {
namespace {

using testing::fbits;
using testing::fl;
using Fixture = testing::Fixture;

TEST(DungeonEnter, TheSystemsHearOfTheRoomInOrderAroundItsOwnSetUp) {
  Fixture f;
  // The fixture may already stand in a room; dropping its object and room makes this a first
  // entry, and clearing the calls leaves just those of enter_floor.
  f.area.special_object.reset();
  f.area.special_room.reset();
  f.systems.calls.clear();
  enter_floor(f.area, 0, 0, true);
  ASSERT_TRUE(f.area.special_object);
  EXPECT_EQ(f.area.pieces.size(), 2u) << "the room's set-up made its pieces";
  struct Told {
    std::uint8_t kind, step;
    bool object;
  };
  // The first call comes before the room object exists, the other seven after it. Kind 24 is told
  // twice, as steps 4 and 5, so kind alone does not identify a call.
  const std::vector<Told> want{{255, 0, false}, {26, 1, true}, {21, 2, true}, {22, 2, true},
                               {23, 3, true},   {24, 4, true}, {24, 5, true}, {10, 6, true}};
  ASSERT_EQ(f.systems.calls.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.systems.calls[i].kind, want[i].kind);
    EXPECT_EQ(f.systems.calls[i].step, want[i].step);
    EXPECT_EQ(f.systems.calls[i].object, want[i].object);
    EXPECT_EQ(f.systems.calls[i].rng, (Rng{13, 0})) << "no generator: seed 13 each time";
  }
  EXPECT_FALSE(f.area.rng) << "nothing stored back";

  f.systems.calls.clear();
  // With a generator stored in the area the calls share it: the count goes from 0 to 1 in the
  // first call and to 2 in the second, and the result is written back. Without one, as above, the
  // calls start alike.
  f.area.rng = Rng{5, 0};
  f.area.floors[0].rooms[2].set = 1;  // a room without a model: only the first step
  enter_floor(f.area, 0, 2, true);
  ASSERT_EQ(f.systems.calls.size(), 2u);
  EXPECT_EQ(f.systems.calls[1].kind, 26);
  EXPECT_EQ(f.systems.calls[1].rng.count, 1u) << "the generator the first call left";
  EXPECT_EQ(f.area.rng->count, 2u);
  EXPECT_FALSE(f.area.special_object);
  EXPECT_TRUE(f.area.pieces.empty()) << "the first room's pieces were dropped";
}

TEST(DungeonEnter, EnteringTwiceMakesTheRoomAfresh) {
  Fixture f;
  enter_floor(f.area, 0, 0, true);
  const std::size_t meshes = f.area.placed_meshes.size();
  ASSERT_EQ(f.area.pieces.size(), 2u);
  // A mark that must not survive: if the second entry kept the old pieces, 999 would still be here
  // instead of 3 * 256 = 768.
  f.area.pieces[0].pose.time = 999;
  enter_floor(f.area, 0, 0, true);
  EXPECT_EQ(f.area.pieces.size(), 2u);
  EXPECT_EQ(f.area.pieces[0].pose.time, 3u * 256u) << "fresh pieces; a first entry sets the room up as checked";
  EXPECT_EQ(f.area.placed_meshes.size(), meshes);

  // A floor index past the list is still recorded as the current room, but the object and meshes
  // of the room before must go, or they would stay solid in a room that has none.
  enter_floor(f.area, 3, 0, true);
  EXPECT_EQ(f.area.special_room, (std::pair<std::uint64_t, std::uint64_t>{3, 0})) << "current, though outside";
  EXPECT_FALSE(f.area.special_object);
  EXPECT_TRUE(f.area.placed_meshes.empty());
}

TEST(DungeonEnter, AStageRoomTurnsForGoodAndTheNextRoomRestoresTheFog) {
  Fixture f;
  // Near 100 and far 900 differ from the stage's own distances, so it shows which fog is in force
  // after each entry.
  f.area.fog_row = {{fbits(0.5f), 0, 0}, fbits(100.0f), fbits(900.0f), fbits(1.0f), {}};
  f.area.gimmicks = {{0, 1, {20, 20, 20, 20}, 26, {0, 0}}};
  enter_floor(f.area, 0, 1, true);
  // The half turn, pi, is written into the floor's own room record rather than into a copy, so it
  // outlasts the visit.
  EXPECT_EQ(f.area.floors[0].rooms[1].yaw, 0x40490FDBu);
  ASSERT_TRUE(f.area.special_object);
  EXPECT_EQ(f.area.special_object->from_stage, 1);
  EXPECT_EQ(fl(f.area.fog.near), 32767.0f);
  EXPECT_EQ(fl(f.area.fog.far), 65536.0f);
  EXPECT_EQ(f.area.lights.values.fog_on, 1u);
  EXPECT_EQ(fl(f.area.lights.values.fog_far), 65536.0f);
  // Room 0 has no gimmick, so entering it copies fog_row back into both the fog and the light
  // values. Without that the stage's far distance of 65536 would follow the player out.
  enter_floor(f.area, 0, 0, true);
  EXPECT_EQ(f.area.fog, f.area.fog_row);
  EXPECT_EQ(fl(f.area.lights.values.fog_near), 100.0f);
  EXPECT_EQ(f.area.lights.values.fog_colour, pack_rgb24(fbits(0.5f), 0, 0));
}

TEST(DungeonEnter, AStageRoomWithALightAddsItOverTheBaseLights) {
  Fixture f;
  f.area.base_lights.lights.resize(1);
  f.area.lights = f.area.base_lights;
  // The gimmick sits in room 1 of floor 0, and its kind, 29, brings a light along, unlike the 26
  // of the test before.
  f.area.gimmicks = {{0, 1, {20, 20, 20, 20}, 29, {2, 4}}};
  enter_floor(f.area, 0, 1, true);
  ASSERT_EQ(f.area.lights.lights.size(), 2u) << "the stage light after the base light";
  EXPECT_EQ(f.area.lights.values.ambient, light::light_colour(0x00FF3300));
  // Entering again without the cut would give 1 + 1 + 1 = 3 lights, one more on each visit.
  enter_floor(f.area, 0, 1, true);
  EXPECT_EQ(f.area.lights.lights.size(), 2u) << "cut back to the base list's length first";
}

TEST(DungeonEnter, GoingToARoomFindsItsEntryPoint) {
  Fixture f;
  // Starts at 0 so that the 2 below is seen to be set by the move.
  f.area.map_state = 0;
  go_to_room(f.area, 0, 0, true);
  EXPECT_EQ(f.area.floor, 0u);
  EXPECT_EQ(f.area.moved, 1);
  EXPECT_EQ(f.area.map_state, 2);
  EXPECT_EQ(fl(f.area.entry_point.x), 1100.0f) << "the first P node: no Q node in the room";
  EXPECT_EQ(fl(f.area.entry_point.y), 2000.0f);

  Fixture music;
  music.area.type_code = 71;
  music.area.gimmicks = {{0, 1, {20, 20, 20, 20}, 30, {0, 0}}};
  go_to_room(music.area, 0, 1, true);
  EXPECT_EQ(music.area.bgm, 0);
  EXPECT_EQ(fl(music.area.entry_point.x), 0.0f) << "no such stage object: the room centre stays";

  Fixture none;
  // Slot 3 holds no room, and the move still completes: the entry point becomes the zero centre
  // with a fourth value of one.
  go_to_room(none.area, 0, 3, true);
  EXPECT_EQ(none.area.entry_point, (ps2f::Vec4{0, 0, 0, ps2f::kOne})) << "an empty slot: its centre";
}

TEST(DungeonEnter, ReloadingRemakesTheCurrentRoomsPiecesOnly) {
  Fixture f;
  enter_floor(f.area, 0, 0, false);
  // Emptied by hand, so any piece found later was made by reload_room. The call for room 1 must
  // leave the list empty, the call for room 0 must fill it.
  f.area.pieces.clear();
  reload_room(f.area, 0, 1);
  EXPECT_TRUE(f.area.pieces.empty()) << "not the current room";
  reload_room(f.area, 0, 0);
  ASSERT_EQ(f.area.pieces.size(), 2u);
  // One step of 256 here, against the 768 of the entries made with the flag set.
  EXPECT_EQ(f.area.pieces[0].pose.time, 256u);
  // Leaving drops the current room along with its pieces and meshes, so none of them outlives the
  // room it belongs to.
  clear_room(f.area);
  EXPECT_FALSE(f.area.special_room);
  EXPECT_TRUE(f.area.pieces.empty());
  EXPECT_TRUE(f.area.placed_meshes.empty());
}

}  // namespace
}  // namespace tovel::dungeon

// The room lights over a room built in code: flames and their point lights on the lamp
// and altar markers, the 32-flame limit, the flicker curve and the draws.
#include <gtest/gtest.h>

#include "room_marks.h"
#include "tovel/data/light.h"
#include "tovel/world/systems/room_pieces.h"

namespace tovel::systems {
namespace {

using testing::joined;
using testing::mark_bits;
using testing::marks_named;
using testing::MarkedRoom;

// Places flames on a marked room's lamps and altars, then steps and draws them. Building ties a
// descriptor to the model set; the room link in phase 3 adds the flames, appends their point
// lights to the room's shared list and takes starting frames from the room's generator. Each flame
// keeps the index of its light, through which later updates write the intensity, so the frame must
// be given that same list. Updates also append draw commands, whose index tells both the flame and
// which of its two effects is meant.
const std::vector<std::string> kEffects = {"EFF_0lec0_", "EFF_0lec1_", "EFF_0lel0_"};

std::vector<std::uint64_t> indices(const std::vector<DrawCommand>& commands) {
  std::vector<std::uint64_t> out;
  for (const DrawCommand& c : commands) out.push_back(c.index);
  return out;
}

TEST(RoomLights, TwoFlamesOnEachSmallLampAndTheirLights) {
  MarkedRoom room(marks_named("OBJ_o_light_s0", 2), {}, {}, kEffects);
  RoomLights s = room_lights_build(room_lights_descriptor(2), room.set);
  RoomEventContext c = room.context();
  room_lights_room_link(s, 3, c, room.rng);
  ASSERT_EQ(s.flames.size(), 4u);
  ASSERT_EQ(room.lights.size(), 4u);
  EXPECT_EQ(room.rng.count, 8u) << "one draw for each of a flame's two effects";
  // Flame 1 is checked rather than 0 because its light index then differs from a zero default.
  const Flame& f = s.flames[1];
  EXPECT_EQ(f.effect, "EFF_0lec0_");
  EXPECT_EQ(f.effect2, "EFF_0lec1_");
  EXPECT_EQ(f.place, (ps2f::Vec4{mark_bits(955.0f), mark_bits(2000.0f), mark_bits(205.0f), ps2f::kOne}));
  EXPECT_EQ(f.light, 1u);
  const light::Light& l = room.lights[1];
  EXPECT_EQ(l.kind, light::Point);
  EXPECT_EQ(l.inner, mark_bits(100.0f));
  EXPECT_EQ(l.outer, mark_bits(250.0f));
  // The limit is the outer radius squared: 250 * 250 = 62500.
  EXPECT_EQ(l.limit, mark_bits(62500.0f));
  EXPECT_EQ(l.position, f.place);
  EXPECT_EQ(l.colour, light::light_colour(0x0096B4FA));
  EXPECT_EQ(l.intensity, ps2f::kOne);
  EXPECT_EQ(l.switch_byte, 1);

  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  frame.lights = &room.lights;
  room_lights_update(s, UpdateMessage::kStep, frame);
  // Four flames with two effects each give draws 0 to 7, at twice the flame's index and one more.
  EXPECT_EQ(indices(commands), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  commands.clear();
  room_lights_update(s, 4, frame);
  EXPECT_TRUE(commands.empty());

  // Even draws are the first effect, odd ones the second.
  const auto odd = room_lights_item({9, 0, 3, {}, 23}, s);
  // Draw 3 halves to flame 1 and is odd, so it must show that flame's second effect at its second
  // place.
  ASSERT_TRUE(odd);
  const EffectDraw& e = std::get<EffectItem>(*odd).effect;
  EXPECT_EQ(e.name, "EFF_0lec1_");
  EXPECT_EQ(e.flags, (std::array<std::uint8_t, 2>{1, 1}));
  EXPECT_EQ(e.position, f.place2);
  // Draw 8 would belong to flame 4, one past the last, and gives no item.
  EXPECT_FALSE(room_lights_item({9, 0, 8, {}, 23}, s));
}

TEST(RoomLights, PlacementStopsAtThirtyTwoAndOnlyThirtyTwoStep) {
  // Descriptor 3 gives 20 * 1 + 2 * 2 = 24 flames, below the limit. Descriptor 2 reaches 32 at the
  // sixteenth lamp, so the altars get none.
  MarkedRoom room(joined(marks_named("OBJ_o_light_s0", 20), marks_named("OBJ_o_altar_l0", 2, 50)));
  RoomLights s = room_lights_build(room_lights_descriptor(3), room.set);
  RoomEventContext c = room.context();
  room_lights_room_link(s, 3, c, room.rng);
  EXPECT_EQ(s.flames.size(), 24u) << "one flame a small lamp under descriptor 3, then two on each altar";
  RoomLights two = room_lights_build(room_lights_descriptor(2), room.set);
  room.lights.clear();
  room_lights_room_link(two, 3, c, room.rng);
  EXPECT_EQ(two.flames.size(), 32u) << "descriptor 2 stops after the sixteenth node";

  // Descriptor 4's small lamps take three flames a node: eleven nodes overshoot to 33.
  MarkedRoom many(marks_named("OBJ_o_light_s0", 12));
  RoomLights four = room_lights_build(room_lights_descriptor(4), many.set);
  RoomEventContext d = many.context();
  room_lights_room_link(four, 3, d, many.rng);
  // The limit is tested between nodes, not between flames: ten nodes make 30, the eleventh still
  // adds three, and the twelfth is skipped.
  ASSERT_EQ(four.flames.size(), 33u);
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  frame.lights = &many.lights;
  room_lights_update(four, UpdateMessage::kDrawOnly, frame);
  EXPECT_EQ(commands.size(), 32u);
  // These flames have no second effect, so only even draws appear: flame 31 is draw 62, and a 64
  // would mean the 33rd was drawn.
  EXPECT_EQ(commands.back().index, 62u);
  // A copy, not a reference, so that the comparison after the step can notice a change.
  const Flame last = four.flames[32];
  room_lights_update(four, UpdateMessage::kStep, frame);
  EXPECT_EQ(four.flames[32], last) << "the 33rd flame is placed but never stepped";
}

TEST(RoomLights, FlickerFollowsTheFrameTable) {
  MarkedRoom room(marks_named("OBJ_o_light_m0", 1), {}, {}, kEffects);
  // The table must be in place before the flames are, since its length bounds the starting frame.
  // Its values count 4096 as full intensity, so 2048 gives 0.5 and 1024 gives 0.25.
  room.set->frame_values[room.ids["EFF_0lel0_"]] = {4096, 2048, 1024};
  RoomLights s = room_lights_build(room_lights_descriptor(1), room.set);
  RoomEventContext c = room.context();
  // Copied before the placement draws from the generator, so its next value is the one the flame
  // receives.
  Rng mirror = room.rng;
  room_lights_room_link(s, 3, c, room.rng);
  ASSERT_EQ(s.flames.size(), 1u);
  Flame& f = s.flames[0];
  EXPECT_EQ(f.frame, mirror.next() % 3);
  EXPECT_TRUE(f.effect2.empty());
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  frame.lights = &room.lights;
  // Overrides the random start so that the two steps below read known entries, 1 and then 2.
  f.frame = 1;
  room_lights_update(s, UpdateMessage::kStep, frame);
  EXPECT_EQ(room.lights[0].intensity, mark_bits(0.5f));
  EXPECT_EQ(f.shown_frame, 1);
  EXPECT_EQ(f.frame, 2);
  room_lights_update(s, UpdateMessage::kStep, frame);
  EXPECT_EQ(room.lights[0].intensity, mark_bits(0.25f));
  EXPECT_EQ(f.frame, 0) << "the counter wraps at the table's length";
  EXPECT_EQ(commands.size(), 2u) << "no second effect, one draw a frame";

  // A light index past the list changes nothing.
  f.light = 5;
  room.lights[0].intensity = 7;
  room_lights_update(s, UpdateMessage::kStep, frame);
  EXPECT_EQ(room.lights[0].intensity, 7u);
}

TEST(RoomLights, WithoutATableFullIntensityAndTheRawSeed) {
  MarkedRoom room(marks_named("OBJ_o_light_m0", 1));
  RoomLights s = room_lights_build(room_lights_descriptor(1), room.set);
  RoomEventContext c = room.context();
  Rng mirror = room.rng;
  room_lights_room_link(s, 3, c, room.rng);
  ASSERT_EQ(s.flames.size(), 1u);
  // With no table there is no length to reduce by, so the draw is merely cut to 16 bits.
  EXPECT_EQ(s.flames[0].frame, static_cast<std::uint16_t>(mirror.next()));
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  frame.lights = &room.lights;
  // Cleared first, so that full intensity afterwards can only come from the step.
  room.lights[0].intensity = 0;
  room_lights_update(s, UpdateMessage::kStep, frame);
  EXPECT_EQ(room.lights[0].intensity, ps2f::kOne);
  // The step also brings the large raw frame back to 0.
  EXPECT_EQ(s.flames[0].frame, 0);
  // Phase 0 empties the flames; without a descriptor nothing is placed.
  room_lights_room_link(s, 0, c, room.rng);
  EXPECT_TRUE(s.flames.empty());
  // A null descriptor is accepted by both the build and the room link, which then leaves the list
  // empty.
  RoomLights none = room_lights_build(nullptr, room.set);
  room_lights_room_link(none, 3, c, room.rng);
  EXPECT_TRUE(none.flames.empty());
}

}  // namespace
}  // namespace tovel::systems
